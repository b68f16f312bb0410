// The command line of quorind-run: a run of a consist, or the validation of vehicle files.
#include "run_options.h"

#include "chart_format.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// Numbers on the command line are written in decimal digits, with no blank before or after
// them, no hexadecimal and no exponent: a time may have one decimal point, the coupling flags a
// leading minus (the window's box takes one too).
bool IsDigit(char c) {
    // A plain range test does not depend on the locale and, unlike std::isdigit, is defined for a
    // negative char, as a byte of a UTF-8 argument may be.
    return c >= '0' && c <= '9';
}

bool IsDecimalInteger(const std::string& text, bool minusAllowed) {
    // The index starts behind an allowed minus. Both an empty text and a lone "-" then have no
    // characters left and are refused, while "-5" goes on to the digit loop at its 5.
    std::size_t i = minusAllowed && !text.empty() && text[0] == '-' ? 1 : 0;
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i)
        if (!IsDigit(text[i]))
            return false;
    return true;
}

// Accepts "900", "1.5", ".5" and "5."; refuses "." for want of a digit and "1.2.3" at its second
// point. A sign is refused as well, so a negative time never gets as far as the conversion to a
// number.
bool IsDecimalReal(const std::string& text) {
    bool digits = false;
    bool point = false;
    for (const char c : text) {
        if (IsDigit(c))
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

std::string Gigabytes(double bytes) {
    char text[32];
    // Counts in decimal gigabytes, 1e9 bytes each, so 2500000000 bytes read "2.50 GB". snprintf
    // cuts a longer text to the buffer instead of writing past it.
    std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    return text;
}

// The bench log a run of the given seconds writes, bytes.
double BenchLogBytes(double seconds) {
    // Both factors are converted first, so the product is taken in double and cannot overflow an
    // integer type.
    return static_cast<double>(TBench::TicksFor(seconds)) *
           static_cast<double>(TBench::LogLineBytes);
}

// A time limit: a decimal number of seconds above 0 and up to LongestRunSeconds.
const CLI::Validator SimulatedSeconds(
    [](std::string& text) {
        // Has to come before strtod, which would skip leading blanks, take hexadecimal and
        // exponents, and stop without complaint at trailing text: "900x" would pass as 900. A
        // CLI11 validator accepts by returning an empty string and refuses by returning the
        // message.
        if (!IsDecimalReal(text))
            return Quoted(text) + " is not a number of seconds: write it in decimal digits, "
                                  "with one decimal point at most and no blanks";
        const double seconds = std::strtod(text.c_str(), nullptr);
        // The spelling test lets "0" and "0.0" through, so zero is refused here.
        if (seconds <= 0.0)
            return std::string("must be above 0 s");
        if (seconds > LongestRunSeconds)
            return "a run of " + text + " s would write a bench log of " +
                   Gigabytes(BenchLogBytes(seconds)) + " (" + std::to_string(TBench::LogLineBytes) +
                   " bytes a tick, 50 ticks a second); the longest run is " +
                   std::to_string(LongestRunSeconds) + " s (" +
                   Gigabytes(BenchLogBytes(LongestRunSeconds)) + ")";
        return std::string();
    },
    "");

// A seed: a decimal integer that a 32-bit unsigned integer holds.
const CLI::Validator SeedNumber(
    [](std::string& text) {
        const std::string refusal = Quoted(text) + " is not a seed: write it in decimal digits, "
                                                   "without blanks, from 0 to 4294967295";
        // Ten characters are enough for 4294967295 and keep the value far within unsigned long
        // long, so the comparison below sees the true number. The cap counts leading zeros too:
        // "0000000007" is taken as 7, one more zero is refused.
        if (!IsDecimalInteger(text, false) || text.size() > 10)
            return refusal;
        if (std::strtoull(text.c_str(), nullptr, 10) > 4294967295ULL)
            return refusal;
        return std::string();
    },
    "");

// Coupling flags: an integer as the window's box takes it (its low 8 bits count), written by
// the rule of every number on the command line.
const CLI::Validator CouplingFlagsNumber(
    [](std::string& text) {
        std::uint8_t flags = 0;
        // Two tests in a row: the first holds the text to plain digits, the second asks the
        // bench's own parser whether it can take the number. The parsed flags are dropped, since
        // the settings keep the text and it is read again at Load.
        if (!IsDecimalInteger(text, true) || !TBench::ParseCouplingFlags(text, flags))
            return TBench::NotAnIntegerMessage(text) +
                   ": write it in decimal digits, with a leading minus at most and no blanks";
        return std::string();
    },
    "");

// An output file: an empty path names none.
const CLI::Validator FilePath(
    [](std::string& text) {
        // In the settings an empty path means that no such file was asked for. Without this check
        // an option given with an empty argument would be dropped silently instead of being
        // reported.
        return text.empty() ? std::string("must name a file") : std::string();
    },
    "");

// CLI11's messages in the runner's form: "quorind-run: <sentence>", starting in lower case.
std::string FailureMessage(const CLI::App*, const CLI::Error& error) {
    std::string text = error.what();
    // Lowers the first letter unless the second is a capital too, so that an abbreviation stays
    // whole: "The" becomes "the", "JSON" is left alone. The casts to unsigned char are needed
    // because the cctype functions are undefined for negative char values.
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        !(text.size() > 1 && std::isupper(static_cast<unsigned char>(text[1]))))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return "quorind-run: " + text + "\n";
}

// A file for the charts: its name ends in .png, .svg or .pdf.
const CLI::Validator ChartFileName(
    [](std::string& text) {
        // Only the name is looked at, so a wrong ending is refused while the command line is read,
        // before a run is started for a chart that has no format.
        return ChartFileFormatOf(text) ? std::string()
                                       : std::string("must end in .png, .svg or .pdf");
    },
    "FILE");

// A range of seeds, "A..B" or one seed.
const CLI::Validator SeedRange(
    [](std::string& text) {
        std::string why;
        // The range itself is dropped here; the check wants only the verdict and the reason that
        // ParseSeedRange leaves in why. Whoever uses the option parses the text again.
        return ParseSeedRange(text, why) ? std::string() : why;
    },
    "");

// The "compare" subcommand; the run's options (all that the program has so far) are not for it.
CLI::App* AddCompareCommand(CLI::App& app, TCompareSettings& settings) {
    // A snapshot: an option added to the app after this call would not be excluded by the loop at
    // the end.
    const std::vector<CLI::Option*> runOptions = app.get_options();
    CLI::App* compare = app.add_subcommand(
        "compare", "Run two versions of a vehicle file as the vehicle under test on the same "
                   "scenarios and seeds and show what changed: figures, measures, verdicts "
                   "and the keys whose values differ");
    compare->add_option("a", settings.FileA, "The version compared against")
        ->required()
        ->check(FilePath)
        ->type_name("A.chk");
    compare->add_option("b", settings.FileB, "The changed version")
        ->required()
        ->check(FilePath)
        ->type_name("B.chk");
    // The option is kept in a variable because --suite excludes it below: a comparison runs on one
    // scenario or on a folder of them, not on both.
    auto* scenario = compare
                         ->add_option("--scenario", settings.ScenarioPath,
                                      "Run this scenario with A and B as its leading vehicle "
                                      "(default: the test track)")
                         ->check(FilePath)
                         ->type_name("FILE");
    compare
        ->add_option("--suite", settings.SuiteDir,
                     "Run every scenario (*.toml) of the folder with A and B leading")
        ->check(FilePath)
        ->excludes(scenario)
        ->type_name("DIR");
    // An upper count of -1 means no limit in CLI11, so one --coaches may be followed by several
    // files, but by at least one.
    compare
        ->add_option("--coaches", settings.Coaches,
                     "The hauled vehicles: on the test track these files in order behind A "
                     "and B (default: five coach_bm238); with --scenario or --suite one file "
                     "for every hauled vehicle")
        ->expected(1, -1)
        ->check(FilePath)
        ->type_name("FILE");
    compare
        ->add_option_function<std::string>(
            "--seeds",
            [&settings](const std::string& text) {
                std::string why;
                // The range is used without a test because CLI11 runs the SeedRange check on the
                // same text before it calls this function. Removing that check would leave an
                // empty optional to be dereferenced here. Without --seeds the function is not
                // called and both seeds keep their initial values.
                const auto range = ParseSeedRange(text, why);
                settings.FirstSeed = range->first;
                settings.LastSeed = range->second;
            },
            "Run every seed from A to B, both included (default: " +
                std::to_string(DefaultRandomSeed) + ")")
        ->check(SeedRange)
        ->type_name("A..B");
    compare
        ->add_option("--plot", settings.PlotPath,
                     "The first seed's runs of A and B overlaid: speed over the route, "
                     "forces, pressures, as PNG, SVG or PDF")
        ->check(ChartFileName)
        ->type_name("FILE.png|FILE.svg|FILE.pdf");
    compare->add_option("--json", settings.JsonPath, "The comparison as JSON")
        ->check(FilePath)
        ->type_name("PATH");
    // The app's list of options includes CLI11's own --help, which is left out so that asking for
    // help does not clash with the subcommand. The others are refused beside it: "--csv x.csv
    // compare A.chk B.chk" is an error, where it would otherwise be read and have no effect.
    for (CLI::Option* option : runOptions)
        if (option->get_name() != "--help")
            compare->excludes(option);
    return compare;
}

void AddOptions(CLI::App& app, TCommandLine& commandLine) {
    TRunSettings& run = commandLine.Run;
    // The options write straight into commandLine.Run, so one that is not given leaves its field
    // at the initial value from TRunSettings. Those kept in a variable are named again further
    // down, where --check excludes them.
    auto* files = app.add_option("files", run.Files,
                                 "Characteristics files, one per vehicle; the first is the "
                                 "leading vehicle (default: e499 and five coach_bm238)")
                      ->type_name("FILE.chk");
    auto* flags = app.add_option("--flags", run.FlagsText,
                                 "Coupling flags as typed into the bench's box: 1 mechanical, "
                                 "2 brake pipe, 4 control lines")
                      ->default_str(run.FlagsText)
                      ->check(CouplingFlagsNumber)
                      ->type_name("N");
    auto* manual =
        app.add_flag("--manual", run.Manual, "Leave the driver passive: do not press \"AI\"");
    // The default "900" and the "10 s" of the help are plain text: they have to be changed by hand
    // together with TRunSettings::SecondsLimit and StandingAtTheEndSeconds. The longest run and
    // its log size are worked out from LongestRunSeconds and follow it.
    auto* seconds =
        app.add_option("--seconds", run.SecondsLimit,
                       "Simulated seconds at most (up to " + std::to_string(LongestRunSeconds) +
                           ", a bench log of " + Gigabytes(BenchLogBytes(LongestRunSeconds)) +
                           "); the run ends earlier when the driver's orders are done or the "
                           "front of the train stands beyond 3600 m for 10 s")
            ->default_str("900")
            ->check(SimulatedSeconds)
            ->type_name("S");
    auto* log = app.add_option("--log", run.LogPath, "The bench log, as the window writes it")
                    ->default_str(run.LogPath)
                    ->check(FilePath)
                    ->type_name("PATH");
    auto* driverLog = app.add_flag("--driver-log", run.DriverLog,
                                   "Write the driver's log, lokomotywa.dat in the current "
                                   "directory");
    auto* csv = app.add_option("--csv", run.CsvPath, "One CSV row per tick")
                    ->check(FilePath)
                    ->type_name("PATH");
    auto* json = app.add_option("--json", run.JsonPath, "The summary as one JSON object")
                     ->check(FilePath)
                     ->type_name("PATH");
    auto* plot = app.add_option("--plot", run.PlotPath,
                                "The charts of the run: speed over the route, forces, "
                                "pressures, motor current and coupler forces, as PNG, SVG or PDF")
                     ->check(ChartFileName)
                     ->type_name("FILE.png|FILE.svg|FILE.pdf");
    // The default shown is taken from run.Seed, so the help follows DefaultRandomSeed by itself.
    auto* seed = app.add_option("--seed", run.Seed, "Seed of the random generator")
                     ->default_str(std::to_string(run.Seed))
                     ->check(SeedNumber)
                     ->type_name("N");
    auto* scenario = app.add_option("--scenario", run.ScenarioPath,
                                    "Run the scenario of this TOML file: its consist, route, "
                                    "driving and end rules; its expectations join the summary "
                                    "(exit 4 when one fails)")
                         ->check(FilePath)
                         ->type_name("FILE");
    // A vehicle to put in place of the scenario's leading one means nothing without a scenario, so
    // CLI11 refuses --loco alone; --coach follows the same rule.
    app.add_option("--loco", run.LocoFile, "With --scenario: the leading vehicle's file")
        ->check(FilePath)
        ->needs(scenario)
        ->type_name("FILE");
    app.add_option("--coach", run.CoachFile,
                   "With --scenario: the file of every vehicle the leading one hauls")
        ->check(FilePath)
        ->needs(scenario)
        ->type_name("FILE");
    CLI::App* suite = app.add_subcommand(
        "suite", "Run every scenario (*.toml) of a folder and print the scorecard; exit 0 when "
                 "every expectation passes, 4 when one fails, 1 when a scenario cannot run");
    suite
        ->add_option("--scenarios", commandLine.SuiteSettings.Dir,
                     "The folder (default: data/scenarios/)")
        ->check(FilePath)
        ->type_name("DIR");
    suite
        ->add_option("--loco", commandLine.SuiteSettings.LocoFile,
                     "The leading vehicle's file in every scenario")
        ->check(FilePath)
        ->type_name("FILE");
    suite
        ->add_option("--coach", commandLine.SuiteSettings.CoachFile,
                     "The file of every hauled vehicle in every scenario")
        ->check(FilePath)
        ->type_name("FILE");
    suite->add_option("--json", commandLine.SuiteSettings.JsonPath, "The scorecard as JSON")
        ->check(FilePath)
        ->type_name("PATH");
    // Runs only when the word "suite" was on the command line. It captures commandLine by
    // reference, so that object has to outlive the parse.
    suite->callback([&commandLine] { commandLine.Suite = true; });
    // Checking files and running them are separate jobs, so each option that shapes a run is
    // excluded; CLI11 applies an exclusion both ways, whichever option comes first. --loco and
    // --coach need no entry: they need --scenario, which is excluded. A new run option has to be
    // added to this list as well.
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
        ->excludes(seed)
        ->excludes(scenario);
    // get_option throws when the name is not known, so --check has to be added before this line.
    app.add_flag("--strict", commandLine.Strict,
                 "With --check: exit 1 also when a file only warns (a key read from inside a "
                 "longer key, an implausible figure, an unstable buffer or coupler spring, a "
                 "file read under another name)")
        ->needs(app.get_option("--check"));
}

// Runs side by side: a decimal count from 1 to 1024.
const CLI::Validator JobCount(
    [](std::string& text) {
        // The order of the tests matters: digits and length come first, so that stoi sees neither
        // a stray character nor a number too large for an int, for both of which it throws. "0"
        // and "1025" are refused by value, "00008" by length.
        if (!IsDecimalInteger(text, false) || text.size() > 4 || std::stoi(text) < 1 ||
            std::stoi(text) > 1024)
            return Quoted(text) + " is not a number of jobs: write 1 to 1024 in decimal digits";
        return std::string();
    },
    "");

// A slice of a plan: "K/N", K from 1 to N.
bool ParseShard(const std::string& text, int& shard, int& count) {
    // Splits at the first slash, so "2/8" gives "2" and "8", while "2/8/9" leaves "8/9" as the
    // second part and fails the digit test.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    const std::string k = text.substr(0, slash);
    const std::string n = text.substr(slash + 1);
    // Six digits at most, up to 999999, keep stoi from throwing out_of_range. Empty parts, as in
    // "/8" or "2/", fail as integers.
    if (!IsDecimalInteger(k, false) || !IsDecimalInteger(n, false) || k.size() > 6 || n.size() > 6)
        return false;
    // Both results are written before the range is tested: "9/8" leaves 9 and 8 behind and returns
    // false, so the values count only after true.
    shard = std::stoi(k);
    count = std::stoi(n);
    return count >= 1 && shard >= 1 && shard <= count;
}

const CLI::Validator ShardSlice(
    [](std::string& text) {
        int shard = 0, count = 0;
        if (!ParseShard(text, shard, count))
            return Quoted(text) + " is not a shard: write K/N, K from 1 to N (\"2/8\")";
        return std::string();
    },
    "");

// "batch" and "merge": the runs of a plan side by side, and the merge of its shards.
void AddBatchCommands(CLI::App& app, TCommandLine& commandLine) {
    // Taken before the two subcommands exist and used for both at the end, to keep the options of
    // a single run away from batch and merge.
    const std::vector<CLI::Option*> runOptions = app.get_options();
    TBatchSettings& batch = commandLine.Batch;
    CLI::App* command = app.add_subcommand(
        "batch", "Run a plan of consists x scenarios x variations x seeds, many runs side by "
                 "side, and aggregate the results per plan cell");
    // One positional list takes a plan or vehicle files alike; the callback below tells them apart
    // by their names.
    auto* inputs = command
                       ->add_option("inputs", commandLine.BatchInputs,
                                    "The plan (PLAN.toml), or vehicle files as for a run")
                       ->type_name("PLAN.toml|FILE.chk");
    auto* seeds = command->add_option("--seeds", batch.Seeds, "Without a plan: the seeds, A..B")
                      ->type_name("A..B");
    auto* scenario =
        command->add_option("--scenario", batch.ScenarioPath, "Without a plan: the scenario")
            ->check(FilePath)
            ->type_name("FILE");
    auto* flags = command->add_option("--flags", batch.FlagsText, "Without a plan: coupling flags")
                      ->check(CouplingFlagsNumber)
                      ->type_name("N");
    auto* manual =
        command->add_flag("--manual", batch.Manual, "Without a plan: leave the driver passive");
    command
        ->add_option("--seconds", batch.SecondsLimit,
                     "Simulated seconds at most per test-track run")
        ->check(SimulatedSeconds)
        ->type_name("S");
    command->add_option("--jobs", batch.Jobs, "Runs side by side (default: the machine's cores)")
        ->check(JobCount)
        ->type_name("N");
    command->add_option("--out", batch.OutDir, "The folder of the results and tables")
        ->default_str(batch.OutDir)
        ->check(FilePath)
        ->type_name("DIR");
    command->add_option("--logs", batch.LogsDir, "Keep each run's bench log here")
        ->check(FilePath)
        ->type_name("DIR");
    auto* plot = command
                     ->add_option("--plot", batch.PlotPath,
                                  "Histograms of the stop error and the peak coupler force")
                     ->check(ChartFileName)
                     ->type_name("FILE.png|FILE.svg|FILE.pdf");
    command->add_flag("--resume", batch.Resume, "Run only the runs not in the results already");
    // A shard writes its results only; merge draws the histograms of the whole plan.
    command
        ->add_option("--shard", commandLine.ShardText,
                     "Run the K-th of N slices of the plan (merge makes the tables)")
        ->check(ShardSlice)
        ->excludes(plot)
        ->type_name("K/N");
    // Checks what no single option can: which inputs go together and which options a plan rules
    // out. The option pointers are captured by value, as the app owns the options; commandLine is
    // captured by reference and has to live through the parse.
    command->callback([&commandLine, seeds, scenario, flags, manual, inputs] {
        TBatchSettings& settings = commandLine.Batch;
        const std::vector<std::string>& given = commandLine.BatchInputs;
        const auto isPlan = [](const std::string& path) {
            // The length test keeps size() - 5 from wrapping round on a short name, and a bare
            // ".toml" is no plan. For "sweep.toml", 10 characters, the comparison starts at 5.
            // Case matters: "sweep.TOML" counts as a vehicle file.
            return path.size() > 5 && path.compare(path.size() - 5, 5, ".toml") == 0;
        };
        const bool plan = std::any_of(given.begin(), given.end(), isPlan);
        // Refuses two plans as well as a plan mixed with vehicle files, in any order.
        // CLI::ValidationError is a ParseError, so the throw ends in the catch of ParseCommandLine
        // like any other wrong option.
        if (plan && given.size() > 1)
            throw CLI::ValidationError(inputs->get_name(),
                                       "a batch takes one plan, or vehicle files without one");
        if (plan) {
            // count() tells whether the option was typed, whatever its value, so even one that
            // repeats the default is refused beside a plan. --seconds is not in the list and may
            // go with one.
            for (const CLI::Option* option : {seeds, scenario, flags, manual})
                if (option->count() > 0)
                    throw CLI::ValidationError(option->get_name(),
                                               "comes from the plan; give it there");
            settings.PlanPath = given.front();
        } else {
            // Without a plan only the seeds are demanded; the list of files may be empty and is
            // passed on as it is.
            if (seeds->count() == 0)
                throw CLI::ValidationError("batch", "needs a plan (PLAN.toml) or --seeds A..B");
            settings.Files = given;
        }
        // The result needs no test, since ShardSlice has accepted this same text. An empty text
        // means --shard was not given, and the slice keeps its initial values.
        if (!commandLine.ShardText.empty())
            ParseShard(commandLine.ShardText, settings.Shard, settings.ShardCount);
        commandLine.BatchAsked = true;
    });
    CLI::App* merge = app.add_subcommand(
        "merge", "Merge the shard results of a batch in DIR into the tables of the whole plan");
    merge->add_option("dir", commandLine.MergeDir, "The folder of the shard results")
        ->required()
        ->type_name("DIR");
    merge
        ->add_option("--plot", commandLine.MergePlot,
                     "Histograms of the stop error and the peak coupler force")
        ->check(ChartFileName)
        ->type_name("FILE.png|FILE.svg|FILE.pdf");
    merge->callback([&commandLine] { commandLine.MergeAsked = true; });
    // As with compare, --help stays usable. Several run options have a namesake in batch, and it
    // has to stand behind the word: "batch --seconds 60" is read, "--seconds 60 batch" is refused.
    for (CLI::Option* option : runOptions)
        if (option->get_name() != "--help") {
            command->excludes(option);
            merge->excludes(option);
        }
}

} // namespace

