// A side record of a characteristics-file load: where the loader found each key it read, for
// validators that explain a file. Filling it never changes what the loader reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One key the loader found on a section line.
struct TChkKeyRead {
    // How the loader takes the value.
    enum class TKind : std::uint8_t {
        Word,     // as text (a name, or a value it takes apart itself)
        Real,     // as a real number
        Int,      // as a 32-bit integer
        SmallInt, // as an integer of which the low 8 bits are kept
    };

    std::int32_t Line = 0; // 1-based line of the file, as an editor counts it
    std::string Key;       // as looked up, "M="
    TKind Kind = TKind::Word;
    bool Required = false;  // a malformed or missing number stops the load
    std::size_t Column = 0; // 0-based position of the match in the line
    std::string Word;       // from the match to the next space: what the loader reads ("M=3.0")
    // Word with the letters, digits and underscores in front of the match ("BCM=3.0"); the same
    // as Word when the key was matched at the start of a key name.
    std::string Enclosing;

    // The key was found as the tail of a longer key ("M=" in "BCM=").
    bool InsideLongerKey() const { return Enclosing.size() > Word.size(); }
};

// Every key one load found, in the order the loader read them.
struct TChkReadLog {
    std::vector<TChkKeyRead> Keys;
};
