// Reading the TOML files of scenarios and batch plans: every table checked key by key against
// what it may hold, and a mistake reported where it was made, as "file:line:column: what".
#pragma once

#include "scenario.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A mistake in the file, where it was made; thrown by the readers, caught by ReadTomlText.
struct TTomlFault {
    toml::source_position At;
    std::string What;
};

[[noreturn]] void FailAt(const toml::source_region& where, const std::string& what);

// What a node holds, in words for a message: "a string", "an integer", "a number"...
std::string TypeWords(const toml::node& node);

// One table of the file: its keys checked against those it may hold when it is opened.
class TTomlTable {
public:
    TTomlTable(const toml::table& table, std::string name, std::vector<std::string> known)
        : Table(table), Name(std::move(name)) {
        for (auto&& [key, node] : table) {
            (void)node;
            if (std::find(known.begin(), known.end(), std::string(key.str())) != known.end())
                continue;
            std::string list;
            for (const std::string& k : known)
                list += (list.empty() ? "" : ", ") + k;
            FailAt(key.source(), "unknown key \"" + std::string(key.str()) + "\" in " + Name +
                                     "; it may hold " + list);
        }
    }

    const std::string& Where() const { return Name; }
    const toml::source_region& Source() const { return Table.source(); }
    const toml::node* Node(const char* key) const { return Table.get(key); }
    bool Has(const char* key) const { return Node(key) != nullptr; }

    // A number, integer or not; unit tells what it measures in messages.
    std::optional<double> Real(const char* key, const char* unit) const {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        if (!node->is_number())
            FailAt(node->source(),
                   Key(key) + " must be a number (" + unit + "), not " + TypeWords(*node));
        const double value = *node->value<double>();
        if (!std::isfinite(value))
            FailAt(node->source(), Key(key) + " must be a finite number (" + unit + ")");
        return value;
    }
    double Real(const char* key, const char* unit, double otherwise) const {
        return Real(key, unit).value_or(otherwise);
    }
    double RequiredReal(const char* key, const char* unit) const {
        const std::optional<double> value = Real(key, unit);
        if (!value)
            Missing(key, std::string("a number (") + unit + ")");
        return *value;
    }
    std::optional<std::int64_t> Integer(const char* key) const {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        if (!node->is_integer())
            FailAt(node->source(), Key(key) + " must be an integer, not " + TypeWords(*node));
        return *node->value<std::int64_t>();
    }
    std::optional<std::string> Text(const char* key) const {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        if (!node->is_string())
            FailAt(node->source(), Key(key) + " must be a string, not " + TypeWords(*node));
        return *node->value<std::string>();
    }
    std::optional<bool> Flag(const char* key) const {
        const toml::node* node = Node(key);
        if (!node)
            return std::nullopt;
        if (!node->is_boolean())
            FailAt(node->source(), Key(key) + " must be true or false, not " + TypeWords(*node));
        return *node->value<bool>();
    }
    const toml::table* SubTable(const char* key) const {
        const toml::node* node = Node(key);
        if (!node)
            return nullptr;
        if (!node->is_table())
            FailAt(node->source(), Key(key) + " must be a table ([" + Prefix() + key + "]), not " +
                                       TypeWords(*node));
        return node->as_table();
    }
    // An array of tables, [[key]]; each entry must be a table.
    std::vector<const toml::table*> Tables(const char* key) const {
        std::vector<const toml::table*> tables;
        const toml::node* node = Node(key);
        if (!node)
            return tables;
        if (!node->is_array())
            FailAt(node->source(), Key(key) + " must be a list of tables ([[" + Prefix() + key +
                                       "]]), not " + TypeWords(*node));
        for (const toml::node& item : *node->as_array()) {
            if (!item.is_table())
                FailAt(item.source(),
                       "each entry of " + Key(key) + " must be a table, not " + TypeWords(item));
            tables.push_back(item.as_table());
        }
        return tables;
    }

    [[noreturn]] void Missing(const char* key, const std::string& what) const {
        FailAt(Table.source(), Name + " needs \"" + key + "\", " + what);
    }
    std::string Key(const char* key) const { return "\"" + std::string(key) + "\" in " + Name; }

private:
    std::string Prefix() const {
        if (Name.empty() || Name[0] != '[')
            return "";
        std::string inner = Name.substr(Name.find_first_not_of('['));
        inner = inner.substr(0, inner.find(']'));
        return inner + ".";
    }

    const toml::table& Table;
    std::string Name;
};

// A check of a value that was read: its node names the place of a mistake.
void Require(bool holds, const TTomlTable& table, const char* key, const std::string& what);

// A vehicle file named in a table: next to the file being read (dir), then in vehicleDir; a
// name found in neither is a mistake at the key. reading names that file in the message ("the
// scenario").
std::string FindVehicleFile(const std::string& name, const std::filesystem::path& dir,
                            const std::string& vehicleDir, const TTomlTable& table, const char* key,
                            const std::string& reading);

// A consist written as a scenario writes it: "leading", "flags" and "hauled" entries of "file",
// "count" and "flags". where names the table in messages ("[consist]"), reading the file.
std::vector<TScenarioVehicle> ReadConsistTable(const toml::table& node, const std::string& where,
                                               const std::filesystem::path& dir,
                                               const std::string& vehicleDir,
                                               const std::string& reading);

// Parses text as TOML and hands the document to read. A text that is no TOML, or a fault that
// read throws, gives false with error as "path:line:column: what is wrong".
bool ReadTomlText(const std::string& text, const std::string& path,
                  const std::function<void(const toml::table&)>& read, std::string& error);
// The whole text of the file at path; false with error as "path: cannot open <what>: reason"
// when it cannot be read (what: "the scenario").
bool ReadWholeText(const std::string& path, const char* what, std::string& text,
                   std::string& error);
