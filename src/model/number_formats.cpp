// Number formats of the display and the data logs, rounded halves away from zero on the exact
// value of the double. The display and the logs format several numbers every tick, so the
// usual case is worked out in integer arithmetic, exactly and without the heap; only numbers
// out of its range take the standard library's full decimal expansion.
#include "mctools.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 TWideUnsigned;

// Powers of five up to the largest by which a 53-bit significand can be multiplied in 128
// bits: 5^32 < 2^75.
constexpr int MaxScale = 32;
constexpr std::array<TWideUnsigned, MaxScale + 1> PowersOfFive = [] {
    std::array<TWideUnsigned, MaxScale + 1> powers{};
    TWideUnsigned power = 1;
    for (TWideUnsigned& p : powers) {
        p = power;
        power *= 5;
    }
    return powers;
}();

// 10^0 .. 10^19, all that 64 bits hold.
constexpr std::array<std::uint64_t, 20> PowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The most significant digits a format asks for: 18 in the widest display field.
constexpr int MaxSignificantDigits = 18;

// The exact decimal expansion of a double has at most 767 significant digits and at most 1074
// decimals, so the standard library asked for more gives it whole, with nothing rounded.
constexpr int ExactSignificantDigits = 780;
constexpr int ExactDecimals = 1074;

// magnitude x 10^scale, truncated and rounded halves away from zero.
struct TScaled {
    std::uint64_t Truncated = 0;
    std::uint64_t Rounded = 0;
};

// Scales a finite magnitude by a power of ten exactly, with 128-bit integers: true when the
// scale lies within +-MaxScale and the result below 2^63, so that it fits with its rounding.
// Always inline: a formatted number takes it once to three times, and in line it spares the
// call and the result's round trip through memory.
[[gnu::always_inline]] inline bool ScaleExactly(double magnitude, int scale, TScaled& result) {
    if (scale > MaxScale || scale < -MaxScale)
        return false;
    // magnitude = significand x 2^binaryExponent, the significand below 2^53.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    int binaryExponent = -1074; // subnormals
    if (biasedExponent != 0) {
        significand |= std::uint64_t{1} << 52;
        binaryExponent = biasedExponent - 1075;
    }
    constexpr TWideUnsigned Limit = TWideUnsigned{1} << 63;
    // The scaled value as numerator / denominator, the denominator a power of two for positive
    // scales and 5^-scale times a power of two for negative ones.
    TWideUnsigned numerator = significand;
    if (scale >= 0) {
        numerator *= PowersOfFive[static_cast<std::size_t>(scale)]; // below 2^128
        const int shift = binaryExponent + scale;
        if (shift >= 0) {
            // An integer already: nothing to round.
            if (shift >= 63 || (numerator >> (63 - shift)) != 0)
                return false;
            result.Truncated = result.Rounded = static_cast<std::uint64_t>(numerator << shift);
            return true;
        }
        const int fractionBits = -shift;
        if (fractionBits > 127) // beyond the 128 bits
            return false;
        const TWideUnsigned whole = numerator >> fractionBits;
        if (whole >= Limit)
            return false;
        const TWideUnsigned fraction = numerator & ((TWideUnsigned{1} << fractionBits) - 1);
        const TWideUnsigned half = TWideUnsigned{1} << (fractionBits - 1);
        result.Truncated = static_cast<std::uint64_t>(whole);
        result.Rounded = result.Truncated + (fraction >= half ? 1 : 0);
        return true;
    }
    TWideUnsigned denominator = PowersOfFive[static_cast<std::size_t>(-scale)]; // below 2^75
    const int shift = binaryExponent + scale;
    if (shift >= 0) {
        if (shift > 74) // the numerator stays below 2^127
            return false;
        numerator <<= shift;
    } else {
        if (-shift > 52) // the denominator stays below 2^127
            return false;
        denominator <<= -shift;
    }
    const TWideUnsigned whole = numerator / denominator;
    if (whole >= Limit)
        return false;
    const TWideUnsigned remainder = numerator % denominator;
    result.Truncated = static_cast<std::uint64_t>(whole);
    result.Rounded = result.Truncated + (remainder >= denominator - remainder ? 1 : 0);
    return true;
}

// |x| rounded to n significant digits: the digits as an integer of exactly n digits and the
// decimal exponent of the first one.
struct TSignificand {
    std::uint64_t Digits = 0;
    int Exponent = 0;
};

