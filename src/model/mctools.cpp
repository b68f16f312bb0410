// Shared helpers: the random generator, text parsing, the text file and file errors.
#include "mctools.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

// Supplies repeatable random draws, number parsing, reading of text files and wording for file
// errors. ParseInt and ParseReal do the parsing and report a 1-based error position; the plain
// wrappers turn a failure into 0, while the strict ones also store the position in
// ConversionError. Success leaves ConversionError as it was, so a caller clears it before the
// conversions it wants to check. These two variables and the random state exist once per thread. A
// text file is read whole by Open, and the reading methods then move one shared position forward
// through the bytes.
thread_local std::int32_t ConversionError = 0;
thread_local std::int32_t LineCount = 0;

// ---------------------------------------------------------------------------------------------
// Random generator

namespace {

// Holds everything that decides the coming draws, so that copying this struct is enough to save
// and restore the generator.
struct TRandomState {
    std::mt19937 Engine{DefaultRandomSeed};
    std::uint64_t DrawCount = 0;
    std::vector<double> Script; // scripted draws of the innermost TScriptedDraws
    std::size_t ScriptNext = 0;
};

TRandomState& RandomState() {
    // Built at the first use in each thread, so every thread starts from DefaultRandomSeed with a
    // sequence of its own.
    thread_local TRandomState state;
    return state;
}

} // namespace

// A script in force stays in force: its remaining draws still come before the first one from the
// new seed.
void SetRandomSeed(std::uint32_t seed) {
    TRandomState& state = RandomState();
    state.Engine.seed(seed);
    state.DrawCount = 0;
}

double RandomDraw() {
    TRandomState& state = RandomState();
    // Scripted draws are counted too, though they leave the engine where it was.
    ++state.DrawCount;
    if (state.ScriptNext < state.Script.size())
        return state.Script[state.ScriptNext++];
    // 27 high bits of the first output and 26 of the second make one 53-bit mantissa.
    const std::uint32_t a = static_cast<std::uint32_t>(state.Engine()) >> 5;
    const std::uint32_t b = static_cast<std::uint32_t>(state.Engine()) >> 6;
    // The factors are 2^26 and 2^53, so the result is at least 0 and always below 1. With a = 2^26
    // and b = 0 it is 2^52 / 2^53 = 0.5. The two outputs are taken in separate statements because
    // their order decides the value.
    return (a * 67108864.0 + b) / 9007199254740992.0;
}

std::uint64_t RandomDrawCount() {
    return RandomState().DrawCount;
}

// The script in force moves into this object and comes back when it is destroyed, so scripts nest.
// They must end in the reverse order of their creation, on the same thread.
TScriptedDraws::TScriptedDraws(std::initializer_list<double> draws) {
    TRandomState& state = RandomState();
    PreviousDraws = std::move(state.Script);
    PreviousNext = state.ScriptNext;
    state.Script.assign(draws.begin(), draws.end());
    state.ScriptNext = 0;
}

TScriptedDraws::~TScriptedDraws() {
    TRandomState& state = RandomState();
    state.Script = std::move(PreviousDraws);
    // The outer script goes on at the draw where it was interrupted; unused draws of the inner one
    // are dropped.
    state.ScriptNext = PreviousNext;
}

// Counts what is left of the script in force, which is this object's own only while no inner one
// is alive.
std::size_t TScriptedDraws::Remaining() const {
    const TRandomState& state = RandomState();
    return state.Script.size() - state.ScriptNext;
}

struct TRandomStateKeeper::TSaved {
    TRandomState State;
};

// Takes a full copy of the engine, the count and any script, so draws made during the keeper's
// life leave no trace afterwards.
TRandomStateKeeper::TRandomStateKeeper() : Saved(std::make_unique<TSaved>(TSaved{RandomState()})) {}

TRandomStateKeeper::~TRandomStateKeeper() {
    RandomState() = Saved->State;
}

// ---------------------------------------------------------------------------------------------
// Text utilities

