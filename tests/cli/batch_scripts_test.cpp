// The scripts that run a plan's shards elsewhere: every path and option reaches quorind-run as
// one word, whatever shell characters it holds, and the shards merge into the plan's tables.
#include "batch_results.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A word for sh, single-quoted.
std::string ShellWord(const std::string& word) {
    // Nothing can be escaped inside single quotes in sh, so a quote in the word closes the string,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'. All other characters stand
    // for themselves.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Status stays -1 when the shell did not exit by itself, for example when a signal ended it.
struct TScriptRun {
    int Status = -1;
    std::string Out;
};

// Runs the command line (words quoted) with standard output into a file of dir.
TScriptRun RunScript(const std::vector<std::string>& words, const std::string& dir,
                     const std::string& environment = "") {
    // The environment goes in front unquoted so that sh reads it as assignments for the command.
    // The caller therefore has to quote the values in it.
    std::string command = environment;
    for (const std::string& word : words)
        command += " " + ShellWord(word);
    // Each call in the same dir writes over this file, so the output is read back before the
    // function returns.
    const std::string out = dir + "script.out";
    // Standard output is redirected first, so 2>&1 sends the errors to the same file. Input comes
    // from /dev/null, so a script that reads it gets an end of file and does not wait.
    command += " >" + ShellWord(out) + " 2>&1 </dev/null";
    TScriptRun run;
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit status, which has to be taken out of it.
    run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = FileBytes(out);
    return run;
}

// A folder and a plan name no shell should take as code.
const std::string HostileName = "we ird $(touch PWNED) `touch PWNED`;'\"x";

TEST(BatchSlurm, DryRunPrintsJobsThatPassEveryWordAsItIs) {
    const TTempDir dir;
    const std::string planDir = dir.Dir() + HostileName + "/";
    fs::create_directories(planDir);
    // The plan's name adds a semicolon and $HOME: a shell that read it unquoted would end the
    // command there or put in the variable's value.
    const std::string plan = planDir + "plan;$HOME.toml";
    WriteFile(plan, "seeds = \"1..2\"\n");
    // A program in place of quorind-run that writes the words it got, one a line.
    const std::string words = dir.Dir() + "words.txt";
    const std::string program =
        dir.Write("fake-run",
                  "#!/bin/sh\nfor word in \"$@\"; do printf '%s\\n' \"$word\"; done >\"$WORDS\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const std::string out = dir.Dir() + "out $(touch PWNED)";

    const TScriptRun dry =
        RunScript({QUORIND_SCRIPTS_DIR "batch-slurm", "--dry-run", "--shards", "3", "--jobs", "2",
                   "--out", out, "--quorind-run", program, plan, "--", "--seconds", "5"},
                  dir.Dir());
    ASSERT_EQ(dry.Status, 0) << dry.Out;
    // The dry run prints the shard's script and then the merge's, each to be found by its text:
    // the first begins at the first shebang, the second at the comment line with its path.
    const std::size_t shardStart = dry.Out.find("#!/usr/bin/env bash");
    const std::size_t mergeHeader = dry.Out.find("# " + out + "/slurm/merge.sbatch");
    ASSERT_NE(shardStart, std::string::npos) << dry.Out;
    ASSERT_NE(mergeHeader, std::string::npos) << dry.Out;
    EXPECT_NE(dry.Out.find("sbatch --parsable --job-name quorind-batch --array 1-3 "
                           "--cpus-per-task 2 --output "),
              std::string::npos)
        << dry.Out;
    EXPECT_NE(dry.Out.find("sbatch --dependency=afterok:SHARD_JOB_ID "), std::string::npos);

    // The shard's job script, run as array task 2, hands quorind-run the words unchanged.
    const std::string shardScript =
        dir.Write("shard.sbatch", dry.Out.substr(shardStart, mergeHeader - shardStart));
    // Bash ignores the #SBATCH lines as comments. The task id, set here by hand, picks the shard:
    // task 2 of 3 has to give --shard 2/3.
    const TScriptRun task = RunScript({"bash", shardScript}, dir.Dir(),
                                      "WORDS=" + ShellWord(words) + " SLURM_ARRAY_TASK_ID=2");
    ASSERT_EQ(task.Status, 0) << task.Out;
    // The words after -- in the call come last and without the -- itself.
    EXPECT_EQ(FileBytes(words), "batch\n" + plan + "\n--out\n" + out +
                                    "\n--jobs\n2\n--shard\n2/3\n"
                                    "--seconds\n5\n");
    EXPECT_FALSE(fs::exists(dir.Dir() + "PWNED"));
    EXPECT_FALSE(fs::exists(planDir + "PWNED"));
    EXPECT_FALSE(fs::exists(out)) << "a dry run writes nothing";
}

TEST(BatchSlurm, RefusesWordsSlurmWouldReadAsMore) {
    const TTempDir dir;
    // The cases are a space inside a name, a line break that would start another #SBATCH line, a
    // zero count and a number with a letter behind it.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--partition", "a b"},
                                                    {"--time", "1:00\n#SBATCH --x"},
                                                    {"--shards", "0"},
                                                    {"--jobs", "2x"}}) {
        std::vector<std::string> words = {QUORIND_SCRIPTS_DIR "batch-slurm", "--dry-run"};
        words.insert(words.end(), options.begin(), options.end());
        words.push_back("plan.toml");
        const TScriptRun run = RunScript(words, dir.Dir());
        EXPECT_EQ(run.Status, 2) << options[0];
        // rfind with position 0 only matches at the start, so the message has to be the first
        // thing printed.
        EXPECT_EQ(run.Out.rfind("batch-slurm: " + options[0] + " takes ", 0), 0u) << run.Out;
    }
}

TEST(BatchParallel, RunsTheShardsAndMergesThemIntoThePlansTables) {
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/deps installs it)";
    const TTempDir dir;
    const std::string planDir = dir.Dir() + HostileName + "/";
    fs::create_directories(planDir);
    const std::string plan = planDir + "plan;x.toml";
    // Five runs do not divide evenly by two shards, so the merge has to cope with shards of
    // different size.
    WriteFile(plan, "seeds = \"1..5\"\nseconds = 2.0\n");
    const std::string out = dir.Dir() + "out $(touch PWNED)";
    const TScriptRun sharded = RunScript({QUORIND_SCRIPTS_DIR "batch-parallel", "--shards", "2",
                                          "--out", out, "--quorind-run", QUORIND_RUN_EXE, plan},
                                         dir.Dir());
    ASSERT_EQ(sharded.Status, 0) << sharded.Out;
    const TScriptRun whole =
        RunScript({QUORIND_RUN_EXE, "batch", plan, "--out", dir.Dir() + "whole"}, dir.Dir());
    ASSERT_EQ(whole.Status, 0) << whole.Out;
    // The merged tables must equal, byte for byte, those of the same plan run in one piece.
    for (const char* table : {RunsCsvFileName, AggregateJsonFileName, AggregateTextFileName})
        EXPECT_EQ(FileBytes(out + "/" + table), FileBytes(dir.Dir() + "whole/" + table)) << table;
    // The merge leaves the shards' own results files where they are.
    EXPECT_TRUE(fs::exists(out + "/" + ResultsFileName(2, 2)));
    EXPECT_FALSE(fs::exists(dir.Dir() + "PWNED"));
}

} // namespace
