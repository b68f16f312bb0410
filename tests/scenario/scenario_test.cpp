// Tests of scenario files: a complete scenario read back, every refusal with its place and
// words, the triggers, the measures and the verdicts.
#include "scenario.h"
#include "scenario_run.h"

#include "bench.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Consist = "[consist]\nleading = \"e499.chk\"\n";

// The text is parsed from memory, so the scenario path need not exist. It still matters twice: it
// opens each expected error message, and vehicle files are looked for beside it before the sample
// directory is used.
bool Parse(const std::string& text, TScenario& scenario, std::string& error) {
    return ParseScenario(text, "/nowhere/case.toml", SampleVehicleDir(), scenario, error);
}

// One document uses every table once or more, and the checks follow it through defaults,
// inheritance and ordering rather than only reading values back.
TEST(ScenarioFile, ReadsEveryPart) {
    const std::string text = R"(
name = "example"
description = "all parts"
[consist]
leading = "e499.chk"
flags = 3
[[consist.hauled]]
file = "coach_bm238.chk"
count = 4
flags = 1
[[consist.hauled]]
file = "wagon_eaos.chk"
[route]
announce_distance = 500.0
[[route.section]]
from = 100.0
gradient = 10.0
radius = -800
[[route.section]]
from = 900.0
voltage = 0.0
[[route.speed_limit]]
from = 0.0
to = 400.0
kmh = 40.0
[[route.stop]]
at = 2000.0
[driving]
ai = 0.5
[[driving.action]]
name = "brake"
control = "B+"
times = 3
speed_below = 20.0
[[driving.action]]
control = "Button13"
at_position = 300.0
[end]
time_limit = 120.0
standing_for = 5.0
front_beyond = 2500.0
[[expect]]
measure = "braking_distance_m"
after = "brake"
max = 300.0
[[expect]]
measure = "derailments"
equals = 0
[[expect]]
measure = "stop_error_m"
stop = 1
min = -2
max = 2
informational = true
)";
    TScenario s;
    std::string error;
    ASSERT_TRUE(Parse(text, s, error)) << error;
    EXPECT_EQ(s.Name, "example");
    // The leading locomotive, four coaches from one entry with count = 4, and one wagon whose
    // entry gives no count: 1 + 4 + 1 = 6. The coaches therefore take indices 1 to 4 and the wagon
    // index 5.
    ASSERT_EQ(s.Vehicles.size(), 6u);
    EXPECT_EQ(s.Vehicles[0].File, SampleVehicleDir() + "e499.chk");
    EXPECT_EQ(s.Vehicles[1].FlagsText, "1");
    EXPECT_EQ(s.Vehicles[5].File, SampleVehicleDir() + "wagon_eaos.chk");
    // The wagon's entry sets no flags, so it takes the 3 given in [consist], while the coaches
    // keep the 1 of their own entry.
    EXPECT_EQ(s.Vehicles[5].FlagsText, "3");
    ASSERT_EQ(s.Route.Sections.size(), 2u);
    EXPECT_DOUBLE_EQ(s.Route.Sections[0].GradientPerMille, 10.0);
    EXPECT_DOUBLE_EQ(s.Route.Sections[0].Radius, -800.0);
    // A section keeps what it does not set from the one before it.
    EXPECT_DOUBLE_EQ(s.Route.Sections[1].GradientPerMille, 10.0);
    EXPECT_DOUBLE_EQ(s.Route.Sections[1].Voltage, 0.0);
    EXPECT_DOUBLE_EQ(s.Route.AnnounceDistance, 500.0);
    // The document lists two [[driving.action]] entries. The third action comes from ai = 0.5,
    // which is turned into an action of its own and placed ahead of them, so the listed ones start
    // at index 1.
    ASSERT_EQ(s.Actions.size(), 3u);
    EXPECT_EQ(s.Actions[0].Kind, TScenarioAction::TKind::AI);
    // A control can be named by its short form or by its button: "B+" is read as Button5, whereas
    // "Button13" further down stands for itself.
    EXPECT_EQ(s.Actions[1].Control, TOperatorControl::Button5);
    EXPECT_EQ(s.Actions[1].Times, 3);
    EXPECT_EQ(s.Actions[1].When.Kind, TTrigger::TKind::SpeedBelow);
    EXPECT_EQ(s.Actions[2].Control, TOperatorControl::Button13);
    EXPECT_EQ(s.Actions[2].When.Kind, TTrigger::TKind::Position);
    EXPECT_DOUBLE_EQ(s.End.TimeLimit, 120.0);
    EXPECT_EQ(s.End.FrontBeyond, 2500.0);
    ASSERT_EQ(s.Expectations.size(), 3u);
    // An equals bound has no field of its own here: equals = 0 is stored as a range whose two ends
    // are both 0.
    EXPECT_EQ(s.Expectations[1].Min, 0.0);
    EXPECT_EQ(s.Expectations[1].Max, 0.0);
    EXPECT_TRUE(s.Expectations[2].Informational);
}

