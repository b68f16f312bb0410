// The display's and the logs' number formats against a reference of their own: printf's exact
// decimal expansion of the double, rounded halves away from zero digit by digit. Compared over
// edge values, true ties and many random doubles of every exponent.
#include "mctools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// printf shows every digit of a double with this many: its exact expansion has at most 767
// significant digits and at most 1074 decimals.
constexpr int AllSignificantDigits = 780;
constexpr int AllDecimals = 1100;

// Adds one to a string of decimal digits; true when it carried out of the first one.
bool Increment(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string ReferenceScientific(double value, int digits, std::size_t width) {
    if (std::isnan(value))
        return RightAligned(" Nan", width);
    if (std::isinf(value))
        return RightAligned(value > 0.0 ? " +Inf" : " -Inf", width);
    std::vector<char> expansion(AllSignificantDigits + 32);
    std::snprintf(expansion.data(), expansion.size(), "%.*e", AllSignificantDigits - 1,
                  std::fabs(value));
    const std::string text(expansion.data());
    const std::size_t mark = text.find('e');
    const std::string all = text.substr(0, 1) + text.substr(2, mark - 2);
    int exponent = std::stoi(text.substr(mark + 1));
    std::string kept = all.substr(0, static_cast<std::size_t>(digits));
    if (std::fabs(value) != 0.0 && all[static_cast<std::size_t>(digits)] >= '5' &&
        Increment(kept)) {
        kept = "1" + kept.substr(0, kept.size() - 1);
        ++exponent;
    }
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "%c%04d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    return RightAligned(std::string(value < 0.0 ? "-" : " ") + kept[0] + "." + kept.substr(1) +
                            "E" + exponentText,
                        width);
}

std::string ReferenceFixed(double value, int decimals, std::size_t width) {
    std::vector<char> expansion(400 + AllDecimals);
    std::snprintf(expansion.data(), expansion.size(), "%.*f", decimals + AllDecimals,
                  std::fabs(value));
    const std::string text(expansion.data());
    const std::size_t point = text.find('.');
    std::string kept =
        text.substr(0, point) + text.substr(point + 1, static_cast<std::size_t>(decimals));
    if (text[point + 1 + static_cast<std::size_t>(decimals)] >= '5' && Increment(kept))
        kept.insert(kept.begin(), '1');
    const std::size_t integerDigits = kept.size() - static_cast<std::size_t>(decimals);
    std::string shown = (value < 0.0 ? "-" : "") + kept.substr(0, integerDigits);
    if (decimals > 0)
        shown += "." + kept.substr(integerDigits);
    return RightAligned(shown, width);
}

// The display's choice of form, as the header describes it.
std::string ReferenceRealAuto(std::uint8_t minWidth, double value) {
    const int width = std::max(8, static_cast<int>(minWidth));
    const double magnitude = std::fabs(value);
    const auto field = static_cast<std::size_t>(width);
    if (!(magnitude > 0.0001) || magnitude >= 1e36 || std::isnan(value))
        return ReferenceScientific(value, std::clamp(width - 8, 2, 18), field);
    if (magnitude >= 100.0)
        return ReferenceFixed(value, 1, field);
    return ReferenceFixed(
        value, static_cast<int>(std::nearbyint(std::log10(1.0 / magnitude) - 1.0 + width / 2.0)),
        field);
}

std::string ReferenceLogReal(double value) {
    return ReferenceScientific(value, 15, 23);
}

// The value as the test reports it: its exact bits in hexadecimal and its shortest decimal.
std::string Shown(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%a (%.17g)", value, value);
    return text;
}

std::vector<double> EdgeValues() {
    std::vector<double> values = {
        0.0,
        -0.0,
        std::numeric_limits<double>::denorm_min(),
        -std::numeric_limits<double>::denorm_min(),
        DBL_MIN,
        std::nextafter(DBL_MIN, 0.0), // the largest subnormal
        DBL_MAX,
        -DBL_MAX,
        1e-310,
        0.0001,
        std::nextafter(0.0001, 1.0),
        1e36,
        std::nextafter(1e36, 0.0),
        100.0,
        std::nextafter(100.0, 0.0),
        99.995,
        9.999999999999999,
        0.9999999999999999,
        999999999999999.5,  // a tie that carries into the next power of ten
        123456789012345.5,  // a tie at the 15th digit
        -123456789012344.5, // a tie below an even digit: away from zero still
        1234567890123455.0, // a tie among integers
        0.125,
        100.25,
        0.00015625,
    };
    // Every power of ten a double reaches and its neighbours: the exponent changes there.
    for (int k = -323; k <= 308; ++k) {
        const double power = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
        values.insert(values.end(),
                      {power, std::nextafter(power, 0.0), std::nextafter(power, HUGE_VAL), -power});
    }
    return values;
}

