// Batches end to end in the test process: the same plan gives the same bytes at one job, at
// many and in shards merged; a batch of one seed is the single run; an interrupted batch
// resumes; a merge reports what is missing; a run that fails is a result of its own.
#include "batch.h"
#include "batch_results.h"
#include "run.h"
#include "run_options.h"

#include "chk_fixture.h"
#include "run_process.h"
#include "test_files.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A short plan of six runs that differ: two masses of the coach, the locomotive's mass drawn
// per run, three seeds.
const char* const VariedPlan = R"(seeds = "1..3"
seconds = 20.0

[[consist]]
leading = "e499.chk"
[[consist.hauled]]
file = "coach_bm238.chk"

[[variation]]
file = "coach_bm238.chk"
section = "Param."
key = "M"
values = [30000, 45000]

[[variation]]
file = "e499.chk"
section = "Param."
key = "M"
normal_scale = [1.0, 0.03]
)";

// The status is -1 until RunBatch or MergeBatch has given one, so a default value is not taken for
// a finished batch.
struct TBatchRun {
    int Status = -1;
    std::string Out, Err;
};

// Runs the batch inside the test process. String streams take the place of standard output and
// standard error, so a test can compare both texts exactly.
TBatchRun Batch(TBatchSettings settings) {
    std::ostringstream out, err;
    TBatchRun run;
    run.Status = RunBatch(settings, out, err, nullptr, false);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

// Merges the shards' results found in dir and returns the status and texts in the same form as
// Batch, so the two can be compared directly.
TBatchRun Merge(const std::string& dir) {
    std::ostringstream out, err;
    TBatchRun run;
    run.Status = MergeBatch(dir, "", out, err);
    run.Out = out.str();
    run.Err = err.str();
    return run;
}

// The shard fields and Resume keep their defaults; a test that needs them sets them on the
// returned copy.
TBatchSettings PlanSettings(const std::string& plan, const std::string& out, unsigned jobs) {
    TBatchSettings settings;
    settings.PlanPath = plan;
    settings.OutDir = out;
    settings.Jobs = jobs;
    return settings;
}

// The tables made from the results lines, which must come out alike however the runs were shared
// out. The results lines themselves are not in this list.
const char* const Tables[] = {RunsCsvFileName, AggregateJsonFileName, AggregateTextFileName};

// The counts in the tests rest on the line break at the end of a file adding no empty last piece:
// a results file of six runs gives 6.
std::vector<std::string> Lines(const std::string& text) {
    return Split(text, '\n');
}

// Each test gets a fixture of its own, and so a new temporary folder with the plan in it. Tests
// can use the same folder names without meeting each other's results.
class BatchOfAPlan : public testing::Test {
protected:
    void SetUp() override { Plan = Dir.Write("plan.toml", VariedPlan); }
    // Only builds the path. The folder itself is made by the batch, or by the test where it
    // prepares results by hand.
    std::string Out(const std::string& name) const { return Dir.Dir() + name; }

    TTempDir Dir;
    std::string Plan;
};

TEST_F(BatchOfAPlan, GivesTheSameBytesAtOneJobAtManyAndInShardsMerged) {
    const TBatchRun one = Batch(PlanSettings(Plan, Out("one"), 1));
    ASSERT_EQ(one.Status, RunDone) << one.Err;
    const TBatchRun many = Batch(PlanSettings(Plan, Out("many"), 4));
    ASSERT_EQ(many.Status, RunDone) << many.Err;
    // All three shards write into one folder, as the merge expects to find them together. Each has
    // a results file of its own, named by shard and count, and six runs over three shards give two
    // lines in each.
    for (int shard = 1; shard <= 3; ++shard) {
        TBatchSettings settings = PlanSettings(Plan, Out("shards"), 2);
        settings.Shard = shard;
        settings.ShardCount = 3;
        const TBatchRun slice = Batch(settings);
        ASSERT_EQ(slice.Status, RunDone) << slice.Err;
        EXPECT_EQ(Lines(FileBytes(Out("shards/") + ResultsFileName(shard, 3))).size(), 2u);
    }
    const TBatchRun merged = Merge(Out("shards"));
    ASSERT_EQ(merged.Status, RunDone) << merged.Err;

    // The batch at one job is the reference. It is checked not to be empty first, since comparing
    // files with nothing in them would prove nothing.
    for (const char* table : Tables) {
        const std::string bytes = FileBytes(Out("one/") + table);
        ASSERT_FALSE(bytes.empty()) << table;
        EXPECT_EQ(FileBytes(Out("many/") + table), bytes) << table;
        EXPECT_EQ(FileBytes(Out("shards/") + table), bytes) << table;
    }
    // What is printed is the text table itself, so it too must be the same whichever way the runs
    // were made.
    EXPECT_EQ(many.Out, one.Out);
    EXPECT_EQ(merged.Out, one.Out);
    EXPECT_EQ(one.Out, FileBytes(Out("one/") + AggregateTextFileName));

    // Six runs in run order, each with its own drawn mass of the locomotive.
    const std::vector<std::string> rows = Lines(FileBytes(Out("one/") + RunsCsvFileName));
    // One header and six runs.
    ASSERT_EQ(rows.size(), 7u);
    // The varied keys get columns of their own between the scenario and the seed, in the plan's
    // order. This puts the coach's mass in field 4 and the locomotive's in field 5.
    const std::string header =
        "run,cell,consist,scenario,coach_bm238.chk Param.M,e499.chk Param.M,seed,status,error,";
    EXPECT_EQ(rows[0].substr(0, header.size()), header);
    std::vector<std::string> masses;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // A plain split at commas does for the fields used here as long as no name before them
        // holds a comma; a quoted field would shift the numbers.
        const std::vector<std::string> fields = Split(rows[r], ',');
        EXPECT_EQ(fields[0], std::to_string(r - 1));
        // The seeds run fastest: rows 1 to 3 are the three seeds at 30000, rows 4 to 6 the same
        // seeds at 45000.
        EXPECT_EQ(fields[4], r <= 3 ? "30000" : "45000");
        masses.push_back(fields[5]);
    }
    // Each seed draws a mass of its own, and the same one in either cell.
    EXPECT_NE(masses[0], masses[1]);
    EXPECT_NE(masses[1], masses[2]);
    EXPECT_NE(masses[0], masses[2]);
    // Runs 0 and 3 have the same seed in different cells, so they differ in the coach's mass
    // alone.
    EXPECT_EQ(masses[0], masses[3]);

    const nlohmann::json aggregate =
        nlohmann::json::parse(FileBytes(Out("one/") + AggregateJsonFileName));
    // The two listed values of the coach's mass make two cells. The drawn mass makes none; it
    // varies within a cell, over the seeds.
    ASSERT_EQ(aggregate["cells"].size(), 2u);
    EXPECT_EQ(aggregate["cells"][1]["variation"][0]["point"], "=45000");
    EXPECT_EQ(aggregate["cells"][1]["runs"], 3);
    EXPECT_EQ(aggregate["cells"][0]["figures"]["distance_m"]["count"], 3);
    EXPECT_EQ(aggregate["cells"][0]["shares"]["failed_run"], 0.0);
}

