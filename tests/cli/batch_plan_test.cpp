// Batch plans: the cells and runs a plan spans, and the refusals of plans that are not sound,
// each naming the file, the line and the column, before any run.
#include "batch_plan.h"

#include "chk_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The text starts and ends with a line break, so it can be joined to other snippets or to itself.
// The break at its start also leaves a blank line, which counts in the line numbers of the
// refusals.
const char* const SampleConsist = R"(
[[consist]]
leading = "e499.chk"
[[consist.hauled]]
file = "coach_bm238.chk"
count = 2
)";

// The plan text read as <temporary folder>/plan.toml with the sample vehicles' folder.
struct TPlanRead {
    // The result of ParsePlan, with what it filled in. Path is kept because the refusals begin
    // with it, so a test can build the full message it expects.
    bool Read = false;
    TBatchPlan Plan;
    std::string Error;
    std::string Path;
};

TPlanRead ReadPlan(const std::string& text) {
    // The folder is made once and shared by all the reads, so equal texts are read under equal
    // paths. The plan itself is not written there: ParsePlan gets the text, and the path serves to
    // name the plan and to look for files next to it.
    static const TTempDir dir;
    TPlanRead read;
    read.Path = dir.Dir() + "plan.toml";
    read.Read = ParsePlan(text, read.Path, SampleVehicleDir(), read.Plan, read.Error);
    return read;
}

TEST(BatchPlan, SpansConsistsScenariosVariationPointsAndSeeds) {
    // The plain keys come first, since in TOML a key after a table header belongs to that table.
    // The consist is given twice on purpose: equal consists are not merged.
    const TPlanRead read = ReadPlan(std::string("seeds = \"3..5\"\nseconds = 30.0\n") +
                                    SampleConsist + SampleConsist + R"(
[[variation]]
file = "coach_bm238.chk"
section = "Param."
key = "M"
scale = [0.9, 1.0, 1.1]
[[variation]]
file = "e499.chk"
section = "Param."
key = "M"
uniform = [80000, 84000]
)");
    ASSERT_TRUE(read.Read) << read.Error;
    const TBatchPlan& plan = read.Plan;
    EXPECT_EQ(plan.SecondsLimit, 30.0);
    EXPECT_EQ(plan.Consists.size(), 2u);
    EXPECT_EQ(plan.Consists[0].Label, "e499 + 2 x coach_bm238");
    ASSERT_EQ(plan.Scenarios.size(), 1u);
    // A plan that lists no scenario still has one entry, with nothing in it, so the product of
    // consists, scenarios and points does not fall to zero.
    EXPECT_FALSE(plan.Scenarios[0].Scenario);
    // 2 consists x 1 scenario x 3 scales x 1 drawn value, 3 seeds each.
    EXPECT_EQ(plan.CellCount(), 6u);
    EXPECT_EQ(plan.RunCount(), 18u);
    EXPECT_EQ(plan.Variations[0].FileValue, 37500.0);
    // Cells count from 0 with the consist changing slowest: 4 = 1 x 3 + 1 is the second consist
    // with the second scale. The uniform variation has a single point, because its value is drawn
    // for a run and does not span cells.
    const TPlanCell cell = plan.Cell(4);
    EXPECT_EQ(cell.Consist, 1u);
    EXPECT_EQ(cell.Scenario, 0u);
    EXPECT_EQ(cell.Points, (std::vector<std::size_t>{1, 0}));
    // The three seeds of a cell follow one another, so run 13 = 4 x 3 + 1 is in cell 4 with the
    // second seed of 3..5, which is 4.
    const TPlanRun run = plan.Run(13);
    EXPECT_EQ(run.Cell, 4u);
    EXPECT_EQ(run.Seed, 4u);
    EXPECT_EQ(plan.CellVehicles(cell).size(), 3u);
}

TEST(BatchPlan, ItsDigestChangesWithWhatShapesTheRuns) {
    const TPlanRead a = ReadPlan("seeds = \"1..3\"\n");
    const TPlanRead b = ReadPlan("seeds = \"1..3\"\n");
    const TPlanRead c = ReadPlan("seeds = \"1..4\"\n");
    const TPlanRead d = ReadPlan("seeds = \"1..3\"\nseconds = 60.0\n");
    // All four must have been read before their digests are compared, as plans that failed to
    // parse could agree or differ for the wrong reason.
    ASSERT_TRUE(a.Read && b.Read && c.Read && d.Read);
    EXPECT_EQ(a.Plan.Fingerprint(), b.Plan.Fingerprint());
    EXPECT_NE(a.Plan.Fingerprint(), c.Plan.Fingerprint());
    EXPECT_NE(a.Plan.Fingerprint(), d.Plan.Fingerprint());
}

