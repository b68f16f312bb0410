// A batch plan: consists × scenarios × variation points × seeds, read from a TOML file or made
// from the command line, checked whole before any run.
#include "batch_plan.h"

#include "run.h"
#include "run_outputs.h"
#include "scenario_tables.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// The section markers of a characteristics file, as the loader looks for them.
const std::vector<std::string> SectionMarkers = {
    "Param.",      "Load:",  "Dimensions:", "Wheels:", "Brake:", "BuffCoupl.", "BuffCoupl1.",
    "BuffCoupl2.", "Cntrl.", "Light:",      "Clima:",  "Power:", "Engine:",    "MotorParamTable:",
    "Circuit:",    "RList:",
};

// The words Param. and Load: come out as "Param.", "Load:" with the quotes; an empty list gives an
// empty text.
std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "\"" : ", \"") + word + "\"";
    return text;
}

// "e499 + 5 x coach_bm238": the vehicles by their file names, runs of one file counted.
std::string ConsistLabel(const std::vector<TScenarioVehicle>& vehicles) {
    // Only neighbours are counted together, so the order of the train stays readable: files a, a,
    // b, a give "2 x a + b + a". Whole paths are compared but only the stem is shown, so equal
    // names from two folders remain separate items. The label goes into the fingerprint, and a
    // change of its form changes the digest of existing plans.
    std::string label;
    for (std::size_t i = 0; i < vehicles.size();) {
        std::size_t same = i + 1;
        while (same < vehicles.size() && vehicles[same].File == vehicles[i].File)
            ++same;
        const std::string name = std::filesystem::path(vehicles[i].File).stem().string();
        const std::size_t count = same - i;
        label += (label.empty() ? "" : " + ") +
                 (count > 1 ? std::to_string(count) + " x " + name : name);
        i = same;
    }
    return label;
}

// Ten digits hold at most 9999999999, so the conversion in ParseSeed can neither overflow nor
// throw. Signs, blanks and an empty text are refused.
bool IsDecimalDigits(const std::string& text) {
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ParseSeed(const std::string& text, std::uint32_t& seed) {
    if (!IsDecimalDigits(text))
        return false;
    const unsigned long long value = std::stoull(text);
    // Ten digits can still exceed 32 bits: 4294967296 passes the digit check and is stopped here.
    if (value > 4294967295ULL)
        return false;
    seed = static_cast<std::uint32_t>(value);
    return true;
}

// 64-bit FNV-1a, for the plan's digest.
std::uint64_t Fnv1a(const std::string& text) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : text) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed, and hosts
        // would disagree on the digest of the same plan.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The two numbers of [low, high] or [mean, sd].
std::pair<double, double> NumberPair(const TTomlTable& table, const char* key) {
    // The key must be present, as the node is used without a test; ReadVariation comes here only
    // with a key it has found.
    const toml::node* node = table.Node(key);
    const toml::array* array = node->as_array();
    // The size is tested before the items are touched. Integers count as numbers, so [1, 2] gives
    // 1.0 and 2.0. Infinite values and the order of the two are left to the caller.
    Require(array && array->size() == 2 && (*array)[0].is_number() && (*array)[1].is_number(),
            table, key, "must be a list of two numbers");
    return {*(*array)[0].value<double>(), *(*array)[1].value<double>()};
}

std::vector<double> NumberList(const TTomlTable& table, const char* key) {
    const toml::node* node = table.Node(key);
    const toml::array* array = node->as_array();
    Require(array && !array->empty(), table, key, "must be a list of one number or more");
    std::vector<double> numbers;
    for (const toml::node& item : *array) {
        // TOML has inf and nan among its floats, so being a number is not enough.
        if (!item.is_number() || !std::isfinite(*item.value<double>()))
            FailAt(item.source(), "each entry of " + table.Key(key) +
                                      " must be a finite number, not " + TypeWords(item));
        numbers.push_back(*item.value<double>());
    }
    return numbers;
}

// The kinds of a variation by their keys in the plan.
struct TKindKey {
    const char* Key;
    TVariationKind Kind;
};
constexpr TKindKey KindKeys[] = {
    {"values", TVariationKind::Values},
    {"scale", TVariationKind::Scales},
    {"uniform", TVariationKind::Uniform},
    {"normal", TVariationKind::Normal},
    {"uniform_scale", TVariationKind::UniformScale},
    {"normal_scale", TVariationKind::NormalScale},
};

