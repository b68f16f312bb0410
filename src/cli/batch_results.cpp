// The results of a batch: one JSON line per run and the final tables made from those lines.
#include "batch_results.h"

#include "scenario_tables.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

using TJson = nlohmann::ordered_json;

// An absent value becomes null instead of leaving the key out, so a reader can tell "no value"
// from a measured 0.
TJson Optional(const std::optional<double>& value) {
    return value ? TJson(*value) : TJson(nullptr);
}

// The key is looked up first because the const operator[] of nlohmann::json must not be used with
// a missing key. Null counts as no number.
bool IsNumber(const TJson& json, const char* key) {
    return json.contains(key) && json[key].is_number();
}

// A figure of the line above 0: an event count, or the distance beyond the stop point.
bool Above0(const TJson& line, const char* figure) {
    // A figure that is missing or null counts as not shown, so a run without a summary, whose
    // figures are empty, raises none of the events that rest on a figure.
    const TJson& figures = line["figures"];
    return IsNumber(figures, figure) && figures[figure].get<double>() > 0.0;
}

// An event a run either showed or did not. The lambdas of the table capture nothing, so they
// convert to plain function pointers.
struct TEvent {
    const char* Name;
    bool (*Showed)(const TJson& line);
};
// The order here is the order of the shares in the tables. The events do not exclude each other: a
// run may count under several, so the shares of a cell may add up to more than 1.
const TEvent Events[] = {
    {"overrun", [](const TJson& l) { return Above0(l, "distance_to_stop_point_m"); }},
    {"coupler_break", [](const TJson& l) { return Above0(l, "coupler_breaks"); }},
    {"derailment", [](const TJson& l) { return Above0(l, "derailments"); }},
    {"overload_trip", [](const TJson& l) { return Above0(l, "overload_trips"); }},
    {"unstable", [](const TJson& l) { return l["status"].get<int>() == RunUnstable; }},
    {"failed_expectation",
     [](const TJson& l) {
         // The count is null for a run without a scenario outcome, so its type is tested before
         // get<int>, which would throw on null.
         return IsNumber(l, "expectations_failed") && l["expectations_failed"].get<int>() > 0;
     }},
    {"failed_run", [](const TJson& l) { return l["summary"].is_null(); }},
};

// A scenario's measure among the run's figures, whose names it may share ("top_speed_kmh").
std::string MeasureName(const std::string& label) {
    // A measure labelled "top_speed_kmh" becomes "scenario.top_speed_kmh" and so stays apart from
    // the run's own figure of that name.
    return "scenario." + label;
}

// A variation by its file, section and key: "e499.chk Param.M".
std::string VariationName(const TJson& variation) {
    // Nothing is put between section and key, so the section has to bring its own separator:
    // "Param." and "M" give "Param.M".
    return variation["file"].get<std::string>() + " " + variation["section"].get<std::string>() +
           variation["key"].get<std::string>();
}

// The values the variations set, the run's figures and the scenario's measures of a line, in
// their order, numbers or null: a drawn value's spread shows beside what it did.
std::vector<std::pair<std::string, const TJson*>> Figures(const TJson& line) {
    // The pointers lead into the line passed in, so the list may be used only while that line
    // lives and stays unchanged.
    std::vector<std::pair<std::string, const TJson*>> figures;
    for (const TJson& variation : line["variation"])
        figures.emplace_back("varied." + VariationName(variation), &variation["value"]);
    for (auto it = line["figures"].begin(); it != line["figures"].end(); ++it)
        figures.emplace_back(it.key(), &it.value());
    for (auto it = line["measures"].begin(); it != line["measures"].end(); ++it)
        figures.emplace_back(MeasureName(it.key()), &it.value());
    return figures;
}