TEST(ParseSeeds, TakesARangeOrOneSeed) {
    std::vector<std::uint32_t> seeds;
    std::string error;
    // The range ends at the largest 32-bit value, where a counter of the seeds' own type would
    // wrap to 0 instead of passing the end. Both ends belong to the range.
    ASSERT_TRUE(ParseSeeds("4294967294..4294967295", seeds, error)) << error;
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{4294967294u, 4294967295u}));
    // The same vector is used again, so the result must replace the two seeds from before and not
    // be added to them.
    ASSERT_TRUE(ParseSeeds("7", seeds, error)) << error;
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{7}));
    // Signs, spaces, hexadecimal digits and a missing end are all refused, and so is 4294967296,
    // one more than a seed can hold.
    for (const char* refused :
         {"", "1..", "..2", "1...2", "-1..2", "1..4294967296", " 1..2", "0x1"})
        EXPECT_FALSE(ParseSeeds(refused, seeds, error)) << refused;
    // Both ends count, so 0..20000000 holds 20000001 seeds, which is over the limit of 10000000
    // runs.
    EXPECT_FALSE(ParseSeeds("0..20000000", seeds, error));
    EXPECT_EQ(error, "'0..20000000' holds 20000001 seeds; a batch takes at most 10000000 runs");
}

struct TRefusal {
    const char* Name;
    std::string Text;
    std::string Message; // after "<plan path>:"; "$V" stands for the sample vehicles' folder
};

// The fixture holds nothing of its own; it only ties the table of refusals below to the single
// test that goes through them.
class PlanRefusalTest : public testing::TestWithParam<TRefusal> {};

TEST_P(PlanRefusalTest, NamesTheLineColumnAndWhatIsWrong) {
    const TRefusal& refusal = GetParam();
    const TPlanRead read = ReadPlan(refusal.Text);
    ASSERT_FALSE(read.Read);
    std::string expected = read.Path + ":" + refusal.Message;
    // Each pass replaces the first "$V" left and searches again from the start, so the loop ends
    // only if the folder's path holds no "$V" itself. The folder ends with a separator, which is
    // why the messages put the file name straight after it.
    for (std::size_t at; (at = expected.find("$V")) != std::string::npos;)
        expected.replace(at, 2, SampleVehicleDir());
    EXPECT_EQ(read.Error, expected);
}

const std::string Variation = "seeds = \"1..2\"\n[[variation]]\nfile = \"coach_bm238.chk\"\n";