// Checks one variation from the plan down to the file it names, so that a mistake shows before any
// run. Each step rests on the ones before: the values are dereferenced right after Missing and
// Require, which therefore must not return when they refuse.
TVariation ReadVariation(const TTomlTable& table, const std::filesystem::path& planDir,
                         const std::string& vehicleDir) {
    TVariation variation;
    // Kept so that a later variation of the same key can name this one in its message.
    variation.PlanLine = static_cast<std::int32_t>(table.Source().begin.line);
    const std::optional<std::string> file = table.Text("file");
    if (!file)
        table.Missing("file", "the characteristics file it varies");
    variation.File = FindVehicleFile(*file, planDir, vehicleDir, table, "file", "the plan");
    const std::optional<std::string> section = table.Text("section");
    if (!section)
        table.Missing("section", "the marker of the section that holds the key (\"Param.\")");
    // The marker must match whole, punctuation included: "Load:" is accepted and "Load" is not.
    Require(
        std::find(SectionMarkers.begin(), SectionMarkers.end(), *section) != SectionMarkers.end(),
        table, "section",
        "names no section of a characteristics file; the sections are " + Joined(SectionMarkers));
    variation.Section = *section;
    const std::optional<std::string> key = table.Text("key");
    if (!key)
        table.Missing("key", "the key it sets, without \"=\" (\"M\")");
    Require(!key->empty() && key->find_first_of("= /") == std::string::npos, table, "key",
            "must be a key's name without \"=\", blanks or \"/\"");
    variation.Key = *key;

    // Points at the one kind found so far. The loop goes on after a match, so that a second kind
    // in the same table is found and refused.
    const TKindKey* kind = nullptr;
    for (const TKindKey& candidate : KindKeys)
        if (table.Has(candidate.Key)) {
            // The message is put together even when the check passes, at which point kind may
            // still be null; hence the test inside it.
            Require(kind == nullptr, table, candidate.Key,
                    std::string("comes with \"") + (kind ? kind->Key : "") +
                        "\": a variation sets its values one way");
            kind = &candidate;
        }
    if (!kind)
        table.Missing("values", "or one of \"scale\", \"uniform\", \"normal\", "
                                "\"uniform_scale\", \"normal_scale\"");
    variation.Kind = kind->Kind;
    // Listed kinds fill Points and leave A and B alone; drawn kinds do the reverse.
    if (!variation.Drawn()) {
        variation.Points = NumberList(table, kind->Key);
    } else {
        std::tie(variation.A, variation.B) = NumberPair(table, kind->Key);
        const bool uniform = variation.Kind == TVariationKind::Uniform ||
                             variation.Kind == TVariationKind::UniformScale;
        // The two kinds of pair have different rules: [5, 2] is refused as a uniform range because
        // 5 is not below 2, but is a valid normal with mean 5 and deviation 2. The finite test is
        // needed because NumberPair lets inf through.
        Require(std::isfinite(variation.A) && std::isfinite(variation.B) &&
                    (uniform ? variation.A < variation.B : variation.B > 0.0),
                table, kind->Key,
                uniform ? "must be [low, high] with low below high"
                        : "must be [mean, standard deviation] with a deviation above 0");
    }

    // The key must be where the loader reads it; a scale needs a number to scale.
    std::string text, error;
    Require(ReadWholeText(variation.File, "the file", text, error), table, "file",
            "cannot be read: " + error);
    const std::vector<TChkValuePlace> places =
        FindChkValues(text, variation.Section, variation.Key);
    // Without a place in the file, PrepareInputs would have nowhere to put the value. The use of
    // places[0] below relies on this check too.
    Require(!places.empty(), table, "key",
            "names \"" + variation.Key + "=\", which is in no \"" + variation.Section +
                "\" line of " + variation.File);
    const std::string value = text.substr(places[0].Begin, places[0].End - places[0].Begin);
    std::int32_t errorPosition = 0;
    // FileValue is taken from the first place only. A value that is no number is accepted for the
    // kinds that do not scale, since they put a number of their own in its place.
    const bool numeric = ParseReal(value, variation.FileValue, errorPosition);
    const bool scaled = variation.Kind == TVariationKind::Scales ||
                        variation.Kind == TVariationKind::UniformScale ||
                        variation.Kind == TVariationKind::NormalScale;
    Require(numeric || !scaled, table, "key",
            "holds '" + value + "' in line " + std::to_string(places[0].Line) + " of " +
                variation.File + ", which is no number to scale");
    return variation;
}

