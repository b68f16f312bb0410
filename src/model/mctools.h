// Shared helpers of the vehicle model, the loader and the driver: numeric, flag and chance
// tests, text and number parsing, the loader status and the random generator (one of each per
// thread, so runs on different threads share nothing).
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------
// A fixed array indexed from First to Last, so tables keep the numbering of the file format
// (coupler ends 1..2, brake positions -1..10). Out-of-range indices stop debug builds.
template <typename T, int First, int Last> class TIndexedArray {
    static_assert(First <= Last, "an indexed array holds at least one element");

public:
    static constexpr int FirstIndex = First;
    static constexpr int LastIndex = Last;

    static constexpr bool Contains(int index) { return index >= First && index <= Last; }

    T& operator[](int index) {
        assert(Contains(index));
        return Items[static_cast<std::size_t>(index - First)];
    }
    const T& operator[](int index) const {
        assert(Contains(index));
        return Items[static_cast<std::size_t>(index - First)];
    }

private:
    std::array<T, static_cast<std::size_t>(Last - First + 1)> Items{};
};

// ---------------------------------------------------------------------------------------------
// Numeric and flag helpers.

constexpr double Pi = 3.14159265358979323846;

// Defined here, inline: the force and motion steps call them many times per vehicle and tick.
inline double MaxOf(double a, double b) {
    return a > b ? a : b;
}
inline double MinOf(double a, double b) {
    return a < b ? a : b;
}
// 1, -1, or 0 for zero (either sign) and for NaN.
inline std::int32_t SignOf(double x) {
    if (x > 0.0)
        return 1;
    if (x < 0.0)
        return -1;
    return 0;
}

// True when every bit of mask is set in flags.
inline bool HasFlags(std::uint8_t flags, std::int32_t mask) {
    return (flags & mask) == mask;
}

// Sets (delta > 0) or clears (delta < 0) the bits of |delta| all at once, and only when the whole
// group is in the opposite state; true when flags changed. Callers act on the transition only.
inline bool ChangeFlags(std::uint8_t& flags, std::int32_t delta) {
    if (delta > 0 && (flags & delta) == 0) {
        flags = static_cast<std::uint8_t>(flags + delta);
        return true;
    }
    if (delta < 0) {
        const std::int32_t mask = -delta;
        if ((flags & mask) == mask) {
            flags = static_cast<std::uint8_t>(flags + delta);
            return true;
        }
    }
    return false;
}

double RandomDraw(); // uniform real in [0, 1), from the generator below

// ---------------------------------------------------------------------------------------------
// Chance tests. Beyond the threshold an event happens with a chance of
// probability * threshold / test per call; at or below it no random number is drawn. Inline:
// the model tests several limits per vehicle and tick, nearly always within them.

inline bool OverLimitChance(double test, double threshold, double probability) { // vehicle model
    if (!(test > threshold))
        return false;
    return RandomDraw() < probability * threshold / test;
}
inline bool DriverOverLimitChance(double test, double threshold, double probability) { // driver
    return OverLimitChance(test, threshold, probability);
}

// ---------------------------------------------------------------------------------------------
// The uniform generator, one per thread: a run seeds it when it starts and takes every draw on
// its own thread, so runs side by side in one process draw what each would draw alone. Draws
// come from std::mt19937 combined into a 53-bit real, so a run with a given seed draws the same
// numbers on every platform and standard library.

constexpr std::uint32_t DefaultRandomSeed = 5489; // the engine's own default seed

void SetRandomSeed(std::uint32_t seed);
std::uint64_t RandomDrawCount(); // draws taken since the last seeding, scripted ones included

// Keeps the whole state of the generator (engine, draw count and script) while it lives and
// puts it back when it ends, so work done meanwhile (a scratch computation that loads or
// prepares vehicles) leaves the draws of the run around it as they were.
class TRandomStateKeeper {
public:
    TRandomStateKeeper();
    ~TRandomStateKeeper();
    TRandomStateKeeper(const TRandomStateKeeper&) = delete;
    TRandomStateKeeper& operator=(const TRandomStateKeeper&) = delete;

private:
    struct TSaved;
    std::unique_ptr<TSaved> Saved;
};

// Scripts the next draws for a test: while an instance lives, RandomDraw returns its values in
// order, then falls back to the generator. The previous script is restored when it ends.
class TScriptedDraws {
public:
    explicit TScriptedDraws(std::initializer_list<double> draws);
    ~TScriptedDraws();
    TScriptedDraws(const TScriptedDraws&) = delete;
    TScriptedDraws& operator=(const TScriptedDraws&) = delete;

    std::size_t Remaining() const; // scripted draws not yet taken

private:
    std::vector<double> PreviousDraws;
    std::size_t PreviousNext = 0;
};

// ---------------------------------------------------------------------------------------------
// Loader status, one per thread: what the last load on this thread left.

extern thread_local std::int32_t
    ConversionError; // last strict conversion error position or loader status
extern thread_local std::int32_t LineCount; // lines read by the main loop of the last load

// ---------------------------------------------------------------------------------------------
// Text utilities. Text is a plain byte string; the only word separator inside a line is the
// space character.

