// The comparison of two versions of a vehicle file.
#include "compare.h"

#include "chart_module.h"
#include "chk_path.h"
#include "run.h"
#include "run_outputs.h"
#include "scenario.h"
#include "scratch_dir.h"
#include "suite.h"
#include "worker_threads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

namespace {

// A seed in decimal digits that 32 bits hold.
std::optional<std::uint32_t> SeedOf(const std::string& text) {
    // The length limit comes first: 4294967295 has ten digits, so ten are enough for every value
    // allowed and cannot overflow the 64-bit number below. Leading zeros count towards it:
    // "0000000007" is seed 7, while the same with one more zero is refused.
    if (text.empty() || text.size() > 10 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t value = 0;
    // The result needs no check, as the text is known to be one to ten digits and nothing else.
    std::from_chars(text.data(), text.data() + text.size(), value);
    // Compared in 64 bits, so that 4294967296 is seen as too large; narrowed first, it would wrap
    // to seed 0.
    if (value > 4294967295ULL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// Takes a format with exactly one conversion for a double. The text is cut at 63 characters, as
// snprintf never writes beyond the buffer.
std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string OrDash(const std::optional<double>& value) {
    return value ? Format("%.3f", *value) : std::string("-");
}

// Gives the range in the form ParseSeedRange takes: "5" for one seed, "1..10" for several.
std::string SeedsText(std::uint32_t first, std::uint32_t last) {
    return first == last ? std::to_string(first)
                         : std::to_string(first) + ".." + std::to_string(last);
}

// A column of a table for people: its width in characters (a cell that is wider pushes the
// rest of its row on), the numbers right-aligned.
struct TColumn {
    // Width 0 adds no fill at all, which suits a last column.
    std::size_t Width;
    bool Right = false;
};

// A row of the cells in their columns, one blank apart, without blanks at its end.
std::string Row(const std::vector<TColumn>& columns, const std::vector<std::string>& cells) {
    std::string text;
    // Stops at the shorter of the two lists, so a cell without a column is left out and a short
    // row simply ends early.
    for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i) {
        const std::string& cell = cells[i];
        // The test comes before the subtraction because the sizes are unsigned: a cell wider than
        // its column would otherwise ask for a huge fill. The width is measured in bytes; units
        // such as "m/s²" stand in the last column, where no fill is needed.
        const std::size_t fill =
            cell.size() < columns[i].Width ? columns[i].Width - cell.size() : 0;
        if (i > 0)
            text += ' ';
        text += columns[i].Right ? std::string(fill, ' ') + cell : cell + std::string(fill, ' ');
    }
    // In a row of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
    // becomes an empty line.
    return text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
}

const std::vector<TColumn> KeyColumns = {{14}, {18}, {18}, {18}, {0}};
// The column of width 1 holds the "*" of a changed figure and has an empty heading. The cells that
// ComparisonText passes must keep this order and number.
const std::vector<TColumn> FigureColumns = {
    {22}, {40}, {12, true}, {12, true}, {12, true}, {9, true}, {10, true}, {1}, {0}};
const std::vector<TColumn> VerdictColumns = {{22}, {40}, {10, true}, {10, true}};

// A value that is not there becomes null, so a reader of the JSON can tell it from an empty text.
nlohmann::ordered_json JsonOf(const std::optional<std::string>& text) {
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json JsonOf(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// The mean and deviation are null when no seed showed the figure, since SpreadOver then leaves
// them at their initial values, which measure nothing.
nlohmann::ordered_json JsonOf(const TSeedSpread& spread) {
    nlohmann::ordered_json json;
    json["shown"] = spread.Shown;
    json["mean"] = spread.Shown > 0 ? nlohmann::ordered_json(spread.Mean) : nullptr;
    json["deviation"] = spread.Shown > 0 ? nlohmann::ordered_json(spread.Deviation) : nullptr;
    return json;
}

// Printed in the text and written to the JSON as the explanation of the flags. It restates the
// tests in CompareFigure, so the two have to be changed together.
constexpr const char* FlagRule =
    "|mean B - mean A| > 2 x the larger standard deviation over the seeds, or shown on a "
    "different number of seeds; with one seed, any difference";

} // namespace

// Takes "A..B" or a single seed, which becomes a range of one: "7" gives 7 and 7. Everything after
// the first ".." must be a seed, so "1..2..3" is refused, as are "..5" and "5..", where one side
// is empty. On failure the reason is in why; on success why is left alone.
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseSeedRange(const std::string& text,
                                                                      std::string& why) {
    const std::size_t dots = text.find("..");
    // Without dots the position is npos, and substr then takes the whole text.
    const std::optional<std::uint32_t> first = SeedOf(text.substr(0, dots));
    const std::optional<std::uint32_t> last =
        dots == std::string::npos ? first : SeedOf(text.substr(dots + 2));
    if (!first || !last) {
        why = "'" + text +
              "' is not a range of seeds: write A..B or one seed, in decimal "
              "digits without blanks, from 0 to 4294967295";
        return std::nullopt;
    }
    if (*first > *last) {
        why = "the first seed " + std::to_string(*first) + " is above the last, " +
              std::to_string(*last);
        return std::nullopt;
    }
    // The range holds one seed more than the difference, hence >= and not >. The subtraction
    // cannot wrap, as a first seed above the last was turned away before.
    if (*last - *first >= MostComparedSeeds) {
        // Counted in 64 bits: 0..4294967295 holds 4294967296 seeds, which 32 bits would show as 0.
        why = "'" + text + "' holds " + std::to_string(std::uint64_t{*last} - *first + 1) +
              " seeds; a comparison runs " + std::to_string(MostComparedSeeds) + " at most";
        return std::nullopt;
    }
    return std::make_pair(*first, *last);
}

// The mean and the sample standard deviation of the values present; the empty ones are left out of
// both. For 1, none and 3, Shown is 2, the mean is 2, the squares add up to 2 and the deviation is
// sqrt(2 / 1), about 1.414.
TSeedSpread SpreadOver(const std::vector<std::optional<double>>& values) {
    TSeedSpread spread;
    double sum = 0.0;
    for (const std::optional<double>& value : values)
        if (value) {
            ++spread.Shown;
            sum += *value;
        }
    // Returning here avoids a division by zero; Shown == 0 is what tells callers that the mean
    // holds no result.
    if (spread.Shown == 0)
        return spread;
    spread.Mean = sum / spread.Shown;
    // One value has no scatter to estimate, and Shown - 1 would be a zero divisor below.
    if (spread.Shown < 2)
        return spread;
    double squares = 0.0;
    for (const std::optional<double>& value : values)
        if (value)
            squares += (*value - spread.Mean) * (*value - spread.Mean);
    spread.Deviation = std::sqrt(squares / (spread.Shown - 1));
    return spread;
}

const char* ChangeWord(TChange change) {
    switch (change) {
    case TChange::None:
        return "none";
    case TChange::WithinSpread:
        return "within spread";
    case TChange::Changed:
        return "changed";
    }
    // Reached only by a value that is none of the enumerators.
    return "";
}

// Sets the values of one figure for A and B side by side, one entry per seed. With a mean of 10
// and deviation 0.5 for A, and 10.8 and 0.3 for B, the difference is 0.8 and the relative change
// 0.08; the limit is 2 x 0.5 = 1, so the change is within the spread. A mean of 11.2 for B would
// be flagged as changed.
TFigureComparison CompareFigure(const std::string& scenario, const std::string& name,
                                const std::vector<std::optional<double>>& a,
                                const std::vector<std::optional<double>>& b) {
    TFigureComparison figure;
    figure.Scenario = scenario;
    figure.Name = name;
    figure.Unit = FigureUnit(name);
    figure.A = SpreadOver(a);
    figure.B = SpreadOver(b);
    // When either version never shows the figure there is no mean to subtract, so Difference and
    // Relative stay empty and only the counts of seeds decide.
    if (figure.A.Shown > 0 && figure.B.Shown > 0) {
        const double difference = figure.B.Mean - figure.A.Mean;
        figure.Difference = difference;
        // A mean of zero has no relative change. Dividing by the absolute value keeps the sign of
        // the difference: from -4 to -3 is +0.25, a rise.
        if (figure.A.Mean != 0.0)
            figure.Relative = difference / std::fabs(figure.A.Mean);
        const double spread = std::max(figure.A.Deviation, figure.B.Deviation);
        // Strictly greater, so that equal means without any scatter do not count as changed.
        if (std::fabs(difference) > 2.0 * spread)
            figure.Change = TChange::Changed;
        else if (difference != 0.0)
            figure.Change = TChange::WithinSpread;
    }
    // Comes last because it overrides the result from the means: a figure shown on fewer seeds in
    // one version is a change even where the means agree.
    if (figure.A.Shown != figure.B.Shown)
        figure.Change = TChange::Changed;
    return figure;
}

// Derives the unit from the end of the name, after cutting off a qualifier in brackets: a name
// such as "x_kmh (y)" gives "km/h". Without a known ending the unit is empty, which is also what a
// measure's label gets unless it happens to end in one.
std::string FigureUnit(const std::string& name) {
    const std::string figure = name.substr(0, name.find(" ("));
    // No ending here is the end of another, so their order does not matter. An entry that breaks
    // this, such as "_km" beside "_per_km", must stand after the longer one.
    static const std::pair<const char*, const char*> Suffixes[] = {
        {"_per_km", "1/km"}, {"_kmh", "km/h"}, {"_kwh", "kWh"}, {"_kn", "kN"},
        {"_ms2", "m/s²"},    {"_m", "m"},      {"_s", "s"},
    };
    for (const auto& [suffix, unit] : Suffixes) {
        const std::string end = suffix;
        // The name must be longer than the ending; this also keeps the subtraction in the next
        // line from wrapping.
        if (figure.size() > end.size() &&
            figure.compare(figure.size() - end.size(), end.size(), end) == 0)
            return unit;
    }
    return {};
}

// The version under comparison always leads the list. The given coaches follow it or, when there
// are none, the sample consist without its first file, whose place the version takes.
std::vector<std::string> CompareRunFiles(const std::string& version,
                                         const std::vector<std::string>& coaches) {
    std::vector<std::string> files = {version};
    if (!coaches.empty()) {
        files.insert(files.end(), coaches.begin(), coaches.end());
        return files;
    }
    const std::vector<std::string> sample = SampleConsistFiles();
    // An empty sample has no first element to step over; the list then holds the version alone.
    if (!sample.empty())
        files.insert(files.end(), sample.begin() + 1, sample.end());
    return files;
}

std::string ComparisonText(const TComparison& c) {
    std::string text = "compare         A " + c.FileA + "\n                B " + c.FileB + "\n";
    text += "seeds           " + SeedsText(c.FirstSeed, c.LastSeed) + "\n";
    text += "flagged (*)     " + std::string(FlagRule) + "\n\n";

    if (c.Keys.empty()) {
        text += "keys whose values differ: none\n";
    } else {
        text += "keys whose values differ: " + std::to_string(c.Keys.size()) + "\n";
        text += Row(KeyColumns, {"section", "key", "A", "B", "unit"});
        for (const TChkDifference& d : c.Keys) {
            std::string unit = d.Unit;
            // The remark on an unread key replaces the unit and also takes precedence over "(only
            // in B)"; the "-" in the A or B column still shows which file lacks the key. Otherwise
            // the remark is added to the unit, as in "kN (only in B)".
            if (!d.Known)
                unit = "(a key the loader does not read)";
            else if (!d.A)
                unit += unit.empty() ? "(only in B)" : " (only in B)";
            else if (!d.B)
                unit += unit.empty() ? "(only in A)" : " (only in A)";
            text += Row(KeyColumns, {d.Section, d.Key, d.A.value_or("-"), d.B.value_or("-"), unit});
        }
    }

    const auto changed =
        std::count_if(c.Figures.begin(), c.Figures.end(),
                      [](const TFigureComparison& f) { return f.Change == TChange::Changed; });
    text += "\nfigures: " + std::to_string(changed) + " of " + std::to_string(c.Figures.size()) +
            " changed\n";
    text += Row(FigureColumns,
                {"scenario", "figure", "A", "B", "B - A", "relative", "spread", "", "unit"});
    // With a single seed there is no spread to speak of, so its column shows "-" and not a number.
    const bool severalSeeds = c.FirstSeed != c.LastSeed;
    for (const TFigureComparison& f : c.Figures) {
        const auto mean = [](const TSeedSpread& s) {
            return s.Shown > 0 ? Format("%.3f", s.Mean) : std::string("-");
        };
        const std::string spread = severalSeeds
                                       ? Format("%.3f", std::max(f.A.Deviation, f.B.Deviation))
                                       : std::string("-");
        // Relative is a fraction: 0.08 is printed as "+8.00 %".
        const std::string relative =
            f.Relative ? Format("%+.2f %%", *f.Relative * 100.0) : std::string("-");
        text += Row(FigureColumns, {f.Scenario.empty() ? "test track" : f.Scenario, f.Name,
                                    mean(f.A), mean(f.B), OrDash(f.Difference), relative, spread,
                                    f.Change == TChange::Changed ? "*" : "", f.Unit});
    }

    if (c.Verdicts.empty()) {
        text += "\nverdicts that turn: none\n";
    } else {
        text += "\nverdicts that turn: " + std::to_string(c.Verdicts.size()) + "\n";
        text += Row(VerdictColumns, {"scenario", "expectation", "A passed", "B passed"});
        for (const TVerdictChange& v : c.Verdicts) {
            const auto passed = [&](int count) {
                return std::to_string(count) + " of " + std::to_string(v.Seeds);
            };
            text +=
                Row(VerdictColumns, {v.Scenario, v.Label, passed(v.PassedA), passed(v.PassedB)});
        }
    }
    for (const std::string& unstable : c.Unstable)
        text += "unstable        " + unstable + "\n";
    return text;
}

// Carries the same content as ComparisonText for programs: the numbers are not rounded, missing
// values are null, and the test track has null as its scenario. The ordered type keeps the keys in
// the order they are set here.
nlohmann::ordered_json ComparisonJson(const TComparison& c) {
    nlohmann::ordered_json json;
    json["a"] = c.FileA;
    json["b"] = c.FileB;
    json["seeds"] = {{"first", c.FirstSeed}, {"last", c.LastSeed}};
    json["flag_rule"] = FlagRule;
    // Made an array explicitly, so that a comparison without differing keys gives [] and not null;
    // the same holds for the two lists below.
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (const TChkDifference& d : c.Keys)
        keys.push_back({{"section", d.Section},
                        {"key", d.Key},
                        {"a", JsonOf(d.A)},
                        {"b", JsonOf(d.B)},
                        {"unit", d.Unit},
                        {"read_by_loader", d.Known}});
    json["keys"] = keys;
    nlohmann::ordered_json figures = nlohmann::ordered_json::array();
    for (const TFigureComparison& f : c.Figures)
        figures.push_back({{"scenario", f.Scenario.empty() ? nlohmann::ordered_json(nullptr)
                                                           : nlohmann::ordered_json(f.Scenario)},
                           {"figure", f.Name},
                           {"unit", f.Unit},
                           {"a", JsonOf(f.A)},
                           {"b", JsonOf(f.B)},
                           {"difference", JsonOf(f.Difference)},
                           {"relative", JsonOf(f.Relative)},
                           {"change", ChangeWord(f.Change)}});
    json["figures"] = figures;
    nlohmann::ordered_json verdicts = nlohmann::ordered_json::array();
    for (const TVerdictChange& v : c.Verdicts)
        verdicts.push_back({{"scenario", v.Scenario},
                            {"expectation", v.Label},
                            {"passed_a", v.PassedA},
                            {"passed_b", v.PassedB},
                            {"seeds", v.Seeds}});
    json["verdicts_turned"] = verdicts;
    json["unstable"] = c.Unstable;
    return json;
}

namespace {

// One run of the comparison: which version, scenario and seed, and how it went.
struct TCompareJob {
    // RunCompare fills in the settings before the threads start; after that each job's outcome is
    // written by the one worker that runs it.
    TRunSettings Settings;
    TRunOutcome Outcome;
    bool VersionB = false;
};

// The runs of the comparison, in a fixed order whatever the threads do: by scenario, then by
// seed, A before B.
class TCompareRuns {
public:
    TCompareRuns(std::size_t scenarios, std::uint32_t seeds) : Scenarios(scenarios), Seeds(seeds) {
        // Sized once and never resized afterwards: references from At, and the job number that
        // RunCompare works out from an address, depend on the elements staying in place.
        Jobs.resize(scenarios * seeds * 2);
    }

    // The seed is counted from the start of the range and is not the seed number itself. With 3
    // seeds, scenario 1, seed 2 of version B is job (1 * 3 + 2) * 2 + 1 = 11. Nothing is checked
    // against the bounds.
    TCompareJob& At(std::size_t scenario, std::uint32_t seed, bool versionB) {
        return Jobs[(scenario * Seeds + seed) * 2 + (versionB ? 1 : 0)];
    }
    std::vector<TCompareJob>& All() { return Jobs; }

    // Runs every job, as many at a time as the machine has cores.
    void Run(const TStopSignal* stopSignal) {
        // Each call touches only Jobs[i], so the workers need no lock among themselves.
        OnWorkerThreads(Jobs.size(), MachineCores(), [this, stopSignal](std::size_t i) {
            try {
                // An exception becomes the outcome of its own job, to be reported with the other
                // failures once the runs are over, and does not leave the worker's function.
                Jobs[i].Outcome = RunHeadless(Jobs[i].Settings, nullptr, stopSignal);
            } catch (const std::exception& error) {
                Jobs[i].Outcome = RunBrokeOff(error);
            }
            return true;
        });
    }

    std::size_t Scenarios;
    std::uint32_t Seeds;

private:
    std::vector<TCompareJob> Jobs;
};

// For example "B, seed 7, " and the scenario's name; on the test track the name ends after the
// seed.
std::string RunName(const TCompareJob& job, const std::string& scenario) {
    std::string name =
        std::string(job.VersionB ? "B" : "A") + ", seed " + std::to_string(job.Settings.Seed);
    return scenario.empty() ? name : name + ", " + scenario;
}

// The figures and measures of one scenario (or the test track) over the seeds, and the
// verdicts that turned.
void CompareScenario(TCompareRuns& runs, std::size_t scenario, TComparison& comparison) {
    // Version A's run on the first seed supplies the names and order of figures and verdicts, and
    // the other runs are read by the same positions without a check. So this may be called only
    // when every run of the scenario has a summary, and they must all list their figures and
    // verdicts alike.
    const TRunOutcome& first = runs.At(scenario, 0, false).Outcome;
    const std::string name = first.Scenario ? first.Scenario->Name : std::string();
    // A figure that is no finite number (the distance to the stop point of a route without
    // one) counts as not shown.
    const auto values = [&](bool versionB, const auto& valueOf) {
        // Keeps one entry per seed, empty where nothing was shown, so that SpreadOver can count
        // how many seeds showed the figure.
        std::vector<std::optional<double>> list;
        for (std::uint32_t seed = 0; seed < runs.Seeds; ++seed) {
            const std::optional<double> value = valueOf(runs.At(scenario, seed, versionB).Outcome);
            list.push_back(value && std::isfinite(*value) ? value : std::nullopt);
        }
        return list;
    };
    const std::vector<TRunFigure> figures = RunFigures(first.Summary);
    for (std::size_t k = 0; k < figures.size(); ++k) {
        const auto figure = [k](const TRunOutcome& outcome) {
            return RunFigures(outcome.Summary)[k].Value;
        };
        comparison.Figures.push_back(
            CompareFigure(name, figures[k].Name, values(false, figure), values(true, figure)));
    }
    // The test track has no scenario and so no measures or verdicts; its figures are already in.
    if (!first.Scenario)
        return;
    // The measures by their labels, each once; the verdicts by their place in the scenario.
    std::set<std::string> measured;
    const std::vector<TVerdict>& verdicts = first.Scenario->Verdicts;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const std::string& label = verdicts[i].Label;
        // Several expectations may share a label; the measure is then taken from the first of
        // them, while the verdict of each is still counted below.
        if (measured.insert(label).second) {
            const auto measure = [i](const TRunOutcome& outcome) {
                return outcome.Scenario->Verdicts[i].Value;
            };
            comparison.Figures.push_back(
                CompareFigure(name, label, values(false, measure), values(true, measure)));
        }
        // An informational entry has its measure compared above, but it neither passes nor fails
        // and so cannot turn.
        if (verdicts[i].Informational)
            continue;
        TVerdictChange change{name, label, 0, 0, static_cast<int>(runs.Seeds)};
        for (std::uint32_t seed = 0; seed < runs.Seeds; ++seed) {
            change.PassedA += runs.At(scenario, seed, false).Outcome.Scenario->Verdicts[i].Passed;
            change.PassedB += runs.At(scenario, seed, true).Outcome.Scenario->Verdicts[i].Passed;
        }
        // Only the numbers of passes are compared. If A passes on seed 1 alone and B on seed 2
        // alone, both have one pass and nothing is listed.
        if (change.PassedA != change.PassedB)
            comparison.Verdicts.push_back(change);
    }
}

// The outputs of the comparison, prepared before the runs so that a place that cannot take one
// costs no run.
struct TCompareOutputs {
    // The set holds the files; Plot and Json point to what its Add returned and stay null when
    // that output was not asked for.
    TOutputSet Set;
    TOutputFile* Plot = nullptr;
    TOutputFile* Json = nullptr;
};

} // namespace

// Goes from the cheap checks to the costly work: options and path clashes, the keys of both files,
// the outputs and the scratch folder, then all runs, and only then the figures, the text and the
// files. Each failure returns at once with a message on err, and the output files are committed as
// the very last step.
int RunCompare(const TCompareSettings& settings, std::ostream& out, std::ostream& err,
               const TStopSignal* stopSignal) {
    const auto fail = [&](int status, const std::string& message) {
        err << "quorind-run: " << message << '\n';
        return status;
    };
    const bool onScenarios = !settings.ScenarioPath.empty() || !settings.SuiteDir.empty();
    if (onScenarios && settings.Coaches.size() > 1)
        return fail(RunBadOptions, "--coaches: with --scenario or --suite one file stands for "
                                   "every hauled vehicle, not " +
                                       std::to_string(settings.Coaches.size()));
    // The sample coaches are needed only on the test track and only when no coaches are given, so
    // just that case requires their folder.
    if (!onScenarios && settings.Coaches.empty() && SampleVehicleFolder().empty())
        return fail(RunFailed, std::string("the sample coaches are neither in ") +
                                   QUORIND_SAMPLE_DIR +
                                   " nor in data/vehicles/ of the current directory");

    // Without a scenario or a suite this list holds one empty path, which stands for the test
    // track: the loops below then run once, with no special case. A suite replaces the entry with
    // its own files.
    std::vector<std::string> scenarios = {settings.ScenarioPath};
    if (!settings.SuiteDir.empty()) {
        std::string error;
        const std::optional<std::vector<std::string>> found =
            ScenarioFiles(settings.SuiteDir, error);
        if (!found)
            return fail(RunFailed, error);
        scenarios = *found;
    }

    // No output on an input, nor both on one file.
    std::vector<std::string> inputs = {settings.FileA, settings.FileB};
    inputs.insert(inputs.end(), settings.Coaches.begin(), settings.Coaches.end());
    inputs.insert(inputs.end(), scenarios.begin(), scenarios.end());
    // A scenario's own vehicles are inputs too; a scenario that does not load fails its runs.
    for (const std::string& path : scenarios) {
        TScenario scenario;
        std::string ignored;
        if (!path.empty() && LoadScenario(path, SampleVehicleFolder(), scenario, ignored))
            for (const TScenarioVehicle& vehicle : scenario.Vehicles)
                inputs.push_back(vehicle.File);
    }
    // Takes out the empty path of the test track, which names no input file.
    inputs.erase(std::remove(inputs.begin(), inputs.end(), std::string()), inputs.end());
    std::vector<TNamedPath> named;
    if (!settings.PlotPath.empty())
        named.push_back({"--plot", settings.PlotPath});
    if (!settings.JsonPath.empty())
        named.push_back({"--json", settings.JsonPath});
    // The last argument is true just when the runs use the sample coaches, whose files are not
    // among the inputs collected above.
    if (const std::optional<std::string> clash =
            PathClash(named, inputs, !onScenarios && settings.Coaches.empty()))
        return fail(RunBadOptions, *clash);

    TComparison comparison;
    comparison.FileA = settings.FileA;
    comparison.FileB = settings.FileB;
    comparison.FirstSeed = settings.FirstSeed;
    comparison.LastSeed = settings.LastSeed;
    {
        // The keys are those of the files the loader reads: the path's folder with the type
        // name, the file name up to its first ".chk". The runner's --check says so too.
        const auto fileRead = [&](const std::string& path) {
            // For a path ending in "loco.chk.old" the type name is "loco", so "loco.chk" in the
            // same folder is read. The keys must come from that file too, or they would not belong
            // to the figures of the runs.
            const TChkPath parts = SplitChkPath(path);
            const std::string read = parts.Directory + parts.TypeName + ".chk";
            if (read != path)
                err << "quorind-run: warning: " << path << ": the file read is \"" << read
                    << "\": the type name is the file name up to its first \".chk\"\n";
            return read;
        };
        const std::string readA = fileRead(settings.FileA);
        const std::string readB = fileRead(settings.FileB);
        // Only a warning: the comparison goes on and sets the file against itself.
        if (SameFile(readA, readB))
            err << "quorind-run: warning: A and B are one file, \"" << readA << "\"\n";
        std::string error;
        const auto a = ReadChkEntries(readA, error);
        if (!a)
            return fail(RunFailed, error);
        const auto b = ReadChkEntries(readB, error);
        if (!b)
            return fail(RunFailed, error);
        comparison.Keys = DiffChkEntries(*a, *b);
    }

    TCompareOutputs outputs;
    if (!settings.PlotPath.empty())
        outputs.Plot = &outputs.Set.Add("the charts file", settings.PlotPath);
    if (!settings.JsonPath.empty())
        outputs.Json = &outputs.Set.Add("the JSON file", settings.JsonPath);
    if (TFileError error; !outputs.Set.Prepare(error))
        return fail(RunFailed, DescribeFileError(error));

    const TScratchDir scratch("quorind-compare-");
    if (scratch.Path.empty())
        return fail(RunFailed, "cannot make a temporary folder for the bench logs of the runs");

    // The first seed must not be above the last, as the unsigned difference would wrap to a huge
    // count; a range from ParseSeedRange keeps to this.
    TCompareRuns runs(scenarios.size(), settings.LastSeed - settings.FirstSeed + 1);
    for (std::size_t s = 0; s < scenarios.size(); ++s)
        for (std::uint32_t seed = 0; seed < runs.Seeds; ++seed)
            for (const bool versionB : {false, true}) {
                TCompareJob& job = runs.At(s, seed, versionB);
                const std::string& version = versionB ? settings.FileB : settings.FileA;
                job.VersionB = versionB;
                TRunSettings& run = job.Settings;
                run.Seed = settings.FirstSeed + seed;
                run.ScenarioPath = scenarios[s];
                // In a scenario the version stands in for the locomotive, and one coach file, if
                // given, for the hauled vehicles. On the test track the whole train is listed,
                // with the version at its head.
                if (onScenarios) {
                    run.LocoFile = version;
                    if (!settings.Coaches.empty())
                        run.CoachFile = settings.Coaches.front();
                } else {
                    run.Files = CompareRunFiles(version, settings.Coaches);
                }
                // The job's place in the array gives each run a log name of its own; runs go on
                // side by side, and with a shared name they would write to the same file.
                const std::size_t index = &job - runs.All().data();
                run.LogPath = (std::filesystem::path(scratch.Path) /
                               ("run-" + std::to_string(index) + ".dat"))
                                  .string();
            }
    // The plot overlays the first seed's runs of the first scenario.
    std::unique_ptr<TChartRecorder> chartsA, chartsB;
    if (outputs.Plot) {
        // The settings hold plain pointers to these recorders, so the recorders have to live until
        // the runs are over and the charts are drawn.
        chartsA = std::make_unique<TChartRecorder>();
        chartsB = std::make_unique<TChartRecorder>();
        runs.At(0, 0, false).Settings.Charts = chartsA.get();
        runs.At(0, 0, true).Settings.Charts = chartsB.get();
    }
    runs.Run(stopSignal);

    // Asked before any outcome is judged, so that a stopped comparison is reported as interrupted
    // and not as a list of failed runs.
    if (stopSignal && *stopSignal != 0)
        return fail(RunInterrupted(*stopSignal), "interrupted by " + SignalName(*stopSignal) +
                                                     " before the comparison was complete; " +
                                                     outputs.Set.LeftAsTheyWere());
    // Every run must have gone through; each failure is told once, as the runner tells it.
    std::vector<std::string> failures;
    int status = RunDone;
    for (const TCompareJob& job : runs.All()) {
        const int exit = job.Outcome.ExitStatus;
        // A failed expectation or an unstable run is a result to compare and not an obstacle,
        // provided its summary is ready.
        if (job.Outcome.SummaryReady &&
            (exit == RunDone || exit == RunExpectationFailed || exit == RunUnstable))
            continue;
        // One cause often stops many runs, such as a vehicle file that does not load on any seed;
        // its message is kept once, at its first place in the order of the jobs.
        if (std::find(failures.begin(), failures.end(), job.Outcome.Error) == failures.end())
            failures.push_back(job.Outcome.Error);
        status = std::max(status, exit == RunBadOptions ? RunBadOptions : RunFailed);
    }
    if (!failures.empty()) {
        for (const std::string& failure : failures)
            err << "quorind-run: " << failure << '\n';
        return status == RunBadOptions ? RunBadOptions : RunFailed;
    }

    // From here on every run has a summary, which is what CompareScenario relies on.
    for (std::size_t s = 0; s < scenarios.size(); ++s) {
        CompareScenario(runs, s, comparison);
        for (std::uint32_t seed = 0; seed < runs.Seeds; ++seed)
            for (const bool versionB : {false, true}) {
                const TCompareJob& job = runs.At(s, seed, versionB);
                // Collected by seed with A before B, so the list comes out the same whichever
                // thread finished first.
                if (job.Outcome.ExitStatus == RunUnstable)
                    comparison.Unstable.push_back(
                        RunName(job, job.Outcome.Scenario ? job.Outcome.Scenario->Name : "") +
                        ": " + job.Outcome.Error);
            }
    }
    // Printed before the files are written, so the result is still there to read when writing one
    // of them fails.
    out << ComparisonText(comparison) << std::flush;

    if (outputs.Json)
        if (const std::optional<TFileError> error =
                WriteWholeFile(ComparisonJson(comparison).dump(2) + "\n", *outputs.Json))
            return fail(RunFailed, DescribeFileError(*error) + "; " +
                                       outputs.Set.LeftAsTheyWere(outputs.Json));
    if (outputs.Plot) {
        std::string error;
        const TRunOutcome& first = runs.At(0, 0, false).Outcome;
        // The layout is that of A's run, with B's recording passed along for the overlay. The
        // format is dereferenced unchecked, so the plot path must already be known to have one.
        if (!DrawChartsFile(*chartsA, first.Layout, outputs.Plot->WritePath(),
                            *ChartFileFormatOf(settings.PlotPath), error, chartsB.get()))
            return fail(RunFailed, "cannot write the charts file \"" + settings.PlotPath + "\": " +
                                       error + "; " + outputs.Set.LeftAsTheyWere(outputs.Plot));
    }
    // Runs only after each requested file has been written in full, as a failure in either of them
    // has returned before this point.
    if (TFileError error; !outputs.Set.Commit(error))
        return fail(RunFailed, DescribeFileError(error) + "; " + outputs.Set.LeftAsTheyWere());
    // The status says that the comparison was completed, not that the versions agree: changed
    // figures, turned verdicts and unstable runs end here as well.
    return RunDone;
}