// Keeps names unique in the order they were first met, which becomes the order of columns and
// figures. The search is linear, meant for short lists of names.
void AddName(std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

// Gives empty text for null or any other non-number, which leaves an empty CSV field. Integers are
// dumped as they are, so seeds and run numbers do not pass through a double.
std::string Number(const TJson& value) {
    if (!value.is_number())
        return {};
    if (value.is_number_integer())
        return value.dump();
    std::string text;
    AppendNumber(text, value.get<double>());
    return text;
}

// A CSV field: quoted when it holds a comma, a quote or a line end, quotes doubled.
std::string CsvField(const std::string& text) {
    // Text without special characters goes out unchanged. Otherwise a,"b" becomes "a,""b""", with
    // the outer quotes added around the doubled inner ones.
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A line as RunResultLine writes it, in what the tables read of it.
bool IsResultLine(const TJson& line) {
    // Takes the type test as a pointer to a member function. The && keeps operator[] from being
    // reached when the key is absent.
    const auto has = [&line](const char* key, bool (TJson::*kind)() const noexcept) {
        return line.contains(key) && (line[key].*kind)();
    };
    // The status may be negative, so any integer passes, while run, cell and seed must be
    // unsigned. The last three keys need only be there, since null is a valid value for them.
    return line.is_object() && has("plan", &TJson::is_string) &&
           has("runs_in_plan", &TJson::is_number_unsigned) &&
           has("run", &TJson::is_number_unsigned) && has("cell", &TJson::is_number_unsigned) &&
           has("consist", &TJson::is_string) && has("scenario", &TJson::is_string) &&
           has("variation", &TJson::is_array) && has("seed", &TJson::is_number_unsigned) &&
           has("status", &TJson::is_number_integer) && has("figures", &TJson::is_object) &&
           has("measures", &TJson::is_object) && line.contains("error") &&
           line.contains("expectations_failed") && line.contains("summary");
}

// Runs named in a message: the first few, then how many more.
std::string RunList(const std::vector<std::size_t>& runs) {
    // With 13 runs the text names the first ten and ends in "and 3 more", which keeps a message
    // short even when a large part of a plan is missing.
    constexpr std::size_t Shown = 10;
    std::string text;
    for (std::size_t i = 0; i < runs.size() && i < Shown; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(runs[i]);
    if (runs.size() > Shown)
        text += " and " + std::to_string(runs.size() - Shown) + " more";
    return text;
}

} // namespace

std::string ResultsFileName(int shard, int shardCount) {
    // An undivided batch gets the plain name. Shard 2 of 4 gets "runs.shard-2-of-4.jsonl", so
    // shards can write into one folder without sharing a file.
    if (shardCount <= 1)
        return "runs.jsonl";
    return "runs.shard-" + std::to_string(shard) + "-of-" + std::to_string(shardCount) + ".jsonl";
}

// Builds the record the functions below read back. variedValues must hold one value per variation
// in the plan's order, as it is indexed alongside plan.Variations. A key added or renamed here has
// to be matched in IsResultLine and in the table code.
TResultLine RunResultLine(const TBatchPlan& plan, const std::string& digest, const TPlanRun& run,
                          const std::vector<double>& variedValues, const TRunOutcome& outcome) {
    const TPlanCell cell = plan.Cell(run.Cell);
    TJson line;
    line["plan"] = digest;
    // Repeated in each line, so that CompleteRuns can find gaps from the lines alone, without the
    // plan.
    line["runs_in_plan"] = plan.RunCount();
    line["run"] = run.Index;
    line["cell"] = run.Cell;
    line["consist"] = plan.Consists[cell.Consist].Label;
    line["scenario"] = plan.Scenarios[cell.Scenario].Label;
    TJson variations = TJson::array();
    for (std::size_t v = 0; v < plan.Variations.size(); ++v) {
        const TVariation& variation = plan.Variations[v];
        // Only the file name is kept, without its folder, so the names in the tables do not depend
        // on where the plan's files lie. "point" is the cell's choice, "value" what this run
        // really used.
        variations.push_back({{"file", std::filesystem::path(variation.File).filename().string()},
                              {"section", variation.Section},
                              {"key", variation.Key},
                              {"point", variation.PointText(cell.Points[v])},
                              {"value", variedValues[v]}});
    }
    line["variation"] = variations;
    line["seed"] = run.Seed;
    line["status"] = outcome.ExitStatus;
    line["error"] = outcome.Error.empty() ? TJson(nullptr) : TJson(outcome.Error);
    // Stays an empty object, not null, when there is no summary, because IsResultLine asks for an
    // object.
    TJson figures = TJson::object();
    if (outcome.SummaryReady)
        for (const TRunFigure& figure : RunFigures(outcome.Summary))
            figures[figure.Name] = Optional(figure.Value);
    line["figures"] = figures;
    TJson measures = TJson::object();
    // Set before the scenario is looked at, so the key exists in any case; without it IsResultLine
    // would refuse the line.
    line["expectations_failed"] = nullptr;
    if (outcome.Scenario) {
        int failed = 0;
        for (const TVerdict& verdict : outcome.Scenario->Verdicts) {
            measures[verdict.Label] = Optional(verdict.Value);
            // Informational verdicts are recorded as measures but never counted as failures: of
            // two failed verdicts, one of them informational, the count is 1.
            failed += !verdict.Informational && !verdict.Passed ? 1 : 0;
        }
        line["expectations_failed"] = failed;
    }
    line["measures"] = measures;
    // A null summary is what the "failed_run" event tests for.
    line["summary"] =
        outcome.SummaryReady ? SummaryJson(outcome.Summary, outcome.Description) : TJson(nullptr);
    line["scenario_result"] = outcome.Scenario ? ScenarioJson(*outcome.Scenario) : TJson(nullptr);
    return line;
}

std::string ResultLineText(const TResultLine& line) {
    // Indent -1 gives compact output, and line ends inside strings are escaped, so one record
    // takes exactly one line. The replace handler swaps invalid UTF-8, for instance in an error
    // text, for a substitute character where dump would otherwise throw.
    return line.dump(-1, ' ', false, TJson::error_handler_t::replace) + "\n";
}

// A missing file is a success with no lines, as for a batch not yet begun. A bad last line sets
// TornEnd and still succeeds, since a stopped write can leave one; a bad line with more text after
// it is an error.
bool ReadResultsFile(const std::string& path, TResultsFile& results, std::string& error) {
    results = TResultsFile{};
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored))
        return true;
    std::string text;
    if (!ReadWholeText(path, "the results", text, error))
        return false;
    std::size_t begin = 0;
    for (int lineNumber = 1; begin < text.size(); ++lineNumber) {
        const std::size_t end = text.find('\n', begin);
        const bool whole = end != std::string::npos;
        const std::string body = text.substr(begin, whole ? end - begin : std::string::npos);
        // With exceptions switched off, a parse error yields a discarded value, which is tested
        // next.
        TJson line = TJson::parse(body, nullptr, false);
        const bool result = !line.is_discarded() && IsResultLine(line);
        // True for text without a closing line end, and for a line whose line end is the last
        // character: in a text of 10 characters, a line end at position 9.
        const bool last = !whole || end + 1 == text.size();
        // A line without its line end is refused even if it parses, because a record appended
        // after it would run on in the same line.
        if (!result || !whole) {
            if (last) {
                results.TornEnd = true;
                return true;
            }
            error = path + ": line " + std::to_string(lineNumber) +
                    " is no result of a run; the file holds one JSON object a line";
            return false;
        }
        results.Lines.push_back(std::move(line));
        // end is a real position here, since the case without a line end has returned above.
        begin = end + 1;
        // Counts the characters up to and including the line end of the last good record. It stays
        // before a torn end, marking where the sound part stops.
        results.SoundBytes = begin;
    }
    return true;
}