std::string ExtractKeyWord(const std::string& line, const std::string& key) {
    // The added space ends the last word of the line as well, so the search for the end below
    // always succeeds. From "M=80 L=12" the key "L=" gives "L=12".
    const std::string padded = line + ' ';
    const std::size_t at = padded.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t end = padded.find(' ', at);
    return padded.substr(at, end - at);
}

// Splits at the first equals sign: "M=80" gives "80", and a word without one comes back whole.
std::string ExtractValue(const std::string& word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos)
        return word;
    return word.substr(equals + 1);
}

std::string TrimText(const std::string& text, std::int32_t mode) {
    // Mode -1 trims the left side, 1 the right side and 0 both; with another mode the text is
    // returned unchanged. Only spaces are trimmed, not tabs.
    if (mode < -1 || mode > 1)
        return text;
    std::size_t first = 0;
    std::size_t last = text.size();
    if (mode <= 0)
        while (first < last && text[first] == ' ')
            ++first;
    if (mode >= 0)
        while (last > first && text[last - 1] == ' ')
            --last;
    return text.substr(first, last - first);
}

// Pads to a width of two: 7 becomes " 7", while 123 keeps its three digits.
std::string ByteToText(std::uint8_t value) {
    std::string digits = std::to_string(value);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), ' ');
    return digits;
}

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 1-based position of index i in the text.
std::int32_t PositionOf(std::size_t i) {
    return static_cast<std::int32_t>(i + 1);
}

} // namespace

// Accepts leading spaces, then either a sign or a hexadecimal mark, then digits up to the very
// end; a trailing space is already an error. On failure value is 0 and errorPosition names the
// offending place, as 3 for "12a". On success errorPosition is not touched.
bool ParseInt(const std::string& text, std::int32_t& value, std::int32_t& errorPosition) {
    value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;

    bool negative = false;
    bool hexadecimal = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hexadecimal = true;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }

    // Remembered so that a sign or mark with no digit after it, such as "-" or "$", is rejected
    // below.
    const std::size_t firstDigit = i;
    std::uint64_t magnitude = 0;
    // A decimal value must fit a signed 32-bit integer, a hexadecimal one 32 bits.
    const std::uint64_t limit =
        hexadecimal ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < text.size(); ++i) {
        const int digit =
            hexadecimal ? HexDigitValue(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0)
            break;
        magnitude = magnitude * (hexadecimal ? 16u : 10u) + static_cast<std::uint64_t>(digit);
        // Checking after each digit keeps the 64-bit magnitude itself from overflowing on long
        // input. "2147483648" fails at position 10, whereas "-2147483648" just fits.
        if (magnitude > limit) {
            errorPosition = PositionOf(i);
            return false;
        }
    }
    if (i == firstDigit || i < text.size()) {
        errorPosition = PositionOf(i);
        return false;
    }
    // Hexadecimal digits are taken as a bit pattern, so "$FFFFFFFF" gives -1. The decimal negation
    // is done in 64 bits because 2147483648 has no positive 32-bit form.
    if (hexadecimal)
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    else
        value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                         : static_cast<std::int32_t>(magnitude);
    return true;
}

namespace {

// Of a well-formed real beginning at start: the count of integer digits after leading zeros
// plus the exponent, which is positive for numbers of 1 and more.
long DecimalMagnitude(const std::string& text, std::size_t start) {
    // Only the sign of the result matters to ParseReal, which asks after a range error: "1e400"
    // gives 1 + 400 = 401, too large, and "1e-400" gives 1 - 400 = -399, too small.
    std::size_t i = start;
    while (i < text.size() && text[i] == '0')
        ++i;
    long integerDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++integerDigits;
    const std::size_t exponentMark = text.find_first_of("eE", start);
    long exponent = 0;
    if (exponentMark != std::string::npos) {
        std::size_t j = exponentMark + 1;
        const bool negative = j < text.size() && text[j] == '-';
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            ++j;
        // Stopping once the exponent reaches 100000 keeps a very long one from overflowing; its
        // sign is all that is still needed.
        for (; j < text.size() && exponent < 100000; ++j)
            exponent = exponent * 10 + (text[j] - '0');
        if (negative)
            exponent = -exponent;
    }
    return integerDigits + exponent;
}

} // namespace

