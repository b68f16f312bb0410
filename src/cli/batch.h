// A batch: the runs of a plan on threads side by side, each result appended to the results
// file as it finishes; then the CSV table and the aggregate per plan cell. A shard runs a fixed
// slice of the plan, and merge makes the tables of all slices.
#pragma once

#include "run.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct TBatchSettings {
    std::string PlanPath; // the plan; empty: the plan of the options below
    std::string Seeds;    // --seeds "A..B", without a plan
    std::string ScenarioPath;
    std::vector<std::string> Files; // vehicle files, without a plan
    std::string FlagsText = "3";
    bool Manual = false;
    std::optional<double> SecondsLimit; // in place of the plan's (or 900 s)
    unsigned Jobs = 0;                  // runs side by side; 0: the machine's cores
    std::string OutDir = "batch";       // the results and the tables
    std::string LogsDir;                // each run's bench log as <run>.log.dat; empty: none
    std::string PlotPath;               // the histograms, PNG, SVG or PDF; empty: none
    bool Resume = false;                // run only the runs not in the results already
    int Shard = 1;                      // the K-th of ShardCount slices: runs with index
    int ShardCount = 1;                 // mod ShardCount == Shard - 1
};

// The exit status of a batch whose runs all went through: RunFailed when a run failed (a
// vehicle did not load, a write failed), else RunUnstable when one went numerically unstable,
// else RunExpectationFailed when an expectation failed, else RunDone. Bad options and a plan
// that is refused give RunBadOptions before any run; a results file that cannot be written
// RunFailed; a signal RunInterrupted, the finished runs kept.
int RunBatch(const TBatchSettings& settings, std::ostream& out, std::ostream& err,
             const TStopSignal* stopSignal, bool progressOnTerminal);

// Merges the shard results in dir (runs.shard-K-of-N.jsonl, every K of one N) into the tables
// an unsharded batch of the plan writes, byte for byte, and prints the aggregate. A missing
// shard, a missing or duplicate run or results of another plan are reported (RunFailed) and
// nothing is written. Otherwise the status as RunBatch's.
int MergeBatch(const std::string& dir, const std::string& plotPath, std::ostream& out,
               std::ostream& err);

// The name of a run's bench log in --logs: "run-<index>.log.dat", the index from 0.
std::string RunLogFileName(std::size_t run);