// Checks that the lines are of one plan and hold its runs 0 to runs_in_plan - 1 once each. It also
// sorts them by run in place, the order Aggregate needs; they are sorted even when runs turn out
// to be missing or doubled.
bool CompleteRuns(std::vector<TResultLine>& lines, std::string& error) {
    if (lines.empty()) {
        error = "no run is there";
        return false;
    }
    // This refers to the front position, so after the sort it may be another line. That does no
    // harm, as plan and runs_in_plan are equal in all lines by then.
    const TJson& first = lines.front();
    for (const TJson& line : lines)
        if (line["plan"] != first["plan"] || line["runs_in_plan"] != first["runs_in_plan"]) {
            error = "results of two plans are mixed (plan " + first["plan"].get<std::string>() +
                    " and " + line["plan"].get<std::string>() + ")";
            return false;
        }
    std::stable_sort(lines.begin(), lines.end(), [](const TJson& a, const TJson& b) {
        return a["run"].get<std::size_t>() < b["run"].get<std::size_t>();
    });
    const std::size_t runs = first["runs_in_plan"].get<std::size_t>();
    std::vector<std::size_t> missing, duplicate;
    std::size_t expected = 0;
    for (const TJson& line : lines) {
        const std::size_t run = line["run"].get<std::size_t>();
        if (run < expected) {
            // The lines are sorted, so comparing with the last entry is enough to list a run once
            // however many copies it has.
            if (duplicate.empty() || duplicate.back() != run)
                duplicate.push_back(run);
            continue;
        }
        // The bound by runs keeps a run number far beyond the plan from listing runs the plan
        // never had.
        for (; expected < run && expected < runs; ++expected)
            missing.push_back(expected);
        expected = run + 1;
    }
    for (; expected < runs; ++expected)
        missing.push_back(expected);
    // After the sort the last line holds the highest run number, so it alone decides.
    const bool beyond = lines.back()["run"].get<std::size_t>() >= runs;
    if (missing.empty() && duplicate.empty() && !beyond)
        return true;
    error = "the runs of the plan (" + std::to_string(runs) + ") are not there once each:";
    if (!missing.empty())
        error += " missing runs " + RunList(missing) + ";";
    if (!duplicate.empty())
        error += " runs there more than once " + RunList(duplicate) + ";";
    if (beyond)
        error += " run " + lines.back()["run"].dump() + " lies beyond the plan;";
    // Drops the semicolon after the last part. At least one part was added, or the function would
    // have returned true above.
    error.pop_back();
    return false;
}