// Checks the form by hand first, which yields exact error positions, and leaves only the
// conversion to from_chars. On failure value stays 0.
bool ParseReal(const std::string& text, double& value, std::int32_t& errorPosition) {
    value = 0.0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;

    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // The sign is left out of the converted range, since from_chars accepts no plus, and is
    // applied at the end.
    const std::size_t mantissaStart = i;
    std::size_t mantissaDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            ++mantissaDigits;
    }
    // Digits on either side of the point will do: ".5" and "5." pass, "." fails at position 2.
    if (mantissaDigits == 0) {
        errorPosition = PositionOf(i);
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == exponentStart) {
            errorPosition = PositionOf(i);
            return false;
        }
    }
    // Anything left over is an error, so "3,5" fails at position 2.
    if (i < text.size()) {
        errorPosition = PositionOf(i);
        return false;
    }

    // from_chars reads in the "C" convention whatever the process locale says.
    double magnitude = 0.0;
    const char* first = text.data() + mantissaStart;
    const char* last = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(first, last, magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        // Below the smallest subnormal the value is 0; beyond the largest double, infinity
        // would poison the model, so such a number is rejected at its first character.
        if (DecimalMagnitude(text, mantissaStart) > 0) {
            errorPosition = PositionOf(mantissaStart);
            return false;
        }
        magnitude = 0.0;
    } else if (result.ec != std::errc() || result.ptr != last) {
        errorPosition = PositionOf(static_cast<std::size_t>(result.ptr - text.data()));
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// A result of 0 may mean either a zero or text that is no number; callers that must tell them
// apart use the strict form.
std::int32_t TextToInt(const std::string& text) {
    std::int32_t value = 0;
    std::int32_t errorPosition = 0;
    return ParseInt(text, value, errorPosition) ? value : 0;
}

double TextToReal(const std::string& text) {
    double value = 0.0;
    std::int32_t errorPosition = 0;
    return ParseReal(text, value, errorPosition) ? value : 0.0;
}

std::int32_t TextToIntStrict(const std::string& text) {
    std::int32_t value = 0;
    std::int32_t errorPosition = 0;
    if (ParseInt(text, value, errorPosition))
        return value;
    // A later failure overwrites an earlier one, so after several conversions the position belongs
    // to the last that failed.
    ConversionError = errorPosition;
    return 0;
}

double TextToRealStrict(const std::string& text) {
    double value = 0.0;
    std::int32_t errorPosition = 0;
    if (ParseReal(text, value, errorPosition))
        return value;
    ConversionError = errorPosition;
    return 0.0;
}

// ---------------------------------------------------------------------------------------------
// Text file

namespace {

constexpr char EndOfFileMark = 26;

bool IsLineEnd(int c) {
    return c == '\r' || c == '\n';
}

// Characters a word keeps: those of numbers, names and the key-value punctuation.
bool IsWordCharacter(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '*' || c == '-' ||
           c == '.' || c == ':' || c == '=' || c == '?' || c == '\\' || c == '_';
}

} // namespace

bool TTextFile::Open(const std::string& path) {
    // Only a regular file can be read; a directory of that name would fail in mid-read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    // Binary mode leaves CR and the end mark in the data, where the code below handles them
    // itself.
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return false;
    try {
        Bytes.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
        return false;
    }
    if (stream.bad())
        return false;
    // Text from the first end mark on is never read, even if more bytes follow.
    End = Bytes.find(EndOfFileMark);
    if (End == std::string::npos)
        End = Bytes.size();
    Position = 0;
    CurrentLine = 1;
    return true;
}

// Goes from the most specific reason to the most general and returns an empty text when the file
// opens after all.
std::string WhyCannotOpen(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) {
        // The first query follows links, so a link to nothing looks like a missing file; asking
        // about the link itself tells the two apart.
        std::error_code linkError;
        if (fs::symlink_status(path, linkError).type() == fs::file_type::symlink)
            return "is a broken symbolic link";
        return "no such file";
    }
    if (error)
        return error.message();
    if (status.type() == fs::file_type::directory)
        return "is a directory";
    if (status.type() != fs::file_type::regular)
        return "not a regular file";
    // Cleared first so that an error left over from an earlier call is not reported as the reason.
    errno = 0;
    const std::ifstream stream(path, std::ios::binary);
    if (!stream.is_open())
        return errno != 0 ? std::strerror(errno) : "cannot be read";
    return {};
}

