// A realistic run of the bench: the sample locomotive with five coaches, handed to the
// automatic driver, over the whole test track to the stop it is ordered to make.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr std::uint8_t CouplerBroken = 8; // DmgFlag bits
constexpr std::uint8_t Derailed = 128;

TEST(SampleTrainRun, DriverTakesTheTrainOverTheTestTrackToAStop) {
    TTestBench t;
    ASSERT_EQ(t.Bench.Load(SampleVehicleDir() + "e499.chk", "3").Result, TLoadResult::Loaded)
        << t.Bench.Labels.Label1;
    for (int coach = 0; coach < 5; ++coach)
        ASSERT_EQ(t.Bench.Load(SampleVehicleDir() + "coach_bm238.chk", "3").Result,
                  TLoadResult::Loaded)
            << t.Bench.Labels.Label1;
    ASSERT_EQ(t.Bench.Labels.Label1, "e499 coach_bm238 coach_bm238 coach_bm238 coach_bm238 "
                                     "coach_bm238");
    ASSERT_TRUE(t.Bench.Start());
    t.Bench.AIButton();
    ASSERT_TRUE(t.Bench.Driver->AutoDrive);

    const TMoverParameters& loco = t.Vehicle(0);
    double topSpeedKmh = 0.0;
    bool overloadTripped = false;
    std::uint8_t damage = 0;
    std::size_t ticks = 0;
    while (t.Bench.SimTime < 900.0 &&
           t.Bench.Driver->CurrentOrder() != OrderCode::Wait_for_orders) {
        t.Bench.Tick(false);
        ++ticks;
        topSpeedKmh = std::max(topSpeedKmh, loco.SpeedKmh);
        overloadTripped = overloadTripped || loco.OverloadTripped;
        for (int slot = 0; slot <= t.Bench.VehicleCounter; ++slot)
            damage |= t.Vehicle(slot).DmgFlag;
    }

    EXPECT_GE(topSpeedKmh, 60.0);
    EXPECT_GT(t.Position(0).X, 3000.0);
    EXPECT_LT(std::abs(loco.Velocity), 0.01); // at rest at the end
    EXPECT_FALSE(overloadTripped);
    EXPECT_EQ(damage & Derailed, 0);
    EXPECT_EQ(damage & CouplerBroken, 0);
    for (int slot = 0; slot < t.Bench.VehicleCounter; ++slot) {
        EXPECT_EQ(t.Vehicle(slot).Couplers[2].CouplerFlag, 3) << "slot " << slot;
        EXPECT_EQ(t.Vehicle(slot + 1).Couplers[1].CouplerFlag, 3) << "slot " << slot + 1;
    }
    // The coaches keep their places behind the locomotive.
    for (int slot = 1; slot <= t.Bench.VehicleCounter; ++slot)
        EXPECT_LT(t.Position(slot).X, t.Position(slot - 1).X) << "slot " << slot;
    EXPECT_GT(t.Bench.EnergyKWh, 0.0);

    t.Bench.Close();
    EXPECT_EQ(t.LogLines().size(), ticks);
}

} // namespace