// One vehicle is written beside the scenario and the other is left to the sample directory, so a
// single load exercises both places. The resolved paths show which one each file came from.
TEST(ScenarioFile, FindsVehiclesNextToTheScenarioFirst) {
    TTempDir dir;
    dir.Write("mine.chk", SampleVehicleText("e499.chk"));
    const std::string path =
        dir.Write("s.toml", "[consist]\nleading = \"mine.chk\"\n[[consist.hauled]]\n"
                            "file = \"coach_bm238.chk\"\n");
    TScenario s;
    std::string error;
    ASSERT_TRUE(LoadScenario(path, SampleVehicleDir(), s, error)) << error;
    EXPECT_EQ(s.Vehicles[0].File, dir.Dir() + "mine.chk");
    EXPECT_EQ(s.Vehicles[1].File, SampleVehicleDir() + "coach_bm238.chk");
}

// One refusal. Name also becomes the end of the generated test's name, so it has to be unique and
// made of letters, digits or underscores, as GoogleTest requires.
struct TBrokenCase {
    const char* Name;
    std::string Text;
    const char* Place;   // "line:column"
    const char* Message; // a part of what the message says
};

class BrokenScenario : public testing::TestWithParam<TBrokenCase> {};

// Each case must be refused, and its message must open with path, line and column. The wording is
// checked more loosely, by a part of it, so a message can be extended without touching the table.
TEST_P(BrokenScenario, IsRefusedWithItsPlaceAndWhatIsWrong) {
    TScenario s;
    std::string error;
    ASSERT_FALSE(Parse(GetParam().Text, s, error));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The ": " after the place matters: without it an expected "1:1" would also
    // accept "1:11".
    EXPECT_EQ(error.rfind(std::string("/nowhere/case.toml:") + GetParam().Place + ": ", 0), 0u)
        << error;
    EXPECT_NE(error.find(GetParam().Message), std::string::npos) << error;
}

