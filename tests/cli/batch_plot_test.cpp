// The histograms of a batch as quorind-run draws them at the end, on the offscreen platform.
#include "run_process.h"

#include "chart_histogram.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(BatchPlot, DrawsTheStopErrorAndThePeakCouplerForceAndPutsThemInPlace) {
    const TTempDir dir;
    const TNoDisplay noDisplay;
    const TProcessResult batch = RunQuorindRun(
        {"batch", "--seeds", "1..3", "--seconds", "2", "--out", "out", "--plot", "runs.png"},
        dir.Dir());
    ASSERT_EQ(batch.ExitStatus, 0) << batch.Err;
    // The size stands for the layout: two panels, one above the other, under a single title strip.
    // A histogram left out or a second title would change the height.
    EXPECT_EQ(PngSize(FileBytes(dir.Dir() + "runs.png")),
              std::make_pair(std::uint32_t{HistogramFileWidth},
                             std::uint32_t{2 * HistogramPanelHeight + HistogramTitleHeight}));
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
        (void)entry;
        ++files;
    }
    // The iterator does not descend into folders, so the two entries are the folder out and
    // runs.png. What the batch writes inside out is not counted.
    EXPECT_EQ(files, 2);
}

TEST(BatchPlot, AnotherExtensionIsABadOption) {
    const TTempDir dir;
    const TProcessResult batch =
        RunQuorindRun({"batch", "--seeds", "1..3", "--plot", "runs.jpg"}, dir.Dir());
    EXPECT_EQ(batch.ExitStatus, 2);
    EXPECT_EQ(batch.Err, "quorind-run: --plot: must end in .png, .svg or .pdf\n");
    // The bad option has to be refused before the batch makes a folder for its results.
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "batch"));
}

} // namespace
