// The runner's drawing opened from the charts module: the build's module opens and draws, and a
// module that is missing, no library or built from other sources is refused with its path and
// the reason, so only the plot fails and the run's other files are left as they were.
#include "chart_module.h"

#include "run.h"
#include "run_process.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(ChartModule, TheBuildsModuleOpensWithTheProgramsVersion) {
    std::string error;
    const TChartDrawing* drawing = OpenChartDrawing(QUORIND_CHARTS_MODULE, error);
    ASSERT_NE(drawing, nullptr) << error;
    EXPECT_EQ(drawing->Version, ChartDrawingVersion);
    EXPECT_EQ(error, "");
    EXPECT_EQ(ChartDrawing(error), drawing) << error;
}

struct TRefusedModule {
    std::string Name;
    std::string Bytes;  // written to DIR/<Name>; empty for a module not there at all
    std::string Reason; // what the message says after the module's path
};

TEST(ChartModule, AModuleThatDoesNotFitIsRefusedWithItsPathAndTheReason) {
    const TTempDir dir;
    for (const TRefusedModule& c : {
             TRefusedModule{"missing.so", "",
                            "cannot open shared object file: No such file or "
                            "directory"},
             TRefusedModule{"text.so",
                            "Not a library but a page of words, longer than the header that "
                            "every shared object starts with.\n",
                            "invalid ELF header"},
         }) {
        const std::string path = dir.Dir() + c.Name;
        if (!c.Bytes.empty())
            dir.Write(c.Name, c.Bytes);
        std::string error;
        EXPECT_EQ(OpenChartDrawing(path, error), nullptr) << c.Name;
        EXPECT_EQ(error, "cannot draw the charts: " + path + ": " + c.Reason);
    }
}

TEST(ChartModule, AModuleBuiltFromOtherSourcesIsRefusedBeforeAnyDrawing) {
    std::string error;
    EXPECT_EQ(OpenChartDrawing(QUORIND_OLD_CHARTS_MODULE, error), nullptr);
    EXPECT_EQ(error, "cannot draw the charts: " + std::string(QUORIND_OLD_CHARTS_MODULE) +
                         ": the module's drawing is version " +
                         std::to_string(ChartDrawingVersion + 1) + ", the program's " +
                         std::to_string(ChartDrawingVersion));
}

// A copy of the runner with a module of other sources beside it, which it takes before the
// build's: the plot fails as a file that cannot be written does, the run's log is not put in
// place, and a run that draws nothing never opens the module.
TEST(ChartModule, ARunnerBesideAModuleThatDoesNotFitFailsOnlyItsPlot) {
    const TTempDir dir;
    const std::string program = dir.Dir() + "quorind-run";
    const std::string module = dir.Dir() + QUORIND_CHARTS_MODULE_NAME;
    std::filesystem::copy_file(QUORIND_RUN_EXE, program);
    std::filesystem::copy_file(QUORIND_OLD_CHARTS_MODULE, module);

    const TProcessResult plotted = RunProgramCopy(
        program, {"--seconds", "1", "--log", "log.dat", "--plot", "run.png"}, dir.Dir());
    EXPECT_EQ(plotted.ExitStatus, RunFailed);
    EXPECT_EQ(plotted.Err, "quorind-run: cannot write the charts file \"run.png\": cannot draw "
                           "the charts: " +
                               module + ": the module's drawing is version " +
                               std::to_string(ChartDrawingVersion + 1) + ", the program's " +
                               std::to_string(ChartDrawingVersion) +
                               "; no output file was changed\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "log.dat"));
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "run.png"));

    const TProcessResult plain =
        RunProgramCopy(program, {"--seconds", "1", "--log", "log.dat"}, dir.Dir());
    EXPECT_EQ(plain.ExitStatus, RunDone) << plain.Err;
    EXPECT_TRUE(std::filesystem::exists(dir.Dir() + "log.dat"));
}

} // namespace
