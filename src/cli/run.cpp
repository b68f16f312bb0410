// The headless run: builds the consist through the bench's Load, presses Start and "AI", ticks
// the bench until a stop rule ends the run, and writes the bench log, the CSV and the JSON
// summary that were asked for.
#include "run.h"

#include "chart_module.h"
#include "run_outputs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The progress line is redrawn at most this often, s of wall time.
constexpr double ProgressPeriod = 0.1;
constexpr int ProgressBarWidth = 30; // characters between the brackets

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TRunOutcome Failure(int status, const std::string& error) {
    TRunOutcome outcome;
    outcome.ExitStatus = status;
    outcome.Error = error;
    return outcome;
}

} // namespace

std::string StandardScenarioDir() {
    std::error_code ignored;
    if (std::filesystem::is_directory(QUORIND_SCENARIO_DIR, ignored))
        return QUORIND_SCENARIO_DIR;
    return "data/scenarios/";
}

TRunOutcome RunBrokeOff(const std::exception& error) {
    TRunOutcome outcome;
    outcome.ExitStatus = RunFailed;
    outcome.Error = std::string("the run broke off: ") + error.what();
    return outcome;
}

std::vector<std::string> SampleConsistFiles() {
    const std::string dir = SampleVehicleFolder();
    if (dir.empty())
        return {};
    std::vector<std::string> files = {dir + SampleLocomotiveFile};
    files.insert(files.end(), SampleCoachCount, dir + SampleCoachFile);
    return files;
}

void TProgressBar::Show(double simTime, double timeLimit, double leadingX, double stopPointX,
                        double speedKmh) {
    if (!Due())
        return;
    // The larger of the time used and the way to the stop point; a position that is no number
    // counts as no way at all.
    const double way = leadingX > 0.0 ? leadingX / stopPointX : 0.0;
    char detail[96];
    std::snprintf(detail, sizeof detail, "%8.2f s  %8.1f m  %6.1f km/h", simTime, leadingX,
                  speedKmh);
    Draw(std::max(simTime / timeLimit, way), detail);
}

void TProgressBar::ShowShare(double share, const std::string& detail) {
    if (Due())
        Draw(share, detail);
}

bool TProgressBar::Due() {
    const double now = WallSeconds();
    if (LastShown < 0.0)
        WallStart = now;
    const double elapsed = now - WallStart;
    if (LastShown >= 0.0 && elapsed - LastShown < ProgressPeriod)
        return false;
    LastShown = elapsed;
    return true;
}

void TProgressBar::Draw(double share, const std::string& detail) {
    share = std::min(share, 1.0);
    const int filled = static_cast<int>(share * ProgressBarWidth);
    const std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                            std::string(static_cast<std::size_t>(ProgressBarWidth - filled), '.') +
                            "]";
    char line[200];
    // A task takes the place of the detail, at the head, so that the line stays within 80
    // columns.
    if (Task.empty())
        std::snprintf(line, sizeof line, "\r%s %3d%%  %s", bar.c_str(),
                      static_cast<int>(share * 100.0), detail.c_str());
    else
        std::snprintf(line, sizeof line, "\r%-40.40s %s %3d %%", Task.c_str(), bar.c_str(),
                      static_cast<int>(share * 100.0));
    Out << line << std::flush;
    Drawn = true;
}

void TProgressBar::Clear() {
    if (Drawn)
        Out << "\r\033[K" << std::flush;
    Drawn = false;
}

TStopSignal StopSignal{0};

namespace {

extern "C" void NoteStopSignal(int signal) {
    StopSignal = signal;
}

} // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a call that blocks (the open of a pipe nobody reads) returns, so that the
    // run can stop.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

std::string DriverLogFileName() {
    return std::string(LeadingVehicleName) + ".dat";
}

