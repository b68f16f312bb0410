// The figures of two characteristics files set side by side: every key of their section lines
// and every row of their tables, with the unit the model reads each key in, and the ones whose
// values differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One figure of a characteristics file as its author wrote it.
struct TChkEntry {
    std::string Section;   // the section marker, "Brake:"
    std::string Key;       // the key without its "=", "MaxBP"; a table row is "row N"
    std::string Value;     // as written; a table row's words joined by single spaces
    std::int32_t Line = 0; // line of the file as an editor counts it
};

// The entries of the file at path, in the order of the file. A section line is one that holds
// a section marker and no "/" (a comment); each of its "key=value" words (separated by spaces,
// as the loader reads them) belongs to the marker before it on the line, or to the line's first
// marker when it comes before any. A key met again under its section stands in place of the
// earlier one, as a later line is read over an earlier one. The lines that follow a line with
// "Cntrl.", "MotorParamTable:" or "RList:", up to the next section line and leaving out
// comments and blank lines, are the rows of that table, numbered as the file format numbers
// them: brake positions from -1, field-shunt and resistor steps from 0. None, with the reason
// in error, when the file cannot be read.
std::optional<std::vector<TChkEntry>> ReadChkEntries(const std::string& path, std::string& error);

// Whether the loader reads the key of that section at all.
bool IsKnownChkKey(const std::string& section, const std::string& key);
// The unit of a key as the file gives it ("kN/m" for "kC" of "BuffCoupl."), or of the columns
// of a table row; empty for a word, a count, a ratio, or a key the loader does not read.
std::string ChkKeyUnit(const std::string& section, const std::string& key);

// A key or row whose value differs between two files, or that only one of them gives.
struct TChkDifference {
    std::string Section;
    std::string Key;
    std::optional<std::string> A; // none: the first file does not give it
    std::optional<std::string> B; // none: the second file does not give it
    std::string Unit;             // ChkKeyUnit
    bool Known = true;            // IsKnownChkKey (table rows are)
};

// The entries whose values differ: numbers that are equal as numbers ("0.50" and "0.5") and
// words that are equal as text are the same. In the order of a's entries, then those of b
// alone in b's order.
std::vector<TChkDifference> DiffChkEntries(const std::vector<TChkEntry>& a,
                                           const std::vector<TChkEntry>& b);