// The place depends on the kind of mistake. A bad value is reported at the value (flags = 300
// gives 3:9), an unknown key at the key, and a missing key at the header of the table that needs
// it, or at 1:1 for the whole document. TooManyVehicles adds 31 coaches to the leading vehicle, 32
// against 31, so the message offers 30. The 615 m in StopTooClose is the announce distance that
// applies when [route] sets none.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BrokenScenario,
    testing::Values(
        TBrokenCase{"NotToml", "name = \n", "1:8", "not a TOML document"},
        TBrokenCase{"UnknownTopKey", "speed = 3\n" + Consist, "1:1",
                    "unknown key \"speed\" in the scenario"},
        TBrokenCase{"NoConsist", "name = \"x\"\n", "1:1", "needs \"consist\""},
        TBrokenCase{"NoLeading", "[consist]\nflags = 3\n", "1:1", "needs \"leading\""},
        TBrokenCase{"MissingVehicle", "[consist]\nleading = \"nothere.chk\"\n", "2:11",
                    "names \"nothere.chk\", which is neither next to the scenario"},
        TBrokenCase{"WrongTypeFlags", Consist + "flags = \"3\"\n", "3:9",
                    "\"flags\" in [consist] must be an integer, not a string"},
        TBrokenCase{"FlagsOutOfRange", Consist + "flags = 300\n", "3:9", "from 0 to 255"},
        TBrokenCase{"TooManyVehicles",
                    Consist + "[[consist.hauled]]\nfile = \"coach_bm238.chk\"\ncount = 31\n", "5:9",
                    "longer than the bench's 31 vehicles: 30 more fit"},
        TBrokenCase{"UnknownSectionKey", Consist + "[[route.section]]\nfrom = 0\nslope = 1\n",
                    "5:1", "unknown key \"slope\" in [[route.section]]"},
        TBrokenCase{"SectionsOutOfOrder",
                    Consist + "[[route.section]]\nfrom = 500\n[[route.section]]\nfrom = 200\n",
                    "6:8", "not beyond the section before it (from 500 m)"},
        TBrokenCase{"GradientAsText", Consist + "[[route.section]]\nfrom = 0\ngradient = \"up\"\n",
                    "5:12", "must be a number (per mille, rising toward +X), not a string"},
        TBrokenCase{"NotFinite", Consist + "[[route.section]]\nfrom = 0\nfriction = nan\n", "5:12",
                    "must be a finite number"},
        TBrokenCase{"StopTooClose", Consist + "[[route.stop]]\nat = 300.0\n", "4:6",
                    "lies 300 m ahead of the start, closer than the announce distance of 615 m"},
        TBrokenCase{"PointsTooClose",
                    Consist + "[[route.stop]]\nat = 1000.0\n[[route.stop]]\nat = 1400.0\n", "6:6",
                    "lies 400 m beyond the stop point at 1000 m, closer than the announce"},
        TBrokenCase{"LimitsOverlap",
                    Consist + "[[route.speed_limit]]\nfrom = 0\nto = 800\nkmh = 40\n"
                              "[[route.speed_limit]]\nfrom = 700\nto = 900\nkmh = 60\n",
                    "8:8", "limits go in ascending order and do not overlap"},
        TBrokenCase{"UnknownControl",
                    Consist + "[[driving.action]]\ncontrol = \"Horn\"\nat_time = 1\n", "4:11",
                    "names no control: \"Horn\""},
        TBrokenCase{"TwoTriggers",
                    Consist + "[[driving.action]]\ncontrol = \"N+\"\nat_time = 1\n"
                              "at_position = 50\n",
                    "6:15", "a second trigger"},
        TBrokenCase{"NoTrigger", Consist + "[[driving.action]]\ncontrol = \"N+\"\n", "3:1",
                    "needs \"at_time\""},
        TBrokenCase{"TimeBeforeStart",
                    Consist + "[[driving.action]]\ncontrol = \"N+\"\nat_time = -1\n", "5:11",
                    "before the start of the run"},
        TBrokenCase{"PositionBehindStart",
                    Consist + "[[driving.action]]\ncontrol = \"N+\"\nat_position = -10\n", "5:15",
                    "behind the start"},
        TBrokenCase{"UnknownCommand",
                    Consist + "[[driving.action]]\ncommand = \"Fly\"\nat_time = 1\n", "4:11",
                    "names no driver's command"},
        TBrokenCase{"UnknownMeasure", Consist + "[[expect]]\nmeasure = \"speed\"\nmax = 1\n",
                    "4:11", "names no measure: \"speed\""},
        TBrokenCase{"NoBounds", Consist + "[[expect]]\nmeasure = \"top_speed_kmh\"\n", "3:1",
                    "needs \"min\""},
        TBrokenCase{"EqualsOnAFigure",
                    Consist + "[[expect]]\nmeasure = \"top_speed_kmh\"\nequals = 3\n", "5:10",
                    "is for event counts"},
        TBrokenCase{"BrakingAfterNothing",
                    Consist + "[[expect]]\nmeasure = \"braking_distance_m\"\nafter = \"x\"\n"
                              "max = 1\n",
                    "5:9", "names no action of [driving]: \"x\""},
        TBrokenCase{"StopErrorWithoutStops",
                    Consist + "[[expect]]\nmeasure = \"stop_error_m\"\nmax = 1\n", "3:1",
                    "[route] has none"},
        TBrokenCase{"BoundsCrossed",
                    Consist + "[[expect]]\nmeasure = \"top_speed_kmh\"\nmin = 5\nmax = 1\n", "6:7",
                    "lies below min (5)"},
        TBrokenCase{"EndInThePast", Consist + "[end]\ntime_limit = 0\n", "4:14",
                    "must lie above 0 s"},
        TBrokenCase{"StandingBeyondAlone", Consist + "[end]\nstanding_beyond = 10\n", "4:19",
                    "needs \"standing_for\""},
        TBrokenCase{"RouteNotATable", "route = 3\n" + Consist, "1:9", "must be a table ([route])"},
        TBrokenCase{"FitWithoutTerm",
                    Consist + "[[driving.action]]\nname = \"off\"\ncontrol = \"N-\"\n"
                              "at_time = 1\n[[expect]]\nmeasure = \"coast_down_fit\"\n"
                              "after = \"off\"\nmax = 1\n",
                    "7:1", "needs \"term\""},
        TBrokenCase{"FitOfNoTerm",
                    Consist + "[[driving.action]]\nname = \"off\"\ncontrol = \"N-\"\n"
                              "at_time = 1\n[[expect]]\nmeasure = \"coast_down_fit\"\n"
                              "after = \"off\"\nterm = \"D\"\nmax = 1\n",
                    "10:8", "must be \"A\", \"B\", \"C\" or \"error\", not \"D\""},
        TBrokenCase{"TermElsewhere",
                    Consist + "[[expect]]\nmeasure = \"sanding_s\"\nterm = \"A\"\nmax = 1\n", "5:8",
                    "is for coast_down_fit and model_resistance"},
        TBrokenCase{"ModelResistanceHasNoError",
                    Consist + "[[expect]]\nmeasure = \"model_resistance\"\nterm = \"error\"\n"
                              "max = 1\n",
                    "5:8", "must be \"A\", \"B\" or \"C\", not \"error\""},
        TBrokenCase{"DeviationAtNoSpeed",
                    Consist + "[[driving.action]]\nname = \"off\"\ncontrol = \"N-\"\n"
                              "at_time = 1\n[[expect]]\nmeasure = \"coast_down_deviation_n\"\n"
                              "after = \"off\"\nmax = 1\n",
                    "7:1", "needs \"kmh\""},
        TBrokenCase{"ReleaseOfNoVehicle",
                    Consist + "[[driving.action]]\nname = \"go\"\ncontrol = \"B-\"\n"
                              "at_time = 1\n[[expect]]\nmeasure = \"release_time_s\"\n"
                              "after = \"go\"\nvehicle = 2\nmax = 1\n",
                    "10:11", "must name a vehicle from 1 to 1"},
        TBrokenCase{"LowestSpeedWithoutLimits",
                    Consist + "[[expect]]\nmeasure = \"lowest_speed_kmh\"\nmin = 1\n", "3:1",
                    "has no speed limit to come to"}),
    [](const testing::TestParamInfo<TBrokenCase>& info) { return std::string(info.param.Name); });

// --- the session on readings made by hand ----------------------------------------------------

// A bench with no vehicle: its readings are set by the test, its track is the test track.
class HandReadings : public testing::Test {
protected:
    // The bench is created with its log inside the temporary directory and no vehicle is loaded,
    // so what the session sees comes from the readings a test writes.
    void SetUp() override { Bench.FormCreate(Dir.Dir() + "log.dat"); }

    // Puts the same position into the first vehicle and the front of the train, so a session
    // reading either sees one place. Other readings, such as cylinder pressure or sanding, keep
    // their last value and have to be set separately by the tests that use them.
    void Set(double t, double x, double kmh) {
        Bench.Readings.SimTime = t;
        Bench.Readings.Vehicles[0].X = x;
        Bench.Readings.Leading.FrontX = x;
        Bench.Readings.Vehicles[0].SpeedKmh = kmh;
    }

