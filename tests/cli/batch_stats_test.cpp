// The statistics of a figure over a cell's runs, on sets small enough to check by hand.
#include "batch_stats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct TStatsCase {
    const char* Name;
    std::vector<double> Values;
    TFigureStats Expected;
};

class FigureStatsTest : public testing::TestWithParam<TStatsCase> {};

TEST_P(FigureStatsTest, GivesCountMeanSdAndPercentilesByClosestRanks) {
    const TStatsCase& c = GetParam();
    const std::optional<TFigureStats> stats = FigureStats(c.Values);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->Count, c.Expected.Count);
    EXPECT_NEAR(stats->Mean, c.Expected.Mean, 1e-12);
    EXPECT_NEAR(stats->Sd, c.Expected.Sd, 1e-9);
    EXPECT_DOUBLE_EQ(stats->Min, c.Expected.Min);
    EXPECT_NEAR(stats->P5, c.Expected.P5, 1e-12);
    EXPECT_NEAR(stats->P50, c.Expected.P50, 1e-12);
    EXPECT_NEAR(stats->P95, c.Expected.P95, 1e-12);
    EXPECT_DOUBLE_EQ(stats->Max, c.Expected.Max);
}

// 1..10 (given shuffled): mean 5.5, sample variance 82.5 / 9; the 5th percentile lies at rank
// 0.45 (1.45), the median at 4.5 (5.5), the 95th at 8.55 (9.55).
// {10, 0}: rank 0.05 gives 0.5 and rank 0.95 gives 9.5; sd sqrt(50).
// {4}: a single value is every percentile, with no spread.
// {1, 1, 1, 5}: the median between the two middle ones (1), the 95th at rank 2.85: 1 + 0.85 * 4.
INSTANTIATE_TEST_SUITE_P(
    HandChecked, FigureStatsTest,
    testing::Values(TStatsCase{"OneToTen",
                               {7, 3, 10, 1, 5, 2, 9, 4, 8, 6},
                               {10, 5.5, std::sqrt(82.5 / 9.0), 1, 1.45, 5.5, 9.55, 10}},
                    TStatsCase{"TwoValues", {10, 0}, {2, 5, std::sqrt(50.0), 0, 0.5, 5, 9.5, 10}},
                    TStatsCase{"OneValue", {4}, {1, 4, 0, 4, 4, 4, 4, 4}},
                    TStatsCase{"Skewed", {1, 5, 1, 1}, {4, 2, 2, 1, 1, 1, 4.4, 5}}),
    [](const testing::TestParamInfo<TStatsCase>& info) { return info.param.Name; });

TEST(FigureStats, AFigureEveryRunGaveAlikeHasExactlyThatMeanAndNoSpread) {
    // 1000 × 251.34 summed in doubles is not 1000 × 251.34; the mean must still be 251.34.
    for (const double value : {251.34, 0.1, -4.876720001, 1e-300}) {
        const std::optional<TFigureStats> stats = FigureStats(std::vector<double>(1000, value));
        ASSERT_TRUE(stats);
        EXPECT_EQ(stats->Mean, value);
        EXPECT_EQ(stats->Sd, 0.0);
    }
}

TEST(FigureStats, NoValuesGiveNoStatistics) {
    EXPECT_FALSE(FigureStats({}));
}

TEST(Percentile, InterpolatesBetweenTheClosestRanksOfSortedValues) {
    const std::vector<double> sorted = {0, 10, 20, 30};
    EXPECT_DOUBLE_EQ(Percentile(sorted, 0.0), 0);
    EXPECT_DOUBLE_EQ(Percentile(sorted, 1.0 / 3.0), 10);
    EXPECT_DOUBLE_EQ(Percentile(sorted, 0.5), 15);
    EXPECT_DOUBLE_EQ(Percentile(sorted, 1.0), 30);
}

} // namespace