// Powers of ten as reals, from 10^-GuessedPowersSpan to 10^GuessedPowersSpan, for the first
// guess of a decimal exponent (the integer range spans exponents from -32 to 49). Only a guess:
// away from 10^0 they are not the nearest reals.
constexpr int GuessedPowersSpan = 50;
constexpr std::array<double, 2 * GuessedPowersSpan + 1> GuessedPowersOfTen = [] {
    std::array<double, 2 * GuessedPowersSpan + 1> powers{};
    const auto one = static_cast<std::size_t>(GuessedPowersSpan);
    powers[one] = 1.0;
    for (std::size_t k = 1; k <= one; ++k) {
        powers[one + k] = powers[one + k - 1] * 10.0;
        powers[one - k] = powers[one - k + 1] / 10.0;
    }
    return powers;
}();

// From the full decimal expansion, for magnitudes out of the integer range.
TSignificand SignificandFromExpansion(double magnitude, int n) {
    char expansion[ExactSignificantDigits + 16]; // d.ddd...e-ddd
    const std::to_chars_result written =
        std::to_chars(expansion, expansion + sizeof expansion, magnitude,
                      std::chars_format::scientific, ExactSignificantDigits - 1);
    assert(written.ec == std::errc{});
    // The k-th significant digit (from 0) stands at 0 or, after the point, at k + 1.
    const auto digitAt = [&expansion](int k) { return expansion[k == 0 ? 0 : k + 1] - '0'; };
    TSignificand result;
    for (int k = 0; k < n; ++k)
        result.Digits = result.Digits * 10 + static_cast<std::uint64_t>(digitAt(k));
    const char* mark = static_cast<const char*>(std::memchr(expansion, 'e', sizeof expansion));
    const char* exponentStart = mark + (mark[1] == '+' ? 2 : 1);
    std::from_chars(exponentStart, written.ptr, result.Exponent);
    if (digitAt(n) >= 5 && ++result.Digits == PowersOfTen[static_cast<std::size_t>(n)]) {
        result.Digits = PowersOfTen[static_cast<std::size_t>(n - 1)];
        ++result.Exponent;
    }
    return result;
}

// The binary exponent of the leading digit of a finite magnitude above 0, as std::ilogb gives
// it, read from the bits in line rather than by a call to the maths library.
int LeadingBinaryExponent(double magnitude) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biasedExponent = static_cast<int>(bits >> 52); // the sign bit is clear
    if (biasedExponent != 0)
        return biasedExponent - 1023;
    // A subnormal: its bits are the significand, whose unit is 2^-1074.
    return 63 - __builtin_clzll(bits) - 1074;
}

// floor(e log10 2) for the binary exponent e of a double, in integer arithmetic: 78913 / 2^18
// lies so close to log10 2 that the floor is exact over all of -1074..1023 (the shift of a
// negative product is arithmetic, so it floors too).
int FloorLog10OfPowerOfTwo(int binaryExponent) {
    return (binaryExponent * 78913) >> 18;
}

// For a finite magnitude above 0 and n from 1 to MaxSignificantDigits.
TSignificand RoundedSignificand(double magnitude, int n) {
    const std::uint64_t lowest = PowersOfTen[static_cast<std::size_t>(n - 1)];
    const std::uint64_t beyond = PowersOfTen[static_cast<std::size_t>(n)];
    // The decimal exponent is that of the leading binary digit or one more, as the nearest
    // power of ten tells; a wrong guess (next to a power of ten) is seen in the count of
    // digits and mended.
    int exponent = FloorLog10OfPowerOfTwo(LeadingBinaryExponent(magnitude));
    if (exponent + 1 >= -GuessedPowersSpan && exponent + 1 <= GuessedPowersSpan &&
        magnitude >= GuessedPowersOfTen[static_cast<std::size_t>(exponent + 1 + GuessedPowersSpan)])
        ++exponent;
    for (int attempt = 0; attempt < 3; ++attempt) {
        TScaled scaled;
        if (!ScaleExactly(magnitude, n - 1 - exponent, scaled))
            break;
        if (scaled.Truncated >= beyond) {
            ++exponent;
        } else if (scaled.Truncated < lowest) {
            --exponent;
        } else if (scaled.Rounded == beyond) {
            return {lowest, exponent + 1}; // 9.99...95 carries into the next power of ten
        } else {
            return {scaled.Rounded, exponent};
        }
    }
    return SignificandFromExpansion(magnitude, n);
}