    // Declared before the bench and so destroyed after it: the directory is still there while the
    // bench that was given a log path in it is torn down.
    TTempDir Dir;
    TBench Bench;
};

// Builds an action whose only useful effect is the moment it fires. The unit of value follows the
// kind of trigger: seconds, metres or km/h.
TScenarioAction Press(const std::string& name, TTrigger::TKind kind, double value) {
    TScenarioAction action;
    action.Name = name;
    action.Kind = TScenarioAction::TKind::V30; // no driver: the press changes nothing
    action.When = {kind, value};
    return action;
}

// Each step gives one set of readings and the actions expected to have fired by then. Time and
// position fire on reaching their value (0.10 s, 3.0 m), while the speed triggers need it passed:
// 50.0 and 40.0 fire nothing, 50.5 and 39.0 do. A flag once true stays true, as when the speed
// drops back to 40 and "above" still counts as fired.
TEST_F(HandReadings, TriggersFireOnceByTimePositionAndSpeed) {
    TScenario scenario;
    // The order fixes the indices passed to HasFired below: 0 is time, 1 place, 2 above and 3
    // below.
    scenario.Actions = {Press("time", TTrigger::TKind::Time, 0.1),
                        Press("place", TTrigger::TKind::Position, 3.0),
                        Press("above", TTrigger::TKind::SpeedAbove, 50.0),
                        Press("below", TTrigger::TKind::SpeedBelow, 40.0)};
    TScenarioSession session(scenario);
    // Time, s; position, m; speed, km/h; then which actions have fired before that tick.
    struct TStep {
        double T, X, V;
        bool Time, Place, Above, Below;
    };
    const TStep steps[] = {
        {0.00, 0.0, 30.0, false, false, false, false}, // below 40 but never above it: unarmed
        {0.10, 1.0, 45.0, true, false, false, false},
        {0.20, 3.0, 50.0, true, true, false, false}, // 50 is not above 50
        {0.30, 4.0, 50.5, true, true, true, false},  // arms the fall below 40 too
        {0.40, 5.0, 40.0, true, true, true, false},  // 40 is not below 40
        {0.50, 6.0, 39.0, true, true, true, true},
    };
    Set(0.0, 0.0, 0.0);
    session.Begin(Bench);
    for (const TStep& step : steps) {
        Set(step.T, step.X, step.V);
        // Triggers are judged on the readings as they stand before the tick, so the step's values
        // have to be set first and the flags read only afterwards.
        session.BeforeTick(Bench);
        EXPECT_EQ(session.HasFired(0), step.Time) << "at " << step.T << " s";
        EXPECT_EQ(session.HasFired(1), step.Place) << "at " << step.T << " s";
        EXPECT_EQ(session.HasFired(2), step.Above) << "at " << step.T << " s";
        EXPECT_EQ(session.HasFired(3), step.Below) << "at " << step.T << " s";
        session.AfterTick(Bench);
    }
}

TEST_F(HandReadings, BrakingFromConstantDecelerationGivesTheDistanceWorkedOutByHand) {
    // From 20 m/s at 0.5 m/s²: standing after v/a = 40 s, over v²/(2a) = 400 m.
    TScenario scenario;
    scenario.Actions = {Press("brake", TTrigger::TKind::Time, 0.0)};
    // Well beyond the 41 s the run needs, 40 s of braking and 1 s standing, so the standing rule
    // and not the time limit ends it. The check of EndRule at the end relies on this.
    scenario.End.TimeLimit = 100.0;
    scenario.End.StandingFor = 1.0;
    for (const char* measure : {"braking_distance_m", "braking_time_s", "mean_deceleration_ms2"}) {
        TExpectation e;
        e.Measure = measure;
        e.After = "brake";
        // Sets a lower bound that every expected figure clears, so that Passed() can hold. The
        // figures themselves are compared separately.
        e.Min = 0.0;
        scenario.Expectations.push_back(e);
    }
    TScenarioSession session(scenario);
    const double v0 = 20.0, a = 0.5, dt = TBench::SecondsPerTick();
    Set(0.0, 0.0, v0 * 3.6);
    session.Begin(Bench);
    bool ended = false;
    // The bound of 5000 ticks, about 100 s at 0.02 s each, only stops a session that never reports
    // its end from looping forever.
    for (int tick = 1; tick < 5000 && !ended; ++tick) {
        // Called before the new readings are set, so the press fires at 0 s, 0 m and the full 20
        // m/s. Setting the readings first would start the measurement one tick late and spoil all
        // three figures.
        session.BeforeTick(Bench);
        const double t = tick * dt;
        const double v = std::max(v0 - a * t, 0.0);
        // Time is capped at v0 / a = 40 s for the position, because the parabola would otherwise
        // turn and carry the train backwards. At the cap it gives 20 · 40 - 0.5 · 40² / 2 = 400 m
        // and stays there.
        const double tc = std::min(t, v0 / a);
        Set(t, v0 * tc - a * tc * tc / 2.0, v * 3.6);
        ended = session.AfterTick(Bench);
    }
    ASSERT_TRUE(ended);
    const TScenarioResult result = session.Result();
    ASSERT_EQ(result.Verdicts.size(), 3u);
    ASSERT_TRUE(result.Verdicts[0].Value && result.Verdicts[1].Value && result.Verdicts[2].Value);
    EXPECT_NEAR(*result.Verdicts[0].Value, 400.0, 1e-6);
    EXPECT_NEAR(*result.Verdicts[1].Value, 40.0, 1e-6);
    // The mean agrees whichever way it is worked out: 20 / 40 by time and 20² / (2 · 400) by
    // distance both give 0.5.
    EXPECT_NEAR(*result.Verdicts[2].Value, 0.5, 1e-6);
    EXPECT_TRUE(result.Passed());
    EXPECT_EQ(result.EndRule, "standing for 1 s");
}

