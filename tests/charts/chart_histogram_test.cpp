// The histograms of a batch: equal bins over the values, and the file they are drawn to.
#include "chart_file.h"
#include "chart_histogram.h"

#include "test_files.h"

#include <QImage>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace {

TEST(HistogramBins, SpreadTheValuesOverTheSquareRootOfTheirCountInBins) {
    // Nine values, three bins of width 2 from 0: the largest closes the last bin.
    const THistogramBins bins = HistogramBins({0, 1, 1.9, 2, 3, 4.5, 5, 6, 6});
    EXPECT_DOUBLE_EQ(bins.Low, 0.0);
    EXPECT_DOUBLE_EQ(bins.Width, 2.0);
    // A value on an inner edge counts in the bin above it, so 2 joins 3 in the second bin. The
    // last bin takes 4.5, 5 and both sixes.
    EXPECT_EQ(bins.Counts, (std::vector<int>{3, 2, 4}));
}

TEST(HistogramBins, ValuesAllAlikeFillOneBinAroundThem) {
    const THistogramBins bins = HistogramBins({7, 7, 7});
    // Equal values span nothing, which would leave bins of no width, so a single bin of width 1 is
    // centred on them: 7 - 0.5 = 6.5.
    EXPECT_DOUBLE_EQ(bins.Low, 6.5);
    EXPECT_DOUBLE_EQ(bins.Width, 1.0);
    EXPECT_EQ(bins.Counts, (std::vector<int>{3}));
    EXPECT_TRUE(HistogramBins({}).Counts.empty());
}

TEST(HistogramBins, TakeFortyBinsAtMost) {
    std::vector<double> values(10000);
    std::iota(values.begin(), values.end(), 0.0);
    const THistogramBins bins = HistogramBins(values);
    // The square root of 10000 would give 100 bins, so the limit of 40 decides. The sum below
    // shows that no value, the largest included, is lost at an edge.
    ASSERT_EQ(bins.Counts.size(), 40u);
    EXPECT_EQ(std::accumulate(bins.Counts.begin(), bins.Counts.end(), 0), 10000);
}

TEST(HistogramFile, IsAPngOfOnePanelPerHistogram) {
    const TTempDir dir;
    const std::string path = dir.Dir() + "histograms.png";
    std::string error;
    ASSERT_TRUE(SaveHistogramsFile(
        {{"stop error", "m", {-3, -1, 0, 2, 2}}, {"peak coupler force", "kN", {140, 150}}},
        "a batch", path, TChartFileFormat::Png, error))
        << error;
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), HistogramFileWidth);
    EXPECT_EQ(image.height(), 2 * HistogramPanelHeight + HistogramTitleHeight);
    // The folder is absent, so the file cannot be created, and an empty list of histograms does
    // not hide that error.
    EXPECT_FALSE(SaveHistogramsFile({}, "a batch", dir.Dir() + "missing/h.png",
                                    TChartFileFormat::Png, error));
    EXPECT_EQ(error, "cannot create the histograms file \"" + dir.Dir() +
                         "missing/h.png\": No such file or directory");
}

} // namespace
