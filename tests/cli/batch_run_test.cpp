// quorind-run batch as a program: the histograms it draws at the end on the offscreen platform,
// and its progress line on a terminal only.
#include "run_process.h"

#include "chart_histogram_bins.h"
#include "run.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(BatchPlot, DrawsTheStopErrorAndThePeakCouplerForceAndPutsThemInPlace) {
    const TTempDir dir;
    const TNoDisplay noDisplay;
    const TProcessResult batch = RunQuorindRun(
        {"batch", "--seeds", "1..3", "--seconds", "2", "--out", "out", "--plot", "runs.png"},
        dir.Dir());
    ASSERT_EQ(batch.ExitStatus, 0) << batch.Err;
    EXPECT_EQ(PngSize(FileBytes(dir.Dir() + "runs.png")),
              std::make_pair(std::uint32_t{HistogramFileWidth},
                             std::uint32_t{2 * HistogramPanelHeight + HistogramTitleHeight}));
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Dir())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);
}

TEST(BatchPlot, AnotherExtensionIsABadOption) {
    const TTempDir dir;
    const TProcessResult batch =
        RunQuorindRun({"batch", "--seeds", "1..3", "--plot", "runs.jpg"}, dir.Dir());
    EXPECT_EQ(batch.ExitStatus, 2);
    EXPECT_EQ(batch.Err, "quorind-run: --plot: must end in .png, .svg or .pdf\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "batch"));
}

TEST(BatchProgress, ShowsTheRunsDoneOnATerminalOnly) {
    const TTempDir dir;
    const std::vector<std::string> arguments = {"batch",  "--seeds", "1..4",  "--seconds", "1",
                                                "--jobs", "2",       "--out", "out"};
    const TProcessResult onTerminal = RunQuorindRunOnTerminal(arguments, dir.Dir());
    ASSERT_EQ(onTerminal.ExitStatus, 0) << onTerminal.Err;
    // Redrawn at most ten times a second: the first run done shows at least.
    EXPECT_EQ(onTerminal.Err.rfind("\r[", 0), 0u) << onTerminal.Err;
    EXPECT_NE(onTerminal.Err.find("/4 runs  "), std::string::npos) << onTerminal.Err;
    EXPECT_NE(onTerminal.Err.find(" runs/s"), std::string::npos);
    // The line is removed at the end.
    EXPECT_EQ(onTerminal.Err.substr(onTerminal.Err.size() - 4), "\r\033[K");

    // On a pipe no line at all.
    const TProcessResult onPipe =
        RunQuorindRun({"batch", "--seeds", "1..4", "--seconds", "1", "--out", "again"}, dir.Dir());
    ASSERT_EQ(onPipe.ExitStatus, 0) << onPipe.Err;
    EXPECT_EQ(onPipe.Err, "");
}

} // namespace