// The response time is what remains of the stopping distance after the pure braking distance,
// divided by the initial speed: (240 - 20² / 2) / 20 = 2. Speed and deceleration are both
// divisors, so a zero in either gives no value instead of an infinite one.
TEST(StandardTestFigures, TheEquivalentResponseTimeIsWorkedOutFromTheStop) {
    // From 20 m/s at 1 m/s² the braking alone takes 200 m; 240 m leaves 40 m at 20 m/s: 2 s.
    ASSERT_TRUE(EquivalentResponseTime(20.0, 240.0, 1.0));
    EXPECT_NEAR(*EquivalentResponseTime(20.0, 240.0, 1.0), 2.0, 1e-12);
    EXPECT_FALSE(EquivalentResponseTime(0.0, 240.0, 1.0));
    EXPECT_FALSE(EquivalentResponseTime(20.0, 240.0, 0.0));
}

// Eleven points lie exactly on 3 + 0.5 v + 0.25 v², so the coefficients must come back and the
// error must vanish apart from rounding.
TEST(StandardTestFigures, AQuadraticIsFittedExactlyToPointsOnIt) {
    std::vector<std::pair<double, double>> points;
    for (int v = 0; v <= 10; ++v)
        points.emplace_back(v, 3.0 + 0.5 * v + 0.25 * v * v);
    const std::optional<TQuadraticFit> fit = FitQuadratic(points);
    ASSERT_TRUE(fit);
    EXPECT_NEAR(fit->A, 3.0, 1e-9);
    EXPECT_NEAR(fit->B, 0.5, 1e-9);
    EXPECT_NEAR(fit->C, 0.25, 1e-9);
    EXPECT_NEAR(fit->Error, 0.0, 1e-9);
    // Too few points, or speeds that do not spread: no fit.
    EXPECT_FALSE(FitQuadratic({{1.0, 1.0}, {2.0, 2.0}}));
    EXPECT_FALSE(FitQuadratic({{1.0, 1.0}, {1.0, 2.0}, {1.0, 3.0}}));
}

// The first function sorts a pull and a brake force into 1, 0 or -1. A pull of 500 counts as none,
// and 2000 against a brake of 5000 counts as braking. The second function counts changes of sign
// along such a series.
TEST(StandardTestFigures, OnlyChangesBetweenPullingAndBrakingCount) {
    EXPECT_EQ(TractionOrBrake(5000.0, 0.0), 1);
    EXPECT_EQ(TractionOrBrake(500.0, 0.0), 0);
    EXPECT_EQ(TractionOrBrake(0.0, 5000.0), -1);
    EXPECT_EQ(TractionOrBrake(2000.0, 5000.0), -1);
    // Zeros are passed over, leaving 1, 1, -1, -1, 1, -1 with three changes. Coasting between
    // pulling and braking therefore neither adds a change nor hides one.
    EXPECT_EQ(TractionBrakeChanges({1, 1, 0, -1, -1, 0, 0, 1, -1}), 3);
    EXPECT_EQ(TractionBrakeChanges({0, 1, 0, 1, 1, 0}), 0);
    EXPECT_EQ(TractionBrakeChanges({}), 0);
}

TEST_F(HandReadings, TheResponseTimeOfABrakeThatActsAfterTwoSeconds) {
    // 20 m/s held for 2 s, then 1 m/s² with the cylinder full from then on: standing at 22 s
    // after 40 + 200 m, so te = (240 - 20² / 2) / 20 = 2 s. The same stop with no cylinder
    // filling is a coast to rest, which has no brake to respond.
    for (const bool cylinderFills : {true, false}) {
        TScenario scenario;
        scenario.Actions = {Press("brake", TTrigger::TKind::Time, 0.0)};
        scenario.End.TimeLimit = 100.0;
        scenario.End.StandingFor = 1.0;
        TExpectation e;
        e.Measure = "response_time_s";
        e.After = "brake";
        e.Min = 0.0;
        scenario.Expectations = {e};
        TScenarioSession session(scenario);
        const double dt = TBench::SecondsPerTick();
        // Both passes share one bench, so speed, position and pressure are put back here.
        // Otherwise the second run would begin with the 0.38 left in the cylinder by the first.
        Set(0.0, 0.0, 72.0);
        Bench.Readings.Vehicles[0].BrakePress = 0.0;
        session.Begin(Bench);
        bool ended = false;
        for (int tick = 1; tick < 5000 && !ended; ++tick) {
            session.BeforeTick(Bench);
            const double t = tick * dt;
            // Seconds spent braking: 0 until t = 2, then rising to 20 at t = 22, where the train
            // stands. The upper limit freezes the position at 40 + 400 - 200 = 240 m.
            const double tb = std::clamp(t - 2.0, 0.0, 20.0);
            const double x = 20.0 * std::min(t, 2.0) + 20.0 * tb - tb * tb / 2.0;
            Set(t, x, std::max(20.0 - tb, 0.0) * 3.6);
            // Tick 100 is t = 2 s at 0.02 s per tick, the moment the deceleration starts. The
            // pressure jumps straight to its full value, so no build-up time blurs the expected 2
            // s.
            Bench.Readings.Vehicles[0].BrakePress = cylinderFills && tick >= 100 ? 0.38 : 0.0;
            ended = session.AfterTick(Bench);
        }
        ASSERT_TRUE(ended);
        const TScenarioResult result = session.Result();
        if (cylinderFills) {
            ASSERT_TRUE(result.Verdicts[0].Value);
            EXPECT_NEAR(*result.Verdicts[0].Value, 2.0, 1e-6);
        } else {
            // The motion is the same as in the other pass, so the missing value can come only from
            // the cylinder staying empty.
            EXPECT_FALSE(result.Verdicts[0].Value);
        }
    }
}

