// Tests of "quorind-run compare": the flag rule on numbers made by hand, the seeds it takes,
// the key diff of two files with the units of their keys, and whole comparisons of a file with
// itself and with a changed copy, with their refusals.
#include "compare.h"
#include "run.h"
#include "run_process.h"

#include "chk_fixture.h"
#include "test_files.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using TValues = std::vector<std::optional<double>>;

// --- the flag rule ----------------------------------------------------------------------------

TEST(CompareFigure, SpreadIsTheSampleDeviationOverTheSeedsThatShowTheFigure) {
    // The eight shown values add up to 40, so the mean is 5, and their squared distances from it,
    // 9 + 1 + 1 + 1 + 0 + 0 + 4 + 16, add up to 32. The sample deviation divides by one less than
    // the count, hence 32 / 7. The empty entry enters neither the sum nor the count: taken as zero
    // it would pull the mean down to 40 / 9.
    const TSeedSpread spread = SpreadOver({2.0, 4.0, std::nullopt, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0});
    EXPECT_EQ(spread.Shown, 8);
    EXPECT_DOUBLE_EQ(spread.Mean, 5.0);
    EXPECT_NEAR(spread.Deviation, std::sqrt(32.0 / 7.0), 1e-12);
    // With a single value the divisor would be zero, so the deviation must come out as exactly 0
    // and not as no number. The flag rule relies on this: with one seed on each side any
    // difference is then beyond the spread.
    EXPECT_EQ(SpreadOver({3.5}).Deviation, 0.0);
    EXPECT_EQ(SpreadOver({std::nullopt, std::nullopt}).Shown, 0);
}

// One row of the flag rule's table. A and B hold one entry per seed, and an empty entry stands for
// a seed whose run does not show the figure.
struct TFlagCase {
    const char* What;
    TValues A, B;
    TChange Expected;
};

// The limit is twice the larger of the two sample deviations, and a difference exactly on it still
// counts as within the spread: means of 12 and 16 differ by 4, which is 2 x 2. When B spreads
// wider, the means 12 and 15 differ by 3 against a limit of 8. A figure shown on a different
// number of seeds is changed even where the means agree, as in the row with 1 on both sides.
TEST(CompareFigure, FlagsADifferenceBeyondTwiceTheLargerDeviationOverTheSeeds) {
    const TFlagCase cases[] = {
        {"one seed, the same", {12.5}, {12.5}, TChange::None},
        {"one seed, any difference", {12.5}, {12.5000001}, TChange::Changed},
        {"one seed, neither shows it", {std::nullopt}, {std::nullopt}, TChange::None},
        {"one seed, only B shows it", {std::nullopt}, {3.0}, TChange::Changed},
        // A's deviation is 2: a mean 3 higher is within 2 x 2, one 5 higher beyond it.
        {"three seeds, within the spread",
         {10.0, 12.0, 14.0},
         {13.0, 15.0, 17.0},
         TChange::WithinSpread},
        {"three seeds, just at twice the spread",
         {10.0, 12.0, 14.0},
         {16.0, 16.0, 16.0},
         TChange::WithinSpread},
        {"three seeds, beyond the spread",
         {10.0, 12.0, 14.0},
         {15.0, 17.0, 19.0},
         TChange::Changed},
        // The larger deviation counts, here B's (4).
        {"B spreads wider", {12.0, 12.0, 12.0}, {11.0, 15.0, 19.0}, TChange::WithinSpread},
        {"shown on fewer seeds", {1.0, std::nullopt}, {1.0, 1.0}, TChange::Changed},
        {"the same on every seed", {1.0, 2.0}, {1.0, 2.0}, TChange::None},
    };
    for (const TFlagCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The empty scenario and the name "x_m" are fillers, as only the verdict on the values is
        // looked at here.
        EXPECT_EQ(CompareFigure("", "x_m", c.A, c.B).Change, c.Expected);
    }
}

