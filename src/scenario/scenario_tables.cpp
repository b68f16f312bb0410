// Reading the TOML files of scenarios and batch plans: the checks of tables and values, the
// consist table both share, and the messages at the place of a mistake.
#include "scenario_tables.h"

#include "bench.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

// Throws rather than returns, so the readers need no error path of their own: the fault unwinds
// through them to ReadTomlText, which turns it into the message. Only where the region begins is
// kept.
void FailAt(const toml::source_region& where, const std::string& what) {
    throw TTomlFault{where.begin, what};
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// node type added later.
std::string TypeWords(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return "a string";
    case toml::node_type::integer:
        return "an integer";
    case toml::node_type::floating_point:
        return "a number";
    case toml::node_type::boolean:
        return "true or false";
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
        return "a date or time";
    case toml::node_type::none:
        break;
    }
    return "nothing";
}

// The fault points at the key's value when the key is present and at the whole table when it is
// absent. Callers build what before the call, even when the check holds.
void Require(bool holds, const TTomlTable& table, const char* key, const std::string& what) {
    if (holds)
        return;
    const toml::node* node = table.Node(key);
    FailAt(node ? node->source() : table.Source(), table.Key(key) + " " + what);
}

std::string FindVehicleFile(const std::string& name, const std::filesystem::path& dir,
                            const std::string& vehicleDir, const TTomlTable& table, const char* key,
                            const std::string& reading) {
    // With an error code, is_regular_file does not throw; a path that cannot be examined counts as
    // not found and the search goes on.
    std::error_code ignored;
    const std::filesystem::path given(name);
    if (given.is_absolute()) {
        if (std::filesystem::is_regular_file(given, ignored))
            return name;
    } else {
        const std::filesystem::path beside = dir / given;
        if (std::filesystem::is_regular_file(beside, ignored))
            return beside.lexically_normal().string();
        if (!vehicleDir.empty()) {
            const std::filesystem::path inData = std::filesystem::path(vehicleDir) / given;
            if (std::filesystem::is_regular_file(inData, ignored))
                return inData.lexically_normal().string();
        }
    }
    Require(false, table, key,
            "names \"" + name + "\", which is neither next to " + reading +
                (vehicleDir.empty() ? std::string() : " nor in " + vehicleDir));
    // Not reached, since Require(false) throws; Require is not marked noreturn, so the function
    // still needs a return here.
    return {};
}

namespace {

std::string FlagsText(const TTomlTable& table, const std::string& otherwise) {
    const std::optional<std::int64_t> flags = table.Integer("flags");
    // Tests for presence, not value: a written 0 gives "0" and does not fall back to otherwise.
    if (!flags)
        return otherwise;
    Require(*flags >= 0 && *flags <= 255, table, "flags",
            "must lie from 0 to 255 (1 mechanical, 2 brake pipe, 4 control lines), not " +
                std::to_string(*flags));
    return std::to_string(*flags);
}

} // namespace

std::vector<TScenarioVehicle> ReadConsistTable(const toml::table& node, const std::string& where,
                                               const std::filesystem::path& dir,
                                               const std::string& vehicleDir,
                                               const std::string& reading) {
    std::vector<TScenarioVehicle> vehicles;
    const TTomlTable consist(node, where, {"leading", "flags", "hauled"});
    const std::optional<std::string> leading = consist.Text("leading");
    if (!leading)
        consist.Missing("leading", "the leading vehicle's characteristics file");
    // 3 is 1 + 2, mechanical coupling and brake pipe. The result also serves as the default for
    // every hauled entry without flags of its own.
    const std::string flags = FlagsText(consist, "3");
    vehicles.push_back(
        {FindVehicleFile(*leading, dir, vehicleDir, consist, "leading", reading), flags});
    // Strips the brackets from where to name the nested list: in "[consist]" the name starts at 1
    // and the "]" is at 8, so 7 characters are taken, giving "[[consist.hauled]]".
    const std::string hauledName =
        "[[" +
        where.substr(where.find_first_not_of('['), where.find(']') - where.find_first_not_of('[')) +
        ".hauled]]";
    for (const toml::table* entry : consist.Tables("hauled")) {
        const TTomlTable hauled(*entry, hauledName, {"file", "count", "flags"});
        const std::optional<std::string> file = hauled.Text("file");
        if (!file)
            hauled.Missing("file", "a characteristics file");
        const std::int64_t count = hauled.Integer("count").value_or(1);
        // Must come before the cast to size_t below, which would turn a negative count into a huge
        // one.
        Require(count >= 1, hauled, "count", "must be at least 1, not " + std::to_string(count));
        // The leading vehicle already takes a slot. Once the consist is full, room is 0 and any
        // further entry fails, as count is at least 1.
        const std::int64_t room = TBench::SlotCount - static_cast<std::int64_t>(vehicles.size());
        Require(count <= room, hauled, "count",
                "makes the consist longer than the bench's " + std::to_string(TBench::SlotCount) +
                    " vehicles: " + std::to_string(room) + " more fit");
        const TScenarioVehicle vehicle{
            FindVehicleFile(*file, dir, vehicleDir, hauled, "file", reading),
            FlagsText(hauled, flags)};
        // The file is looked up once per entry; a count of 3 appends three equal vehicles in a
        // row.
        vehicles.insert(vehicles.end(), static_cast<std::size_t>(count), vehicle);
    }
    return vehicles;
}

bool ReadTomlText(const std::string& text, const std::string& path,
                  const std::function<void(const toml::table&)>& read, std::string& error) {
    try {
        toml::table document;
        try {
            // The parser's own error becomes a TTomlFault, which the outer try catches, so syntax
            // mistakes and faults from read share one message format.
            document = toml::parse(text, path);
        } catch (const toml::parse_error& parseError) {
            throw TTomlFault{parseError.source().begin,
                             "not a TOML document: " + std::string(parseError.description())};
        }
        // The document lives only until this function returns, so read must copy what it wants to
        // keep, not hold pointers to its tables.
        read(document);
    } catch (const TTomlFault& fault) {
        error = path + ":" + std::to_string(fault.At.line) + ":" + std::to_string(fault.At.column) +
                ": " + fault.What;
        return false;
    }
    return true;
}

bool ReadWholeText(const std::string& path, const char* what, std::string& text,
                   std::string& error) {
    // Binary mode keeps the line ends as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        error = path + ": cannot open " + what + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    // An empty file sets the fail bit on content, but str() still gives an empty text, and the
    // function returns true.
    content << file.rdbuf();
    text = content.str();
    return true;
}
