// The variation of a vehicle file's key on its text: found where the loader reads it, set or
// scaled there only, and drawn values from a generator apart from the model's.
#include "batch_variation.h"

#include "chk_fixture.h"
#include "mctools.h"
#include "mover.h"
#include "run_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The values at the places found, as text.
std::string Found(const std::string& text, const std::string& section, const std::string& key) {
    // Joins the places as "line:value" items with "|" between them, so one string comparison
    // covers their number, order, lines and bytes. No place gives "", while a place with an empty
    // value still gives "1:", which keeps a missing key apart from an empty one.
    std::string found;
    // Begin and End are offsets into the whole text, not into the line, and End lies just past the
    // value.
    for (const TChkValuePlace& place : FindChkValues(text, section, key))
        found += (found.empty() ? "" : "|") + std::to_string(place.Line) + ":" +
                 text.substr(place.Begin, place.End - place.Begin);
    return found;
}

// Holds literals by pointer, so a text ends at its first NUL once it becomes a std::string. Name
// becomes part of the test's name and must be unique in the table, without spaces or punctuation.
struct TFindCase {
    const char* Name;
    const char* Text;
    const char* Section;
    const char* Key;
    const char* Expected; // line:value of every place, "|" between them
};

class FindChkValuesTest : public testing::TestWithParam<TFindCase> {};

