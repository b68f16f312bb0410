// The results of a batch: one JSON line per run, appended as each run finishes, and the final
// tables made from those lines alone (in run-index order), so that a batch, a resumed batch and
// merged shards of one plan give the same bytes.
#pragma once

#include "batch_plan.h"
#include "batch_stats.h"
#include "run.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

using TResultLine = nlohmann::ordered_json;

// The names of a batch's files in its output folder.
std::string ResultsFileName(int shard, int shardCount); // runs.jsonl, runs.shard-K-of-N.jsonl
constexpr const char* RunsCsvFileName = "runs.csv";
constexpr const char* AggregateJsonFileName = "aggregate.json";
constexpr const char* AggregateTextFileName = "aggregate.txt";

// One run's line: the plan's digest and run count, the run's coordinates (run index, cell,
// consist, scenario, the variations' points and values, seed), its exit status and error, its
// figures (RunFigures) and scenario measures by name, the count of failed expectations, the
// summary (SummaryJson) and the scenario's verdicts (ScenarioJson). A run that did not get a
// summary has error set and no figures.
TResultLine RunResultLine(const TBatchPlan& plan, const std::string& digest, const TPlanRun& run,
                          const std::vector<double>& variedValues, const TRunOutcome& outcome);

// The line as the results file holds it, with its line end. Texts are 8-bit (a vehicle file's
// words in a loader's message): bytes that are no UTF-8 become U+FFFD.
std::string ResultLineText(const TResultLine& line);

// A results file read back.
struct TResultsFile {
    std::vector<TResultLine> Lines; // in file order
    std::size_t SoundBytes = 0;     // the bytes up to the end of the last whole line
    bool TornEnd = false;           // the file ends in a line that a kill broke off
};
// Reads the results at path; a file that is not there reads as empty. Only the last line may be
// torn (no line end, or not a JSON object); any other line that is no result is an error, with
// its file and line.
bool ReadResultsFile(const std::string& path, TResultsFile& results, std::string& error);

// What makes runs of one plan a whole: the lines sorted by run index, each index once, every
// index of the plan there; otherwise the error names the missing and duplicate runs (the first
// few of each) and lines of another plan.
bool CompleteRuns(std::vector<TResultLine>& lines, std::string& error);

// The share of a cell's runs that showed an event, by its name.
struct TEventShare {
    std::string Name;
    double Share = 0.0;
};

// The aggregate of one plan cell. Its figures are the values the variations set, named
// "varied." and the variation's CSV column, the run's (RunFigures) and the scenario's measures,
// named "scenario." and the expectation's label.
struct TCellAggregate {
    std::size_t Cell = 0;
    nlohmann::ordered_json Coordinates; // consist, scenario, variation points
    std::size_t Runs = 0;
    std::vector<TEventShare> Shares;
    std::vector<std::pair<std::string, std::optional<TFigureStats>>> Figures; // in first order
};

// The events counted per cell: "overrun" (the front stopped beyond the stop point:
// distance_to_stop_point_m > 0), "coupler_break", "derailment", "overload_trip" (a count above
// 0), "unstable" (the run went numerically unstable), "failed_expectation" (an expectation that
// counts failed) and "failed_run" (no summary: a vehicle did not load, a write failed).
std::vector<TCellAggregate> Aggregate(const std::vector<TResultLine>& sortedLines);

// The final files' texts from complete lines in run-index order.
std::string ResultsCsv(const std::vector<TResultLine>& sortedLines);
std::string AggregateJson(const std::vector<TCellAggregate>& cells, const std::string& digest,
                          std::size_t runs);
std::string AggregateText(const std::vector<TCellAggregate>& cells);

// The values of one figure over every run that has it, in run order.
std::vector<double> FigureValues(const std::vector<TResultLine>& sortedLines,
                                 const std::string& figure);