TEST(CompareFigure, GivesTheDifferenceOfTheMeansAndItsShareOfA) {
    // The means are 610 and 550, so the difference, B less A, is -60, and a negative sign means
    // that B is lower. The share is taken of A's mean, 610, and not of one of its values.
    const TFigureComparison f = CompareFigure("braking", "braking_distance_m (after announced)",
                                              {600.0, 620.0}, {540.0, 560.0});
    EXPECT_EQ(f.Scenario, "braking");
    EXPECT_EQ(f.Unit, "m");
    ASSERT_TRUE(f.Difference);
    EXPECT_DOUBLE_EQ(*f.Difference, -60.0);
    ASSERT_TRUE(f.Relative);
    EXPECT_DOUBLE_EQ(*f.Relative, -60.0 / 610.0);
    // Each side deviates by about 14.1, so the limit is about 28.3 and a difference of 60 lies
    // well beyond it.
    EXPECT_EQ(f.Change, TChange::Changed);

    // A mean of zero in A leaves nothing to divide by, so the share stays empty instead of
    // becoming infinite.
    EXPECT_FALSE(CompareFigure("", "overload_trips", {0.0}, {2.0}).Relative);
    // Without a single value in A there is no mean to subtract, so the difference itself is empty.
    EXPECT_FALSE(CompareFigure("", "time_to_100_s", {std::nullopt}, {90.0}).Difference);
}

// Remarks in parentheses are passed over before the ending is read, even two in a row: the "(A)"
// of the last case does not make it amperes, and the "km/h" in "(60 km/h)" does not hide the "_s"
// before it. The longer ending has to win as well, or "hunting_per_km" would be given in km
// instead of 1/km.
TEST(CompareFigure, TakesTheUnitFromTheEndOfTheName) {
    const std::pair<const char*, const char*> cases[] = {
        {"top_speed_kmh", "km/h"},
        {"energy_kwh", "kWh"},
        {"peak_coupler_force_kn", "kN"},
        {"mean_deceleration_ms2 (after announced)", "m/s²"},
        {"hunting_per_km", "1/km"},
        {"distance_to_stop_point_m", "m"},
        {"time_to_kmh_s (60 km/h)", "s"},
        {"overload_trips", ""},
        {"coast_down_fit (after shut off) (A)", ""},
    };
    for (const auto& [name, unit] : cases)
        EXPECT_EQ(FigureUnit(name), unit) << name;
}

// Both ends belong to the range, and a lone number gives a range whose first and last seed are the
// same. 4294967295 is the largest value of 32 bits, so the next number is refused rather than
// wrapped to 0. The limit counts seeds and not the last number: 0..999 holds 1000 and passes,
// 0..1000 holds 1001 and does not.
TEST(CompareSeeds, TakeARangeOrOneSeedInDecimalDigits) {
    std::string why;
    EXPECT_EQ(ParseSeedRange("1..3", why), std::make_pair(1u, 3u));
    EXPECT_EQ(ParseSeedRange("5489", why), std::make_pair(5489u, 5489u));
    EXPECT_EQ(ParseSeedRange("4294967295", why), std::make_pair(4294967295u, 4294967295u));
    EXPECT_EQ(ParseSeedRange("0..999", why), std::make_pair(0u, 999u));
    const std::pair<const char*, const char*> refused[] = {
        {"", "is not a range of seeds"},
        {"3..1", "the first seed 3 is above the last, 1"},
        {"1..", "is not a range of seeds"},
        {"..4", "is not a range of seeds"},
        {"0x10", "is not a range of seeds"},
        {"1e3", "is not a range of seeds"},
        {" 5", "is not a range of seeds"},
        {"-1..2", "is not a range of seeds"},
        {"4294967296", "is not a range of seeds"},
        {"1...3", "is not a range of seeds"},
        {"0..1000", "holds 1001 seeds; a comparison runs 1000 at most"},
    };
    for (const auto& [text, reason] : refused) {
        // Emptied for each text, so that a reason left by the case before cannot satisfy the
        // search below.
        why.clear();
        EXPECT_FALSE(ParseSeedRange(text, why)) << text;
        EXPECT_NE(why.find(reason), std::string::npos) << text << ": " << why;
    }
}

// --- the key diff ------------------------------------------------------------------------------

