// The variation of one figure of a characteristics file, made on the file's text before it is
// loaded.
#include "batch_variation.h"

#include "mctools.h"
#include "run_report.h"

#include <algorithm>
#include <cmath>

// Walks the text line by line and keeps byte offsets into the original text, which
// ReplaceChkValues later cuts at. A key that stands in several matching lines gives one place for
// each.
std::vector<TChkValuePlace> FindChkValues(const std::string& text, const std::string& section,
                                          const std::string& key) {
    std::vector<TChkValuePlace> places;
    // Without a byte 26, find gives npos, and min turns that into the text's size.
    const std::size_t fileEnd = std::min(text.find('\x1a'), text.size());
    const std::string keyWord = key + "=";
    std::size_t begin = 0;
    for (std::int32_t lineNumber = 1; begin < fileEnd; ++lineNumber) {
        const std::size_t end = std::min(text.find_first_of("\r\n", begin), fileEnd);
        const std::string line = text.substr(begin, end - begin);
        if (line.find('/') == std::string::npos && line.find(section) != std::string::npos) {
            // The word the loader takes, ExtractKeyWord's: from the key up to the next space.
            const std::string word = ExtractKeyWord(line, keyWord);
            if (!word.empty()) {
                // The word starts with the key itself, so both offsets count from the key's start:
                // in a first line "Param. M=80000 " the key M is at 7, the value begins at 9 and
                // ends at 7 + 7 = 14.
                const std::size_t at = begin + line.find(keyWord);
                places.push_back({lineNumber, at + keyWord.size(), at + word.size()});
            }
        }
        // The last line may have no line end; leaving here keeps text[end] below from being read
        // at the end of the text.
        if (end == fileEnd)
            break;
        // CR LF is one line end, as are CR and LF alone.
        begin = end + 1;
        if (text[end] == '\r' && begin < fileEnd && text[begin] == '\n')
            ++begin;
    }
    return places;
}

// The places must be in ascending order and must not overlap, as FindChkValues gives them. The
// offsets refer to the unchanged text, so a new value of another length does not shift the later
// places. With no places the result is a plain copy.
std::string ReplaceChkValues(const std::string& text, const std::vector<TChkValuePlace>& places,
                             const std::string& valueText) {
    std::string varied;
    std::size_t from = 0;
    for (const TChkValuePlace& place : places) {
        varied.append(text, from, place.Begin - from);
        varied += valueText;
        from = place.End;
    }
    varied.append(text, from, std::string::npos);
    return varied;
}

namespace {

std::string NumberText(double value) {
    std::string text;
    AppendNumber(text, value);
    return text;
}

} // namespace

// The point matters only for Values and Scales, where an index past the list throws
// std::out_of_range; the drawn kinds ignore it.
std::string TVariation::PointText(std::size_t point) const {
    switch (Kind) {
    case TVariationKind::Values:
        return "=" + NumberText(Points.at(point));
    case TVariationKind::Scales:
        return "x" + NumberText(Points.at(point));
    case TVariationKind::Uniform:
        return "~uniform(" + NumberText(A) + ", " + NumberText(B) + ")";
    case TVariationKind::Normal:
        return "~normal(" + NumberText(A) + ", " + NumberText(B) + ")";
    case TVariationKind::UniformScale:
        return "x~uniform(" + NumberText(A) + ", " + NumberText(B) + ")";
    case TVariationKind::NormalScale:
        return "x~normal(" + NumberText(A) + ", " + NumberText(B) + ")";
    }
    return {};
}

TVariationDraws::TVariationDraws(std::uint32_t runSeed) {
    // A seed sequence of its own, so that these draws follow no other generator's.
    std::seed_seq sequence{runSeed, 0x76617279u};
    Engine.seed(sequence);
}

// The shift keeps the upper 53 of 64 bits, which a double holds exactly; the largest result is 1 -
// 2^-53, so 1 is never returned.
double TVariationDraws::Unit() {
    return static_cast<double>(Engine() >> 11) * 0x1.0p-53;
}

// Equal bounds give low, yet still use up one draw.
double TVariationDraws::Uniform(double low, double high) {
    return low + (high - low) * Unit();
}

double TVariationDraws::Normal(double mean, double sd) {
    // 1 - Unit() lies in (0, 1], so the logarithm is finite.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - Unit()));
    // The second Unit() call stands in its own statement, so the radius always takes the first
    // number and the angle the next; swapping them would change the values a seed gives.
    return mean + sd * radius * std::cos(2.0 * Pi * Unit());
}

// Only the drawn kinds advance the generator, so a run's variations must be evaluated in the same
// order to repeat its values. A scale works on FileValue: 80000 with the factor 0.95 gives 76000.
double VariedValue(const TVariation& variation, std::size_t point, TVariationDraws& draws) {
    switch (variation.Kind) {
    case TVariationKind::Values:
        return variation.Points.at(point);
    case TVariationKind::Scales:
        return variation.FileValue * variation.Points.at(point);
    case TVariationKind::Uniform:
        return draws.Uniform(variation.A, variation.B);
    case TVariationKind::Normal:
        return draws.Normal(variation.A, variation.B);
    case TVariationKind::UniformScale:
        return variation.FileValue * draws.Uniform(variation.A, variation.B);
    case TVariationKind::NormalScale:
        return variation.FileValue * draws.Normal(variation.A, variation.B);
    }
    return variation.FileValue;
}