// Groups neighbouring lines of the same cell. The lines must be sorted by run, which keeps a
// cell's runs together because the plan numbers them cell by cell; a cell split up would come out
// as several entries.
std::vector<TCellAggregate> Aggregate(const std::vector<TResultLine>& sortedLines) {
    std::vector<TCellAggregate> cells;
    for (std::size_t i = 0; i < sortedLines.size();) {
        const TJson& head = sortedLines[i];
        const std::size_t cellIndex = head["cell"].get<std::size_t>();
        std::size_t end = i;
        // The head matches itself, so end moves at least one past i. The outer loop therefore
        // advances, and cell.Runs is never 0 in the division below.
        while (end < sortedLines.size() && sortedLines[end]["cell"] == head["cell"])
            ++end;
        TCellAggregate cell;
        cell.Cell = cellIndex;
        // The value is left out of the coordinates because a drawn one may differ between the runs
        // of a cell; its spread appears among the figures as "varied.".
        TJson points = TJson::array();
        for (const TJson& variation : head["variation"])
            points.push_back({{"file", variation["file"]},
                              {"section", variation["section"]},
                              {"key", variation["key"]},
                              {"point", variation["point"]}});
        cell.Coordinates = {
            {"consist", head["consist"]}, {"scenario", head["scenario"]}, {"variation", points}};
        cell.Runs = end - i;
        for (const TEvent& event : Events) {
            std::size_t showed = 0;
            for (std::size_t r = i; r < end; ++r)
                showed += event.Showed(sortedLines[r]) ? 1 : 0;
            // The casts avoid integer division: 3 runs of 20 give 0.15, not 0.
            cell.Shares.push_back(
                {event.Name, static_cast<double>(showed) / static_cast<double>(cell.Runs)});
        }
        // Names are gathered over all runs of the cell, since a failed first run has no figures
        // and would hide those of the others.
        std::vector<std::string> names;
        for (std::size_t r = i; r < end; ++r)
            for (const auto& [name, value] : Figures(sortedLines[r]))
                AddName(names, name);
        for (const std::string& name : names) {
            // Nulls are skipped, so the count of a figure may be lower than the cell's number of
            // runs. The lines are walked again for each name, so the work grows with names times
            // runs.
            std::vector<double> values;
            for (std::size_t r = i; r < end; ++r)
                for (const auto& [figure, value] : Figures(sortedLines[r]))
                    if (figure == name && value->is_number())
                        values.push_back(value->get<double>());
            cell.Figures.emplace_back(name, FigureStats(values));
        }
        cells.push_back(std::move(cell));
        i = end;
    }
    return cells;
}

// Makes one row per line. The figure and measure columns are the union over all lines, so runs of
// different scenarios share one table and leave empty what they lack.
std::string ResultsCsv(const std::vector<TResultLine>& sortedLines) {
    std::vector<std::string> figures, measures, variations;
    for (const TJson& line : sortedLines) {
        for (auto it = line["figures"].begin(); it != line["figures"].end(); ++it)
            AddName(figures, it.key());
        for (auto it = line["measures"].begin(); it != line["measures"].end(); ++it)
            AddName(measures, it.key());
    }
    // The variation columns come from the first line alone, and rows fill them by position. The
    // lines must therefore be of one plan, with the same variations in the same order.
    if (!sortedLines.empty())
        for (const TJson& variation : sortedLines.front()["variation"])
            variations.push_back(VariationName(variation));

    // The order of the columns here must match the order in which row is filled below; nothing
    // else ties a value to its heading.
    std::vector<std::string> header = {"run", "cell", "consist", "scenario"};
    header.insert(header.end(), variations.begin(), variations.end());
    header.insert(header.end(), {"seed", "status", "error"});
    header.insert(header.end(), figures.begin(), figures.end());
    for (const std::string& measure : measures)
        header.push_back(MeasureName(measure));
    header.push_back("expectations_failed");
    std::string csv;
    for (std::size_t i = 0; i < header.size(); ++i)
        csv += (i == 0 ? "" : ",") + CsvField(header[i]);
    csv += "\n";
    for (const TJson& line : sortedLines) {
        std::vector<std::string> row = {Number(line["run"]), Number(line["cell"]),
                                        line["consist"].get<std::string>(),
                                        line["scenario"].get<std::string>()};
        for (const TJson& variation : line["variation"])
            row.push_back(Number(variation["value"]));
        row.push_back(Number(line["seed"]));
        row.push_back(Number(line["status"]));
        row.push_back(line["error"].is_string() ? line["error"].get<std::string>() : "");
        // A figure the run lacks still adds an empty field, so the later fields stay under their
        // headings.
        for (const std::string& figure : figures)
            row.push_back(line["figures"].contains(figure) ? Number(line["figures"][figure]) : "");
        for (const std::string& measure : measures)
            row.push_back(line["measures"].contains(measure) ? Number(line["measures"][measure])
                                                             : "");
        row.push_back(Number(line["expectations_failed"]));
        for (std::size_t i = 0; i < row.size(); ++i)
            csv += (i == 0 ? "" : ",") + CsvField(row[i]);
        csv += "\n";
    }
    return csv;
}