TEST_F(BatchOfAPlan, ResumesAfterAnInterruptionKeepingTheFinishedRuns) {
    // The undisturbed batch gives the lines for the broken file and the tables that the resumed
    // batch has to match.
    ASSERT_EQ(Batch(PlanSettings(Plan, Out("whole"), 2)).Status, RunDone);
    // A batch killed after two runs, while it wrote the third one's line.
    const std::vector<std::string> whole = Lines(FileBytes(Out("whole/runs.jsonl")));
    ASSERT_EQ(whole.size(), 6u);
    fs::create_directories(Out("broken"));
    const std::string kept = whole[0] + "\n" + whole[1] + "\n";
    // The first 40 bytes of the third line, with no line break, stand for a write that was cut
    // off. ReadResultsFile tells such an end as torn.
    WriteFile(Out("broken/runs.jsonl"), kept + whole[2].substr(0, 40));

    // Without Resume a folder with results is refused. The refusal must leave the file as it is,
    // since the resumed batch below starts from it.
    const TBatchRun again = Batch(PlanSettings(Plan, Out("broken"), 2));
    EXPECT_EQ(again.Status, RunBadOptions);
    EXPECT_NE(again.Err.find("holds results already: --resume goes on with them"),
              std::string::npos)
        << again.Err;

    TBatchSettings resume = PlanSettings(Plan, Out("broken"), 2);
    resume.Resume = true;
    const TBatchRun resumed = Batch(resume);
    ASSERT_EQ(resumed.Status, RunDone) << resumed.Err;
    const std::string results = FileBytes(Out("broken/runs.jsonl"));
    // The finished lines stay byte for byte at the head of the file. The torn piece is gone, and
    // its run is made again with the others: two kept and four new give six.
    EXPECT_EQ(results.substr(0, kept.size()), kept);
    EXPECT_EQ(Lines(results).size(), 6u);
    for (const char* table : Tables)
        EXPECT_EQ(FileBytes(Out("broken/") + table), FileBytes(Out("whole/") + table)) << table;

    // A results file broken in the middle is no one's to mend.
    WriteFile(Out("broken/runs.jsonl"), whole[0] + "\n{\"run\": \n" + whole[2] + "\n");
    const TBatchRun refused = Batch(resume);
    EXPECT_EQ(refused.Status, RunBadOptions);
    EXPECT_EQ(refused.Err, "quorind-run: " + Out("broken/runs.jsonl") +
                               ": line 2 is no result of a run; the file holds one JSON object "
                               "a line\n");
}