TEST_P(FindChkValuesTest, FindsTheKeyWhereTheLoaderReadsIt) {
    const TFindCase& c = GetParam();
    EXPECT_EQ(Found(c.Text, c.Section, c.Key), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FindChkValuesTest,
    testing::Values(
        TFindCase{"InItsSection", "Param. Category=train M=12000 Vmax=80\nBrake: BCM=3\n", "Param.",
                  "M", "1:12000"},
        // The brake's BCM= holds "M=" too, but in another section.
        TFindCase{"NotInAnotherSection", "Brake: BCM=3\nParam. Category=train M=12000\n", "Param.",
                  "M", "2:12000"},
        // The loader takes the first "M=" of the line, here the tail of "BCM=".
        TFindCase{"InsideALongerKeyAsTheLoaderFindsIt", "Param. Brake: BCM=3 M=12000\n", "Param.",
                  "M", "1:3"},
        TFindCase{"CommentLinesSkipped", "// Param. M=1\nParam. M=2 / old\nParam. M=3\n", "Param.",
                  "M", "3:3"},
        TFindCase{"EveryLineOfTheSection", "Param. M=1\r\nParam. M=2\rParam. M=3", "Param.", "M",
                  "1:1|2:2|3:3"},
        TFindCase{"EndOfFileMark", "Param. M=1\n\x1aParam. M=2\n", "Param.", "M", "1:1"},
        TFindCase{"UpToTheNextSpaceOnly", "Param. M=12000\tVmax=80 L=3\n", "Param.", "M",
                  "1:12000\tVmax=80"},
        TFindCase{"Missing", "Param. Category=train Vmax=80\n", "Param.", "M", ""},
        TFindCase{"EmptyValue", "Param. M= Vmax=80\n", "Param.", "M", "1:"}),
    [](const testing::TestParamInfo<TFindCase>& info) { return info.param.Name; });

TEST(ReplaceChkValues, SetsTheValueAtEveryPlaceAndLeavesEveryOtherByte) {
    // Both values change length: "12000" and "5" become the 7 bytes of "13200.5". The second place
    // therefore moves by 2 bytes in the result, and a replacement that ignored the shift would hit
    // the wrong bytes.
    const std::string text = "// M=1\r\nParam. Category=train M=12000 Vmax=80\r\nBrake: BCM=3\r\n"
                             "Param. M=5\r\n\x1a trailing";
    const std::string varied =
        ReplaceChkValues(text, FindChkValues(text, "Param.", "M"), "13200.5");
    EXPECT_EQ(varied, "// M=1\r\nParam. Category=train M=13200.5 Vmax=80\r\nBrake: BCM=3\r\n"
                      "Param. M=13200.5\r\n\x1a trailing");
}

TEST(ReplaceChkValues, TheVariedTextLoadsWithTheNewValue) {
    const std::string text = "Param. Category=train M=12000 Vmax=80\n"
                             "Dimensions: L=9.6 H=3.9 W=2.9\n"
                             "Wheels: D=0.9 Tw=1.435 Axle=2 Ad=0.2\n";
    // The point is a factor here: 1.1 x the FileValue 12000 gives 13200, whatever the seed of the
    // draws.
    TVariation scale;
    scale.Kind = TVariationKind::Scales;
    scale.Points = {1.1};
    scale.FileValue = 12000;
    TVariationDraws draws(1);
    const double value = VariedValue(scale, 0, draws);
    EXPECT_DOUBLE_EQ(value, 13200);
    // The number travels as text into the file and is parsed again by the loader, so digits lost
    // on the way would show in Mass.
    std::string valueText;
    AppendNumber(valueText, value);
    const std::unique_ptr<TMoverParameters> vehicle =
        LoadVehicle(ReplaceChkValues(text, FindChkValues(text, "Param.", "M"), valueText));
    EXPECT_DOUBLE_EQ(vehicle->Mass, 13200);
}

TEST(VariedValue, SetsScalesOrDrawsPerRun) {
    // One variation is reused with only its Kind and bounds changed: point 1 is 0.5 as a value,
    // but 0.5 x 200 = 100 as a scale.
    TVariation variation;
    variation.FileValue = 200;
    variation.Points = {1, 0.5};
    TVariationDraws draws(7);
    variation.Kind = TVariationKind::Values;
    EXPECT_DOUBLE_EQ(VariedValue(variation, 1, draws), 0.5);
    variation.Kind = TVariationKind::Scales;
    EXPECT_DOUBLE_EQ(VariedValue(variation, 1, draws), 100);
    variation.Kind = TVariationKind::Uniform;
    variation.A = 10;
    variation.B = 12;
    for (int i = 0; i < 100; ++i) {
        const double drawn = VariedValue(variation, 0, draws);
        EXPECT_GE(drawn, 10);
        EXPECT_LT(drawn, 12);
    }
    // The factor is drawn between A and B and applied to FileValue: 0.9 x 200 = 180 up to, but not
    // including, 1.1 x 200 = 220.
    variation.Kind = TVariationKind::UniformScale;
    variation.A = 0.9;
    variation.B = 1.1;
    const double scaled = VariedValue(variation, 0, draws);
    EXPECT_GE(scaled, 180);
    EXPECT_LT(scaled, 220);
}

TEST(VariationDraws, FollowTheRunSeedAndSpreadAsAsked) {
    // Equal seeds must give the very same double, hence the exact comparison of first and again;
    // only the neighbouring seed may differ.
    TVariationDraws first(42), again(42), other(43);
    const double a = first.Normal(1.0, 0.05);
    EXPECT_EQ(a, again.Normal(1.0, 0.05));
    EXPECT_NE(a, other.Normal(1.0, 0.05));
    // Over many draws the normal's mean and spread show.
    double sum = 0.0, squares = 0.0;
    constexpr int Draws = 20000;
    for (int i = 0; i < Draws; ++i) {
        const double x = first.Normal(10.0, 2.0);
        sum += x;
        squares += x * x;
    }
    // The mean of 20000 draws with spread 2 is off by about 2 / sqrt(20000) = 0.014, well inside
    // 0.05. The spread comes from the mean of the squares less the square of the mean.
    const double mean = sum / Draws;
    EXPECT_NEAR(mean, 10.0, 0.05);
    EXPECT_NEAR(std::sqrt(squares / Draws - mean * mean), 2.0, 0.05);
}

TEST(VariationDraws, LeaveTheModelsGeneratorAlone) {
    SetRandomSeed(5489);
    const double alone = RandomDraw();
    // Seeding again puts the model's draw count back to 0. The count has to be read before the
    // next RandomDraw, which would raise it.
    SetRandomSeed(5489);
    TVariationDraws draws(5489);
    draws.Uniform(0, 1);
    draws.Normal(0, 1);
    EXPECT_EQ(RandomDrawCount(), 0u);
    EXPECT_EQ(RandomDraw(), alone);
}

TEST(VariationPointText, SaysHowTheCellSetsTheKey) {
    TVariation variation;
    // Both points stay in place when the kind turns to Normal, yet PointCount then gives 1: a
    // drawn kind has one cell, described by A and B.
    variation.Points = {0.95, 82000};
    variation.Kind = TVariationKind::Scales;
    EXPECT_EQ(variation.PointText(0), "x0.95");
    variation.Kind = TVariationKind::Values;
    EXPECT_EQ(variation.PointText(1), "=82000");
    variation.Kind = TVariationKind::Normal;
    variation.A = 80000;
    variation.B = 500;
    EXPECT_EQ(variation.PointText(0), "~normal(80000, 500)");
    EXPECT_EQ(variation.PointCount(), 1u);
}

} // namespace
