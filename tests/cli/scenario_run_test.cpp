// Tests of quorind-run with scenarios: the test track as a scenario, verdicts and their exit
// status, a broken scenario that costs no run, and the suite's scorecard.
#include "run.h"
#include "run_process.h"

#include "chk_fixture.h"
#include "test_files.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

// SampleVehicleDir() has to end in a slash, because "../" is appended to it directly. The result
// ends in one too, so callers add a bare file name.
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
    // Both runs write a log.dat under the same name, so each needs its own folder for the two to
    // be compared.
    TTempDir plain, scenario;
    ASSERT_EQ(RunQuorindRun({}, plain.Dir()).ExitStatus, RunDone);
    const TProcessResult result =
        RunQuorindRun({"--scenario", ScenarioDir() + "test_track.toml"}, scenario.Dir());
    EXPECT_EQ(result.ExitStatus, RunDone) << result.Err;
    // The comparison is byte for byte, so anything that only one of the two ways of starting
    // writes into the log fails the test.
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
    // One failed expectation out of two decides the status. The run itself still completes, which
    // is why the verdicts and the JSON below can be checked.
    EXPECT_EQ(result.ExitStatus, RunExpectationFailed) << result.Err;
    EXPECT_NE(result.Err.find("an expectation of the scenario"), std::string::npos);
    EXPECT_NE(result.Out.find("  FAIL  top_speed_kmh"), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("ended by            time limit of 20 s"), std::string::npos);
    const nlohmann::json json = nlohmann::json::parse(FileBytes(dir.Dir() + "out.json"));
    const nlohmann::json& verdicts = json["scenario"]["expectations"];
    // An assertion that stops the test, since the next lines index both elements. Verdicts come in
    // the order of the [[expect]] tables: 500 km/h is missed, zero derailments is met.
    ASSERT_EQ(verdicts.size(), 2u);
    EXPECT_FALSE(verdicts[0]["passed"].get<bool>());
    EXPECT_TRUE(verdicts[1]["passed"].get<bool>());
    EXPECT_NEAR(json["simulated_s"].get<double>(), 20.0, 1e-9);
}

TEST(ScenarioRun, TheJsonListsEveryMeasureOfTheRunBesideThoseExpected) {
    TTempDir dir;
    const std::string path = dir.Write("s.toml", R"(
[consist]
leading = "e499.chk"
[[route.speed_limit]]
from = 0.0
to = 1000.0
kmh = 40.0
[[route.stop]]
at = 2000.0
[driving]
ai = 0.0
[[driving.action]]
name = "going"
control = "Sand"
speed_above = 20.0
[end]
time_limit = 60.0
[[expect]]
measure = "top_speed_kmh"
max = 100.0
)");
    const TProcessResult result =
        RunQuorindRun({"--scenario", path, "--json", "out.json"}, dir.Dir());
    ASSERT_EQ(result.ExitStatus, RunDone) << result.Err;
    // In the order written.
    const nlohmann::ordered_json json =
        nlohmann::ordered_json::parse(FileBytes(dir.Dir() + "out.json"));
    const nlohmann::ordered_json& scenario = json["scenario"];
    EXPECT_EQ(scenario["expectations"].size(), 1u);
    const nlohmann::ordered_json& measures = scenario["measures"];
    // The expected one first, by the label its verdict has, with the verdict's value.
    ASSERT_FALSE(measures.empty());
    EXPECT_EQ(measures.begin().key(), "top_speed_kmh");
    EXPECT_EQ(measures["top_speed_kmh"], scenario["expectations"][0]["value"]);
    EXPECT_NEAR(measures["simulated_s"].get<double>(), 60.0, 1e-9);
    // Labels carry what tells equal measures apart: limits are counted from 1, so the single
    // [[route.speed_limit]] is "limit 1".
    for (const char* label : {"distance_m", "overspeed_kmh (limit 1)", "time_to_kmh_s (30 km/h)",
                              "model_resistance (A)", "peak_tension_kn", "derailments"})
        EXPECT_TRUE(measures.contains(label)) << label;
    // What the run did not show is named as such: no standstill after "going", no 100 km/h.
    const nlohmann::ordered_json& missing = scenario["not_measured"];
    for (const char* label : {"braking_distance_m (after going)", "time_to_kmh_s (100 km/h)"})
        EXPECT_NE(std::find(missing.begin(), missing.end(), label), missing.end()) << label;
    // Measured and not measured exclude each other: a label with a value must not also be listed
    // as missing.
    for (const auto& [label, value] : measures.items())
        EXPECT_EQ(std::find(missing.begin(), missing.end(), label), missing.end()) << label;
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
    // The distance cannot be met: 1e6 m in 20 s would take 50,000 m/s. The energy expectation is
    // informational and is counted apart from passed and failed, hence 1, 1 and 1 in the total.
    dir.Write("b.toml", ShortRun + "[[expect]]\nmeasure = \"distance_m\"\nmin = 1e6\n"
                                   "[[expect]]\nmeasure = \"energy_kwh\"\nmin = 0\n"
                                   "informational = true\n");
    // The scenarios are read from one folder while the relative card.json lands in the other, the
    // working folder.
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
    // The leading space matters: without it "10 failed" would match as well.
    EXPECT_NE(result.Out.find(" 0 failed"), std::string::npos) << result.Out;
}

} // namespace