TEST_F(BatchOfAPlan, AMergeReportsMissingAndDuplicateRunsAndWritesNothing) {
    for (int shard = 1; shard <= 2; ++shard) {
        TBatchSettings settings = PlanSettings(Plan, Out("shards"), 2);
        settings.Shard = shard;
        settings.ShardCount = 2;
        ASSERT_EQ(Batch(settings).Status, RunDone);
    }
    const std::string second = Out("shards/") + ResultsFileName(2, 2);
    const std::string first = Out("shards/") + ResultsFileName(1, 2);
    // The bytes are kept so that the file can be made whole again after run 3 was taken out.
    const std::string secondBytes = FileBytes(second);
    std::vector<std::string> lines = Lines(secondBytes);
    // Run 3 (the shard's runs are 1, 3 and 5) goes missing.
    std::string withoutRun3;
    // The line is picked by the run number in its JSON, not by its place in the file, so the order
    // in which two jobs wrote the lines does not matter.
    for (const std::string& line : lines)
        if (nlohmann::json::parse(line)["run"] != 3)
            withoutRun3 += line + "\n";
    WriteFile(second, withoutRun3);
    TBatchRun merged = Merge(Out("shards"));
    EXPECT_EQ(merged.Status, RunFailed);
    EXPECT_EQ(merged.Err, "quorind-run: the runs of the plan (6) are not there once each: "
                          "missing runs 3\n");
    // The merge must find the gap before it writes a table, or tables over five runs could be
    // taken for those of the plan.
    EXPECT_FALSE(fs::exists(Out("shards/") + RunsCsvFileName));

    // Run 3 is back, and the file's first two lines now stand there twice.
    WriteFile(second, secondBytes + lines[0] + "\n" + lines[1] + "\n");
    merged = Merge(Out("shards"));
    EXPECT_EQ(merged.Status, RunFailed);
    // The run numbers are left out of the check, because they are those of whichever two lines
    // stand first in the file.
    EXPECT_NE(merged.Err.find("runs there more than once "), std::string::npos) << merged.Err;

    fs::remove(first);
    merged = Merge(Out("shards"));
    EXPECT_EQ(merged.Status, RunFailed);
    // The second file still holds its doubled lines, yet only the missing shard is reported: that
    // check comes before the one of the runs. The name of the remaining file tells that there
    // should be two.
    EXPECT_EQ(merged.Err, "quorind-run: shards are missing in " + Out("shards") +
                              ": runs.shard-1-of-2.jsonl\n");
    EXPECT_FALSE(fs::exists(Out("shards/") + AggregateJsonFileName));
}