// The word of the line that begins with the first occurrence of key (found anywhere, also
// inside a longer word), up to the next space; empty when the key does not occur.
std::string ExtractKeyWord(const std::string& line, const std::string& key);

// The text after the first "=" of a word; a word without "=" is returned whole.
std::string ExtractValue(const std::string& word);

// Mode -1 removes leading spaces, 1 trailing, 0 both; other modes return the text unchanged.
std::string TrimText(const std::string& text, std::int32_t mode);

// Decimal text right-aligned in a field of width 2 ("3" becomes " 3").
std::string ByteToText(std::uint8_t value);

// Tolerant conversions: never touch ConversionError; empty or malformed text gives 0.
std::int32_t TextToInt(const std::string& text);
double TextToReal(const std::string& text);

// Strict conversions: a malformed number (the empty text included) gives 0 and sets
// ConversionError to the 1-based position of the first character that cannot be taken.
std::int32_t TextToIntStrict(const std::string& text);
double TextToRealStrict(const std::string& text);

// Parses without side effects. On success returns true and stores the value; otherwise
// returns false and stores the 1-based error position.
bool ParseInt(const std::string& text, std::int32_t& value, std::int32_t& errorPosition);
bool ParseReal(const std::string& text, double& value, std::int32_t& errorPosition);

// ---------------------------------------------------------------------------------------------
// Number formats of the bench's display and of the data logs. Rounding is halves away from
// zero on the exact value of the double, the same on every platform. The texts come in
// buffers of their own as well, for the display and the logs that format every tick.

// The longest text of FormatRealAuto: a field of 255 characters (a fixed number has at most
// 40 and the decimals of the widest field, fewer than 255).
constexpr std::size_t RealAutoMaxLength = 255;

struct TRealAutoText {
    std::array<char, RealAutoMaxLength> Chars;
    std::size_t Length = 0;
    std::string_view View() const { return {Chars.data(), Length}; }
};

// A real in at least max(minWidth, 8) characters with as many decimals as suit its size:
// scientific at or below 0.0001 (and from 1E+36), one decimal from 100, else 3 - log10 |x|
// decimals (for width 8), right-aligned with blanks and never cut.
TRealAutoText RealAutoText(std::uint8_t minWidth, double value);
std::string FormatRealAuto(std::uint8_t minWidth, double value);

// An integer right-aligned in 3 characters, never cut.
std::string FormatInt3(std::int32_t value);

// The 23-character exponential form of the data logs: sign (blank or "-"), one digit, ".",
// 14 digits, "E", the exponent's sign and 4 exponent digits; 15 significant digits.
constexpr std::size_t LogRealWidth = 23;
using TLogRealText = std::array<char, LogRealWidth>;
TLogRealText LogRealText(double value);
std::string FormatLogReal(double value);

// ---------------------------------------------------------------------------------------------
// An 8-bit text file read line by line and word by word. A line ends at CR LF, at CR alone or
// at LF alone; the end-of-file mark (26) ends the file.
class TTextFile {
public:
    bool Open(const std::string& path); // false when the file cannot be read (see WhyCannotOpen)

    bool AtEnd() const;       // no character left before the end or the end-of-file mark
    bool AtEndOfLine() const; // at a line terminator or at the end
    std::string ReadLine();   // the rest of the line; consumes its terminator
    void SkipLine();          // discards the rest of the line with its terminator
    std::int32_t LineNumber() const { return CurrentLine; } // 1-based line of the read position

    // One word: skips leading spaces and tabs, keeps only the characters of numbers and names,
    // and stops before the line end (which it does not consume) or after a space or tab.
    std::string ReadWord();

    // One whitespace-separated token: skips spaces, tabs and line ends first, so a table row
    // may run over several lines. Empty at the end of the file.
    std::string ReadToken();

private:
    int Peek() const; // next character, or -1 at the end
    void Advance();   // consumes one character, counting line ends

    std::string Bytes;
    std::size_t Position = 0;
    std::size_t End = 0; // first position not belonging to the file (end-of-file mark or size)
    std::int32_t CurrentLine = 1;
};

// Why TTextFile::Open refuses the path, in a few words: "no such file", "is a broken symbolic
// link", "is a directory", "not a regular file", or the system's reason ("Permission denied").
// Empty when the file can be opened now.
std::string WhyCannotOpen(const std::string& path);

// ---------------------------------------------------------------------------------------------
// A file that could not be created or written, recorded where it happened; each front end puts
// it into its own words.
struct TFileError {
    std::string Action; // what was being done: "create" or "write"
    std::string File;   // which file, in words: "the bench log", "the driver log"
    std::string Path;   // the path as it was used
    std::string Reason; // the system's reason; empty when it gave none
};

// The error of the action on the file at path, with the reason errno holds now (none when
// errno is 0).
TFileError FileErrorNow(const std::string& action, const std::string& file,
                        const std::string& path);

// One plain sentence without a final stop: cannot create the bench log "log.dat": Permission
// denied.
std::string DescribeFileError(const TFileError& error);