namespace {

// The outputs a run writes, each of them once it is asked for.
struct TRunOutputs {
    TOutputSet Set;
    TOutputFile* Log = nullptr;
    TOutputFile* DriverLog = nullptr;
    TOutputFile* Csv = nullptr;
    TOutputFile* Json = nullptr;
    TOutputFile* Plot = nullptr;
};

// The outputs as the command line names them, for the check of their paths.
std::vector<TNamedPath> NamedOutputs(const TRunSettings& settings) {
    std::vector<TNamedPath> outputs;
    if (!settings.LogPath.empty())
        outputs.push_back({"--log", settings.LogPath});
    if (settings.DriverLog)
        outputs.push_back({"--driver-log", DriverLogFileName()});
    if (!settings.CsvPath.empty())
        outputs.push_back({"--csv", settings.CsvPath});
    if (!settings.JsonPath.empty())
        outputs.push_back({"--json", settings.JsonPath});
    if (!settings.PlotPath.empty())
        outputs.push_back({"--plot", settings.PlotPath});
    return outputs;
}

// An output's failure as the user reads it: with the path the user gave, not the temporary
// one that was written.
std::string Describe(TFileError error, const TOutputFile& output) {
    error.Path = output.Path();
    return DescribeFileError(error);
}

// An output that could not be written.
struct TFailedWrite {
    TFileError Error;
    const TOutputFile* Output = nullptr; // null when putting the outputs in place failed
    std::optional<double> At;            // s of simulated time, for a write while running
    bool StoppedTheRun = false;          // it showed while the bench ran
};

// "cannot write the CSV file "run.csv" at 2.50 s of simulated time: No space left on device;
// the run stopped there, and no output file was changed".
std::string Describe(const TFailedWrite& failure, const TOutputSet& outputs) {
    TFileError error = failure.Error;
    if (failure.Output)
        error.Path = failure.Output->Path();
    std::string text = "cannot " + error.Action + " " + error.File + " \"" + error.Path + "\"";
    if (failure.At) {
        char at[48];
        std::snprintf(at, sizeof at, " at %.2f s of simulated time", *failure.At);
        text += at;
    }
    if (!error.Reason.empty())
        text += ": " + error.Reason;
    text += failure.StoppedTheRun ? "; the run stopped there, and " : "; ";
    return text + outputs.LeftAsTheyWere(failure.Output);
}

// The first output of the bench that failed to be written, with the time at which it showed.
std::optional<TFailedWrite> FailedWrite(const TBench& bench, const TCsvLog& csv,
                                        const TRunOutputs& outputs, bool running) {
    if (bench.LogError)
        return TFailedWrite{*bench.LogError, outputs.Log, bench.LogErrorAt, running};
    if (outputs.DriverLog && bench.DriverLogError())
        return TFailedWrite{*bench.DriverLogError(), outputs.DriverLog, bench.Readings.SimTime,
                            running};
    if (outputs.Csv && csv.Failed())
        return TFailedWrite{csv.Error, outputs.Csv, bench.Readings.SimTime, running};
    return std::nullopt;
}

} // namespace

std::string SignalName(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "signal " + std::to_string(signal);
    }
}

namespace {

// Looks at the signal that may have asked the run to stop.
class TStopRequest {
public:
    TStopRequest(const TStopSignal* signal, const TOutputSet& outputs)
        : Signal(signal), Outputs(outputs) {}

    bool Made() const { return Signal && *Signal != 0; }

    // The outcome of the run it stopped; simTime, s, when the bench was running.
    TRunOutcome Outcome(std::optional<double> simTime) const {
        const int signal = *Signal;
        std::string when = " before the run started";
        if (simTime) {
            char at[48];
            std::snprintf(at, sizeof at, " at %.2f s of simulated time", *simTime);
            when = at;
        }
        return Failure(RunInterrupted(signal), "interrupted by " + SignalName(signal) + when +
                                                   "; " + Outputs.LeftAsTheyWere());
    }

private:
    const TStopSignal* Signal;
    const TOutputSet& Outputs;
};

// The run itself, once the consist's files are known and the outputs are prepared.
TRunOutcome RunConsist(const TRunSettings& settings, const std::vector<std::string>& files,
                       TRunOutputs& outputs, TProgressBar* progress,
                       const TStopRequest& stopRequest, const TScenario* scenario) {
    // Everything the loader, the model and the driver draw comes from this seed on.
    SetRandomSeed(settings.Seed);

    TBench bench;
    std::optional<TScenarioSession> session;
    if (scenario) {
        session.emplace(*scenario);
        session->LayTrack(bench);
    }
    bench.DriverLogEnabled = settings.DriverLog;
    if (outputs.DriverLog)
        bench.DriverLogPath = outputs.DriverLog->WritePath();
    bench.FormCreate(outputs.Log ? outputs.Log->WritePath() : std::string());
    if (stopRequest.Made())
        return stopRequest.Outcome(std::nullopt);
    // The bench would go on without its log; a headless run, whose log is its record, does not.
    if (outputs.Log && !bench.LogOpen())
        return Failure(RunFailed, Describe(*bench.LogError, *outputs.Log));

    TRunOutcome outcome;
    outcome.Description = {{}, settings.FlagsText, settings.Seed, settings.Manual};
    std::vector<std::string>& typeNames = outcome.Description.TypeNames;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        const TLoadReport report =
            bench.Load(file, scenario ? scenario->Vehicles[i].FlagsText : settings.FlagsText);
        if (stopRequest.Made())
            return stopRequest.Outcome(std::nullopt);
        if (report.Result == TLoadResult::NotAnInteger)
            return Failure(RunBadOptions, "--flags: " + report.Message);
        if (report.Result != TLoadResult::Loaded)
            return Failure(RunFailed, TBench::DescribeLoadFailure(file, report));
        typeNames.push_back(report.TypeName);
    }