TEST_F(HandReadings, TheReleaseTimeIsWhenTheCylinderFallsBelowOnePercent) {
    // 0.3 MPa until the release at 1 s, then down to 0 over 2.5 s: 0.003 MPa once 2.475 s
    // have passed, so at the tick of 2.48 s.
    TScenario scenario;
    scenario.Actions = {Press("release", TTrigger::TKind::Time, 1.0)};
    scenario.End.TimeLimit = 5.0;
    TExpectation e;
    e.Measure = "release_time_s";
    e.After = "release";
    e.Max = 10.0;
    // The same expectation twice, differing only in the vehicle it asks about. The second shows
    // that a vehicle which is not there leaves its figure empty instead of borrowing the first
    // one's.
    scenario.Expectations = {e, e};
    scenario.Expectations[1].Index = 2; // no second vehicle: not measured
    TScenarioSession session(scenario);
    const double dt = TBench::SecondsPerTick();
    Set(0.0, 0.0, 0.0);
    Bench.Readings.Vehicles[0].BrakePress = 0.3;
    session.Begin(Bench);
    // 250 ticks reach the time limit of 5 s. The return value of AfterTick is not needed, since
    // the loop covers the run by its own count.
    for (int tick = 1; tick <= 250; ++tick) {
        session.BeforeTick(Bench);
        const double t = tick * dt;
        Set(t, 0.0, 0.0);
        // The clamp holds 0.3 before the release and 0 after it. At 3.46 s the pressure is 0.0048,
        // at 3.48 s 0.0024. The first tick below 0.003 is therefore the latter, 2.48 s after the
        // release at 1 s.
        Bench.Readings.Vehicles[0].BrakePress = 0.3 * std::clamp(1.0 - (t - 1.0) / 2.5, 0.0, 1.0);
        session.AfterTick(Bench);
    }
    const TScenarioResult result = session.Result();
    ASSERT_TRUE(result.Verdicts[0].Value);
    EXPECT_NEAR(*result.Verdicts[0].Value, 2.48, 1e-6);
    EXPECT_FALSE(result.Verdicts[1].Value);
}

TEST_F(HandReadings, HuntingAndSandingAreCountedOverTheRun) {
    // 50 ticks of 10 m, 0.5 km: pulling, coasting, braking, a weak pull that counts as none,
    // pulling, braking: three changes, six per km; the sander runs for 25 ticks, 0.5 s.
    TScenario scenario;
    scenario.End.TimeLimit = 1.0;
    TExpectation hunting, sanding;
    hunting.Measure = "hunting_per_km";
    hunting.Max = 10.0;
    sanding.Measure = "sanding_s";
    sanding.Max = 10.0;
    scenario.Expectations = {hunting, sanding};
    TScenarioSession session(scenario);
    const double dt = TBench::SecondsPerTick();
    Set(0.0, 0.0, 36.0);
    session.Begin(Bench);
    for (int tick = 1; tick <= 50; ++tick) {
        session.BeforeTick(Bench);
        // Distance has to come from the positions for the expected figure to hold: 50 steps of 10
        // m are 0.5 km, whereas 36 km/h over 1 s would be only 10 m.
        Set(tick * dt, 10.0 * tick, 36.0);
        double pull = 0.0, brake = 0.0;
        // The ranges do not overlap, and ticks 11 to 15 match none of them, which leaves both
        // forces at 0 for the coasting stretch. The weak pull of ticks 26 to 30 sits between
        // braking and pulling, where it must not add a change.
        if (tick <= 10 || (tick > 30 && tick <= 40))
            pull = 5000.0;
        else if (tick > 25 && tick <= 30)
            pull = 500.0;
        else if ((tick > 15 && tick <= 25) || tick > 40)
            brake = 5000.0;
        Bench.Readings.Vehicles[0].Traction.TractionForce = pull;
        Bench.Readings.Leading.BrakeForce = brake;
        Bench.Readings.Leading.SandOn = tick <= 25;
        session.AfterTick(Bench);
    }
    const TScenarioResult result = session.Result();
    ASSERT_TRUE(result.Verdicts[0].Value && result.Verdicts[1].Value);
    EXPECT_NEAR(*result.Verdicts[0].Value, 6.0, 1e-9);
    EXPECT_NEAR(*result.Verdicts[1].Value, 0.5, 1e-9);
}