int TTextFile::Peek() const {
    // The unsigned cast keeps bytes from 128 up positive; otherwise byte 255 would look like the
    // -1 that marks the end.
    return Position < End ? static_cast<unsigned char>(Bytes[Position]) : -1;
}

void TTextFile::Advance() {
    if (Position >= End)
        return;
    const char c = Bytes[Position++];
    // CR LF counts as one line end, counted at its LF.
    if (c == '\n' || (c == '\r' && Peek() != '\n'))
        ++CurrentLine;
}

bool TTextFile::AtEnd() const {
    return Position >= End;
}

bool TTextFile::AtEndOfLine() const {
    // The end of the file counts as a line end, which stops the loops that wait for one.
    return AtEnd() || IsLineEnd(Peek());
}

std::string TTextFile::ReadLine() {
    const std::size_t start = Position;
    // Position can be moved without Advance because no line end is passed here; SkipLine then
    // passes it and counts it.
    while (!AtEndOfLine())
        ++Position;
    std::string line = Bytes.substr(start, Position - start);
    SkipLine();
    return line;
}

void TTextFile::SkipLine() {
    while (!AtEndOfLine())
        Advance();
    // Testing CR before LF takes "\r\n" as one line end, while of two LFs only the first is taken,
    // so an empty line survives.
    if (Peek() == '\r')
        Advance();
    if (Peek() == '\n')
        Advance();
}

// Never leaves the current line: at its end the result is empty until SkipLine or another reader
// moves on. The one space or tab that ends a word is consumed with it.
std::string TTextFile::ReadWord() {
    std::string word;
    while (!AtEndOfLine()) {
        const char c = static_cast<char>(Peek());
        Advance();
        if (c == ' ' || c == '\t') {
            if (!word.empty())
                break;
            continue;
        }
        // Other characters are dropped without ending the word, so "a,b" reads as "ab".
        if (IsWordCharacter(c))
            word += c;
    }
    return word;
}

// Unlike ReadWord, this crosses line ends and keeps every character of the token. The separator
// after it stays unread, and an empty result means the end of the text.
std::string TTextFile::ReadToken() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || IsLineEnd(Peek())))
        Advance();
    std::string token;
    while (!AtEnd() && Peek() != ' ' && Peek() != '\t' && !IsLineEnd(Peek())) {
        token += static_cast<char>(Peek());
        Advance();
    }
    return token;
}

// ---------------------------------------------------------------------------------------------
// File errors.

TFileError FileErrorNow(const std::string& action, const std::string& file,
                        const std::string& path) {
    // Read before anything else can change errno, so this must be called directly after the
    // operation that failed. An errno of 0 leaves the reason empty.
    const int reason = errno;
    return {action, file, path, reason != 0 ? std::strerror(reason) : std::string()};
}

// Action "open", file "log" and path "a.txt" give: cannot open log "a.txt", followed by a colon
// and the reason if there is one.
std::string DescribeFileError(const TFileError& error) {
    std::string text = "cannot " + error.Action + " " + error.File + " \"" + error.Path + "\"";
    if (!error.Reason.empty())
        text += ": " + error.Reason;
    return text;
}
