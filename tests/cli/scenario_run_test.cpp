// Tests of quorind-run with scenarios: the test track as a scenario, verdicts and their exit
// status, a broken scenario that costs no run, and the suite's scorecard.
#include "run.h"
#include "run_process.h"

#include "chk_fixture.h"
#include "test_files.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

std::string ScenarioDir() {
    return SampleVehicleDir() + "../scenarios/";
}

const std::string ShortRun = R"(
[consist]
leading = "e499.chk"
[[consist.hauled]]
file = "coach_bm238.chk"
count = 2
[driving]
ai = 0.0
[end]
time_limit = 20.0
)";

TEST(ScenarioRun, TheTestTrackScenarioWritesTheDefaultRunsLog) {
    TTempDir plain, scenario;
    ASSERT_EQ(RunQuorindRun({}, plain.Dir()).ExitStatus, RunDone);
    const TProcessResult result =
        RunQuorindRun({"--scenario", ScenarioDir() + "test_track.toml"}, scenario.Dir());
    EXPECT_EQ(result.ExitStatus, RunDone) << result.Err;
    EXPECT_EQ(FileBytes(plain.Dir() + "log.dat"), FileBytes(scenario.Dir() + "log.dat"));
    EXPECT_NE(result.Out.find("  pass  stop_error_m (stop 1)"), std::string::npos) << result.Out;
}

TEST(ScenarioRun, AFailedExpectationEndsWithItsOwnStatusAndShowsInTheJson) {
    TTempDir dir;
    const std::string path = dir.Write("s.toml", ShortRun + R"(
[[expect]]
measure = "top_speed_kmh"
min = 500.0
[[expect]]
measure = "derailments"
equals = 0
)");
    const TProcessResult result =
        RunQuorindRun({"--scenario", path, "--json", "out.json"}, dir.Dir());
    EXPECT_EQ(result.ExitStatus, RunExpectationFailed) << result.Err;
    EXPECT_NE(result.Err.find("an expectation of the scenario"), std::string::npos);
    EXPECT_NE(result.Out.find("  FAIL  top_speed_kmh"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("ended by            time limit of 20 s"), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(FileBytes(dir.Dir() + "out.json"));
    const nlohmann::json& verdicts = json["scenario"]["expectations"];
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_FALSE(verdicts[0]["passed"].get<bool>());
    EXPECT_TRUE(verdicts[1]["passed"].get<bool>());
    EXPECT_NEAR(json["simulated_s"].get<double>(), 20.0, 1e-9);
}

TEST(ScenarioRun, PassingExpectationsEndWithZero) {
    TTempDir dir;
    const std::string path =
        dir.Write("s.toml", ShortRun + "[[expect]]\nmeasure = \"top_speed_kmh\"\nmax = 100.0\n");
    const TProcessResult result = RunQuorindRun({"--scenario", path}, dir.Dir());
    EXPECT_EQ(result.ExitStatus, RunDone) << result.Err;
    EXPECT_NE(result.Out.find("  pass  top_speed_kmh"), std::string::npos) << result.Out;
}

TEST(ScenarioRun, ABrokenScenarioCostsNoRunAndWritesNothing) {
    TTempDir dir;
    const std::string path = dir.Write("s.toml", ShortRun + "[[expect]]\nmeasure = \"x\"\n");
    const TProcessResult result = RunQuorindRun({"--scenario", path}, dir.Dir());
    EXPECT_EQ(result.ExitStatus, RunFailed);
    EXPECT_NE(result.Err.find(path + ":12:11: \"measure\" in [[expect]] names no measure"),
              std::string::npos)
        << result.Err;
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "log.dat"));
    EXPECT_TRUE(result.Out.empty()) << result.Out;
}

TEST(ScenarioRun, SuitePrintsOneRowPerExpectationAndTheTotal) {
    TTempDir dir, work;
    dir.Write("a.toml", ShortRun + "[[expect]]\nmeasure = \"top_speed_kmh\"\nmax = 100.0\n");
    dir.Write("b.toml", ShortRun + "[[expect]]\nmeasure = \"distance_m\"\nmin = 1e6\n"
                                   "[[expect]]\nmeasure = \"energy_kwh\"\nmin = 0\n"
                                   "informational = true\n");
    const TProcessResult result =
        RunQuorindRun({"suite", "--scenarios", dir.Dir(), "--json", "card.json"}, work.Dir());
    EXPECT_EQ(result.ExitStatus, RunExpectationFailed) << result.Err;
    EXPECT_NE(result.Out.find("total: 2 scenarios, 1 passed, 1 failed, 1 informational"),
              std::string::npos)
        << result.Out;
    const nlohmann::json card = nlohmann::json::parse(FileBytes(work.Dir() + "card.json"));
    EXPECT_FALSE(card["passed"].get<bool>());
    EXPECT_EQ(card["scenarios"].size(), 2u);
    // The bench logs went to a folder of their own.
    EXPECT_FALSE(std::filesystem::exists(work.Dir() + "log.dat"));
}

TEST(ScenarioRun, TheSampleTrainMeetsTheStandardScenarios) {
    TTempDir work;
    const TProcessResult result =
        RunQuorindRun({"suite", "--scenarios", ScenarioDir()}, work.Dir());
    EXPECT_EQ(result.ExitStatus, RunDone) << result.Out << result.Err;
    EXPECT_NE(result.Out.find(" 0 failed"), std::string::npos) << result.Out;
}

} // namespace
