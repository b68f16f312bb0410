// The headless run: builds the consist through the bench's Load, presses Start and "AI", ticks
// the bench until a stop rule ends the run, and writes the bench log, the CSV and the JSON
// summary that were asked for.
#include "run.h"

#include "chart_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

bool HoldsSampleConsist(const std::string& dir) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(dir + SampleLocomotiveFile, ignored) &&
           std::filesystem::is_regular_file(dir + SampleCoachFile, ignored);
}

TRunOutcome Failure(int status, const std::string& error) {
    TRunOutcome outcome;
    outcome.ExitStatus = status;
    outcome.Error = error;
    return outcome;
}

// One failed Load, in the validator's form: the file, the lines read, the loader's status and
// what it means.
std::string LoadFailure(const std::string& path, const TLoadReport& report) {
    if (report.Result == TLoadResult::InputError)
        return report.Message;
    return path + ": line " + std::to_string(report.Load.LinesRead) + ": status " +
           std::to_string(report.Load.Status) + ": " + report.Message;
}

// The bench log's failure: its creation, or the first write that failed and when.
std::string BenchLogFailure(const TBench& bench) {
    std::string text = DescribeFileError(*bench.LogError);
    if (bench.LogError->Action == "write")
        text += " at " + FormatRealAuto(0, bench.LogErrorAt) + " s";
    return text;
}

} // namespace

std::vector<std::string> SampleConsistFiles() {
    const std::string candidates[] = {QUORIND_SAMPLE_DIR, "data/vehicles/"};
    for (const std::string& dir : candidates) {
        if (!HoldsSampleConsist(dir))
            continue;
        std::vector<std::string> files = {dir + SampleLocomotiveFile};
        files.insert(files.end(), SampleCoachCount, dir + SampleCoachFile);
        return files;
    }
    return {};
}

void TProgressBar::Show(double simTime, double timeLimit, double leadingX, double stopPointX,
                        double speedKmh) {
    const double now = WallSeconds();
    if (LastShown < 0.0)
        WallStart = now;
    const double elapsed = now - WallStart;
    if (LastShown >= 0.0 && elapsed - LastShown < ProgressPeriod)
        return;
    LastShown = elapsed;

    // The larger of the time used and the way to the stop point; a position that is no number
    // counts as no way at all.
    const double way = leadingX > 0.0 ? leadingX / stopPointX : 0.0;
    const double share = std::min(std::max(simTime / timeLimit, way), 1.0);
    const int filled = static_cast<int>(share * ProgressBarWidth);
    char line[160];
    std::snprintf(line, sizeof line, "\r[%s%s] %3d%%  %8.2f s  %8.1f m  %6.1f km/h",
                  std::string(static_cast<std::size_t>(filled), '#').c_str(),
                  std::string(static_cast<std::size_t>(ProgressBarWidth - filled), '.').c_str(),
                  static_cast<int>(share * 100.0), simTime, leadingX, speedKmh);
    Out << line << std::flush;
    Drawn = true;
}

void TProgressBar::Clear() {
    if (Drawn)
        Out << "\r\033[K" << std::flush;
    Drawn = false;
}

namespace {

// The run itself, once the consist's files are known and the JSON file is open (or not asked
// for).
TRunOutcome RunConsist(const TRunSettings& settings, const std::vector<std::string>& files,
                       std::ofstream& json, TProgressBar* progress) {
    // Everything the loader, the model and the driver draw comes from this seed on.
    SetRandomSeed(settings.Seed);

    TBench bench;
    bench.DriverLogEnabled = settings.DriverLog;
    bench.FormCreate(settings.LogPath);
    // The bench would go on without its log; a headless run, whose log is its record, does not.
    if (!bench.LogOpen())
        return Failure(RunFailed, BenchLogFailure(bench));

    TRunOutcome outcome;
    outcome.Description = {{}, settings.FlagsText, settings.Seed, settings.Manual};
    std::vector<std::string>& typeNames = outcome.Description.TypeNames;
    for (const std::string& file : files) {
        const TLoadReport report = bench.Load(file, settings.FlagsText);
        if (report.Result == TLoadResult::NotAnInteger)
            return Failure(RunBadOptions, "--flags: " + report.Message);
        if (report.Result != TLoadResult::Loaded)
            return Failure(RunFailed, LoadFailure(file, report));
        typeNames.push_back(report.TypeName);
    }

    bench.Start();
    if (const std::optional<TFileError>& driverLogError = bench.DriverLogError())
        return Failure(RunFailed, DescribeFileError(*driverLogError));
    if (!settings.Manual)
        bench.AIButton();

    TCsvLog csv;
    if (!settings.CsvPath.empty() && !csv.Open(settings.CsvPath, bench.VehicleCounter))
        return Failure(RunFailed, DescribeFileError(csv.Error));

    const TBenchReadings& readings = bench.Readings;
    const TTrack& track = bench.Track();
    TRunRecorder recorder;
    recorder.Begin(readings, track);
    const bool plotting = !settings.PlotPath.empty();
    TChartRecorder charts(plotting ? DefaultChartSamples : 0);
    TStopRules stopRules(TStopRules::TicksFor(settings.SecondsLimit), track);
    std::optional<TStopReason> stop;
    while (!stop) {
        // Nobody reads the labels of a headless run.
        bench.Tick(false);
        recorder.AfterTick(readings);
        if (plotting)
            charts.Append(readings);
        if (!settings.CsvPath.empty())
            csv.WriteRow(readings);
        if (progress)
            progress->Show(readings.SimTime, settings.SecondsLimit, readings.Front().X,
                           track.StopPointX(), readings.Front().SpeedKmh);
        stop = stopRules.AfterTick(readings);
    }
    if (progress)
        progress->Clear();

    outcome.Summary = recorder.Summary(readings);
    outcome.Summary.StopReason = *stop;
    bench.Close();

    if (bench.LogError)
        return Failure(RunFailed, BenchLogFailure(bench));
    if (!settings.CsvPath.empty() && !csv.Close())
        return Failure(RunFailed, DescribeFileError(csv.Error));
    if (json.is_open()) {
        json << SummaryJson(outcome.Summary, outcome.Description).dump(2) << '\n';
        json.close();
        if (!json)
            return Failure(RunFailed,
                           DescribeFileError({"write", "the JSON file", settings.JsonPath, {}}));
    }
    std::string plotError;
    if (plotting && !SaveChartsFile(charts, track.Layout(), settings.PlotPath, plotError))
        return Failure(RunFailed, plotError);
    return outcome;
}

} // namespace

TRunOutcome RunHeadless(const TRunSettings& settings, TProgressBar* progress) {
    std::vector<std::string> files = settings.Files;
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

    // The JSON file is created before the run, so that a wrong path costs no run; a failed run
    // leaves none.
    std::ofstream json;
    if (!settings.JsonPath.empty()) {
        errno = 0;
        json.open(settings.JsonPath, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!json.is_open())
            return Failure(RunFailed, DescribeFileError(FileErrorNow("create", "the JSON file",
                                                                     settings.JsonPath)));
    }
    TRunOutcome outcome = RunConsist(settings, files, json, progress);
    if (outcome.ExitStatus != RunDone && !settings.JsonPath.empty()) {
        json.close();
        std::error_code ignored;
        std::filesystem::remove(settings.JsonPath, ignored);
    }
    return outcome;
}
