// The command line of quorind-run: a run of a consist, the validation of vehicle files, or a
// vehicle's characteristic curves.
#pragma once

#include "batch.h"
#include "compare.h"
#include "curves.h"
#include "run.h"
#include "suite.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What the command line asks for.
struct TCommandLine {
    std::vector<std::string> CheckPaths; // --check: validate these files instead of running
    bool Strict = false;                 // --strict: with --check, a warning fails the file
    TRunSettings Run;                    // otherwise: the run
    bool CurvesAsked = false;            // "curves": a vehicle's characteristic curves
    TCurvesSettings Curves;
    bool Suite = false; // "suite": run a folder of scenarios
    TSuiteSettings SuiteSettings;
    bool Compare = false; // "compare": two versions of a vehicle file
    TCompareSettings CompareSettings;
    bool BatchAsked = false; // "batch": the runs of a plan
    TBatchSettings Batch;
    std::vector<std::string> BatchInputs; // the plan, or vehicle files
    std::string ShardText;                // --shard K/N
    bool MergeAsked = false;              // "merge": the shards of a batch
    std::string MergeDir;
    std::string MergePlot;
};

// Parses the arguments into commandLine. Returns nothing when the program goes on; otherwise
// the exit status it ends with after the help text (0, on out) or an error message
// (RunBadOptions, on err) has been printed.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, TCommandLine& commandLine,
                                    std::ostream& out, std::ostream& err);
