// The headless run: builds the consist through the bench's Load, presses Start and "AI", ticks
// the bench until a stop rule ends the run, and writes the bench log, the CSV and the JSON
// summary that were asked for.
#pragma once

#include "mctools.h"
#include "run_figures.h"
#include "run_report.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class TProgressBar;

// Exit statuses of quorind-run.
constexpr int RunDone = 0;       // the run ended by a stop rule
constexpr int RunFailed = 1;     // a vehicle did not load, or an output file failed
constexpr int RunBadOptions = 2; // the command line is wrong

// What one run is asked to do.
struct TRunSettings {
    std::vector<std::string> Files;         // one per vehicle, leading first; none: the sample
    std::string FlagsText = "3";            // the coupling-flags box text, read at each Load
    bool Manual = false;                    // leave the driver passive: no press of "AI"
    double SecondsLimit = 900.0;            // s of simulated time at most
    std::string LogPath = "log.dat";        // the bench log
    bool DriverLog = false;                 // the driver's log, "<vehicle name>.dat"
    std::string CsvPath;                    // one row per tick; empty: none
    std::string JsonPath;                   // the summary as JSON; empty: none
    std::string PlotPath;                   // the charts as PNG, SVG or PDF; empty: none
    std::uint32_t Seed = DefaultRandomSeed; // of the process-wide random generator
};

// How a run went.
struct TRunOutcome {
    int ExitStatus = RunDone;
    std::string Error;           // for the user when the run did not happen or failed
    TRunDescription Description; // the consist and the settings that shaped the run
    TRunSummary Summary;
};

// Runs the consist of the settings. The progress bar, when given, is shown while it runs.
TRunOutcome RunHeadless(const TRunSettings& settings, TProgressBar* progress);

// The leading vehicle and the coaches of the sample consist, in consist order.
constexpr const char* SampleLocomotiveFile = "e499.chk";
constexpr const char* SampleCoachFile = "coach_bm238.chk";
constexpr int SampleCoachCount = 5;

// The sample consist's files: in the source tree the program was built from, otherwise in
// data/vehicles/ under the current directory (a run from the repository root). Empty when
// neither holds them.
std::vector<std::string> SampleConsistFiles();

// A progress line on a terminal, redrawn a few times a second.
class TProgressBar {
public:
    explicit TProgressBar(std::ostream& out) : Out(out) {}

    // The run's share done is the larger of the time used and the way to the stop point.
    void Show(double simTime, double timeLimit, double leadingX, double stopPointX,
              double speedKmh);
    // Removes the line.
    void Clear();

private:
    std::ostream& Out;
    double LastShown = -1.0; // s of wall time since the first call, -1 before it
    double WallStart = 0.0;  // s, steady clock at the first call
    bool Drawn = false;
};
