// Tests of the headless run's parts in the test process: the stop rules, the figures gathered
// from the bench, the CSV and JSON reports and the command line.
#include "run.h"
#include "run_figures.h"
#include "run_options.h"
#include "run_outputs.h"
#include "run_report.h"

#include "chk_fixture.h"
#include "run_process.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// --- stop rules ---------------------------------------------------------------------------------

TEST(StopRules, TheTimeLimitCountsWholeTicksOfTwentyMilliseconds) {
    struct Case {
        double Seconds;
        std::int64_t Ticks;
    };
    // At 0.02 s a tick, 900 s are 45000 ticks. A part of a tick counts as a whole one: 0.05 s is
    // 2.5 ticks and gives 3, and 0.001 s, a twentieth of a tick, still gives 1 rather than a run
    // of no length.
    for (const Case c : {Case{900.0, 45000}, Case{1.0, 50}, Case{0.02, 1}, Case{0.05, 3},
                         Case{0.001, 1}, Case{10000000.0, 500000000}}) {
        EXPECT_EQ(TBench::TicksFor(c.Seconds), c.Ticks) << c.Seconds << " s";
    }
}

// One tick of a scene: the driver's order, the leading vehicle's X (m) and speed (km/h).
struct TTickState {
    std::uint8_t Order;
    double X;
    double SpeedKmh;
};

// The tick (1-based) on which the rules end the run on the test track, with the reason; 0 when
// they do not. X is the front of the consist.
std::pair<int, std::optional<TStopReason>> EndOf(const std::vector<TTickState>& ticks,
                                                 std::int64_t tickLimit) {
    // The rules remember earlier ticks, such as how long the train has stood, so each scene gets a
    // fresh object and feeds it the ticks in order.
    TStopRules rules(tickLimit, TTestTrack());
    TBenchReadings readings;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const TTickState& t = ticks[i];
        readings.Driver.Order = t.Order;
        readings.Leading.FrontX = t.X;
        readings.Vehicles[0].SpeedKmh = t.SpeedKmh;
        // The first reason ends the scene, and later ticks are not fed in. Index i counts from 0,
        // so the tick reported is i + 1.
        if (const auto reason = rules.AfterTick(readings))
            return {static_cast<int>(i + 1), reason};
    }
    return {0, std::nullopt};
}

std::vector<TTickState> Repeated(const TTickState& state, int count) {
    return std::vector<TTickState>(static_cast<std::size_t>(count), state);
}