// "00" to "99": the digits of the numbers below 100, two at a time.
constexpr std::array<char, 200> DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

// The digits a block of WriteDigits holds: 10^8 fits 32 bits.
constexpr int BlockDigits = 8;
constexpr std::uint64_t BlockBase = 100'000'000;

// Writes count digits (at most BlockDigits) of a value below 10^count, leading zeros included,
// two at a time, in 32-bit arithmetic.
[[gnu::always_inline]] inline void WriteDigitBlock(char* out, std::uint32_t value, int count) {
    int k = count;
    for (; k >= 2; k -= 2) {
        std::memcpy(out + k - 2, DigitPairs.data() + static_cast<std::size_t>(value % 100) * 2, 2);
        value /= 100;
    }
    if (k == 1)
        out[0] = static_cast<char>('0' + value % 10);
}

// Writes count digits of a value below 10^count, leading zeros included, and returns the end:
// blocks of BlockDigits from the right, so that only the split into blocks takes 64 bits.
// Always inline: with a constant count, as the log's, the compiler unrolls the loops.
[[gnu::always_inline]] inline char* WriteDigits(char* out, std::uint64_t value, int count) {
    assert(count >= 20 || value < PowersOfTen[static_cast<std::size_t>(count)]);
    int k = count;
    for (; k > BlockDigits; k -= BlockDigits) {
        WriteDigitBlock(out + k - BlockDigits, static_cast<std::uint32_t>(value % BlockBase),
                        BlockDigits);
        value /= BlockBase;
    }
    WriteDigitBlock(out, static_cast<std::uint32_t>(value), k);
    return out + count;
}

// The digits a positive integer has.
int DigitCount(std::uint64_t value) {
    int count = 1;
    while (count < 20 && value >= PowersOfTen[static_cast<std::size_t>(count)])
        ++count;
    return count;
}

// The model keeps its state finite; should a value ever not be, it still shows as text: "Nan",
// "+Inf" or "-Inf" after a blank.
const char* NonFiniteText(double value) {
    if (std::isnan(value))
        return " Nan";
    return value > 0.0 ? " +Inf" : " -Inf";
}

// Sign character, d.ddd with n significant digits, "E", exponent sign and 4 digits, or the
// text of a number that is not finite. Returns the end. Always inline: with the log's constant
// count of digits the compiler unrolls the digit loops.
[[gnu::always_inline]] inline char* WriteScientific(char* out, double value, int n) {
    if (!std::isfinite(value)) {
        const char* text = NonFiniteText(value);
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }
    const double magnitude = std::fabs(value);
    const TSignificand significand =
        magnitude == 0.0 ? TSignificand{} : RoundedSignificand(magnitude, n);
    out[0] = value < 0.0 ? '-' : ' ';
    // The digits go one place to the right, and the first comes back before the point.
    out = WriteDigits(out + 2, significand.Digits, n);
    out[-n - 1] = out[-n];
    out[-n] = '.';
    *out++ = 'E';
    *out++ = significand.Exponent < 0 ? '-' : '+';
    // Decimal exponents of doubles lie within +-324.
    return WriteDigits(out, static_cast<std::uint64_t>(std::abs(significand.Exponent)), 4);
}

// The longest fixed text: the sign, 37 integer digits (below 1E+36, rounded up), the point
// and the decimals of the widest field.
constexpr std::size_t FixedMaxLength = 1 + 37 + 1 + RealAutoMaxLength;