// Resistance is given per tonne: 1000 kg · 0.05 m/s² = 50 N. As the deceleration is the same at
// every speed, all of it belongs to the constant term A, and B, C and the error must come out as
// 0.
TEST_F(HandReadings, AConstantDecelerationFitsAsAConstantResistance) {
    // From 30 m/s at 0.05 m/s²: 50 N/t at every speed, nothing that grows with it.
    TScenario scenario;
    scenario.Actions = {Press("off", TTrigger::TKind::Time, 0.0)};
    scenario.End.TimeLimit = 700.0;
    scenario.End.StandingFor = 1.0;
    // One expectation for each term, in the order in which the verdicts are read back below.
    for (const char* term : {"A", "B", "C", "error"}) {
        TExpectation e;
        e.Measure = "coast_down_fit";
        e.After = "off";
        e.Term = term;
        // Terms whose true value is 0 may come out slightly negative through rounding, hence a
        // lower bound below 0.
        e.Min = -1.0;
        scenario.Expectations.push_back(e);
    }
    TScenarioSession session(scenario);
    const double dt = TBench::SecondsPerTick();
    Set(0.0, 0.0, 108.0);
    session.Begin(Bench);
    bool ended = false;
    for (int tick = 1; tick < 40000 && !ended; ++tick) {
        session.BeforeTick(Bench);
        // Capped at 30 / 0.05 = 600 s, when the train comes to rest at 9000 m. The time passed to
        // Set below is not capped: the clock must run on for the 1 s of standing that ends the
        // run.
        const double t = std::min(tick * dt, 600.0);
        Set(tick * dt, 30.0 * t - 0.025 * t * t, (30.0 - 0.05 * t) * 3.6);
        ended = session.AfterTick(Bench);
    }
    ASSERT_TRUE(ended);
    const TScenarioResult result = session.Result();
    ASSERT_EQ(result.Verdicts.size(), 4u);
    for (const TVerdict& v : result.Verdicts)
        ASSERT_TRUE(v.Value) << v.Label;
    EXPECT_NEAR(*result.Verdicts[0].Value, 50.0, 1e-6);
    EXPECT_NEAR(*result.Verdicts[1].Value, 0.0, 1e-6);
    EXPECT_NEAR(*result.Verdicts[2].Value, 0.0, 1e-6);
    EXPECT_NEAR(*result.Verdicts[3].Value, 0.0, 1e-6);
}

TEST(ModelResistance, IsTheConsistsOwnLawSummedOverItsVehicles) {
    // Two vehicles of 40 t and 20 t on plain bearings, the first with powered axles; 3 m by
    // 4 m across, Cx 0.5. Per vehicle the model's law is, above a standstill,
    // (k v^2 / 10 + 2.5) g m / 1000 + Cx W H v^2, with k 0.05 per tonne, half as much again
    // with traction gear: no term in v.
    const std::string motor = "Param. Category=train M=40000 Vmax=100 PWR=1000\n"
                              "Dimensions: L=16 H=4 W=3 Cx=0.5\n"
                              "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n"
                              "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 "
                              "DmaxB=0.1 FmaxB=1000\n"
                              "Cntrl. MCPN=1\n"
                              "Engine: EngineType=Dumb Ftmax=100\n";
    const std::string wagon = "Param. Category=train M=20000 Vmax=100\n"
                              "Dimensions: L=14 H=4 W=3 Cx=0.5\n"
                              "Wheels: D=0.9 Tw=1.435 Axle=4 Ad=1\n"
                              "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 "
                              "DmaxB=0.1 FmaxB=1000\n";
    TTempDir dir;
    // The run needs no driving for the resistance itself. The "off" action is there so that the
    // coast-down measures have something to start from, and their labels name it.
    const std::string text = "[consist]\nleading = \"motor.chk\"\n[[consist.hauled]]\n"
                             "file = \"wagon.chk\"\n"
                             "[[driving.action]]\nname = \"off\"\ncontrol = \"N-\"\nat_time = 0\n"
                             "[[expect]]\nmeasure = \"model_resistance\"\nterm = \"C\"\nmin = 0\n";
    dir.Write("motor.chk", motor);
    dir.Write("wagon.chk", wagon);
    TScenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario(text, dir.Dir() + "s.toml", "", scenario, error)) << error;
    TBench bench;
    TScenarioSession session(scenario);
    session.LayTrack(bench);
    bench.FormCreate(dir.Dir() + "log.dat");
    // The consist is loaded in the order of the scenario, each vehicle with its own flags, and a
    // failure is described with its file before the test gives up.
    for (const TScenarioVehicle& vehicle : scenario.Vehicles) {
        const TLoadReport report = bench.Load(vehicle.File, vehicle.FlagsText);
        ASSERT_EQ(report.Result, TLoadResult::Loaded)
            << TBench::DescribeLoadFailure(vehicle.File, report);
    }
    ASSERT_TRUE(bench.Start());
    session.Begin(bench);
    // No tick is run. The resistance law comes from the loaded vehicles alone, so a result is
    // already there after Begin.
    const TScenarioResult result = session.Result();
    // Finds a measure by its full label and returns nothing when it is not listed, so that a
    // missing one fails the assertion instead of reading as 0.
    const auto measured = [&result](const std::string& label) -> std::optional<double> {
        for (const auto& [name, value] : result.Measures)
            if (name == label)
                return value;
        return std::nullopt;
    };
    const double air = 0.5 * 3.0 * 4.0; // N/(m/s)^2 per vehicle
    ASSERT_TRUE(measured("model_resistance (A)"));
    EXPECT_NEAR(*measured("model_resistance (A)"), 2.5 * 9.81 * (40.0 + 20.0), 1e-6);
    EXPECT_NEAR(*measured("model_resistance (B)"), 0.0, 1e-6);
    // The 0.075 is 0.05 raised by half for the vehicle with traction gear. In numbers: (3 + 1) /
    // 10 · 9.81 = 3.924 for rolling, plus 6 of air for each of the two vehicles, 15.924 in all.
    EXPECT_NEAR(*measured("model_resistance (C)"),
                (0.075 * 40.0 + 0.05 * 20.0) / 10.0 * 9.81 + 2.0 * air, 1e-9);
    ASSERT_EQ(result.Verdicts.size(), 1u);
    EXPECT_EQ(result.Verdicts[0].Value, measured("model_resistance (C)"));
    // Before any tick there is no coast-down to fit, so no deviation from the model either.
    const auto& missing = result.NotMeasured;
    // The scenario has no expectation for this measure, yet it is listed as not measured: the
    // result covers more than what was asked for.
    EXPECT_NE(
        std::find(missing.begin(), missing.end(), "coast_down_deviation_n (after off) (50 km/h)"),
        missing.end());
    EXPECT_NE(std::find(missing.begin(), missing.end(), "coast_down_fit (after off) (A)"),
              missing.end());
}