TEST(Batch, OfOneSeedIsTheSingleRunWithItsLogByteForByte) {
    const TTempDir dir;
    // The default run, whole: to the stop at the end of the test track.
    TRunSettings single;
    single.LogPath = dir.Dir() + "single.dat";
    const TRunOutcome alone = RunHeadless(single, nullptr);
    ASSERT_EQ(alone.ExitStatus, RunDone) << alone.Error;
    // Makes sure that the run was not cut short, so the logs are compared over its full length.
    ASSERT_EQ(alone.Summary.StopReason, TStopReason::StoodAtTheEnd);

    TBatchSettings settings;
    // The single run sets no seed, so the batch has to name the one that TRunSettings starts with.
    // A range with equal ends is one seed.
    settings.Seeds = "5489..5489";
    settings.OutDir = dir.Dir() + "batch";
    settings.LogsDir = dir.Dir() + "logs";
    const TBatchRun batch = Batch(settings);
    ASSERT_EQ(batch.Status, RunDone) << batch.Err;
    const std::string log = FileBytes(dir.Dir() + "logs/" + RunLogFileName(0));
    // The log has lines of a fixed length, one for each tick. Checking the size first makes sure
    // that the comparison below is not between two empty or shortened logs.
    ASSERT_EQ(log.size(), static_cast<std::size_t>(alone.Summary.Ticks) * TBench::LogLineBytes);
    EXPECT_EQ(log, FileBytes(single.LogPath));
    const nlohmann::ordered_json line =
        nlohmann::ordered_json::parse(FileBytes(dir.Dir() + "batch/runs.jsonl"));
    EXPECT_EQ(line["summary"], SummaryJson(alone.Summary, alone.Description));
    EXPECT_EQ(line["seed"], 5489);
    // With neither vehicle files nor a scenario given, the consist is called sample.
    EXPECT_EQ(line["consist"], "sample");
}

TEST(Batch, WithoutLogsWritesNoFileOfItsRuns) {
    const TTempDir dir;
    TBatchSettings settings;
    settings.Seeds = "1..2";
    settings.SecondsLimit = 1.0;
    settings.OutDir = dir.Dir() + "out";
    const TInDirectory inDir(dir.Dir());
    ASSERT_EQ(Batch(settings).Status, RunDone);
    std::vector<std::string> names;
    // The search goes down into out, so the folder and the files in it are all listed, and a log
    // written anywhere under dir would show.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir.Dir()))
        names.push_back(fs::relative(entry.path(), dir.Dir()).string());
    // A directory iterator gives its entries in no set order, so the names are sorted before they
    // are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"out", "out/aggregate.json", "out/aggregate.txt",
                                               "out/runs.csv", "out/runs.jsonl"}));
}

TEST(Batch, AVariedFileThatNoLongerLoadsIsTheResultOfItsRun) {
    const TTempDir dir;
    // A mass of 0 makes the vehicle file fail to load, while 80000 loads. Two values with two
    // seeds give four runs: cell 0 fails in both, cell 1 runs.
    const std::string plan = dir.Write("plan.toml", R"(seeds = "1..2"
seconds = 1.0
[[variation]]
file = "e499.chk"
section = "Param."
key = "M"
values = [0, 80000]
)");
    const TBatchRun batch = Batch(PlanSettings(plan, dir.Dir() + "out", 2));
    // One failed run is enough for the status of the batch, but it does not stop the others: all
    // four lines are there.
    EXPECT_EQ(batch.Status, RunFailed) << batch.Err;
    const std::vector<std::string> lines = Lines(FileBytes(dir.Dir() + "out/runs.jsonl"));
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& text : lines) {
        const nlohmann::json line = nlohmann::json::parse(text);
        if (line["cell"] == 0) {
            EXPECT_EQ(line["status"], RunFailed);
            EXPECT_NE(line["error"].get<std::string>().find("e499.chk: line "), std::string::npos)
                << line["error"];
            // A run that never started has no summary.
            EXPECT_TRUE(line["summary"].is_null());
        } else {
            EXPECT_EQ(line["status"], RunDone) << line["error"];
        }
    }
    const nlohmann::json aggregate =
        nlohmann::json::parse(FileBytes(dir.Dir() + "out/" + AggregateJsonFileName));
    EXPECT_EQ(aggregate["cells"][0]["shares"]["failed_run"], 1.0);
    // Of the runs that did not load only the value they set counts.
    ASSERT_EQ(aggregate["cells"][0]["figures"].size(), 1u);
    EXPECT_EQ(aggregate["cells"][0]["figures"]["varied.e499.chk Param.M"]["count"], 2);
    // Both failed runs set the mass to 0, so the largest value is 0 as well. Counting it shows
    // which value the failures belong to.
    EXPECT_EQ(aggregate["cells"][0]["figures"]["varied.e499.chk Param.M"]["max"], 0.0);
    EXPECT_EQ(aggregate["cells"][1]["shares"]["failed_run"], 0.0);
}