// value rounded to the decimals: the sign of a negative number, the integer digits (at least
// one), and the point with the decimals when there are any. For |value| below 1E+36 and at
// most RealAutoMaxLength decimals. Returns the end.
char* WriteFixed(char* out, double value, int decimals) {
    if (value < 0.0)
        *out++ = '-';
    const double magnitude = std::fabs(value);
    const auto decimalCount = static_cast<std::size_t>(decimals);
    TScaled scaled;
    if (decimals < static_cast<int>(PowersOfTen.size()) &&
        ScaleExactly(magnitude, decimals, scaled)) {
        const int length = std::max(DigitCount(scaled.Rounded), decimals + 1);
        char* pointAt =
            WriteDigits(out, scaled.Rounded / PowersOfTen[decimalCount], length - decimals);
        if (decimals == 0)
            return pointAt;
        *pointAt = '.';
        return WriteDigits(pointAt + 1, scaled.Rounded % PowersOfTen[decimalCount], decimals);
    }
    // Out of the integer range: the full expansion, rounded up by hand where its next digit
    // says so.
    char expansion[37 + 1 + RealAutoMaxLength + ExactDecimals + 1];
    const std::to_chars_result written =
        std::to_chars(expansion, expansion + sizeof expansion, magnitude, std::chars_format::fixed,
                      decimals + ExactDecimals);
    assert(written.ec == std::errc{});
    const auto point = static_cast<std::size_t>(std::find(expansion, written.ptr, '.') - expansion);
    // The kept digits without the point, one place free in front for a carry.
    char kept[FixedMaxLength + 1];
    kept[0] = '0';
    std::memcpy(kept + 1, expansion, point);
    std::memcpy(kept + 1 + point, expansion + point + 1, decimalCount);
    std::size_t keptLength = 1 + point + decimalCount;
    if (expansion[point + 1 + decimalCount] >= '5') {
        std::size_t k = keptLength;
        while (kept[--k] == '9')
            kept[k] = '0';
        ++kept[k];
    }
    const char* first = kept[0] == '0' ? kept + 1 : kept;
    const std::size_t integerDigits =
        static_cast<std::size_t>(kept + keptLength - first) - decimalCount;
    std::memcpy(out, first, integerDigits);
    out += integerDigits;
    if (decimals == 0)
        return out;
    *out++ = '.';
    std::memcpy(out, first + integerDigits, decimalCount);
    return out + decimalCount;
}

// The text between begin and end right-aligned with blanks in a field of the width.
TRealAutoText RightAligned(const char* begin, const char* end, std::size_t width) {
    const auto length = static_cast<std::size_t>(end - begin);
    TRealAutoText text;
    const std::size_t blanks = length < width ? width - length : 0;
    text.Length = blanks + length;
    assert(text.Length <= RealAutoMaxLength);
    std::memset(text.Chars.data(), ' ', blanks);
    std::memcpy(text.Chars.data() + blanks, begin, length);
    return text;
}

} // namespace

TRealAutoText RealAutoText(std::uint8_t minWidth, double value) {
    const int width = minWidth < 8 ? 8 : minWidth;
    const double magnitude = std::fabs(value);
    const auto fieldWidth = static_cast<std::size_t>(width);
    char text[FixedMaxLength];
    // Scientific for tiny and for huge numbers: at least 2 and at most 18 significant digits.
    if (!(magnitude > 0.0001) || magnitude >= 1e36 || std::isnan(value)) {
        const int significantDigits =
            width - 8 < 2 ? 2
                          : (width - 8 > MaxSignificantDigits ? MaxSignificantDigits : width - 8);
        return RightAligned(text, WriteScientific(text, value, significantDigits), fieldWidth);
    }
    if (magnitude >= 100.0)
        return RightAligned(text, WriteFixed(text, value, 1), fieldWidth);
    // About three significant digits for width 8; nearbyint rounds the count halves to even
    // in the default rounding mode.
    const int decimals =
        static_cast<int>(std::nearbyint(std::log10(1.0 / magnitude) - 1.0 + width / 2.0));
    return RightAligned(text, WriteFixed(text, value, decimals), fieldWidth);
}

std::string FormatRealAuto(std::uint8_t minWidth, double value) {
    return std::string(RealAutoText(minWidth, value).View());
}

std::string FormatInt3(std::int32_t value) {
    const std::string digits = std::to_string(value);
    return digits.size() < 3 ? std::string(3 - digits.size(), ' ') + digits : digits;
}

TLogRealText LogRealText(double value) {
    constexpr int LogSignificantDigits = 15;
    TLogRealText field;
    if (std::isfinite(value)) {
        WriteScientific(field.data(), value, LogSignificantDigits); // fills the field exactly
        return field;
    }
    // Numbers that are not finite are shorter and take blanks in front.
    const char* text = NonFiniteText(value);
    const std::size_t length = std::strlen(text);
    std::memset(field.data(), ' ', LogRealWidth - length);
    std::memcpy(field.data() + (LogRealWidth - length), text, length);
    return field;
}

std::string FormatLogReal(double value) {
    const TLogRealText text = LogRealText(value);
    return std::string(text.data(), text.size());
}
