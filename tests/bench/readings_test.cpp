// Tests of the bench's readings: what a tick leaves in them, and the events counted once, on
// their rising edges.
#include "bench_fixture.h"

#include <gtest/gtest.h>

namespace {

// An engine and two wagons, started and standing.
struct TStandingTrain : TTestBench {
    TStandingTrain() {
        EXPECT_TRUE(Join("engine", EngineChk()));
        EXPECT_TRUE(Join("wagon", WagonChk()));
        EXPECT_TRUE(Join("wagon", WagonChk()));
        EXPECT_TRUE(Bench.Start());
    }

    const TTickEvents& TickEvents() {
        Bench.Tick(false);
        return Bench.Readings.Events;
    }
};

TEST(BenchReadings, HoldTheStateTheTickLeaves) {
    // The sample locomotive and two coaches, 40 s after "AI": pulling away.
    TTestBench t;
    const std::string samples = SampleVehicleDir();
    for (const char* file : {"e499.chk", "coach_bm238.chk", "coach_bm238.chk"})
        ASSERT_EQ(t.Bench.Load(samples + file, "3").Result, TLoadResult::Loaded);
    ASSERT_TRUE(t.Bench.Start());
    t.Bench.AIButton();
    for (int tick = 0; tick < 2000; ++tick)
        t.Bench.Tick(false);

    const TBenchReadings& r = t.Bench.Readings;
    EXPECT_DOUBLE_EQ(r.SimTime, t.Bench.SimTime);
    EXPECT_EQ(r.LastSlot, 2);
    EXPECT_EQ(r.Driver.Present, true);
    for (int k = 0; k <= 2; ++k) {
        const TVehicleReadings& v = r.Vehicles[static_cast<std::size_t>(k)];
        EXPECT_EQ(v.X, t.Position(k).X) << "slot " << k;
        EXPECT_DOUBLE_EQ(v.SpeedKmh, t.Vehicle(k).Velocity * 3.6) << "slot " << k;
        EXPECT_EQ(v.CouplerForce[2],
                  t.Bench.Consist.ForceStepCouplerForces[static_cast<std::size_t>(k)][2]);
    }
    EXPECT_GT(r.Front().SpeedKmh, 1.0) << "the locomotive should pull the train away";
    EXPECT_GT(r.Front().Traction.TractionForce, 0.0);
    EXPECT_GT(r.Front().Traction.MCP, 0);
    EXPECT_LT(r.Front().CouplerForce[2], 0.0) << "the coaches hold the locomotive back";
    EXPECT_DOUBLE_EQ(r.Leading.FrontX, t.Position(0).X + t.Vehicle(0).Dim.L / 2.0);
    EXPECT_TRUE(r.Leading.Mains);
    EXPECT_TRUE(r.Driver.AutoDrive);
    EXPECT_EQ(r.Driver.Order, OrderCode::Obey_train);
}

TEST(BenchReadings, CountEventsOnceOnTheirRisingEdges) {
    TStandingTrain t;
    EXPECT_EQ(t.TickEvents().OverloadTrips, 0);

    t.Vehicle(0).OverloadTripped = true;
    EXPECT_EQ(t.TickEvents().OverloadTrips, 1);
    EXPECT_EQ(t.TickEvents().OverloadTrips, 0) << "still open: no new trip";
    t.Vehicle(0).OverloadTripped = false;
    EXPECT_EQ(t.TickEvents().OverloadTrips, 0);
    t.Vehicle(0).OverloadTripped = true;
    t.Vehicle(2).OverloadTripped = true;
    EXPECT_EQ(t.TickEvents().OverloadTrips, 2);

    t.Vehicle(1).DmgFlag |= 128;
    EXPECT_EQ(t.TickEvents().Derailments, 1);
    EXPECT_EQ(t.TickEvents().Derailments, 0);

    // The link behind the first wagon loses every connection; the last vehicle has no link
    // behind it to lose.
    t.Vehicle(1).Couplers[2].CouplerFlag = 0;
    t.Vehicle(2).Couplers[2].CouplerFlag = 0;
    EXPECT_EQ(t.TickEvents().CouplerBreaks, 1);
    EXPECT_EQ(t.TickEvents().CouplerBreaks, 0);
}

TEST(BenchReadings, StartTakesTheStateTheRunStartsFrom) {
    TTestBench t;
    ASSERT_TRUE(t.Join("engine", EngineChk()));
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    // A vehicle that comes to the run already derailed did not derail in it.
    t.Vehicle(1).DmgFlag |= 128;
    ASSERT_TRUE(t.Bench.Start());
    EXPECT_TRUE(t.Bench.Readings.Vehicles[1].Derailed);
    EXPECT_TRUE(t.Bench.Readings.Front().CoupledBehind);
    t.Bench.Tick(false);
    EXPECT_EQ(t.Bench.Readings.Events.Derailments, 0);
    EXPECT_EQ(t.Bench.Readings.Events.CouplerBreaks, 0);
}

} // namespace