// The left side is taken by value and appended to, so a chain of + builds one scene from left to
// right without changing a named operand.
std::vector<TTickState> operator+(std::vector<TTickState> a, const std::vector<TTickState>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(StopRules, TheOrderListIsDoneWhenTheDriverWaitsAfterHavingHadOrders) {
    using namespace OrderCode;
    // A passive driver never had orders: waiting from the start ends nothing.
    EXPECT_EQ(EndOf(Repeated({Wait_for_orders, 0.0, 0.0}, 100), 1000).first, 0);

    // The three waits at the start come before any order and must not end the run. They and the
    // ticks with orders make 3 + 2 + 4 + 2 = 11, so the first wait that counts is tick 12.
    const auto scene =
        Repeated({Wait_for_orders, 0.0, 0.0}, 3) + Repeated({Prepare_engine, 0.0, 0.0}, 2) +
        Repeated({Obey_train, 500.0, 60.0}, 4) + Repeated({Engine_off, 1000.0, 0.0}, 2) +
        Repeated({Wait_for_orders, 1000.0, 0.0}, 5);
    const auto end = EndOf(scene, 1000);
    EXPECT_EQ(end.first, 12);
    EXPECT_EQ(end.second, TStopReason::OrdersDone);
}

TEST(StopRules, StandingBeyondTheStopPointForTenSecondsEndsTheRun) {
    // The test track's stop point is at 3600 m, so this state stands half a metre beyond it. The
    // order stays Obey_train, which keeps the order-list rule out of the result.
    const TTickState standing{OrderCode::Obey_train, 3600.5, 0.0};
    // Ten seconds are 500 ticks.
    auto end = EndOf(Repeated(standing, 600), 100000);
    EXPECT_EQ(end.first, 500);
    EXPECT_EQ(end.second, TStopReason::StoodAtTheEnd);

    // One tick of creeping starts the ten seconds again.
    const TTickState creeping{OrderCode::Obey_train, 3600.6, 0.5};
    // 499 standing ticks are one short of the limit. If the creeping tick only paused the count,
    // the run would end on tick 501; a fresh count ends it on 499 + 1 + 500 = 1000.
    end = EndOf(Repeated(standing, 499) + Repeated(creeping, 1) + Repeated(standing, 600), 100000);
    EXPECT_EQ(end.first, 499 + 1 + 500);

    // Standing short of the stop point, or moving slowly beyond it, goes on to the time limit.
    for (const TTickState& state : {TTickState{OrderCode::Obey_train, 3600.0, 0.0},
                                    TTickState{OrderCode::Obey_train, 3510.0, 0.0},
                                    TTickState{OrderCode::Obey_train, 3605.0, 0.01}}) {
        // The scene is longer than the limit, so the end has to come from the limit itself, on
        // tick 1500. The first state stands exactly at 3600 m: reaching the stop point is not yet
        // being beyond it. The third moves at 0.01 km/h, which is already too fast to count as
        // standing.
        end = EndOf(Repeated(state, 2000), 1500);
        EXPECT_EQ(end.first, 1500) << state.X << " m, " << state.SpeedKmh << " km/h";
        EXPECT_EQ(end.second, TStopReason::TimeLimit);
    }
}

// --- figures from the bench ---------------------------------------------------------------------

// A bench with the sample locomotive and two sample coaches, coupled with flags 3 and started;
// the log goes to a temporary directory.
struct TSampleBench {
    TSampleBench() {
        // The random seed is set before the bench is created and loaded, so every test that uses
        // this fixture starts from the same random sequence.
        SetRandomSeed(DefaultRandomSeed);
        Bench.FormCreate(Dir.Dir() + "log.dat");
        // EXPECT is used because GoogleTest's ASSERT macros return from the function, which a
        // constructor does not allow. A failed load is therefore reported and the test goes on.
        for (const char* file : {SampleLocomotiveFile, SampleCoachFile, SampleCoachFile})
            EXPECT_EQ(Bench.Load(SampleVehicleDir() + file, "3").Result, TLoadResult::Loaded);
        EXPECT_TRUE(Bench.Start());
    }

    // Dir is declared before Bench, so it is built first and destroyed last: the directory is
    // there for as long as the bench may have its log open in it.
    TTempDir Dir;
    TBench Bench;
};

// The peak coupler force is the largest force any link carried in a force step, and the bench
// logs the leading vehicle's end-2 share of it in column 5.
TEST(RunRecorder, PeakCouplerForceIsTheLargestOfEveryForceStep) {
    TSampleBench t;
    t.Bench.AIButton();
    TRunRecorder recorder;
    // Begin takes the readings of the started bench as the point from which the recorder measures,
    // so it has to come before the first tick.
    recorder.Begin(t.Bench.Readings, t.Bench.Track());
    std::vector<std::string> expected;
    double largest = 0.0;
    // 40 s: brakes released, then the first 15 s of traction.
    for (int tick = 0; tick < 2000; ++tick) {
        t.Bench.Tick(false);
        recorder.AfterTick(t.Bench.Readings);
        // The log text expected for this tick is taken from the live consist right after the tick,
        // because the next tick replaces the force. Slot 0 is the leading vehicle and index 2 its
        // end 2.
        expected.push_back(FormatLogReal(t.Bench.Consist.ForceStepCouplerForces[0][2]));
        // VehicleCounter is the last slot in use, not a count of the slots, hence the <=. The ends
        // are numbered 1 and 2. The sign of the force is dropped because push and pull both count
        // towards the peak.
        for (int k = 0; k <= t.Bench.VehicleCounter; ++k)
            for (int end = 1; end <= 2; ++end)
                largest = std::max(
                    largest,
                    std::fabs(
                        t.Bench.Consist.ForceStepCouplerForces[static_cast<std::size_t>(k)][end]));
    }
    // Without this check a train that never pulled would pass: both peaks would be zero and equal.
    EXPECT_GT(largest, 10000.0) << "the train should pull on its couplers";
    // Exact equality is meant. Both sides pick a maximum from the same stored values and nothing
    // is summed, so there is no rounding to allow for.
    EXPECT_EQ(recorder.Summary().PeakCouplerForceN, largest);
    // The bench is closed before its log is read back, so that the comparison sees the finished
    // file.
    t.Bench.Close();

    const std::string log = FileBytes(t.Dir.Dir() + "log.dat");
    // One log line takes 123 bytes, line end included, so 2000 ticks make 246000 bytes. The size
    // is asserted first because the loop below cuts out fields by offset.
    ASSERT_EQ(log.size(), expected.size() * 123);
    for (std::size_t line = 0; line < expected.size(); ++line) {
        // Columns are 24 bytes apart and 23 of them are compared, so column 5 starts at byte 4 *
        // 24 = 96 of its line. ASSERT stops at the first tick that differs instead of reporting
        // thousands.
        ASSERT_EQ(log.substr(line * 123 + 4 * 24, 23), expected[line]) << "tick " << line + 1;
    }
}

// The figures add up the events of every tick and follow the leading vehicle's place and speed.
TEST(RunRecorder, AddsUpTheEventsAndFollowsTheLeadingVehicle) {
    TBenchReadings r;
    r.LastSlot = 2;
    r.Vehicles[0].X = 0.0;
    TRunRecorder recorder;
    recorder.Begin(r, TTestTrack());
    // Each call changes the same readings object in place, as the bench does, so the recorder has
    // to keep the previous position itself to find the distance covered.
    const auto tick = [&](double simTime, double x, double speedKmh, TTickEvents events) {
        r.SimTime = simTime;
        r.Vehicles[0].X = x;
        r.Vehicles[0].SpeedKmh = speedKmh;
        r.Events = events;
        recorder.AfterTick(r);
    };

    // The events are given in the order overload trips, derailments, coupler breaks, wheel slip.
    // The first three are counts for the tick, the last tells whether a wheel slipped during it.
    tick(1.0, 10.0, 36.0, {});
    tick(2.0, 30.0, 61.2, {1, 0, 0, true});
    tick(3.0, 50.0, 72.0, {0, 0, 0, true});
    tick(4.0, 40.0, -18.0, {0, 1, 1, false}); // back by 10 m
    tick(5.0, 45.0, 3.6, {1, 1, 0, false});

    const TRunSummary s = recorder.Summary();
    EXPECT_EQ(s.Ticks, 5);
    // Distance adds the length of each move whatever its direction: 65 m in all, although the
    // vehicle ends 45 m from where it began. The 10 m backwards add to the sum.
    EXPECT_DOUBLE_EQ(s.DistanceM, 10.0 + 20.0 + 20.0 + 10.0 + 5.0);
    EXPECT_DOUBLE_EQ(s.TopSpeedKmh, 72.0);
    // The time is that of the first tick at 60 km/h or more: 61.2 km/h at 2 s. The 36 km/h a
    // second earlier do not count, and nothing is interpolated between the two. 100 km/h is never
    // reached, so its time stays empty.
    EXPECT_EQ(s.TimeTo60Seconds, 2.0);
    EXPECT_FALSE(s.TimeTo100Seconds.has_value());
    EXPECT_EQ(s.OverloadTrips, 2);
    // Two ticks had wheel slip, and each counts as one tick of 0.02 s, although the simulated
    // times given here are a second apart.
    EXPECT_DOUBLE_EQ(s.WheelSlipSeconds, 2 * 0.02);
    EXPECT_EQ(s.Derailments, 2);
    EXPECT_EQ(s.CouplerBreaks, 1);
    EXPECT_EQ(s.StopPositionM, 45.0);
    EXPECT_EQ(s.StopPointX, 3600.0);
    // The last tick still moves at 3.6 km/h, so the vehicle has a final position but is not
    // standing.
    EXPECT_FALSE(s.Standing);
}

// --- the progress line ---------------------------------------------------------------------------

TEST(ProgressBar, ShowsTheRunsFiguresOrTheTaskInTheirPlaceOnOneRedrawnLine) {
    struct Case {
        std::string Task;
        std::string Line;
    };
    // The bar has 30 cells between its brackets, so half of them are 15. The percentage is the
    // larger of the two shares: 450 of 900 s is 50 %, 1200 of 3600 m is 33 %.
    const std::string halfBar = "[" + std::string(15, '#') + std::string(15, '.') + "]";
    for (const Case& c :
         {Case{"", "\r" + halfBar + "  50%    450.00 s    1200.0 m    72.5 km/h"},
          Case{"scenario 4/13 braking_level",
               "\rscenario 4/13 braking_level              " + halfBar + "  50 %"},
          Case{"scenario 12/13 a_name_far_too_long_for_its_forty_columns",
               "\rscenario 12/13 a_name_far_too_long_for_i " + halfBar + "  50 %"}}) {
        // A task takes the place of the time, distance and speed. It is padded or cut to 40
        // columns, so the bar starts in the same column for every task: the third name loses all
        // that follows its 40th character.
        std::ostringstream out;
        TProgressBar progress(out);
        progress.SetTask(c.Task);
        // Half the time limit, and less than half the way to the stop point.
        progress.Show(450.0, 900.0, 1200.0, 3600.0, 72.5);
        EXPECT_EQ(out.str(), c.Line);
        // The carriage return takes no column, so 81 characters fill at most 80. A longer line
        // would wrap, and the next carriage return would go back to the start of its last row
        // only.
        EXPECT_LE(out.str().size(), 81u) << "within 80 columns after the carriage return";
        progress.Clear();
        // The carriage return goes to the start of the line and the escape sequence erases from
        // there to its end, leaving nothing of a longer line behind.
        EXPECT_EQ(out.str(), c.Line + "\r\033[K");
    }
}

// --- reports ------------------------------------------------------------------------------------

TEST(RunReport, CsvHeaderNamesTheLeadingVehicleTheDriverAndEveryOtherVehicle) {
    // The whole header is compared as one text, so renaming, adding or moving a column fails here.
    const std::string leading =
        "time_s,x_m,speed_kmh,acceleration_ms2,traction_force_n,brake_force_n,coupler_force_n,"
        "main_reservoir_mpa,pipe_mpa,brake_cylinder_mpa,motor_current_a,total_current_a,mcp,scp,"
        "mcap,scap,bcp,lbp,mains,order,order_index,vel_desired_kmh,acc_desired_ms2";
    EXPECT_EQ(CsvHeader(0), leading);
    // The argument is the number of vehicles behind the leading one. Each adds a position and a
    // speed column, numbered from 1 because the leading vehicle's columns carry no number.
    EXPECT_EQ(CsvHeader(2), leading + ",x1_m,speed1_kmh,x2_m,speed2_kmh");
}

// The figures are chosen so that the reports' arithmetic shows: 11500 ticks of 0.02 s are 230 s,
// and 3605.25 m is 5.25 m beyond the stop point. TimeTo100Seconds stays unset, to show how a
// figure that was not reached is reported.
TRunSummary ExampleSummary() {
    TRunSummary s;
    s.SimulatedSeconds = 230.0;
    s.Ticks = 11500;
    s.DistanceM = 3605.25;
    s.TopSpeedKmh = 101.5;
    s.TimeTo60Seconds = 62.5;
    s.StopPositionM = 3605.25;
    s.StopPointX = 3600.0;
    s.Standing = true;
    s.EnergyKWh = 55.5;
    s.PeakCouplerForceN = 123456.0;
    s.WheelSlipSeconds = 0.5;
    s.StopReason = TStopReason::StoodAtTheEnd;
    return s;
}

// The fields are the vehicle types from front to back, the coupling flags as text, the seed, and
// whether the run is driven by hand; false here makes the driver "ai" in the JSON.
const TRunDescription ExampleRun{{"e499", "coach_bm238", "coach_bm238"}, "3", 5489, false};

TEST(RunReport, JsonHoldsEveryFigureWithNullForSpeedsNotReached) {
    const nlohmann::ordered_json json = SummaryJson(ExampleSummary(), ExampleRun);
    for (const char* key :
         {"simulated_s", "distance_m", "top_speed_kmh", "time_to_60_s", "time_to_100_s",
          "stop_position_m", "standing", "energy_kwh", "peak_coupler_force_kn", "overload_trips",
          "wheel_slip_s", "derailments", "coupler_breaks", "seed", "vehicles"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json["time_to_60_s"], 62.5);
    EXPECT_TRUE(json["time_to_100_s"].is_null());
    // The summary holds newtons and the JSON kilonewtons: 123456 N becomes 123.456, not rounded as
    // it is in the text report.
    EXPECT_EQ(json["peak_coupler_force_kn"], 123.456);
    // Derived from two fields, 3605.25 - 3600 = 5.25; a positive value lies beyond the stop point.
    EXPECT_EQ(json["distance_to_stop_point_m"], 5.25);
    EXPECT_EQ(json["standing"], true);
    EXPECT_EQ(json["seed"], 5489);
    EXPECT_EQ(json["vehicles"], 3);
    EXPECT_EQ(json["consist"], nlohmann::ordered_json({"e499", "coach_bm238", "coach_bm238"}));
    EXPECT_EQ(json["stop_reason"], "standing beyond the stop point");
    EXPECT_EQ(json["driver"], "ai");
}

TEST(RunReport, FiguresAreTheJsonSummarysNumbersByTheSameNames) {
    const TRunSummary summary = ExampleSummary();
    const nlohmann::ordered_json json = SummaryJson(summary, ExampleRun);
    const std::vector<TRunFigure> figures = RunFigures(summary);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(figures.empty());
    for (const TRunFigure& figure : figures) {
        ASSERT_TRUE(json.contains(figure.Name)) << figure.Name;
        if (figure.Value)
            EXPECT_EQ(json[figure.Name].get<double>(), *figure.Value) << figure.Name;
        else
            EXPECT_TRUE(json[figure.Name].is_null()) << figure.Name;
    }
    // Every number of the summary is among them; texts and flags are not.
    std::size_t numbers = 0;
    // A null counts as a number because a time that was not reached is written as null. The
    // instability of a sound run is null too, which is why it is among the 3 below. A new number
    // in the JSON has to be added to RunFigures as well, or the counts part.
    for (const auto& [key, value] : json.items())
        numbers += value.is_number() || value.is_null() ? 1 : 0;
    EXPECT_EQ(figures.size() + 3, numbers); // the seed, the vehicle count and the instability
}

TEST(RunReport, SummaryTextGivesEachFigureOnItsOwnLine) {
    const std::string text = SummaryText(ExampleSummary(), ExampleRun);
    // Each expected line ends with its line break, so nothing may follow the value on that line.
    // Like vehicles in a row are gathered as "2 x", and 123456 N is rounded to 123.5 kN here.
    for (const char* line : {
             "consist               e499 + 2 x coach_bm238 (3 vehicles, flags 3)\n",
             "ended by              standing beyond the stop point\n",
             "simulated time        230.00 s (11500 ticks)\n",
             "time to 60 km/h       62.50 s\n",
             "time to 100 km/h      not reached\n",
             "stopped at            3605.25 m, 5.25 m beyond the stop point at 3600 m, standing\n",
             "peak coupler force    123.5 kN\n",
             "wheel-slip time       0.50 s\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;

    // 3600 - 3510.84 = 89.16: the text gives the distance without a sign and says "short of" or
    // "beyond" instead.
    TRunSummary shortOfIt = ExampleSummary();
    shortOfIt.StopPositionM = 3510.84;
    shortOfIt.Standing = false;
    EXPECT_NE(SummaryText(shortOfIt, ExampleRun)
                  .find("3510.84 m, 89.16 m short of the stop point at 3600 m, still moving\n"),
              std::string::npos);
}

// --- interruption -------------------------------------------------------------------------------

// A stop asked for while the consist loads ends the run before it starts, with the signal's
// status, no summary and the earlier log as it was.
TEST(RunInterruption, AStopBeforeTheRunLeavesEveryFileAsItWas) {
    const TTempDir dir;
    const std::string log = dir.Write("log.dat", "an earlier bench log\r\n");
    TRunSettings settings;
    settings.LogPath = log;
    settings.JsonPath = dir.Dir() + "run.json";
    // The signal is already set when RunHeadless is called, so the stop is found at the first
    // check and the test does not depend on timing.
    TStopSignal stop{SIGTERM};
    const TRunOutcome outcome = RunHeadless(settings, nullptr, &stop);
    // The status is 128 plus the signal's number, as shells report it: SIGTERM is 15, which gives
    // 143.
    EXPECT_EQ(outcome.ExitStatus, 143);
    EXPECT_EQ(outcome.Error,
              "interrupted by SIGTERM before the run started; no output file was changed");
    EXPECT_FALSE(outcome.SummaryReady);
    EXPECT_EQ(FileBytes(log), "an earlier bench log\r\n");
    // The directory is listed so that a leftover of any name would show, not just run.json. With a
    // single name expected, the unspecified order of the listing does not matter.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"log.dat"});
}

TEST(RunInterruption, TheStatusIsTheShellsForTheSignal) {
    EXPECT_EQ(RunInterrupted(SIGINT), 130);
    EXPECT_EQ(RunInterrupted(SIGTERM), 143);
}

// --- paths --------------------------------------------------------------------------------------

// Paths name the same file however they are written and whatever links lead there.
TEST(RunPaths, SameFileSeesThroughSpellingsAndLinks) {
    const TTempDir dir;
    const std::string d = dir.Dir();
    dir.Write("a.chk", "a");
    dir.Write("b.chk", "b");
    std::filesystem::create_directory(d + "sub");
    std::filesystem::create_symlink("a.chk", d + "soft.chk");
    std::filesystem::create_hard_link(d + "a.chk", d + "hard.chk");
    // The target new.csv does not exist. An output file often does not exist yet either, so paths
    // have to compare equal without a file to look at.
    std::filesystem::create_symlink("new.csv", d + "dangling.csv");
    std::filesystem::create_symlink("sub", d + "subLink");
    struct Case {
        std::string A;
        std::string B;
        bool Same;
    };
    // The pairs need different means: a hard link shares no path with its file and is known by the
    // file's identity, while new.csv or sub/x.csv do not exist and can be compared by their
    // resolved paths alone. Of the unlike pairs, a.chk and sub/a.chk share a name but not a
    // directory.
    for (const Case& c :
         {Case{"a.chk", "a.chk", true}, Case{"a.chk", d + "sub/../a.chk", true},
          Case{d + "./a.chk", d + "a.chk", true}, Case{"a.chk", "soft.chk", true},
          Case{"a.chk", "hard.chk", true}, Case{"dangling.csv", "new.csv", true},
          Case{"subLink/x.csv", "sub/x.csv", true}, Case{"sub/../new.csv", "new.csv", true},
          Case{"a.chk", "b.chk", false}, Case{"a.chk", "sub/a.chk", false},
          Case{"x.csv", "y.csv", false}, Case{"dangling.csv", "a.chk", false}}) {
        // Names that do not start with a slash are placed in the temporary directory, so the
        // result does not depend on where the test runs. The failure message keeps the short form.
        const std::string a = c.A[0] == '/' ? c.A : d + c.A;
        const std::string b = c.B[0] == '/' ? c.B : d + c.B;
        EXPECT_EQ(SameFile(a, b), c.Same) << c.A << " and " << c.B;
    }
}

// The first clash names the options and the paths as they were given.
TEST(RunPaths, PathClashNamesBothOptions) {
    const std::vector<std::string> inputs = {"v.chk", "w.chk"};
    // The last argument tells whether the inputs are the sample consist's files. The user did not
    // type those names, so the message then says where they come from, as the case with "./v.chk"
    // shows.
    EXPECT_EQ(PathClash({{"--log", "log.dat"}, {"--csv", "run.csv"}}, inputs, false), std::nullopt);
    EXPECT_EQ(PathClash({{"--log", "log.dat"}, {"--json", "w.chk"}}, inputs, false),
              "--json names the vehicle file \"w.chk\"; an output never overwrites an input");
    EXPECT_EQ(PathClash({{"--log", "./v.chk"}}, inputs, true),
              "--log \"./v.chk\" names the vehicle file \"v.chk\" of the sample consist; an "
              "output never overwrites an input");
    EXPECT_EQ(PathClash({{"--log", "x"}, {"--csv", "y"}, {"--json", "./y"}}, inputs, false),
              "--csv \"y\" and --json \"./y\" name the same file; give each output a file of "
              "its own");
}

// --- unstable runs ------------------------------------------------------------------------------

// A run that went unstable 1.46 s in, at the gap behind an 82 kg locomotive on a stiff coupler.
TBlowUp ExampleBlowUp() {
    TBlowUp b;
    b.Slot = 0;
    b.TypeName = "toy";
    b.Quantity = TReadingQuantity::GapBehind;
    b.SimTime = 1.46;
    b.Step = 0.02;
    TBlowUpCause cause;
    cause.Kind = TBlowUpCauseKind::StiffLink;
    cause.Slot = 0;
    cause.TypeName = "toy";
    cause.MassKg = 82.0;
    cause.End = 2;
    cause.CouplerStiffness = 1e8;
    // The step is stored in the cause as well as in the blow-up, so that the text of the cause can
    // be written from the cause alone.
    cause.Step = 0.02;
    b.Cause = cause;
    return b;
}

TRunSummary UnstableSummary() {
    TRunSummary s = ExampleSummary();
    s.StopReason = TStopReason::Unstable;
    s.Instability = ExampleBlowUp();
    return s;
}

TEST(RunReport, JsonOfAnUnstableRunSaysWhenWhereAndWhy) {
    // The key is there in a sound run too, with null as its value, so a reader of the JSON tests
    // the value and not whether the key exists.
    const nlohmann::ordered_json sound = SummaryJson(ExampleSummary(), ExampleRun);
    ASSERT_TRUE(sound.contains("instability"));
    EXPECT_TRUE(sound["instability"].is_null());

    const nlohmann::ordered_json json = SummaryJson(UnstableSummary(), ExampleRun);
    EXPECT_EQ(json["stop_reason"], "numerical instability");
    const nlohmann::ordered_json& instability = json["instability"];
    EXPECT_EQ(instability["time_s"], 1.46);
    EXPECT_EQ(instability["slot"], 0);
    EXPECT_EQ(instability["type"], "toy");
    EXPECT_EQ(instability["quantity"], "gap to the vehicle behind");
    EXPECT_EQ(instability["what"],
              "in the vehicle in slot 0 (toy), the gap to the vehicle behind is no longer a "
              "finite number");
    // The cause names the stiffness, the mass and the step that together made the run unstable.
    // The second half is added because 82 kg is below 1 t, which suggests that tonnes were entered
    // where kilograms are expected.
    EXPECT_EQ(instability["cause"], "a coupler of 1e+08 N/m is too stiff for a vehicle of 82 kg "
                                    "at 0.02 s, and 82 kg is below 1 t (M= is in kilograms)");

    // The cause is optional. Without one the instability object remains, with its time and place,
    // and only its "cause" is null.
    TRunSummary withoutCause = UnstableSummary();
    withoutCause.Instability->Cause.reset();
    EXPECT_TRUE(SummaryJson(withoutCause, ExampleRun)["instability"]["cause"].is_null());
}

TEST(RunReport, SummaryTextOfAnUnstableRunGivesNoNanOrInf) {
    TRunSummary s = UnstableSummary();
    // The last sound tick's figures of a run that ran away are huge, if finite; a sum of them
    // may even overflow.
    s.DistanceM = std::numeric_limits<double>::infinity();
    s.TopSpeedKmh = 5.906e107;
    s.StopPositionM = -4.903e105;
    s.Standing = false;
    s.PeakCouplerForceN = std::numeric_limits<double>::quiet_NaN();
    const std::string text = SummaryText(s, ExampleRun);
    for (const char* line : {
             "ended by              numerical instability at 1.46 s\n",
             "distance              beyond range\n",
             "top speed             5.906e+107 km/h\n",
             "stopped at            -4.903e+105 m, 4.903e+105 m short of the stop point at 3600 "
             "m, still moving\n",
             "peak coupler force    beyond range\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    // The search covers the whole text, so a label or word that merely contains "inf" or "nan"
    // would fail here too.
    for (const char* word : {"nan", "inf", "NaN", "Inf"})
        EXPECT_EQ(text.find(word), std::string::npos) << word << " in\n" << text;
}

TEST(RunReport, UnstableRunMessageSaysWhenWhereAndTheLikelyCause) {
    EXPECT_EQ(UnstableRunMessage(ExampleBlowUp()),
              "the run went numerically unstable at 1.46 s: in the vehicle in slot 0 (toy), the "
              "gap to the vehicle behind is no longer a finite number; likely cause: a coupler of "
              "1e+08 N/m is too stiff for a vehicle of 82 kg at 0.02 s, and 82 kg is below 1 t "
              "(M= is in kilograms)");
    TBlowUp withoutCause = ExampleBlowUp();
    // Without a cause the message stops after the finding, with no "likely cause" left hanging.
    // Changing the quantity as well shows that its name comes from the blow-up and is not fixed
    // text.
    withoutCause.Cause.reset();
    withoutCause.Quantity = TReadingQuantity::Speed;
    EXPECT_EQ(UnstableRunMessage(withoutCause),
              "the run went numerically unstable at 1.46 s: in the vehicle in slot 0 (toy), the "
              "speed is no longer a finite number");
}

// --- command line -------------------------------------------------------------------------------

struct TParse {
    // Empty when the command line is good and the program should go on; otherwise the status it
    // should end with at once, which is also the case after --help.
    std::optional<int> Status;
    TCommandLine CommandLine;
    std::string Out;
    std::string Err;
};

TParse Parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "quorind-run");
    // The pointers are taken after the program's name has been inserted, because inserting moves
    // the strings and would leave earlier pointers dangling.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    TParse parse;
    std::ostringstream out;
    std::ostringstream err;
    parse.Status =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), parse.CommandLine, out, err);
    parse.Out = out.str();
    parse.Err = err.str();
    return parse;
}

TEST(RunCommandLine, DefaultsRunTheSampleConsistWithTheDriver) {
    const TParse parse = Parse({});
    // The reason for a refusal is printed with the failure, and the test stops there, as the
    // settings of a refused line mean nothing.
    ASSERT_FALSE(parse.Status.has_value()) << parse.Err;
    const TRunSettings& run = parse.CommandLine.Run;
    EXPECT_TRUE(parse.CommandLine.CheckPaths.empty());
    EXPECT_TRUE(run.Files.empty());
    EXPECT_EQ(run.FlagsText, "3");
    EXPECT_FALSE(run.Manual);
    EXPECT_EQ(run.SecondsLimit, 900.0);
    EXPECT_EQ(run.LogPath, "log.dat");
    EXPECT_FALSE(run.DriverLog);
    EXPECT_EQ(run.CsvPath, "");
    EXPECT_EQ(run.JsonPath, "");
    EXPECT_EQ(run.Seed, DefaultRandomSeed);
}

TEST(RunCommandLine, TakesEveryOptionAndTheFilesInOrder) {
    // One file stands before the options and one after them, to show that files are gathered in
    // order wherever they stand. The seed 4294967295 is the largest that 32 bits hold.
    const TParse parse = Parse({"a.chk", "--flags", "7", "--manual", "--seconds", "12.5", "--log",
                                "x/log.dat", "--driver-log", "--csv", "run.csv", "--json",
                                "run.json", "--seed", "4294967295", "b.chk"});
    ASSERT_FALSE(parse.Status.has_value()) << parse.Err;
    const TRunSettings& run = parse.CommandLine.Run;
    EXPECT_EQ(run.Files, (std::vector<std::string>{"a.chk", "b.chk"}));
    EXPECT_EQ(run.FlagsText, "7");
    EXPECT_TRUE(run.Manual);
    EXPECT_EQ(run.SecondsLimit, 12.5);
    EXPECT_EQ(run.LogPath, "x/log.dat");
    EXPECT_TRUE(run.DriverLog);
    EXPECT_EQ(run.CsvPath, "run.csv");
    EXPECT_EQ(run.JsonPath, "run.json");
    EXPECT_EQ(run.Seed, 4294967295u);
}

TEST(RunCommandLine, RefusesBadValuesNamingTheOption) {
    // Several values lie just past a limit: 400000.02 s is one tick over the longest run,
    // 2147483648 one over a signed 32-bit number, 4294967296 one over an unsigned one. Others are
    // forms that common conversion functions would accept: hexadecimal, exponents, a plus sign,
    // blanks, "nan" and "inf". The last two show that --check goes with neither a run option nor a
    // file to run, in either order.
    const std::vector<std::vector<std::string>> refused = {{"--seconds", "0"},
                                                           {"--seconds", "-5"},
                                                           {"--seconds", "nan"},
                                                           {"--seconds", "inf"},
                                                           {"--seconds", "1e8"},
                                                           {"--seconds", "ten"},
                                                           {"--seconds", "0x10"},
                                                           {"--seconds", " 5"},
                                                           {"--seconds", "5 "},
                                                           {"--seconds", "400000.02"},
                                                           {"--seed", "0x10"},
                                                           {"--seed", "+7"},
                                                           {"--seed", "7 "},
                                                           {"--flags", " 3"},
                                                           {"--flags", "3 "},
                                                           {"--flags", "2147483648"},
                                                           {"--log", ""},
                                                           {"--csv", ""},
                                                           {"--json", ""},
                                                           {"--seed", "-1"},
                                                           {"--seed", "4294967296"},
                                                           {"--seed", "1.5"},
                                                           {"--frobnicate"},
                                                           {"--json"},
                                                           {"--check", "a.chk", "--manual"},
                                                           {"b.chk", "--check", "a.chk"}};
    for (const std::vector<std::string>& arguments : refused) {
        const TParse parse = Parse(arguments);
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        EXPECT_EQ(parse.Status, RunBadOptions);
        // The message has to name the option at fault. That is the first argument, except in the
        // case that starts with a file, where it is --check.
        const std::string named = arguments.front() == "b.chk" ? "--check" : arguments.front();
        EXPECT_NE(parse.Err.find(named), std::string::npos) << parse.Err;
    }
}

// Numbers are decimal digits with no blank on either side: a time may have one decimal point,
// the coupling flags a leading minus, as the window's box takes them.
TEST(RunCommandLine, TakesDecimalNumbersUpToTheLongestRun) {
    struct Case {
        std::vector<std::string> Arguments;
        double Seconds;
        std::uint32_t Seed;
        std::string Flags;
    };
    // Each case changes one setting and expects the others at their defaults. A time may leave out
    // the digits on one side of its point, leading zeros do not make a seed octal, and -1 after
    // --flags is taken as its value, not as another option.
    for (const Case& c :
         {Case{{"--seconds", "16"}, 16.0, DefaultRandomSeed, "3"},
          Case{{"--seconds", ".5"}, 0.5, DefaultRandomSeed, "3"},
          Case{{"--seconds", "2."}, 2.0, DefaultRandomSeed, "3"},
          Case{{"--seconds", "400000"}, 400000.0, DefaultRandomSeed, "3"},
          Case{{"--seed", "0"}, 900.0, 0, "3"}, Case{{"--seed", "007"}, 900.0, 7, "3"},
          Case{{"--flags", "-1"}, 900.0, DefaultRandomSeed, "-1"},
          Case{{"--flags=-2147483648"}, 900.0, DefaultRandomSeed, "-2147483648"}}) {
        const TParse parse = Parse(c.Arguments);
        SCOPED_TRACE(c.Arguments.back());
        ASSERT_FALSE(parse.Status.has_value()) << parse.Err;
        EXPECT_EQ(parse.CommandLine.Run.SecondsLimit, c.Seconds);
        EXPECT_EQ(parse.CommandLine.Run.Seed, c.Seed);
        EXPECT_EQ(parse.CommandLine.Run.FlagsText, c.Flags);
    }
}

// Refusals come in the runner's form, one line that starts in lower case.
TEST(RunCommandLine, RefusalsAreOneLineInTheRunnersForm) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--frobnicate"}, {"--json"}, {"--seconds", "0x10"}}) {
        const TParse parse = Parse(arguments);
        EXPECT_EQ(parse.Status, RunBadOptions);
        EXPECT_EQ(parse.Err.rfind("quorind-run: ", 0), 0u) << parse.Err;
        // The first line break being the last character means that there is exactly one line and
        // that it is finished.
        EXPECT_EQ(parse.Err.find('\n'), parse.Err.size() - 1) << parse.Err;
        // "quorind-run: " has 13 characters, so index 13 is the first of the message itself. A
        // hyphen is allowed there because a message may start with the name of an option.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(parse.Err[13])) || parse.Err[13] == '-')
            << parse.Err;
    }
    EXPECT_EQ(Parse({"--frobnicate"}).Err,
              "quorind-run: the following argument was not expected: --frobnicate\n");
}

TEST(RunCommandLine, HelpListsTheOptionsAndEndsWithZero) {
    const TParse parse = Parse({"--help"});
    // Help is a success and not a refusal: the status is RunDone, and the text goes to standard
    // output, where the options are looked for below.
    EXPECT_EQ(parse.Status, RunDone);
    for (const char* option : {"--flags", "--manual", "--seconds", "--log", "--driver-log", "--csv",
                               "--json", "--seed", "--check", "FILE.chk"})
        EXPECT_NE(parse.Out.find(option), std::string::npos) << option;
}

} // namespace