// A scenario next to the plan wins over a standard one of the same name, and an absolute path is
// tried only as given. For a plan named without a folder planDir is empty, so its neighbours are
// looked for in the current directory.
std::string FindScenarioFile(const std::string& name, const std::filesystem::path& planDir,
                             const toml::node& node) {
    std::error_code ignored;
    const std::filesystem::path given(name);
    std::vector<std::filesystem::path> candidates;
    if (given.is_absolute())
        candidates = {given};
    else
        candidates = {planDir / given, std::filesystem::path(StandardScenarioDir()) / given};
    for (const std::filesystem::path& candidate : candidates)
        if (std::filesystem::is_regular_file(candidate, ignored))
            return candidate.lexically_normal().string();
    FailAt(node.source(), "the scenario \"" + name + "\" is neither next to the plan nor in " +
                              StandardScenarioDir());
}

// The order of the parts matters. The scenarios decide whether the plan is on the test track,
// which the consists are checked against, and the variations call CellVehicles, which needs the
// flags, scenarios and consists in place. A refusal leaves by way of Require, FailAt or Missing,
// with the plan filled only in part.
void ReadPlan(const toml::table& document, const std::filesystem::path& planDir,
              const std::string& vehicleDir, TBatchPlan& plan) {
    const TTomlTable root(document, "the plan",
                          {"description", "seeds", "seconds", "manual", "flags", "consist",
                           "scenarios", "variation"});
    const toml::node* seeds = root.Node("seeds");
    if (!seeds)
        root.Missing("seeds", "\"A..B\" or a list of seeds");
    // A text follows the same rules as --seeds. A list keeps its order, which decides the seed
    // that each run index gets.
    if (seeds->is_string()) {
        std::string error;
        if (!ParseSeeds(*seeds->value<std::string>(), plan.Seeds, error))
            FailAt(seeds->source(), root.Key("seeds") + " " + error);
    } else if (const toml::array* list = seeds->as_array(); list && !list->empty()) {
        for (const toml::node& item : *list) {
            // May be empty for an entry that is no integer, so is_integer() is asked before each
            // use of the value, in the message as well.
            const std::optional<std::int64_t> seed = item.value<std::int64_t>();
            if (!item.is_integer() || *seed < 0 || *seed > 4294967295LL)
                FailAt(item.source(),
                       "each entry of " + root.Key("seeds") +
                           " must be a seed from 0 to 4294967295, not " +
                           (item.is_integer() ? std::to_string(*seed) : TypeWords(item)));
            plan.Seeds.push_back(static_cast<std::uint32_t>(*seed));
        }
    } else {
        FailAt(seeds->source(), root.Key("seeds") + " must be \"A..B\" or a list of seeds, not " +
                                    (seeds->is_array() ? "an empty list" : TypeWords(*seeds)));
    }
    plan.SecondsLimit = root.Real("seconds", "s of simulated time", plan.SecondsLimit);
    // A nan fails the comparison too and is refused with the rest.
    Require(plan.SecondsLimit > 0.0 && plan.SecondsLimit <= LongestRunSeconds, root, "seconds",
            "must lie above 0 and up to " + std::to_string(LongestRunSeconds) + " s");
    plan.Manual = root.Flag("manual").value_or(false);
    // The flags are bits that add up, so 3 stands for mechanical and brake pipe together. They are
    // kept as text, the form in which vehicles and run settings carry them.
    if (const std::optional<std::int64_t> flags = root.Integer("flags")) {
        Require(*flags >= 0 && *flags <= 255, root, "flags",
                "must lie from 0 to 255 (1 mechanical, 2 brake pipe, 4 control lines), not " +
                    std::to_string(*flags));
        plan.FlagsText = std::to_string(*flags);
    }

    if (const toml::node* scenarios = root.Node("scenarios")) {
        const toml::array* list = scenarios->as_array();
        Require(list && !list->empty(), root, "scenarios",
                "must be a list of scenario files; leave it out for the test track");
        for (const toml::node& item : *list) {
            if (!item.is_string())
                FailAt(item.source(), "each entry of " + root.Key("scenarios") +
                                          " must be a scenario file, not " + TypeWords(item));
            const std::string path = FindScenarioFile(*item.value<std::string>(), planDir, item);
            TPlanScenario scenario;
            scenario.Scenario.emplace();
            std::string error;
            if (!LoadScenario(path, SampleVehicleFolder(), *scenario.Scenario, error))
                FailAt(item.source(), "the scenario is refused: " + error);
            scenario.Label = scenario.Scenario->Name;
            plan.Scenarios.push_back(std::move(scenario));
        }
    } else {
        // An entry without a scenario stands for the test track. It also keeps the list from being
        // empty, which matters because Cell divides by its size.
        plan.Scenarios.push_back({"test track", std::nullopt});
    }
    // The test track never shares the list with scenario files, so the first entry answers for the
    // whole plan.
    const bool testTrack = !plan.Scenarios.front().Scenario;

    for (const toml::table* entry : root.Tables("consist")) {
        TPlanConsist consist;
        consist.Vehicles = ReadConsistTable(*entry, "[[consist]]", planDir, vehicleDir, "the plan");
        consist.Label = ConsistLabel(consist.Vehicles);
        const std::string& flags = consist.Vehicles.front().FlagsText;
        // RunOne hands only the first vehicle's flags to a run on the test track; mixed flags
        // would be replaced by that one value without a word.
        for (const TScenarioVehicle& vehicle : consist.Vehicles)
            if (testTrack && vehicle.FlagsText != flags)
                FailAt(entry->source(),
                       "[[consist]] couples its vehicles with different flags; a run on the "
                       "test track takes one value for the whole consist (a scenario takes them "
                       "vehicle by vehicle)");
        plan.Consists.push_back(std::move(consist));
    }
    // The empty vehicle list is a marker: CellVehicles then takes the scenario's own vehicles or
    // the sample consist. It also keeps the number of consists, and so of cells, above zero.
    if (plan.Consists.empty())
        plan.Consists.push_back({testTrack ? "sample" : "scenario's own", {}});

    for (const toml::table* entry : root.Tables("variation")) {
        const TTomlTable table(*entry, "[[variation]]",
                               {"file", "section", "key", "values", "scale", "uniform", "normal",
                                "uniform_scale", "normal_scale"});
        TVariation variation = ReadVariation(table, planDir, vehicleDir);
        // Of two variations of one key only the later value would remain in the copy. Different
        // keys of one file may be varied together.
        for (const TVariation& other : plan.Variations)
            Require(!(SameFile(other.File, variation.File) && other.Section == variation.Section &&
                      other.Key == variation.Key),
                    table, "key",
                    "is varied already by the variation in line " + std::to_string(other.PlanLine));
        // A variation of a file no run loads would vary nothing.
        bool loaded = false;
        // Variation points do not change which files are loaded, so consists times scenarios are
        // enough to look through. The number is split as in TBatchPlan::Cell: with 2 scenarios,
        // cell 3 is consist 1 with scenario 1.
        for (std::size_t cell = 0; cell < plan.Consists.size() * plan.Scenarios.size() && !loaded;
             ++cell)
            for (const TScenarioVehicle& vehicle : plan.CellVehicles(
                     {cell / plan.Scenarios.size(), cell % plan.Scenarios.size(), {}}))
                loaded = loaded || SameFile(vehicle.File, variation.File);
        Require(loaded, table, "file",
                "names " + variation.File + ", which is in no consist of the plan");
        plan.Variations.push_back(std::move(variation));
    }
    const double runs =
        static_cast<double>(plan.CellCount()) * static_cast<double>(plan.Seeds.size());
    if (runs > static_cast<double>(MostBatchRuns))
        FailAt(document.source(),
               "the plan holds " + std::to_string(static_cast<std::uint64_t>(runs)) +
                   " runs; a batch takes at most " + std::to_string(MostBatchRuns));
}

} // namespace

