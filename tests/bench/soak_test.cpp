// A few simulated minutes of the soak (benchmarks/soak.h): the sample locomotive and 30 sample
// coaches under random operator inputs and "AI" presses, every tick checked for finite
// readings, vehicles in their order and pressures within their limits. The program runs the
// same for hours; here it also runs under the sanitizers. The phases are shortened so that a
// few minutes see both the driver and the operator at work.
#include "soak.h"

#include <gtest/gtest.h>

namespace {

TSoakSettings ShortSoak(double seconds, std::uint32_t seed) {
    TSoakSettings settings;
    settings.SimSeconds = seconds;
    settings.ReportEverySeconds = 60.0;
    settings.Seed = seed;
    settings.DriverPhaseSeconds[0] = 40.0;
    settings.DriverPhaseSeconds[1] = 80.0;
    settings.OperatorPhaseSeconds[0] = 40.0;
    settings.OperatorPhaseSeconds[1] = 80.0;
    return settings;
}

TEST(Soak, FiveSimulatedMinutesOfTheFullConsistKeepEveryCheck) {
    const TSoakReport report = RunSoak(ShortSoak(300.0, 7));

    ASSERT_EQ(report.SetupError, "");
    EXPECT_FALSE(report.Violation) << report.Violation.value_or("");
    EXPECT_EQ(report.Ticks, 15000);
    // Both drove: "AI" handed the train over and took it back, the operator pressed controls.
    EXPECT_GE(report.AIPresses, 3);
    EXPECT_GT(report.OperatorPresses, 10);
    EXPECT_GE(report.Formations, 1);
    // One report a simulated minute, each with the process's memory.
    ASSERT_EQ(report.Reports.size(), 5U);
    for (std::size_t i = 0; i < report.Reports.size(); ++i) {
        EXPECT_NEAR(report.Reports[i].SimTime, 60.0 * static_cast<double>(i + 1), 1e-9);
        EXPECT_EQ(report.Reports[i].Ticks, 3000 * static_cast<std::int64_t>(i + 1));
        EXPECT_GT(report.Reports[i].ResidentKiB, 0);
    }
}

// A short train gets moving within two minutes, and the same seed drives it the same way.
TEST(Soak, TheSameSeedDrivesTheSameRun) {
    TSoakSettings settings = ShortSoak(120.0, 11);
    settings.Coaches = 3;
    const TSoakReport first = RunSoak(settings);
    const TSoakReport second = RunSoak(settings);
    EXPECT_FALSE(first.Violation) << first.Violation.value_or("");
    EXPECT_GT(first.Travelled, 1.0);
    ASSERT_EQ(first.Reports.size(), 2U);
    ASSERT_EQ(second.Reports.size(), 2U);
    EXPECT_EQ(first.OperatorPresses, second.OperatorPresses);
    EXPECT_EQ(first.AIPresses, second.AIPresses);
    EXPECT_EQ(first.Travelled, second.Travelled);
    EXPECT_EQ(first.Reports[1].FrontX, second.Reports[1].FrontX);
    EXPECT_EQ(first.Reports[1].SpeedKmh, second.Reports[1].SpeedKmh);
}

TEST(Soak, ResidentSetIsRead) {
    EXPECT_GT(ResidentKiB(), 0);
}

} // namespace