TEST(Batch, AFailedExpectationShowsInTheSharesAndTheStatus) {
    const TTempDir dir;
    dir.Write("fast.toml", R"(
[consist]
leading = "e499.chk"
[end]
time_limit = 2.0
[[expect]]
measure = "top_speed_kmh"
min = 1000.0
)");
    // The scenario asks for at least 1000 km/h within two seconds, which no run reaches. Both runs
    // finish but miss the expectation, so the status is RunExpectationFailed and not RunFailed.
    TBatchSettings settings;
    settings.Seeds = "1..2";
    settings.ScenarioPath = dir.Dir() + "fast.toml";
    settings.OutDir = dir.Dir() + "out";
    const TBatchRun batch = Batch(settings);
    EXPECT_EQ(batch.Status, RunExpectationFailed) << batch.Err;
    const nlohmann::json aggregate =
        nlohmann::json::parse(FileBytes(dir.Dir() + "out/" + AggregateJsonFileName));
    EXPECT_EQ(aggregate["cells"][0]["consist"], "scenario's own");
    // The scenario is named after its file, without folder and extension.
    EXPECT_EQ(aggregate["cells"][0]["scenario"], "fast");
    EXPECT_EQ(aggregate["cells"][0]["shares"]["failed_expectation"], 1.0);
    // The expectation's measure stands apart from the summary's figure of the same name.
    EXPECT_EQ(aggregate["cells"][0]["figures"]["top_speed_kmh"]["count"], 2);
    EXPECT_EQ(aggregate["cells"][0]["figures"]["scenario.top_speed_kmh"]["count"], 2);
}

// --- the command line ---------------------------------------------------------------------------

struct TBatchLine {
    // The words after the program's name, which the test puts in front.
    std::vector<std::string> Arguments;
    // The text without the program's name before it and the line break after it, which the test
    // adds.
    std::string Refusal; // empty: taken
};

class BatchCommandLine : public testing::TestWithParam<TBatchLine> {};