const std::string SmallWagon = "// a two-axle wagon\n"
                               "Param. Category=train M=12000 Vmax=80\n"
                               "Dimensions: L=9.6 H=3.9 W=2.9\n"
                               "Wheels: D=0.9 Tw=1.435 Axle=2 Ad=0.2\n"
                               "Brake: BrakeType=Knorr MaxBP=0.38 BCN=2 BCR=0.2 HiPP=0.5\n"
                               "BuffCoupl. CType=Screw kC=3000 DmaxC=0.1 FmaxC=850 kB=5000 "
                               "DmaxB=0.11 FmaxB=1000 beta=0.3\n"
                               "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                               "-1 -1 -1 0 Pneumatic\n"
                               "// the running position\n"
                               "0 -1 -1 0 Pneumatic\n"
                               "1 -1 -1 0 Pneumatic\n"
                               "Light: Light=Generator LMaxVoltage=24 AlterLight=Accu "
                               "AlterLMaxCurrent=150\n";

// Changes the first place where the text stands and returns a copy, so the caller's text stays as
// it was. A text that is not found is reported as a failure before replace() throws on the invalid
// position; without that report, a change in the sample text would be hard to trace.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

// Reads both texts through real files, as the reader takes a path. If either cannot be read the
// result is an empty list, which looks like "no difference", so the expectation above the return
// is what keeps such a test from passing.
std::vector<TChkDifference> DiffOf(const std::string& a, const std::string& b) {
    TTempDir dir;
    std::string error;
    const auto entriesA = ReadChkEntries(dir.Write("a.chk", a), error);
    const auto entriesB = ReadChkEntries(dir.Write("b.chk", b), error);
    EXPECT_TRUE(entriesA && entriesB) << error;
    return entriesA && entriesB ? DiffChkEntries(*entriesA, *entriesB)
                                : std::vector<TChkDifference>{};
}

TEST(ChkDiff, ReadsTheKeysOfEachSectionAndTheRowsOfItsTable) {
    TTempDir dir;
    std::string error;
    // The added line follows the wagon's last line break, so it is a line of its own holding two
    // section markers.
    const auto entries = ReadChkEntries(
        dir.Write("w.chk",
                  SmallWagon + "Engine: EngineType=Dumb Ftmax=5 Circuit: CircuitRes=0.1\n"),
        error);
    ASSERT_TRUE(entries) << error;
    // Returns a copy of the first entry with this section and key, or nothing, so that a missing
    // key can be tested as well as a present one.
    const auto find = [&](const std::string& section, const std::string& key) {
        for (const TChkEntry& e : *entries)
            if (e.Section == section && e.Key == key)
                return std::optional<TChkEntry>(e);
        return std::optional<TChkEntry>();
    };
    const std::optional<TChkEntry> mass = find("Param.", "M");
    ASSERT_TRUE(mass);
    EXPECT_EQ(mass->Value, "12000");
    EXPECT_EQ(mass->Line, 2);
    // The rows take the brake positions' numbering from -1; the comment between is no row.
    ASSERT_TRUE(find("Cntrl.", "row -1"));
    EXPECT_EQ(find("Cntrl.", "row 1")->Value, "1 -1 -1 0 Pneumatic");
    EXPECT_EQ(find("Cntrl.", "row 1")->Line, 11);
    EXPECT_FALSE(find("Cntrl.", "row 2"));
    // Two sections on one line: each key belongs to the marker before it.
    EXPECT_EQ(find("Engine:", "Ftmax")->Value, "5");
    EXPECT_EQ(find("Circuit:", "CircuitRes")->Value, "0.1");
    EXPECT_FALSE(find("Engine:", "CircuitRes"));
    // The word "a" stands in the comment at the top of the file; words of comments must not turn
    // up as keys.
    EXPECT_FALSE(find("Param.", "a"));
}

TEST(ChkDiff, AFileAgainstItselfHasNoDifference) {
    EXPECT_TRUE(DiffOf(SmallWagon, SmallWagon).empty());
    // Numbers that are equal as numbers are the same, however written.
    EXPECT_TRUE(DiffOf(SmallWagon, Replaced(SmallWagon, "HiPP=0.5", "HiPP=0.50")).empty());
}