// Returns nothing when the program should go on with commandLine, otherwise the exit status to
// leave with. After a failed parse some fields may already be filled, so commandLine counts only
// when no status came back.
std::optional<int> ParseCommandLine(int argc, const char* const* argv, TCommandLine& commandLine,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Quorind headless runner: runs a consist of vehicle characteristics files "
                 "(.chk) along the bench's test track without the window, or validates files "
                 "with --check.",
                 "quorind-run"};
    app.failure_message(FailureMessage);
    // Has to come first: compare, batch and merge exclude the options that the app holds when they
    // are added.
    AddOptions(app, commandLine);
    const CLI::App* curves = AddCurvesCommand(app, commandLine.Curves);
    const CLI::App* compare = AddCompareCommand(app, commandLine.CompareSettings);
    AddBatchCommands(app, commandLine);
    try {
        // Validators, option functions and the callbacks of suite, batch and merge all run inside
        // this call, so whatever they refuse arrives in the one catch below. Each error gives
        // RunBadOptions, whatever number CLI11 has for it.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 prints the help text or the error; a request for help is not a failure.
        return app.exit(error, out, err) == 0 ? RunDone : RunBadOptions;
    }
    // Reached only after a parse without errors. These two commands are asked here whether they
    // were named, where suite, batch and merge set their flags from callbacks.
    commandLine.CurvesAsked = curves->parsed();
    commandLine.Compare = compare->parsed();
    return std::nullopt;
}