TEST_F(HandReadings, TheLowestSpeedIsTakenOverTheAnnounceDistanceBeforeTheLimit) {
    // The limit from 1000 m, announced from 385 m: 20 km/h before that (not counted), then 30
    // and 45 km/h, 10 km/h within the limit (not counted).
    TScenario scenario;
    // From 1000 m to 2000 m at 40 km/h. The announce distance is left at its default of 615 m,
    // which puts the start of the counted stretch at 385 m.
    scenario.Route.SpeedLimits = {{1000.0, 2000.0, 40.0}};
    scenario.End.TimeLimit = 10.0;
    TExpectation e;
    e.Measure = "lowest_speed_kmh";
    // Limits are counted from 1, as the "(limit 1)" in the verdict's label shows.
    e.Index = 1;
    e.Min = 0.0;
    scenario.Expectations = {e};
    TScenarioSession session(scenario);
    Set(0.0, 0.0, 60.0);
    session.Begin(Bench);
    const double dt = TBench::SecondsPerTick();
    for (int tick = 1; tick <= 150; ++tick) {
        session.BeforeTick(Bench);
        const double x = 10.0 * tick;
        // Both speeds outside the stretch, 20 and 10, are lower than the 30 inside it, so counting
        // even one reading too many at either end would change the result. With steps of 10 m the
        // first reading that counts is at 390 m.
        Set(tick * dt, x, x < 385.0 ? 20.0 : x < 700.0 ? 30.0 : x < 1000.0 ? 45.0 : 10.0);
        session.AfterTick(Bench);
    }
    const TScenarioResult result = session.Result();
    ASSERT_TRUE(result.Verdicts[0].Value);
    EXPECT_NEAR(*result.Verdicts[0].Value, 30.0, 1e-12);
    EXPECT_EQ(result.Verdicts[0].Label, "lowest_speed_kmh (limit 1)");
}

TEST_F(HandReadings, AFigureOutsideItsBoundsFailsUnlessInformational) {
    TScenario scenario;
    scenario.End.TimeLimit = 0.04;
    TExpectation top;
    top.Measure = "top_speed_kmh";
    top.Max = 10.0;
    // The same failing expectation twice, the second informational, so the two verdicts can be
    // compared with nothing else different.
    scenario.Expectations = {top, top};
    scenario.Expectations[1].Informational = true;
    TExpectation reach;
    reach.Measure = "time_to_kmh_s";
    reach.Kmh = 100.0;
    reach.Max = 1.0;
    scenario.Expectations.push_back(reach);
    TScenarioSession session(scenario);
    Set(0.0, 0.0, 0.0);
    session.Begin(Bench);
    Set(0.02, 0.1, 12.0);
    // Still short of the 0.04 s limit, so the run goes on. The next reading reaches the limit
    // exactly, and that ends it.
    EXPECT_FALSE(session.AfterTick(Bench));
    Set(0.04, 0.2, 11.0);
    EXPECT_TRUE(session.AfterTick(Bench));
    const TScenarioResult result = session.Result();
    EXPECT_FALSE(result.Verdicts[0].Passed);
    // The highest speed over the run, not the last one: the final reading is 11 km/h.
    EXPECT_EQ(result.Verdicts[0].Value, 12.0);
    // An informational verdict still records that its bound was missed. What changes is how it is
    // counted, as the total on the scorecard shows.
    EXPECT_FALSE(result.Verdicts[1].Passed);
    EXPECT_TRUE(result.Verdicts[1].Informational);
    // Never reached: not measured, and so failed.
    EXPECT_FALSE(result.Verdicts[2].Value);
    EXPECT_FALSE(result.Verdicts[2].Passed);
    EXPECT_FALSE(result.Passed());
    EXPECT_EQ(result.EndRule, "time limit of 0.04 s");
    const std::string card = ScorecardText({result}, {});
    EXPECT_NE(card.find("FAIL"), std::string::npos) << card;
    // The counts after the number of scenarios are of verdicts: the top speed and the speed never
    // reached make two failures, and the informational one is kept apart from them.
    EXPECT_NE(card.find("total: 1 scenarios, 0 passed, 2 failed, 1 informational"),
              std::string::npos)
        << card;
}

} // namespace