// One change to the small wagon. B is the whole changed text, while A and BValue are the values
// expected on the two sides, empty on the side that lacks the key. Known tells whether the key is
// one the loader reads.
struct TDiffCase {
    const char* What;
    std::string B;
    std::string Section, Key;
    std::optional<std::string> A, BValue;
    std::string Unit;
    bool Known;
};

// The keys tell upper from lower case: "MaxBp" is reported as an unknown key without a unit, not
// as another value of "MaxBP". A table row is compared as a whole, so its one changed column shows
// the full row on both sides, with a unit text that covers all columns.
TEST(ChkDiff, ShowsEachChangedKeyWithItsSectionBothValuesAndItsUnit) {
    const TDiffCase cases[] = {
        {"a pressure", Replaced(SmallWagon, "MaxBP=0.38", "MaxBP=0.45"), "Brake:", "MaxBP", "0.38",
         "0.45", "MPa", true},
        {"a mass", Replaced(SmallWagon, "M=12000", "M=14000"), "Param.", "M", "12000", "14000",
         "kg", true},
        {"a spring of the couplers", Replaced(SmallWagon, "kC=3000", "kC=4000"), "BuffCoupl.", "kC",
         "3000", "4000", "kN/m", true},
        {"a prefixed key of a power source",
         Replaced(SmallWagon, "AlterLMaxCurrent=150", "AlterLMaxCurrent=180"),
         "Light:", "AlterLMaxCurrent", "150", "180", "A", true},
        {"a key only in B", Replaced(SmallWagon, "HiPP=0.5", "HiPP=0.5 LoPP=0.35"),
         "Brake:", "LoPP", std::nullopt, "0.35", "MPa", true},
        {"a key only in A", Replaced(SmallWagon, " Ad=0.2", ""), "Wheels:", "Ad", "0.2",
         std::nullopt, "m", true},
        {"a word", Replaced(SmallWagon, "BrakeType=Knorr", "BrakeType=Oerlikon"),
         "Brake:", "BrakeType", "Knorr", "Oerlikon", "", true},
        {"a key the loader does not read", Replaced(SmallWagon, "HiPP=0.5", "HiPP=0.5 MaxBp=1"),
         "Brake:", "MaxBp", std::nullopt, "1", "", false},
        {"a row of the brake position table",
         Replaced(SmallWagon, "0 -1 -1 0 Pneumatic", "0 0.5 -1 0 Pneumatic"), "Cntrl.", "row 0",
         "0 -1 -1 0 Pneumatic", "0 0.5 -1 0 Pneumatic",
         "position; MPa (pipe), MPa (cylinder), fill rate, mode", true},
    };
    for (const TDiffCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::vector<TChkDifference> diff = DiffOf(SmallWagon, c.B);
        // Exactly one difference may appear, as a change to one key must not make its neighbours
        // differ. The check also stops the test before diff[0] is read from an empty list.
        ASSERT_EQ(diff.size(), 1u);
        EXPECT_EQ(diff[0].Section, c.Section);
        EXPECT_EQ(diff[0].Key, c.Key);
        EXPECT_EQ(diff[0].A, c.A);
        EXPECT_EQ(diff[0].B, c.BValue);
        EXPECT_EQ(diff[0].Unit, c.Unit);
        EXPECT_EQ(diff[0].Known, c.Known);
    }
}

TEST(ChkDiff, AFileThatCannotBeReadSaysWhy) {
    TTempDir dir;
    std::string error;
    // The file name is joined straight to Dir(), which therefore ends in a separator; the same
    // holds for the other paths built this way below.
    EXPECT_FALSE(ReadChkEntries(dir.Dir() + "missing.chk", error));
    EXPECT_NE(error.find("missing.chk\": no such file"), std::string::npos) << error;
}

// --- whole comparisons ---------------------------------------------------------------------------