// Every combination is a cell of its own: 2 consists, 3 scenarios and one variation of 4 points
// make 24. Without variations it is consists times scenarios.
std::size_t TBatchPlan::CellCount() const {
    std::size_t cells = Consists.size() * Scenarios.size();
    for (const TVariation& variation : Variations)
        cells *= variation.PointCount();
    return cells;
}

// Takes the index apart like a number with mixed bases: the last variation changes fastest and the
// consist slowest. With 2 scenarios and variations of 3 and 4 points, index 31 gives point 3 of
// the second (31 = 7 × 4 + 3), point 1 of the first (7 = 2 × 3 + 1), then scenario 0 and consist 1
// from the 2 left over.
TPlanCell TBatchPlan::Cell(std::size_t index) const {
    TPlanCell cell;
    cell.Points.resize(Variations.size());
    // Counts from the last variation down to 0; the test comes before the decrement, so the
    // unsigned index is valid throughout the body.
    for (std::size_t v = Variations.size(); v-- > 0;) {
        cell.Points[v] = index % Variations[v].PointCount();
        index /= Variations[v].PointCount();
    }
    cell.Scenario = index % Scenarios.size();
    cell.Consist = index / Scenarios.size();
    return cell;
}

// The seeds change fastest, so the runs of a cell are neighbours: with 10 seeds, run 37 is cell 3
// with the eighth seed. Results files know runs by this index alone, so another numbering would
// give recorded lines a different meaning.
TPlanRun TBatchPlan::Run(std::size_t index) const {
    return {index, index / Seeds.size(), Seeds[index % Seeds.size()]};
}