// Dyadic fractions whose exact expansion ends with a 5 in the digit after the kept ones:
// a / 2^p with a odd has p decimals, the last a 5.
std::vector<double> TiesAt(int keptDigits, std::mt19937_64& random, int count) {
    std::vector<double> ties;
    for (int p = 1; p <= 22; ++p) {
        const double fivePower = std::pow(5.0, p);
        // a x 5^p, the digits of a / 2^p, needs keptDigits + 1 digits.
        const double lowest = std::ceil(std::pow(10.0, keptDigits) / fivePower);
        const double highest = std::floor((std::pow(10.0, keptDigits + 1) - 1.0) / fivePower);
        if (highest >= 9007199254740992.0 || highest < lowest)
            continue;
        std::uniform_real_distribution<double> pick(lowest, highest);
        for (int k = 0; k < count; ++k) {
            double a = std::floor(pick(random));
            if (std::fmod(a, 2.0) == 0.0)
                a += a + 1.0 <= highest ? 1.0 : -1.0;
            ties.push_back(std::ldexp(a, -p));
        }
    }
    return ties;
}

// Random doubles: every bit pattern equally likely (all exponents, subnormals, NaN and
// infinities), and values spread evenly over the powers of ten a run's quantities take.
std::vector<double> RandomValues(std::mt19937_64& random, int count) {
    std::vector<double> values;
    std::uniform_real_distribution<double> decade(-40.0, 45.0);
    for (int k = 0; k < count; ++k) {
        const std::uint64_t bits = random();
        double patterned = 0.0;
        std::memcpy(&patterned, &bits, sizeof patterned);
        values.push_back(patterned);
        const double spread = std::pow(10.0, decade(random));
        values.push_back(bits % 2 == 0 ? spread : -spread);
    }
    return values;
}

TEST(NumberFormatsAgainstPrintf, LogRealOverEdgesTiesAndRandomDoubles) {
    std::mt19937_64 random(20261225);
    std::vector<double> values = EdgeValues();
    for (const double tie : TiesAt(15, random, 200)) {
        values.push_back(tie);
        values.push_back(-tie);
    }
    const std::vector<double> randomValues = RandomValues(random, 40000);
    values.insert(values.end(), randomValues.begin(), randomValues.end());
    for (const double value : values) {
        const TLogRealText text = LogRealText(value);
        ASSERT_EQ(std::string(text.data(), text.size()), ReferenceLogReal(value)) << Shown(value);
        ASSERT_EQ(FormatLogReal(value), ReferenceLogReal(value)) << Shown(value);
    }
}

TEST(NumberFormatsAgainstPrintf, RealAutoOverEveryWidth) {
    std::mt19937_64 random(5489);
    std::vector<double> values = EdgeValues();
    for (int digits = 1; digits <= 18; ++digits) {
        for (const double tie : TiesAt(digits, random, 4))
            values.push_back(tie);
    }
    const std::vector<double> randomValues = RandomValues(random, 8000);
    values.insert(values.end(), randomValues.begin(), randomValues.end());
    // The display's width, the widths of 10 to 26 that give 2 to 18 scientific digits, and
    // the widest.
    std::vector<std::uint8_t> widths = {0, 8, 9, 12, 40, 255};
    for (std::uint8_t width = 10; width <= 26; ++width)
        widths.push_back(width);
    std::uniform_int_distribution<int> anyWidth(0, 255);
    for (const double value : values) {
        for (const std::uint8_t width :
             {widths[random() % widths.size()], static_cast<std::uint8_t>(anyWidth(random))}) {
            ASSERT_EQ(std::string(RealAutoText(width, value).View()),
                      ReferenceRealAuto(width, value))
                << Shown(value) << " in " << static_cast<int>(width);
        }
        ASSERT_EQ(FormatRealAuto(0, value), ReferenceRealAuto(0, value)) << Shown(value);
    }
}

} // namespace