// The leading vehicle and one coach run up to 40 km/h and are ordered to stop at once.
const std::string ShortStop = R"(
name = "short_stop"
[consist]
leading = "e499.chk"
[[consist.hauled]]
file = "coach_bm238.chk"
count = 1
[driving]
ai = 0.0
[[driving.action]]
command = "SetVelocity"
value = -1.0
value2 = -1.0
at_time = 1.0
[[driving.action]]
name = "ordered"
command = "SetVelocity"
value = 0.0
value2 = 0.0
speed_above = 40.0
[end]
time_limit = 300.0
standing_for = 2.0
[[expect]]
measure = "braking_distance_m"
after = "ordered"
min = 10.0
)";

// A comparison in a directory of its own, with the sample locomotive as A and the scenario
// written there.
class CompareRun : public ::testing::Test {
protected:
    // Runs before each test with a new directory, so a test may rewrite the scenario or add
    // vehicle files without touching the others. The locomotive's text is kept as the base from
    // which the changed copies are made.
    void SetUp() override {
        LocomotiveText = SampleVehicleText("e499.chk");
        A = Dir.Write("e499.chk", LocomotiveText);
        Scenario = Dir.Write("short_stop.toml", ShortStop);
    }

    // Runs the program in the test's directory, which is why the relative "compare.json" is found
    // there by Json(). Further options go after the fixed ones. Every successful run writes the
    // same JSON file, so a test with two runs has to read the first result before it starts the
    // second.
    TProcessResult Compare(const std::string& b, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments = {"compare",     A, b, "--scenario", Scenario, "--json",
                                              "compare.json"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunQuorindRun(arguments, Dir.Dir());
    }
    nlohmann::json Json() const {
        return nlohmann::json::parse(FileBytes(Dir.Dir() + "compare.json"));
    }

    TTempDir Dir;
    std::string LocomotiveText, A, Scenario;
};

// The pointer leads into the document passed in, so the caller must keep that document in a
// variable for as long as it uses the figure. The first match is returned whatever its scenario,
// which suits comparisons of a single scenario.
const nlohmann::json* FigureNamed(const nlohmann::json& json, const std::string& name) {
    for (const nlohmann::json& figure : json["figures"])
        if (figure["figure"] == name)
            return &figure;
    return nullptr;
}

TEST_F(CompareRun, AFileAgainstItselfShowsNoChange) {
    const std::string copy = Dir.Write("copy.chk", LocomotiveText);
    const TProcessResult result = Compare(copy);
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    EXPECT_NE(result.Out.find("keys whose values differ: none"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("figures: 0 of "), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("verdicts that turn: none"), std::string::npos);
    const nlohmann::json json = Json();
    EXPECT_TRUE(json["keys"].empty());
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(json["figures"].empty());
    for (const nlohmann::json& figure : json["figures"])
        EXPECT_EQ(figure["change"], "none") << figure.dump();
    const nlohmann::json* braking = FigureNamed(json, "braking_distance_m (after ordered)");
    ASSERT_NE(braking, nullptr);
    EXPECT_EQ(braking->at("scenario"), "short_stop");
    // The scenario expects at least 10 m, so this shows that the train really ran and braked, and
    // that the figures did not agree merely by being zero.
    EXPECT_GT(braking->at("a")["mean"].get<double>(), 10.0);
}

TEST_F(CompareRun, AChangedKeyShowsWithTheFiguresItMovedAndTheVerdictsItTurned) {
    // Heavier brake cylinders' pressure: a shorter stop from 40 km/h.
    const std::string b =
        Dir.Write("e499_strong.chk", Replaced(LocomotiveText, "MaxBP=0.38", "MaxBP=0.5"));
    const TProcessResult result = Compare(b);
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    // The line break belongs to the searched text, as "1" alone would also match 10 or more keys.
    EXPECT_NE(result.Out.find("keys whose values differ: 1\n"), std::string::npos) << result.Out;
    const nlohmann::json json = Json();
    ASSERT_EQ(json["keys"].size(), 1u);
    EXPECT_EQ(json["keys"][0]["section"], "Brake:");
    EXPECT_EQ(json["keys"][0]["key"], "MaxBP");
    EXPECT_EQ(json["keys"][0]["a"], "0.38");
    EXPECT_EQ(json["keys"][0]["b"], "0.5");
    EXPECT_EQ(json["keys"][0]["unit"], "MPa");

    const nlohmann::json* braking = FigureNamed(json, "braking_distance_m (after ordered)");
    ASSERT_NE(braking, nullptr);
    EXPECT_EQ(braking->at("change"), "changed");
    EXPECT_EQ(braking->at("unit"), "m");
    const double distanceA = braking->at("a")["mean"].get<double>();
    const double distanceB = braking->at("b")["mean"].get<double>();
    EXPECT_LT(distanceB, distanceA);
    // The difference is B less A, so a shorter stop gives a negative number.
    EXPECT_DOUBLE_EQ(braking->at("difference").get<double>(), distanceB - distanceA);
    // The text marks the figure with "*".
    const std::size_t row = result.Out.find("braking_distance_m (after ordered)");
    ASSERT_NE(row, std::string::npos);
    // Cuts out the rest of this figure's row, so that a mark on another row cannot satisfy the
    // check.
    const std::string line = result.Out.substr(row, result.Out.find('\n', row) - row);
    EXPECT_NE(line.find(" * m"), std::string::npos) << line;

    // A bound between the two stops: A's stop breaks it, B's keeps it.
    WriteFile(Scenario,
              ShortStop + "max = " + std::to_string((distanceA + distanceB) / 2.0) + "\n");
    // The added line falls into the scenario's last table, [[expect]], beside min = 10. With stops
    // of, say, 80 m and 60 m the bound would be 70 m, which only B keeps. Taking it from the
    // measured distances keeps the test valid when the model's braking changes.
    const TProcessResult turned = Compare(b);
    ASSERT_EQ(turned.ExitStatus, RunDone) << turned.Err;
    EXPECT_NE(turned.Out.find("verdicts that turn: 1"), std::string::npos) << turned.Out;
    // Read anew, as the second run has replaced the file that the variable json was read from.
    const nlohmann::json verdicts = Json()["verdicts_turned"];
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0]["expectation"], "braking_distance_m (after ordered)");
    EXPECT_EQ(verdicts[0]["passed_a"], 0);
    EXPECT_EQ(verdicts[0]["passed_b"], 1);
}