TEST_P(BatchCommandLine, TakesAPlanOrOptionsAndRefusesMixtures) {
    std::vector<std::string> arguments = {"quorind-run"};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    std::vector<const char*> argv;
    // The pointers lead into the strings of arguments, so that vector must not change until the
    // parsing is done.
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    TCommandLine commandLine;
    std::ostringstream out, err;
    const std::optional<int> status =
        ParseCommandLine(static_cast<int>(argv.size()), argv.data(), commandLine, out, err);
    // No status means that the program goes on to run; a value is the exit status with which it
    // ends. An optional without a value is unequal to RunBadOptions, so a line taken by mistake
    // fails the other branch.
    if (GetParam().Refusal.empty()) {
        EXPECT_FALSE(status) << err.str();
        EXPECT_TRUE(commandLine.BatchAsked);
    } else {
        EXPECT_EQ(status, RunBadOptions);
        EXPECT_EQ(err.str(), "quorind-run: " + GetParam().Refusal + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BatchCommandLine,
    testing::Values(
        TBatchLine{{"batch", "plan.toml", "--jobs", "3", "--shard", "2/4", "--resume"}, ""},
        TBatchLine{{"batch", "--seeds", "1..9", "a.chk", "b.chk", "--out", "x"}, ""},
        TBatchLine{{"batch", "plan.toml", "--seeds", "1..2"},
                   "--seeds: comes from the plan; give it there"},
        TBatchLine{{"batch", "plan.toml", "a.chk"},
                   "inputs: a batch takes one plan, or vehicle files without one"},
        TBatchLine{{"batch", "a.chk"}, "batch: needs a plan (PLAN.toml) or --seeds A..B"},
        TBatchLine{{"batch", "plan.toml", "--shard", "0/3"},
                   "--shard: '0/3' is not a shard: write K/N, K from 1 to N (\"2/8\")"},
        TBatchLine{{"batch", "plan.toml", "--shard", "4/3"},
                   "--shard: '4/3' is not a shard: write K/N, K from 1 to N (\"2/8\")"},
        TBatchLine{{"batch", "plan.toml", "--jobs", "0"},
                   "--jobs: '0' is not a number of jobs: write 1 to 1024 in decimal digits"},
        TBatchLine{{"batch", "plan.toml", "--shard", "1/2", "--plot", "h.png"},
                   "--plot excludes --shard"},
        TBatchLine{{"--seed", "3", "batch", "plan.toml"}, "batch excludes --seed"}));

TEST(BatchCommandLine, SetsTheShardOfItsSlice) {
    const char* argv[] = {"quorind-run", "batch", "plan.toml", "--shard", "2/4"};
    TCommandLine commandLine;
    std::ostringstream out, err;
    // The 5 is the number of words in argv and has to follow any change to them.
    ASSERT_FALSE(ParseCommandLine(5, argv, commandLine, out, err)) << err.str();
    EXPECT_EQ(commandLine.Batch.PlanPath, "plan.toml");
    EXPECT_EQ(commandLine.Batch.Shard, 2);
    EXPECT_EQ(commandLine.Batch.ShardCount, 4);
}

// --- a batch the signal stops
// ---------------------------------------------------------------------

TEST(BatchProcess, SigtermKeepsTheFinishedRunsAndResumeRunsTheRest) {
    const TTempDir dir;
    // Three hundred runs give the signal time to come while runs are still left; the test skips
    // itself if the batch was faster.
    const std::vector<std::string> arguments = {
        "batch", "--seeds", "1..300", "--seconds", "2", "--jobs", "2", "--out", dir.Dir() + "out"};
    TRunningQuorindRun run(arguments, dir.Dir());
    const std::string results = dir.Dir() + "out/runs.jsonl";
    // The deadline ends the wait if no result ever appears, so the test cannot hang in this loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::error_code error;
    // Waits for the first bytes in the results file, so there is a finished run to keep. The calls
    // that take an error code do not throw while the file is not there yet.
    while (run.Running() && std::chrono::steady_clock::now() < deadline &&
           !(fs::exists(results, error) && fs::file_size(results, error) > 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    run.Signal(SIGTERM);
    const TProcessResult stopped = run.Finish();
    if (stopped.ExitStatus == RunDone)
        GTEST_SKIP() << "the batch was done before the signal came";
    EXPECT_EQ(stopped.ExitStatus, RunInterrupted(SIGTERM)) << stopped.Err;
    EXPECT_NE(stopped.Err.find("--resume runs the rest"), std::string::npos) << stopped.Err;
    TResultsFile finished;
    std::string readError;
    ASSERT_TRUE(ReadResultsFile(results, finished, readError)) << readError;
    // The signal, unlike a kill in the middle of a write, must leave whole lines only.
    EXPECT_FALSE(finished.TornEnd);
    EXPECT_FALSE(finished.Lines.empty());
    // No tables are made from part of the runs.
    EXPECT_FALSE(fs::exists(dir.Dir() + "out/" + RunsCsvFileName));

    std::vector<std::string> resume = arguments;
    resume.push_back("--resume");
    const TProcessResult resumed = RunQuorindRun(resume, dir.Dir());
    ASSERT_EQ(resumed.ExitStatus, RunDone) << resumed.Err;
    // One header and 300 runs: the resumed batch filled up the rest.
    EXPECT_EQ(Lines(FileBytes(dir.Dir() + "out/" + RunsCsvFileName)).size(), 301u);
}

} // namespace
