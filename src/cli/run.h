// The headless run: builds the consist through the bench's Load, presses Start and "AI", ticks
// the bench until a stop rule ends the run, and writes the bench log, the CSV and the JSON
// summary that were asked for.
#pragma once

#include "mctools.h"
#include "run_figures.h"
#include "run_report.h"
#include "scenario_run.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

class TChartRecorder;
class TProgressBar;

// Exit statuses of quorind-run.
constexpr int RunDone = 0;       // the run ended by a stop rule
constexpr int RunFailed = 1;     // a vehicle did not load, or an output file failed
constexpr int RunBadOptions = 2; // the command line is wrong: also two outputs on one file, or
                                 // an output on an input
constexpr int RunUnstable = 3;   // the run went numerically unstable and was stopped there
constexpr int RunExpectationFailed = 4; // the run went through, and an expectation of its
                                        // scenario (or suite) that counts failed

// The exit status of a run that a signal interrupted: 128 and the signal's number, as a shell
// reports a program the signal ended (130 for SIGINT, 143 for SIGTERM).
constexpr int RunInterrupted(int signal) {
    return 128 + signal;
}

// The signal that asked the run to stop, SIGINT or SIGTERM; 0 until one came. An atomic that
// needs no lock, so that a signal handler may set it and the runs of a batch on other threads
// may read it (a volatile sig_atomic_t is only safe on the handler's own thread).
using TStopSignal = std::atomic<int>;
static_assert(TStopSignal::is_always_lock_free, "a signal handler sets it");
// Only the handlers of CatchStopSignals set it.
extern TStopSignal StopSignal;

// "SIGINT", "SIGTERM", or "signal N" for another.
std::string SignalName(int signal);

// Installs the handlers of SIGINT and SIGTERM, which only set StopSignal; the run looks at it
// after every tick. Blocking calls that the signal interrupts fail and end the run.
void CatchStopSignals();

// What one run is asked to do.
struct TRunSettings {
    std::vector<std::string> Files;         // one per vehicle, leading first; none: the sample
    std::string FlagsText = "3";            // the coupling-flags box text, read at each Load
    bool Manual = false;                    // leave the driver passive: no press of "AI"
    double SecondsLimit = 900.0;            // s of simulated time at most
    std::string LogPath = "log.dat";        // the bench log; empty: none (a batch's runs)
    bool DriverLog = false;                 // the driver's log, DriverLogFileName()
    std::string CsvPath;                    // one row per tick; empty: none
    std::string JsonPath;                   // the summary as JSON; empty: none
    std::string PlotPath;                   // the charts as PNG, SVG or PDF; empty: none
    std::uint32_t Seed = DefaultRandomSeed; // of the run's random generator
    std::string ScenarioPath;               // the scenario to run; empty: the test track
    std::string LocoFile;                   // with a scenario: in place of its leading vehicle
    std::string CoachFile;                  // with a scenario: in place of its hauled vehicles
    TChartRecorder* Charts = nullptr;       // when given, the run's charts are recorded here
};

// Where the driver writes its log on the bench: the leading vehicle's name and ".dat", in the
// current directory.
std::string DriverLogFileName();

// How a run went.
struct TRunOutcome {
    int ExitStatus = RunDone;
    std::string Error;           // for the user when the run did not happen, failed or went
                                 // unstable
    TRunDescription Description; // the consist and the settings that shaped the run
    TRunSummary Summary;
    bool SummaryReady = false; // the consist ran: Summary holds its figures, also when an
                               // output failed to be written
    std::optional<TScenarioResult> Scenario; // with a scenario: its measures and verdicts
    TTrackLayout Layout; // the limits and stops of the track run on, for its charts
};

// Runs the consist of the settings. Nothing is written before the command line is found
// sound: no two outputs on one file, no output on an input file. Every output is written under
// a temporary name next to its place and put in place when the run is complete; a run that
// fails leaves every file as it was (devices and pipes, written straight, keep what they got).
// A failed write stops the run at once. The progress bar, when given, is shown while it runs.
// Once *stopSignal (when given) is not 0 the run stops and ends with RunInterrupted of it,
// without a summary, leaving every file as it was.
TRunOutcome RunHeadless(const TRunSettings& settings, TProgressBar* progress,
                        const TStopSignal* stopSignal = nullptr);
// The same with the scenario already read and its consist as it is to run (settings'
// ScenarioPath, Files, LocoFile and CoachFile are then not looked at); without a scenario, the
// test track and settings.Files. Nothing shared is changed, so runs may go side by side on
// threads of their own.
TRunOutcome RunHeadless(const TRunSettings& settings, const TScenario* scenario,
                        TProgressBar* progress, const TStopSignal* stopSignal);

// The sample consist: SampleLocomotiveFile and this many SampleCoachFile behind it.
constexpr int SampleCoachCount = 5;

// The sample consist's files, in consist order, in SampleVehicleFolder(); empty when there is
// none.
std::vector<std::string> SampleConsistFiles();
// The folder of the standard scenarios: in the source tree, otherwise data/scenarios/.
std::string StandardScenarioDir();

// The outcome of a run that broke off with an exception (memory exhausted, say): a failed run
// of its own, so that the runs beside it go on.
TRunOutcome RunBrokeOff(const std::exception& error);

// A progress line on a terminal, redrawn a few times a second.
class TProgressBar {
public:
    explicit TProgressBar(std::ostream& out) : Out(out) {}

    // Names the run that follows at the head of the line, in place of its time, place and
    // speed: a suite's "scenario 4/13 braking_level". Empty: the run's own figures.
    void SetTask(std::string task) { Task = std::move(task); }
    // The run's share done is the larger of the time used and the way to the stop point.
    void Show(double simTime, double timeLimit, double leadingX, double stopPointX,
              double speedKmh);
    // The bar filled to share (0..1), its percentage and the detail after it.
    void ShowShare(double share, const std::string& detail);
    // Removes the line.
    void Clear();

private:
    bool Due(); // a redraw is due: the first call, or ProgressPeriod after the last redraw
    void Draw(double share, const std::string& detail);

    std::ostream& Out;
    std::string Task;
    double LastShown = -1.0; // s of wall time since the first call, -1 before it
    double WallStart = 0.0;  // s, steady clock at the first call
    bool Drawn = false;
};