TEST_F(CompareRun, SeveralSeedsOverlaidInAPlotAndTheSameOutputEveryTime) {
    const std::string copy = Dir.Write("copy.chk", LocomotiveText);
    const TProcessResult first = Compare(copy, {"--seeds", "7..9", "--plot", "compare.png"});
    ASSERT_EQ(first.ExitStatus, RunDone) << first.Err;
    EXPECT_NE(first.Out.find("seeds           7..9\n"), std::string::npos) << first.Out;
    const nlohmann::json json = Json();
    EXPECT_EQ(json["seeds"]["first"], 7);
    EXPECT_EQ(json["seeds"]["last"], 9);
    const nlohmann::json* distance = FigureNamed(json, "distance_m");
    ASSERT_NE(distance, nullptr);
    // The range 7..9 includes both ends, so three runs show the figure.
    EXPECT_EQ(distance->at("a")["shown"], 3);
    EXPECT_EQ(PngSize(FileBytes(Dir.Dir() + "compare.png")),
              std::make_pair(std::uint32_t{1200}, std::uint32_t{1500}));
    // The runs go on worker threads; what is printed does not depend on their order.
    const TProcessResult second = Compare(copy, {"--seeds", "7..9"});
    // The second run leaves out the plot, so equal output also means that drawing one adds nothing
    // to the printed text.
    EXPECT_EQ(first.Out, second.Out);
}

TEST_F(CompareRun, ASuiteComparesEveryScenarioOfItsFolder) {
    // A folder of its own, as the fixture's directory already holds short_stop.toml, which would
    // join the suite as a third scenario.
    TTempDir suite;
    suite.Write("a_stop.toml", ShortStop);
    suite.Write("b_stop.toml", Replaced(ShortStop, "short_stop", "other_stop"));
    // Started directly and not through Compare(), which always passes --scenario, and that option
    // excludes --suite.
    const TProcessResult result = RunQuorindRun(
        {"compare", A, A, "--suite", suite.Dir(), "--json", "compare.json"}, Dir.Dir());
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    int shortStop = 0, otherStop = 0;
    const nlohmann::json json = Json();
    for (const nlohmann::json& figure : json["figures"]) {
        // Each comparison gives 0 or 1, so the sums count the figures of each scenario. The two
        // files differ in the name alone and must therefore give equally many; the check for more
        // than zero rules out that both are simply absent.
        shortStop += figure["scenario"] == "short_stop";
        otherStop += figure["scenario"] == "other_stop";
    }
    EXPECT_GT(shortStop, 0);
    EXPECT_EQ(shortStop, otherStop);
}