// A consist of the plan goes before the scenario's own vehicles, and the sample consist comes
// last. The list is returned by value, so PrepareInputs can point its vehicles at varied copies
// without touching the plan.
std::vector<TScenarioVehicle> TBatchPlan::CellVehicles(const TPlanCell& cell) const {
    if (!Consists[cell.Consist].Vehicles.empty())
        return Consists[cell.Consist].Vehicles;
    if (const std::optional<TScenario>& scenario = Scenarios[cell.Scenario].Scenario)
        return scenario->Vehicles;
    std::vector<TScenarioVehicle> vehicles;
    for (const std::string& file : SampleConsistFiles())
        vehicles.push_back({file, FlagsText});
    return vehicles;
}

// What goes in here decides which recorded runs count as runs of the same plan. The plan's path,
// its description and its line numbers stay out. A new setting that changes results has to be
// added, or --resume and merge would mix runs made with different values of it.
std::string TBatchPlan::Fingerprint() const {
    // Files by their names and bytes, not their paths: shards on hosts that keep the same files
    // in other folders run the same plan.
    const auto file = [](const std::string& path) {
        std::string bytes, ignored;
        ReadWholeText(path, "the file", bytes, ignored);
        return std::filesystem::path(path).filename().string() + ":" + std::to_string(Fnv1a(bytes));
    };
    std::string text;
    AppendNumber(text, SecondsLimit);
    text += Manual ? " manual " : " ai ";
    text += FlagsText + "\n";
    for (const std::uint32_t seed : Seeds)
        text += std::to_string(seed) + " ";
    // CellVehicles has already settled the defaults, so an edited vehicle of the sample consist
    // changes the digest as well. Variations are listed once after this loop and not multiplied
    // into the cells.
    for (std::size_t consist = 0; consist < Consists.size(); ++consist)
        for (std::size_t scenario = 0; scenario < Scenarios.size(); ++scenario) {
            text += "\ncell " + Consists[consist].Label + "|" + Scenarios[scenario].Label;
            if (const std::optional<TScenario>& own = Scenarios[scenario].Scenario)
                text += "|" + file(own->Path);
            for (const TScenarioVehicle& vehicle : CellVehicles({consist, scenario, {}}))
                text += "|" + file(vehicle.File) + "|" + vehicle.FlagsText;
        }
    for (const TVariation& variation : Variations) {
        // The kind goes in as its number, so a new order of TVariationKind would change the
        // digests of plans already run.
        text += "\nvariation " + file(variation.File) + "|" + variation.Section + "|" +
                variation.Key + "|" + std::to_string(static_cast<int>(variation.Kind));
        for (const double point : variation.Points) {
            text += " ";
            AppendNumber(text, point);
        }
        text += " ";
        AppendNumber(text, variation.A);
        text += " ";
        AppendNumber(text, variation.B);
    }
    // 64 bits make 16 hexadecimal digits, plus the closing zero. Padding with zeros keeps the
    // length the same for small hashes.
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(Fnv1a(text)));
    return digest;
}