    if (session)
        if (const std::string refusal = session->Refusal(bench); !refusal.empty())
            return Failure(RunFailed, refusal);

    bench.Start();
    if (stopRequest.Made())
        return stopRequest.Outcome(std::nullopt);
    if (const std::optional<TFileError>& driverLogError = bench.DriverLogError())
        return Failure(RunFailed, Describe(*driverLogError, *outputs.DriverLog));
    // A scenario presses "AI" when its driving says so.
    if (session)
        session->Begin(bench);
    else if (!settings.Manual)
        bench.AIButton();

    TCsvLog csv;
    const bool csvOpen = !outputs.Csv || csv.Open(outputs.Csv->WritePath(), bench.VehicleCounter);
    if (stopRequest.Made())
        return stopRequest.Outcome(std::nullopt);
    if (!csvOpen)
        return Failure(RunFailed, Describe(csv.Error, *outputs.Csv));

    const TBenchReadings& readings = bench.Readings;
    const TTrack& track = bench.Track();
    TRunRecorder recorder;
    recorder.Begin(readings, track);
    // The charts are recorded for the plot, or where the caller asked for them.
    TChartRecorder ownCharts(outputs.Plot && !settings.Charts ? DefaultChartSamples : 0);
    TChartRecorder& charts = settings.Charts ? *settings.Charts : ownCharts;
    const bool recordCharts = outputs.Plot || settings.Charts;
    TStopRules stopRules(TBench::TicksFor(settings.SecondsLimit), track);
    std::optional<TStopReason> stop;
    std::optional<TFailedWrite> failedWrite;
    while (!stop) {
        if (session)
            session->BeforeTick(bench);
        // Nobody reads the labels of a headless run.
        bench.Tick(false);
        // A tick that went numerically unstable stopped the bench; no report takes its readings.
        if (bench.BlowUp) {
            stop = TStopReason::Unstable;
            break;
        }
        recorder.AfterTick(readings);
        if (recordCharts)
            charts.Append(readings);
        if (outputs.Csv)
            csv.WriteRow(readings);
        if (stopRequest.Made())
            break;
        // A failed write ends the run at once: what follows could not be kept anyway.
        failedWrite = FailedWrite(bench, csv, outputs, true);
        if (failedWrite) {
            stop = TStopReason::WriteFailed;
            break;
        }
        if (progress)
            progress->Show(readings.SimTime,
                           scenario ? scenario->End.TimeLimit : settings.SecondsLimit,
                           readings.Front().X, track.StopPointX(), readings.Front().SpeedKmh);
        if (!session)
            stop = stopRules.AfterTick(readings);
        else if (session->AfterTick(bench))
            stop = TStopReason::EndRule;
    }
    if (progress)
        progress->Clear();
    // An interrupted run leaves no summary: the consist's outputs go with the bench.
    if (stopRequest.Made())
        return stopRequest.Outcome(readings.SimTime);