TEST_F(CompareRun, AFileThatDoesNotLoadFailsTheComparisonAsTheRunnerSaysIt) {
    const std::string broken =
        Dir.Write("broken.chk", Replaced(LocomotiveText, "Category=train", "Category=tram"));
    const TProcessResult result = Compare(broken);
    EXPECT_EQ(result.ExitStatus, RunFailed);
    EXPECT_NE(result.Err.find("broken.chk: line "), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("status -7"), std::string::npos) << result.Err;
    EXPECT_TRUE(result.Out.empty());
    // A failed comparison leaves neither printed output nor a JSON file that could be taken for a
    // result.
    EXPECT_FALSE(std::filesystem::exists(Dir.Dir() + "compare.json"));

    const TProcessResult missing = Compare(Dir.Dir() + "missing.chk");
    EXPECT_EQ(missing.ExitStatus, RunFailed);
    EXPECT_NE(missing.Err.find("missing.chk\": no such file"), std::string::npos) << missing.Err;
}

TEST_F(CompareRun, SaysWhenTheFileReadIsAnotherThanThePathNames) {
    // The loader reads the type name's file, e499.chk, and not the backup the path names.
    const std::string backup =
        Dir.Write("e499.chk.bak", Replaced(LocomotiveText, "MaxBP=0.38", "MaxBP=0.5"));
    const TProcessResult result = Compare(backup);
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    EXPECT_NE(result.Err.find("e499.chk.bak: the file read is \"" + A + "\""), std::string::npos)
        << result.Err;
    EXPECT_NE(result.Err.find("warning: A and B are one file"), std::string::npos) << result.Err;
    // The backup's text has another MaxBP, yet no key differs: the key diff is made on the file
    // the loader read, not on the one the path names. The mix-up is only a warning, so the run
    // still ends as done.
    EXPECT_TRUE(Json()["keys"].empty());
}

// Compare() already gives --scenario, which is what makes the --suite case a conflict. Each case
// has to end with the status for bad options, name the trouble on the error stream and print
// nothing else.
TEST_F(CompareRun, BadOptionsAreRefusedBeforeAnyRun) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--seeds", "3..1"}, "the first seed 3 is above the last, 1"},
        {{"--seeds", "x"}, "'x' is not a range of seeds"},
        {{"--suite", "."}, "--scenario excludes --suite"},
        {{"--coaches", "a.chk", "b.chk"}, "one file stands for every hauled vehicle, not 2"},
        {{"--plot", "compare.gif"}, "must end in .png, .svg or .pdf"},
        {{"--seed", "3"}, "--seed"},
    };
    for (const auto& [more, message] : cases) {
        const TProcessResult result = Compare(A, more);
        EXPECT_EQ(result.ExitStatus, RunBadOptions) << more.front();
        EXPECT_NE(result.Err.find(message), std::string::npos) << result.Err;
        EXPECT_TRUE(result.Out.empty()) << result.Out;
    }
    // An output on an input file.
    const TProcessResult clash = RunQuorindRun({"compare", A, A, "--json", A}, Dir.Dir());
    EXPECT_EQ(clash.ExitStatus, RunBadOptions);
    EXPECT_NE(clash.Err.find("--json"), std::string::npos) << clash.Err;
    EXPECT_EQ(FileBytes(A), LocomotiveText);
    // A single vehicle file leaves nothing to compare it with, which counts as bad options and not
    // as a failed run.
    EXPECT_EQ(RunQuorindRun({"compare", A}, Dir.Dir()).ExitStatus, RunBadOptions);
}

} // namespace