bool ParseSeeds(const std::string& text, std::vector<std::uint32_t>& seeds, std::string& error) {
    const std::size_t dots = text.find("..");
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    // A single seed is parsed into both ends, so "7" means 7 to 7. The text is split at the first
    // "..", so in "1..2..3" the second part is "2..3", which is refused as no number.
    const bool read = dots == std::string::npos ? ParseSeed(text, first) && ParseSeed(text, last)
                                                : ParseSeed(text.substr(0, dots), first) &&
                                                      ParseSeed(text.substr(dots + 2), last);
    if (!read) {
        error = "'" + text +
                "' is not a seed range: write \"A..B\" or one seed, in decimal "
                "digits from 0 to 4294967295";
        return false;
    }
    if (last < first) {
        error = "'" + text + "' is an empty range: " + std::to_string(last) + " comes before " +
                std::to_string(first);
        return false;
    }
    // The difference is compared, not the count, because for 0..4294967295 the count would wrap to
    // 0 in 32 bits. The message widens to 64 bits before it adds 1.
    if (last - first >= MostBatchRuns) {
        error = "'" + text + "' holds " + std::to_string(std::uint64_t{last} - first + 1) +
                " seeds; a batch takes at most " + std::to_string(MostBatchRuns) + " runs";
        return false;
    }
    // Touched only after all checks, so a refused text leaves the caller's seeds as they were.
    seeds.clear();
    // The counter is wider than the seeds: for 4294967294..4294967295 a 32-bit one would wrap to 0
    // after the last seed and the loop would not end.
    for (std::uint64_t seed = first; seed <= last; ++seed)
        seeds.push_back(static_cast<std::uint32_t>(seed));
    return true;
}

bool ParsePlan(const std::string& text, const std::string& path, const std::string& vehicleDir,
               TBatchPlan& plan, std::string& error) {
    // Starts from a fresh plan so that nothing of an earlier one stays. When false is returned,
    // the plan may be filled in part and is not to be run.
    plan = TBatchPlan{};
    plan.Path = path;
    return ReadTomlText(
        text, path,
        [&](const toml::table& document) {
            // The plan's own folder is the base for the relative names in it.
            ReadPlan(document, std::filesystem::path(path).parent_path(), vehicleDir, plan);
        },
        error);
}

bool LoadPlan(const std::string& path, const std::string& vehicleDir, TBatchPlan& plan,
              std::string& error) {
    std::string text;
    // ParsePlan is not reached when the file cannot be read, so the plan is then left untouched.
    return ReadWholeText(path, "the plan", text, error) &&
           ParsePlan(text, path, vehicleDir, plan, error);
}

// Builds the same structure as ReadPlan, without variations and with the default time limit, which
// RunBatch may replace. There is exactly one scenario entry and one consist, so the number of runs
// is the number of seeds, which ParseSeeds has limited already.
bool PlanFromOptions(const std::string& seeds, const std::string& scenarioPath,
                     const std::vector<std::string>& files, const std::string& flagsText,
                     bool manual, TBatchPlan& plan, std::string& error) {
    plan = TBatchPlan{};
    plan.Manual = manual;
    plan.FlagsText = flagsText;
    if (!ParseSeeds(seeds, plan.Seeds, error)) {
        error = "--seeds: " + error;
        return false;
    }
    if (scenarioPath.empty()) {
        plan.Scenarios.push_back({"test track", std::nullopt});
    } else {
        TPlanScenario scenario;
        scenario.Scenario.emplace();
        if (!LoadScenario(scenarioPath, SampleVehicleFolder(), *scenario.Scenario, error))
            return false;
        scenario.Label = scenario.Scenario->Name;
        plan.Scenarios.push_back(std::move(scenario));
    }
    TPlanConsist consist;
    // One flags text for every vehicle, as a run on the test track needs it. Without files the
    // list stays empty and CellVehicles supplies the vehicles.
    for (const std::string& file : files)
        consist.Vehicles.push_back({file, flagsText});
    // The same labels as ReadPlan gives to a plan that names no consist; they are part of the
    // digest, so the two places must agree.
    consist.Label = files.empty() ? (scenarioPath.empty() ? "sample" : "scenario's own")
                                  : ConsistLabel(consist.Vehicles);
    plan.Consists.push_back(std::move(consist));
    return true;
}