INSTANTIATE_TEST_SUITE_P(
    Snippets, PlanRefusalTest,
    testing::Values(
        TRefusal{"UnknownKey", "seed = \"1..2\"\n",
                 "1:1: unknown key \"seed\" in the plan; it may hold description, seeds, "
                 "seconds, manual, flags, consist, scenarios, variation"},
        TRefusal{"NoSeeds", "seconds = 10.0\n",
                 "1:1: the plan needs \"seeds\", \"A..B\" or a list of seeds"},
        TRefusal{"EmptySeedRange", "seeds = \"9..3\"\n",
                 "1:9: \"seeds\" in the plan '9..3' is an empty range: 3 comes before 9"},
        TRefusal{"SeedsOfAnotherType", "seeds = 5\n",
                 "1:9: \"seeds\" in the plan must be \"A..B\" or a list of seeds, not an integer"},
        TRefusal{"NegativeSeed", "seeds = [1, -2]\n",
                 "1:13: each entry of \"seeds\" in the plan must be a seed from 0 to "
                 "4294967295, not -2"},
        TRefusal{"SecondsOfAnotherType", "seeds = \"1..2\"\nseconds = \"ten\"\n",
                 "2:11: \"seconds\" in the plan must be a number (s of simulated time), not a "
                 "string"},
        TRefusal{"UnknownConsistKey",
                 "seeds = \"1..2\"\n[[consist]]\nleading = \"e499.chk\"\nhauled_by = 1\n",
                 "4:1: unknown key \"hauled_by\" in [[consist]]; it may hold leading, flags, "
                 "hauled"},
        TRefusal{"MissingVehicle", "seeds = \"1..2\"\n[[consist]]\nleading = \"e999.chk\"\n",
                 "3:11: \"leading\" in [[consist]] names \"e999.chk\", which is neither next to "
                 "the plan nor in $V"},
        TRefusal{"FlagsThatDifferOnTheTestTrack",
                 "seeds = \"1..2\"\n[[consist]]\nleading = \"e499.chk\"\n[[consist.hauled]]\n"
                 "file = \"coach_bm238.chk\"\nflags = 1\n",
                 "2:1: [[consist]] couples its vehicles with different flags; a run on the test "
                 "track takes one value for the whole consist (a scenario takes them vehicle by "
                 "vehicle)"},
        TRefusal{"MissingScenario", "seeds = \"1..2\"\nscenarios = [\"nowhere.toml\"]\n",
                 "2:14: the scenario \"nowhere.toml\" is neither next to the plan nor in " +
                     std::string(QUORIND_SCENARIO_DIR)},
        TRefusal{"KeyNotInTheFile",
                 Variation + "section = \"Param.\"\nkey = \"Mass\"\nscale = [1.0]\n",
                 "5:7: \"key\" in [[variation]] names \"Mass=\", which is in no \"Param.\" line "
                 "of $Vcoach_bm238.chk"},
        TRefusal{"KeyOfAnotherSection",
                 Variation + "section = \"Brake:\"\nkey = \"Vmax\"\nscale = [1.0]\n",
                 "5:7: \"key\" in [[variation]] names \"Vmax=\", which is in no \"Brake:\" line "
                 "of $Vcoach_bm238.chk"},
        TRefusal{"UnknownSection", Variation + "section = \"Params\"\nkey = \"M\"\nscale = [1.0]\n",
                 "4:11: \"section\" in [[variation]] names no section of a characteristics "
                 "file; the sections are \"Param.\", \"Load:\", \"Dimensions:\", \"Wheels:\", "
                 "\"Brake:\", \"BuffCoupl.\", \"BuffCoupl1.\", \"BuffCoupl2.\", \"Cntrl.\", "
                 "\"Light:\", \"Clima:\", \"Power:\", \"Engine:\", \"MotorParamTable:\", "
                 "\"Circuit:\", \"RList:\""},
        TRefusal{"TwoWaysOfSetting",
                 Variation + "section = \"Param.\"\nkey = \"M\"\nscale = [1.0]\nvalues = [2.0]\n",
                 "6:9: \"scale\" in [[variation]] comes with \"values\": a variation sets its "
                 "values one way"},
        TRefusal{"NoWayOfSetting", Variation + "section = \"Param.\"\nkey = \"M\"\n",
                 "2:1: [[variation]] needs \"values\", or one of \"scale\", \"uniform\", "
                 "\"normal\", \"uniform_scale\", \"normal_scale\""},
        TRefusal{"ScaleOfAWord",
                 Variation + "section = \"BuffCoupl.\"\nkey = \"CType\"\nscale = [1.0]\n",
                 "5:7: \"key\" in [[variation]] holds 'Screw' in line 41 of "
                 "$Vcoach_bm238.chk, which is no number to scale"},
        TRefusal{"UniformTheWrongWayRound",
                 Variation + "section = \"Param.\"\nkey = \"M\"\nuniform = [5.0, 1.0]\n",
                 "6:11: \"uniform\" in [[variation]] must be [low, high] with low below high"},
        TRefusal{"ValuesOfAnotherType",
                 Variation + "section = \"Param.\"\nkey = \"M\"\nvalues = [1.0, \"x\"]\n",
                 "6:16: each entry of \"values\" in [[variation]] must be a finite number, not "
                 "a string"},
        TRefusal{"AFileNoRunLoads",
                 std::string("seeds = \"1..2\"\n") + SampleConsist +
                     "[[variation]]\nfile = \"shunter.chk\"\nsection = \"Param.\"\n"
                     "key = \"M\"\nscale = [1.0]\n",
                 "9:8: \"file\" in [[variation]] names $Vshunter.chk, which is in no consist of "
                 "the plan"},
        TRefusal{"TheSameKeyTwice",
                 Variation + "section = \"Param.\"\nkey = \"M\"\nscale = [1.0]\n" +
                     "[[variation]]\nfile = \"coach_bm238.chk\"\nsection = \"Param.\"\nkey = "
                     "\"M\"\nvalues = [1.0]\n",
                 "10:7: \"key\" in [[variation]] is varied already by the variation in line 2"}),
    [](const testing::TestParamInfo<TRefusal>& info) { return info.param.Name; });

} // namespace
