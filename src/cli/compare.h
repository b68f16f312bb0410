// The comparison of two versions of a vehicle file: both run as the vehicle under test on the
// same scenarios and seeds, their figures and measures set side by side with what changed
// beyond the spread over the seeds, the verdicts that turned, and the keys whose values differ.
#pragma once

#include "chk_diff.h"
#include "mctools.h"
#include "run.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// What "quorind-run compare" is asked for.
struct TCompareSettings {
    std::string FileA;                // the version compared against
    std::string FileB;                // the changed version
    std::string ScenarioPath;         // --scenario: one scenario; empty: the test track
    std::string SuiteDir;             // --suite: every scenario of the folder
    std::vector<std::string> Coaches; // --coaches: the hauled vehicles (see CompareRunFiles)
    std::uint32_t FirstSeed = DefaultRandomSeed; // --seeds A..B, inclusive
    std::uint32_t LastSeed = DefaultRandomSeed;
    std::string PlotPath; // --plot: the first seed's runs of the first scenario overlaid
    std::string JsonPath; // --json: the comparison as JSON
};

// The most seeds one comparison runs: each costs two runs of every scenario.
constexpr std::uint32_t MostComparedSeeds = 1000;

// Seeds as "--seeds" takes them: "A..B" (inclusive) or one seed "N", each 0 to 4294967295 in
// decimal digits, A not above B, at most MostComparedSeeds of them. None, with the reason in
// why, for any other text.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseSeedRange(const std::string& text,
                                                                      std::string& why);

// A figure over the seeds of one version.
struct TSeedSpread {
    int Shown = 0;          // the seeds whose run showed it (a speed reached, a stop measured)
    double Mean = 0.0;      // over those seeds
    double Deviation = 0.0; // the sample standard deviation over them; 0 for one
};
TSeedSpread SpreadOver(const std::vector<std::optional<double>>& values);

// How a figure moved from A to B.
enum class TChange {
    None,         // the same on every count
    WithinSpread, // the means differ by no more than twice the larger deviation over the seeds
    Changed,      // flagged: beyond that, or shown on a different number of seeds
};
const char* ChangeWord(TChange change); // "none", "within spread", "changed"

// One figure of the runs of A and B, side by side.
struct TFigureComparison {
    std::string Scenario; // its name; empty on the test track
    std::string Name;     // as in the JSON summary, or the expectation's label
    std::string Unit;     // from the name: "_kmh" km/h, "_s" s, ...
    TSeedSpread A, B;
    std::optional<double> Difference; // mean B - mean A, when both show it
    std::optional<double> Relative;   // Difference / |mean A|; none for a mean A of 0
    TChange Change = TChange::None;
};

// The flag rule: with the values of a figure over the seeds for A and for B (none where a run
// did not show it), the figure changed when it shows on a different number of seeds, or when
// |mean B - mean A| is greater than 2 x the larger sample standard deviation of A and B over
// the seeds; so with a single seed any difference counts.
TFigureComparison CompareFigure(const std::string& scenario, const std::string& name,
                                const std::vector<std::optional<double>>& a,
                                const std::vector<std::optional<double>>& b);

// The unit that ends a figure's name: "_kmh" km/h, "_kwh" kWh, "_kn" kN, "_ms2" m/s²,
// "_per_km" 1/km, "_m" m, "_s" s; a label's part in brackets is left out ("time_to_kmh_s
// (60 km/h)" is in s). Empty for a count.
std::string FigureUnit(const std::string& name);

// An expectation that counts whose verdict differs between A and B on some seed.
struct TVerdictChange {
    std::string Scenario;
    std::string Label;
    int PassedA = 0; // the seeds on which it passed with A
    int PassedB = 0;
    int Seeds = 0;
};

// What the comparison found.
struct TComparison {
    std::string FileA, FileB;
    std::uint32_t FirstSeed = DefaultRandomSeed, LastSeed = DefaultRandomSeed;
    std::vector<TChkDifference> Keys;
    std::vector<TFigureComparison> Figures;
    std::vector<TVerdictChange> Verdicts;
    std::vector<std::string> Unstable; // runs that went numerically unstable, and where
};

// The consist of one run on the test track: the version under test leading, then the coaches
// given, or the sample consist's coaches without any.
std::vector<std::string> CompareRunFiles(const std::string& version,
                                         const std::vector<std::string>& coaches);

// The comparison for people: the keys that differ, every figure with A, B, the difference, the
// relative difference, the spread over the seeds and "*" where it changed, and the verdicts
// that turned.
std::string ComparisonText(const TComparison& comparison);
nlohmann::ordered_json ComparisonJson(const TComparison& comparison);

// Runs the comparison on worker threads, one per core, each run with its bench log in a
// temporary folder, and prints it on out; the plot and the JSON are written under temporary
// names and put in place at the end. Exit status: RunDone when compared (changed or not),
// RunFailed when a file cannot be read, a run failed or an output cannot be written (the
// runner's messages on err), RunBadOptions for an output on an input file or too many vehicles,
// RunInterrupted when the stop signal came.
int RunCompare(const TCompareSettings& settings, std::ostream& out, std::ostream& err,
               const TStopSignal* stopSignal);
