// The charts' series: one sample per tick, equal to the readings of that tick, and the coupler
// forces now with the run's peaks at every coupling.
#include "chart_recorder.h"
#include "sample_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(ChartRecorder, HoldsOneSampleOfEverySeriesPerTick) {
    const TSampleRun run(ShortRunTicks);
    const TChartSeries& s = run.Recorder.Series();
    const std::size_t ticks = ShortRunTicks;
    EXPECT_EQ(s.Size(), ticks);
    for (const std::vector<double>* series :
         {&s.Time, &s.Distance, &s.SpeedKmh, &s.VelDesiredKmh, &s.TractionKN, &s.BrakeKN,
          &s.CouplerKN, &s.PipeMPa, &s.CylinderMPa, &s.ReservoirMPa, &s.MotorCurrentA, &s.MCP,
          &s.MCAP, &s.SCP})
        EXPECT_EQ(series->size(), ticks);
}

TEST(ChartRecorder, SeriesEqualTheReadingsOfTheirTicks) {
    const TSampleRun run(ShortRunTicks);
    const TChartSeries& s = run.Recorder.Series();
    ASSERT_EQ(s.Size(), run.Readings.size());
    for (std::size_t i = 0; i < run.Readings.size(); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        const TBenchReadings& r = run.Readings[i];
        const TVehicleReadings& front = r.Front();
        ASSERT_EQ(s.Time[i], r.SimTime);
        ASSERT_EQ(s.Distance[i], front.X);
        ASSERT_EQ(s.SpeedKmh[i], front.SpeedKmh);
        ASSERT_EQ(s.VelDesiredKmh[i], r.Driver.VelDesired);
        ASSERT_EQ(s.TractionKN[i], front.Traction.TractionForce / 1000.0);
        ASSERT_EQ(s.BrakeKN[i], r.Leading.BrakeForce / 1000.0);
        ASSERT_EQ(s.CouplerKN[i], -front.CouplerForce[2] / 1000.0);
        ASSERT_EQ(s.PipeMPa[i], front.PipePress);
        ASSERT_EQ(s.CylinderMPa[i], front.BrakePress);
        ASSERT_EQ(s.ReservoirMPa[i], r.Leading.MainReservoirPress);
        ASSERT_EQ(s.MotorCurrentA[i], front.Traction.MotorCurrent);
        ASSERT_EQ(s.MCP[i], front.Traction.MCP);
        ASSERT_EQ(s.MCAP[i], front.Traction.MCAP);
        ASSERT_EQ(s.SCP[i], front.Traction.SCP);
    }
    // The run is a real one: the train moved, drew current and its controller notched up.
    EXPECT_GT(s.Distance.back(), 100.0);
    EXPECT_GT(*std::max_element(s.SpeedKmh.begin(), s.SpeedKmh.end()), 40.0);
    EXPECT_GT(*std::max_element(s.MotorCurrentA.begin(), s.MotorCurrentA.end()), 100.0);
    EXPECT_GT(*std::max_element(s.MCP.begin(), s.MCP.end()), 3.0);
}

TEST(ChartRecorder, CouplingsHoldTheForcesNowAndTheRunsPeaks) {
    const TSampleRun run(ShortRunTicks);
    const TCouplingForces& forces = run.Recorder.Couplings();
    const std::size_t couplings = 5; // six vehicles
    ASSERT_EQ(forces.NowKN.size(), couplings);
    ASSERT_EQ(forces.PeakTensionKN.size(), couplings);
    ASSERT_EQ(forces.PeakCompressionKN.size(), couplings);
    for (std::size_t k = 0; k < couplings; ++k) {
        SCOPED_TRACE("coupling " + std::to_string(k + 1));
        double tension = 0.0, compression = 0.0;
        for (const TBenchReadings& r : run.Readings) {
            const double force = CouplingTension(r, static_cast<int>(k)) / 1000.0;
            tension = std::max(tension, force);
            compression = std::min(compression, force);
        }
        EXPECT_EQ(forces.NowKN[k], -run.Readings.back().Vehicles[k].CouplerForce[2] / 1000.0);
        EXPECT_EQ(forces.PeakTensionKN[k], tension);
        EXPECT_EQ(forces.PeakCompressionKN[k], compression);
    }
    // Starting the train stretches its couplings, the front one most.
    EXPECT_GT(forces.PeakTensionKN[0], 50.0);
    EXPECT_GT(forces.PeakTensionKN[0], forces.PeakTensionKN[couplings - 1]);
}

// The coupling behind a vehicle pulls it back, toward -X, when stretched: the tension is the
// opposite of the force on the vehicle from its end 2, and the neighbour feels it the other way.
TEST(ChartRecorder, TensionIsThePullOnTheVehicleAheadOfTheCoupling) {
    TBenchReadings readings;
    readings.LastSlot = 1;
    readings.Vehicles[0].CouplerForce[2] = -12000.0;
    readings.Vehicles[1].CouplerForce[1] = 12000.0;
    EXPECT_EQ(CouplingTension(readings, 0), 12000.0);
}

TEST(ChartRecorder, ClearStartsAnEmptyRecord) {
    TSampleRun run(50);
    ASSERT_EQ(run.Recorder.Series().Size(), 50u);
    run.Recorder.Clear();
    EXPECT_EQ(run.Recorder.Series().Size(), 0u);
    EXPECT_TRUE(run.Recorder.Series().MotorCurrentA.empty());
    EXPECT_TRUE(run.Recorder.Couplings().NowKN.empty());
    run.Recorder.Append(run.Bench.Readings);
    EXPECT_EQ(run.Recorder.Series().Size(), 1u);
    EXPECT_EQ(run.Recorder.Series().Time[0], run.Bench.Readings.SimTime);
}

} // namespace
