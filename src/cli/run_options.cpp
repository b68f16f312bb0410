// The command line of quorind-run: a run of a consist, or the validation of vehicle files.
#include "run_options.h"

#include "chart_plot.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>

namespace {

// The longest run the time limit allows, s of simulated time (about 116 days, 5e8 ticks).
constexpr double LongestRunSeconds = 1e7;

// A time limit: a finite number of seconds above 0 and up to LongestRunSeconds.
const CLI::Validator SimulatedSeconds(
    [](std::string& text) {
        char* end = nullptr;
        const double seconds = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0' || !std::isfinite(seconds) || seconds <= 0.0 ||
            seconds > LongestRunSeconds)
            return std::string("must be a number of seconds above 0 and at most 10000000");
        return std::string();
    },
    "SECONDS");

// A file for the charts: its name ends in .png, .svg or .pdf.
const CLI::Validator ChartFileName(
    [](std::string& text) {
        return ChartFileFormatOf(text) ? std::string()
                                       : std::string("must end in .png, .svg or .pdf");
    },
    "FILE");

void AddOptions(CLI::App& app, TCommandLine& commandLine) {
    TRunSettings& run = commandLine.Run;
    auto* files = app.add_option("files", run.Files,
                                 "Characteristics files, one per vehicle; the first is the "
                                 "leading vehicle (default: e499 and five coach_bm238)")
                      ->type_name("FILE.chk");
    auto* flags = app.add_option("--flags", run.FlagsText,
                                 "Coupling flags as typed into the bench's box: 1 mechanical, "
                                 "2 brake pipe, 4 control lines")
                      ->default_str(run.FlagsText)
                      ->type_name("N");
    auto* manual =
        app.add_flag("--manual", run.Manual, "Leave the driver passive: do not press \"AI\"");
    auto* seconds =
        app.add_option("--seconds", run.SecondsLimit,
                       "Simulated seconds at most; the run ends earlier when the "
                       "driver's orders are done or the front of the train stands beyond 3600 m "
                       "for 10 s")
            ->default_str("900")
            ->check(SimulatedSeconds)
            ->type_name("S");
    auto* log = app.add_option("--log", run.LogPath, "The bench log, as the window writes it")
                    ->default_str(run.LogPath)
                    ->type_name("PATH");
    auto* driverLog = app.add_flag("--driver-log", run.DriverLog,
                                   "Write the driver's log, lokomotywa.dat in the current "
                                   "directory");
    auto* csv = app.add_option("--csv", run.CsvPath, "One CSV row per tick")->type_name("PATH");
    auto* json =
        app.add_option("--json", run.JsonPath, "The summary as one JSON object")->type_name("PATH");
    auto* plot = app.add_option("--plot", run.PlotPath,
                                "The charts of the run: speed over the route, forces, "
                                "pressures, motor current and coupler forces, as PNG, SVG or PDF")
                     ->check(ChartFileName)
                     ->type_name("FILE.png|FILE.svg|FILE.pdf");
    auto* seed = app.add_option("--seed", run.Seed, "Seed of the random generator")
                     ->default_str(std::to_string(run.Seed))
                     ->type_name("N");
    app.add_option("--check", commandLine.CheckPaths,
                   "Load each characteristics file as the bench loads its leading vehicle and "
                   "print one line per file; exit 0 when all load, 1 otherwise")
        ->expected(1, -1)
        ->type_name("FILE")
        ->excludes(files)
        ->excludes(flags)
        ->excludes(manual)
        ->excludes(seconds)
        ->excludes(log)
        ->excludes(driverLog)
        ->excludes(csv)
        ->excludes(json)
        ->excludes(plot)
        ->excludes(seed);
}

} // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, TCommandLine& commandLine,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Quorind headless runner: runs a consist of vehicle characteristics files "
                 "(.chk) along the bench's test track without the window, or validates files "
                 "with --check.",
                 "quorind-run"};
    AddOptions(app, commandLine);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 prints the help text or the error; a request for help is not a failure.
        return app.exit(error, out, err) == 0 ? RunDone : RunBadOptions;
    }
    return std::nullopt;
}