    outcome.Summary = recorder.Summary();
    outcome.Summary.StopReason = *stop;
    outcome.Summary.Instability = bench.BlowUp;
    outcome.SummaryReady = true;
    outcome.Layout = track.Layout();
    if (session)
        outcome.Scenario = session->Result();
    // Close writes out what the logs still hold, and the CSV's stream follows; a write that
    // fails there fails the run as one that fails while it runs.
    bench.Close();
    csv.Close();
    if (!failedWrite)
        failedWrite = FailedWrite(bench, csv, outputs, false);
    if (!failedWrite && outputs.Json) {
        nlohmann::ordered_json summary = SummaryJson(outcome.Summary, outcome.Description);
        if (outcome.Scenario)
            summary["scenario"] = ScenarioJson(*outcome.Scenario);
        const std::string json = summary.dump(2) + "\n";
        if (const std::optional<TFileError> error = WriteWholeFile(json, *outputs.Json))
            failedWrite = TFailedWrite{*error, outputs.Json, std::nullopt, false};
    }
    std::string plotError;
    if (!failedWrite && outputs.Plot &&
        !DrawChartsFile(charts, track.Layout(), outputs.Plot->WritePath(),
                        *ChartFileFormatOf(settings.PlotPath), plotError))
        failedWrite = TFailedWrite{{"write", "the charts file", outputs.Plot->Path(), plotError},
                                   outputs.Plot,
                                   std::nullopt,
                                   false};
    // The last moment a signal stops the run: the outputs are complete, but not in place. (A
    // JSON file that failed may be a pipe whose opening the signal broke off.)
    if (stopRequest.Made() && (!failedWrite || failedWrite->Output == outputs.Json))
        return stopRequest.Outcome(readings.SimTime);
    TFileError commitError;
    if (!failedWrite && !outputs.Set.Commit(commitError))
        failedWrite = TFailedWrite{commitError, nullptr, std::nullopt, false};
    if (failedWrite) {
        outcome.ExitStatus = RunFailed;
        outcome.Error = Describe(*failedWrite, outputs.Set);
    } else if (outcome.Scenario && !outcome.Scenario->Passed()) {
        outcome.ExitStatus = RunExpectationFailed;
        outcome.Error = "an expectation of the scenario " + scenario->Path + " failed";
    }
    // An unstable run keeps its outputs up to the last sound tick; a failed write says more.
    if (bench.BlowUp && !failedWrite) {
        outcome.ExitStatus = RunUnstable;
        outcome.Error = UnstableRunMessage(*bench.BlowUp);
    }
    return outcome;
}

} // namespace

TRunOutcome RunHeadless(const TRunSettings& settings, TProgressBar* progress,
                        const TStopSignal* stopSignal) {
    // A scenario names its consist; a broken one costs no run and writes nothing.
    std::optional<TScenario> scenario;
    if (!settings.ScenarioPath.empty()) {
        scenario.emplace();
        std::string error;
        if (!LoadScenario(settings.ScenarioPath, SampleVehicleFolder(), *scenario, error))
            return Failure(RunFailed, error);
        ReplaceScenarioVehicles(settings.Files, settings.FlagsText, settings.LocoFile,
                                settings.CoachFile, *scenario);
    }
    return RunHeadless(settings, scenario ? &*scenario : nullptr, progress, stopSignal);
}

TRunOutcome RunHeadless(const TRunSettings& settings, const TScenario* scenario,
                        TProgressBar* progress, const TStopSignal* stopSignal) {
    std::vector<std::string> files = settings.Files;
    if (scenario) {
        files.clear();
        for (const TScenarioVehicle& vehicle : scenario->Vehicles)
            files.push_back(vehicle.File);
    }
    if (files.empty()) {
        files = SampleConsistFiles();
        if (files.empty())
            return Failure(RunFailed, std::string("the sample consist is neither in ") +
                                          QUORIND_SAMPLE_DIR +
                                          " nor in data/vehicles/ of the current directory");
    }
    if (files.size() > static_cast<std::size_t>(TBench::SlotCount))
        return Failure(RunBadOptions, "the bench takes at most " +
                                          std::to_string(TBench::SlotCount) + " vehicles, not " +
                                          std::to_string(files.size()));
    if (const std::optional<std::string> clash =
            PathClash(NamedOutputs(settings), files, settings.Files.empty() && !scenario))
        return Failure(RunBadOptions, *clash);

    // Every output gets its temporary file before the run, so that a place that cannot take it
    // costs no run; the user's files stay untouched until the run is complete.
    TRunOutputs outputs;
    if (!settings.LogPath.empty())
        outputs.Log = &outputs.Set.Add("the bench log", settings.LogPath);
    if (settings.DriverLog)
        outputs.DriverLog = &outputs.Set.Add("the driver log", DriverLogFileName());
    if (!settings.CsvPath.empty())
        outputs.Csv = &outputs.Set.Add("the CSV file", settings.CsvPath);
    if (!settings.JsonPath.empty())
        outputs.Json = &outputs.Set.Add("the JSON file", settings.JsonPath);
    if (!settings.PlotPath.empty())
        outputs.Plot = &outputs.Set.Add("the charts file", settings.PlotPath);
    TFileError error;
    if (!outputs.Set.Prepare(error))
        return Failure(RunFailed, DescribeFileError(error));
    // What the run did not put in place is removed with the outputs.
    return RunConsist(settings, files, outputs, progress, TStopRequest(stopSignal, outputs.Set),
                      scenario);
}