std::string AggregateJson(const std::vector<TCellAggregate>& cells, const std::string& digest,
                          std::size_t runs) {
    TJson json;
    json["plan"] = digest;
    json["runs"] = runs;
    json["cells"] = TJson::array();
    for (const TCellAggregate& cell : cells) {
        TJson entry;
        entry["cell"] = cell.Cell;
        // The coordinates are copied into the entry itself, so consist, scenario and variation
        // stand beside "cell" instead of in an object of their own.
        for (auto it = cell.Coordinates.begin(); it != cell.Coordinates.end(); ++it)
            entry[it.key()] = it.value();
        entry["runs"] = cell.Runs;
        for (const TEventShare& share : cell.Shares)
            entry["shares"][share.Name] = share.Share;
        entry["figures"] = TJson::object();
        for (const auto& [name, stats] : cell.Figures) {
            TJson& figure = entry["figures"][name];
            // A figure without statistics keeps its name with a count of 0 and no further keys, so
            // a reader has to check the count before asking for a mean.
            figure["count"] = stats ? stats->Count : 0;
            if (!stats)
                continue;
            figure["mean"] = stats->Mean;
            figure["sd"] = stats->Sd;
            figure["min"] = stats->Min;
            figure["p5"] = stats->P5;
            figure["p50"] = stats->P50;
            figure["p95"] = stats->P95;
            figure["max"] = stats->Max;
        }
        json["cells"].push_back(std::move(entry));
    }
    return json.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

std::string AggregateText(const std::vector<TCellAggregate>& cells) {
    std::string text;
    char row[320];
    for (const TCellAggregate& cell : cells) {
        text += "cell " + std::to_string(cell.Cell) + ": " +
                cell.Coordinates["consist"].get<std::string>() + ", " +
                cell.Coordinates["scenario"].get<std::string>();
        for (const TJson& point : cell.Coordinates["variation"])
            text += ", " + VariationName(point) + " " + point["point"].get<std::string>();
        text += " (" + std::to_string(cell.Runs) + (cell.Runs == 1 ? " run)\n" : " runs)\n");
        // This space and the one that starts each share together make the indent of two.
        text += " ";
        for (const TEventShare& share : cell.Shares) {
            std::snprintf(row, sizeof row, " %s %.3f", share.Name.c_str(), share.Share);
            text += row;
        }
        text += "\n";
        std::snprintf(row, sizeof row, "  %-40s %6s %12s %12s %12s %12s %12s %12s %12s\n", "figure",
                      "count", "mean", "sd", "min", "p5", "p50", "p95", "max");
        text += row;
        // A figure without statistics shows its count of 0 and leaves the other columns blank, so
        // that no made-up zeros appear as results.
        for (const auto& [name, stats] : cell.Figures) {
            if (!stats) {
                std::snprintf(row, sizeof row, "  %-40s %6d\n", name.c_str(), 0);
            } else {
                std::snprintf(row, sizeof row,
                              "  %-40s %6zu %12.6g %12.6g %12.6g %12.6g %12.6g %12.6g %12.6g\n",
                              name.c_str(), stats->Count, stats->Mean, stats->Sd, stats->Min,
                              stats->P5, stats->P50, stats->P95, stats->Max);
            }
            text += row;
        }
    }
    return text;
}

// The figure is named as Figures names it, with the prefix "varied." or "scenario." where one
// applies. Runs with a null or missing value are skipped, so a position in the result is not a run
// number, and an unknown name gives an empty list.
std::vector<double> FigureValues(const std::vector<TResultLine>& sortedLines,
                                 const std::string& figure) {
    std::vector<double> values;
    for (const TJson& line : sortedLines)
        for (const auto& [name, value] : Figures(line))
            if (name == figure && value->is_number())
                values.push_back(value->get<double>());
    return values;
}
