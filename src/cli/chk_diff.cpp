// The figures of two characteristics files set side by side.
#include "chk_diff.h"

#include "mctools.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

namespace {

// The section markers of the file format.
constexpr std::array<const char*, 16> SectionMarkers = {
    "Param.",      "Load:",  "Dimensions:", "Wheels:", "Brake:", "BuffCoupl.", "BuffCoupl1.",
    "BuffCoupl2.", "Cntrl.", "Light:",      "Clima:",  "Power:", "Engine:",    "MotorParamTable:",
    "Circuit:",    "RList:"};

// The tables that follow a section line, with the number of their first row.
struct TTable {
    const char* Marker;
    int FirstRow;
    const char* Columns; // the units of a row's columns after its first
};
constexpr TTable Tables[] = {
    {"Cntrl.", -1, "position; MPa (pipe), MPa (cylinder), fill rate, mode"},
    {"MotorParamTable:", 0, "step; N·m/A, A, V per rev/s, A[, relay mark]"},
    {"RList:", 0, "controller position, Ω, parallel groups, series motors[, relay mark]"},
};

// A key the loader reads, and the unit the file gives it in; empty for a word, a count or a
// ratio.
struct TKeyUnit {
    const char* Section;
    const char* Key;
    const char* Unit;
};

constexpr TKeyUnit KeyUnits[] = {
    {"Param.", "Category", ""},
    {"Param.", "M", "kg"},
    {"Param.", "Vmax", "km/h"},
    {"Param.", "PWR", "kW"},
    {"Param.", "HeatingP", "kW"},
    {"Param.", "LightP", "kW"},
    {"Param.", "SandCap", ""},
    {"Load:", "LoadAccepted", ""},
    {"Load:", "MaxLoad", "units of LoadQ"},
    {"Load:", "LoadQ", ""},
    {"Load:", "OverLoadFactor", ""},
    {"Load:", "LoadSpeed", "units of LoadQ/s"},
    {"Load:", "UnLoadSpeed", "units of LoadQ/s"},
    {"Dimensions:", "L", "m"},
    {"Dimensions:", "H", "m"},
    {"Dimensions:", "W", "m"},
    {"Dimensions:", "Cx", ""},
    {"Wheels:", "D", "m"},
    {"Wheels:", "Tw", "m"},
    {"Wheels:", "AIM", "kg·m²"},
    {"Wheels:", "Axle", ""},
    {"Wheels:", "BearingType", ""},
    {"Wheels:", "Ad", "m"},
    {"Wheels:", "Bd", "m"},
    {"Brake:", "BrakeType", ""},
    {"Brake:", "NBpA", ""},
    {"Brake:", "MBF", "kN"},
    {"Brake:", "MaxBP", "MPa"},
    {"Brake:", "BCN", ""},
    {"Brake:", "BCR", "m"},
    {"Brake:", "BCD", "m"},
    {"Brake:", "BCM", ""},
    {"Brake:", "HiPP", "MPa"},
    {"Brake:", "LoPP", "MPa"},
    {"Brake:", "Vv", "m³"},
    {"Brake:", "MinCP", "MPa"},
    {"Brake:", "MaxCP", "MPa"},
    {"Brake:", "CompressorSpeed", "MPa·10·m³/s"},
    {"Cntrl.", "BrakeSystem", ""},
    {"Cntrl.", "BCPN", ""},
    {"Cntrl.", "BDelay1", "s"},
    {"Cntrl.", "BDelay2", "s"},
    {"Cntrl.", "BDelay3", "s"},
    {"Cntrl.", "BDelay4", "s"},
    {"Cntrl.", "ASB", ""},
    {"Cntrl.", "LocalBrake", ""},
    {"Cntrl.", "MCPN", ""},
    {"Cntrl.", "SCPN", ""},
    {"Cntrl.", "AutoRelay", ""},
    {"Cntrl.", "CoupledCtrl", ""},
    {"Cntrl.", "IniCDelay", "s"},
    {"Cntrl.", "SCDelay", "s"},
    {"Engine:", "EngineType", ""},
    {"Engine:", "Ftmax", "N"},
    {"Engine:", "Volt", "V"},
    {"Engine:", "Trans", "teeth motor:wheel"},
    {"Engine:", "WindingRes", "Ω"},
    {"Engine:", "nmax", "rev/min"},
    {"Engine:", "DynamicBrakeType", ""},
    {"Circuit:", "CircuitRes", "Ω"},
    {"Circuit:", "IminLo", "A"},
    {"Circuit:", "IminHi", "A"},
    {"Circuit:", "ImaxLo", "A"},
    {"Circuit:", "ImaxHi", "A"},
    {"RList:", "RVent", ""},
    {"RList:", "RVentnmax", "rev/min"},
    {"RList:", "RVentCutOff", "Ω"},
    {"RList:", "Size", ""},
    {"Light:", "Light", ""},
    {"Light:", "AlterLight", ""},
    {"Clima:", "Heating", ""},
    {"Clima:", "AlterHeating", ""},
    {"Power:", "EnginePower", ""},
    {"Power:", "SystemPower", ""},
};

// The keys of a buffer and coupler line, the same for either end or both.
constexpr TKeyUnit CouplerKeyUnits[] = {
    {"", "CType", ""},  {"", "kC", "kN/m"}, {"", "DmaxC", "m"},  {"", "FmaxC", "kN"},
    {"", "kB", "kN/m"}, {"", "DmaxB", "m"}, {"", "FmaxB", "kN"}, {"", "beta", ""},
};

// The keys of a power source; on a lighting or heating line they carry the source's prefix
// ("L", "AlterL", "H", "AlterH"), on the power line none. The current collector's keys never
// carry one.
constexpr TKeyUnit PowerSourceKeyUnits[] = {
    {"", "PowerType", ""},
    {"", "TransducerInputV", "V"},
    {"", "GeneratorEngine", ""},
    {"", "Cap", ""},
    {"", "RS", ""},
    {"", "PowerTrans", ""},
    {"", "SteamPress", "MPa"},
    {"", "MaxVoltage", "V"},
    {"", "MaxCurrent", "A"},
    {"", "IntR", "Ω"},
};
constexpr TKeyUnit CollectorKeyUnits[] = {
    {"", "CollectorsNo", ""}, {"", "MinH", "m"}, {"", "MaxH", "m"}, {"", "CSW", "m"}};

struct TPowerLine {
    const char* Section;
    std::array<const char*, 2> Prefixes;
};
constexpr TPowerLine PowerLines[] = {
    {"Light:", {"L", "AlterL"}}, {"Clima:", {"H", "AlterH"}}, {"Power:", {"", ""}}};

template <std::size_t N>
const TKeyUnit* FindKey(const TKeyUnit (&table)[N], const std::string& section,
                        const std::string& key, bool anySection) {
    for (const TKeyUnit& entry : table)
        if ((anySection || section == entry.Section) && key == entry.Key)
            return &entry;
    return nullptr;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The entry of the unit table for the key of the section; null when the loader does not read it.
const TKeyUnit* KeyUnitOf(const std::string& section, const std::string& key) {
    if (const TKeyUnit* entry = FindKey(KeyUnits, section, key, false))
        return entry;
    if (StartsWith(section, "BuffCoupl"))
        return FindKey(CouplerKeyUnits, section, key, true);
    for (const TPowerLine& line : PowerLines) {
        if (section != line.Section)
            continue;
        if (const TKeyUnit* entry = FindKey(CollectorKeyUnits, section, key, true))
            return entry;
        for (const std::string prefix : line.Prefixes)
            if (StartsWith(key, prefix))
                if (const TKeyUnit* entry =
                        FindKey(PowerSourceKeyUnits, section, key.substr(prefix.size()), true))
                    return entry;
    }
    return nullptr;
}

const TTable* TableOf(const std::string& section) {
    for (const TTable& table : Tables)
        if (section == table.Marker)
            return &table;
    return nullptr;
}

// The words of a text separated by the given characters.
std::vector<std::pair<std::size_t, std::string>> WordsOf(const std::string& text,
                                                         const char* separators) {
    std::vector<std::pair<std::size_t, std::string>> words;
    std::size_t start = text.find_first_not_of(separators);
    while (start != std::string::npos) {
        const std::size_t end = text.find_first_of(separators, start);
        words.emplace_back(start, text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(separators, end);
    }
    return words;
}

// The markers of a section line by where they begin on it, in that order; empty for a line
// that is no section line.
std::vector<std::pair<std::size_t, std::string>> MarkersOf(const std::string& line) {
    std::vector<std::pair<std::size_t, std::string>> markers;
    if (line.find('/') != std::string::npos)
        return markers;
    const auto take = [&](const std::string& marker) {
        for (std::size_t at = line.find(marker); at != std::string::npos;
             at = line.find(marker, at + 1))
            markers.emplace_back(at, marker);
    };
    for (const char* marker : SectionMarkers)
        take(marker);
    std::sort(markers.begin(), markers.end());
    return markers;
}

bool SameNumber(const std::string& a, const std::string& b) {
    double x = 0.0, y = 0.0;
    std::int32_t errorPosition = 0;
    return ParseReal(a, x, errorPosition) && ParseReal(b, y, errorPosition) && x == y;
}

// Two values are the same when they have as many words and each pair is the same number or
// the same text.
bool SameValue(const std::string& a, const std::string& b) {
    const auto wordsA = WordsOf(a, " ");
    const auto wordsB = WordsOf(b, " ");
    if (wordsA.size() != wordsB.size())
        return false;
    for (std::size_t i = 0; i < wordsA.size(); ++i)
        if (wordsA[i].second != wordsB[i].second && !SameNumber(wordsA[i].second, wordsB[i].second))
            return false;
    return true;
}

} // namespace

std::optional<std::vector<TChkEntry>> ReadChkEntries(const std::string& path, std::string& error) {
    TTextFile file;
    if (!file.Open(path)) {
        error = "cannot read \"" + path + "\": " + WhyCannotOpen(path);
        return std::nullopt;
    }
    std::vector<TChkEntry> entries;
    // Where each section key stands in entries, so that a later line takes its place.
    std::map<std::pair<std::string, std::string>, std::size_t> placed;
    const auto put = [&](TChkEntry entry) {
        const auto at = placed.find({entry.Section, entry.Key});
        if (at != placed.end()) {
            entries[at->second] = std::move(entry);
            return;
        }
        placed[{entry.Section, entry.Key}] = entries.size();
        entries.push_back(std::move(entry));
    };
    const TTable* table = nullptr; // the table whose rows follow
    int row = 0;
    for (std::int32_t number = 1; !file.AtEnd(); ++number) {
        const std::string line = file.ReadLine();
        const auto markers = MarkersOf(line);
        if (markers.empty()) {
            const auto words = WordsOf(line, " \t");
            if (table && !words.empty() && line.find('/') == std::string::npos) {
                std::string value;
                for (const auto& word : words)
                    value += (value.empty() ? "" : " ") + word.second;
                put({table->Marker, "row " + std::to_string(row++), value, number});
            }
            continue;
        }
        table = nullptr;
        // On one line the loader takes the first occurrence of a key.
        std::set<std::pair<std::string, std::string>> onThisLine;
        for (const auto& [at, word] : WordsOf(line, " ")) {
            const std::size_t equals = word.find('=');
            if (equals == std::string::npos || equals == 0)
                continue;
            std::string section = markers.front().second;
            for (const auto& marker : markers)
                if (marker.first <= at)
                    section = marker.second;
            std::string key = word.substr(0, equals);
            // A word that runs on from its marker without a space ("Param.M=1") keeps the key.
            if (StartsWith(key, section))
                key = key.substr(section.size());
            if (key.empty() || !onThisLine.insert({section, key}).second)
                continue;
            put({section, key, word.substr(equals + 1), number});
        }
        for (const auto& marker : markers)
            if (const TTable* found = TableOf(marker.second)) {
                table = found;
                row = found->FirstRow;
            }
    }
    return entries;
}

bool IsKnownChkKey(const std::string& section, const std::string& key) {
    return KeyUnitOf(section, key) != nullptr;
}

std::string ChkKeyUnit(const std::string& section, const std::string& key) {
    if (StartsWith(key, "row "))
        if (const TTable* table = TableOf(section))
            return table->Columns;
    const TKeyUnit* entry = KeyUnitOf(section, key);
    return entry ? entry->Unit : "";
}

std::vector<TChkDifference> DiffChkEntries(const std::vector<TChkEntry>& a,
                                           const std::vector<TChkEntry>& b) {
    const auto find = [](const std::vector<TChkEntry>& entries, const TChkEntry& like) {
        return std::find_if(entries.begin(), entries.end(), [&](const TChkEntry& e) {
            return e.Section == like.Section && e.Key == like.Key;
        });
    };
    const auto difference = [](const TChkEntry& entry) {
        TChkDifference d;
        d.Section = entry.Section;
        d.Key = entry.Key;
        d.Unit = ChkKeyUnit(entry.Section, entry.Key);
        d.Known = StartsWith(entry.Key, "row ") || IsKnownChkKey(entry.Section, entry.Key);
        return d;
    };
    std::vector<TChkDifference> differences;
    for (const TChkEntry& entry : a) {
        const auto other = find(b, entry);
        if (other != b.end() && SameValue(entry.Value, other->Value))
            continue;
        TChkDifference d = difference(entry);
        d.A = entry.Value;
        if (other != b.end())
            d.B = other->Value;
        differences.push_back(std::move(d));
    }
    for (const TChkEntry& entry : b)
        if (find(a, entry) == a.end()) {
            TChkDifference d = difference(entry);
            d.B = entry.Value;
            differences.push_back(std::move(d));
        }
    return differences;
}
