// The default run on the bench, seen along the consist: the sample locomotive with five coaches,
// handed to the automatic driver, over the whole test track to its stop and then fifteen
// minutes of simulated time in all. Where it stops and how fast it runs are judged from the
// runner's summary of the same run (tests/cli/quorind_run_test.cpp); here the bench shows what
// passes between the vehicles: the coupler forces, the couplers' travel and the brake pipe.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

constexpr int CoachCount = 5;
constexpr double RunSeconds = 900.0; // the runner's time limit, far beyond the stop

// The stop's service application has reached a vehicle once its pipe is below halfway from
// HiPP to LoPP; after the release its pipe is charged again within this of HiPP, MPa.
constexpr double ChargedWithin = 0.01;

// What the bench showed along the consist through the run: per coupling (between slot k and
// k + 1) and per vehicle.
struct TConsistRecord {
    std::string Consist; // Label1 after the Loads
    bool Started = false;
    std::size_t Ticks = 0;
    std::size_t LogLines = 0;
    double EnergyKWh = 0.0;

    // Couplings.
    std::vector<double> PeakForce;      // N, largest |force| of the tick's force step
    double WorstImbalance = 0.0;        // N, largest |force ahead + force behind| of any coupling
    std::vector<double> LargestStretch; // m, largest end gap
    std::vector<double> LargestSqueeze; // m, most negative end gap (buffers compressed)
    std::vector<double> StretchLimit;   // m, the smaller DmaxC of the two ends
    std::vector<double> SqueezeLimit;   // m, the smaller DmaxB of the two ends
    std::vector<double> Rating;         // N, the smaller FmaxC of the two ends
    std::vector<int> FlagsAhead;        // at the end of the run: end 2 of slot k
    std::vector<int> FlagsBehind;       // end 1 of slot k + 1

    // Vehicles.
    double StoodAt = -1.0;              // s, first tick standing with the front past the stop point
    std::vector<double> ApplicationAt;  // s, the stop's application reached the vehicle's pipe
    std::vector<double> RechargedAt;    // s, its pipe charged again after the train stood
    std::vector<double> FinalPipe;      // MPa, at the end of the run
    std::vector<double> HiPP;           // MPa
    std::vector<double> MovedAfterStop; // m, largest distance from where it stood
    std::vector<double> FinalX;         // m
    std::vector<double> FinalVelocity;  // m/s
};

TConsistRecord RunTheSampleTrain() {
    TConsistRecord record;
    SetRandomSeed(DefaultRandomSeed); // the default run, as quorind-run makes it
    TTestBench t;
    bool loaded = t.Bench.Load(SampleVehicleDir() + "e499.chk", "3").Result == TLoadResult::Loaded;
    for (int coach = 0; coach < CoachCount; ++coach)
        loaded = loaded && t.Bench.Load(SampleVehicleDir() + "coach_bm238.chk", "3").Result ==
                               TLoadResult::Loaded;
    record.Consist = t.Bench.Labels.Label1;
    if (!loaded || !t.Bench.Start())
        return record;
    t.Bench.AIButton();
    record.Started = t.Bench.Driver->AutoDrive;

    const int last = t.Bench.VehicleCounter;
    const std::size_t vehicles = static_cast<std::size_t>(last) + 1;
    const std::size_t couplings = vehicles - 1;
    record.PeakForce.assign(couplings, 0.0);
    record.LargestStretch.assign(couplings, 0.0);
    record.LargestSqueeze.assign(couplings, 0.0);
    for (int k = 0; k < last; ++k) {
        const TBuffCoupl& ahead = t.Vehicle(k).Couplers[2];
        const TBuffCoupl& behind = t.Vehicle(k + 1).Couplers[1];
        record.StretchLimit.push_back(std::min(ahead.DmaxC, behind.DmaxC));
        record.SqueezeLimit.push_back(std::min(ahead.DmaxB, behind.DmaxB));
        record.Rating.push_back(std::min(ahead.FmaxC, behind.FmaxC));
    }
    record.ApplicationAt.assign(vehicles, -1.0);
    record.RechargedAt.assign(vehicles, -1.0);
    record.MovedAfterStop.assign(vehicles, 0.0);
    std::vector<double> stoodX(vehicles, 0.0);
    const TTrack& track = t.Bench.Track();

    while (t.Bench.SimTime < RunSeconds) {
        t.Bench.Tick(false);
        ++record.Ticks;
        const TBenchReadings& r = t.Bench.Readings;
        const auto& forces = t.Bench.Consist.ForceStepCouplerForces;
        for (int k = 0; k < last; ++k) {
            const std::size_t c = static_cast<std::size_t>(k);
            const double ahead = forces[c][2];
            const double behind = forces[c + 1][1];
            record.PeakForce[c] = std::max(record.PeakForce[c], std::fabs(ahead));
            record.WorstImbalance = std::max(record.WorstImbalance, std::fabs(ahead + behind));
            const double gap = t.Vehicle(k).Couplers[2].EndGap;
            record.LargestStretch[c] = std::max(record.LargestStretch[c], gap);
            record.LargestSqueeze[c] = std::min(record.LargestSqueeze[c], gap);
        }
        if (record.StoodAt < 0.0 && r.Leading.FrontX > track.StopPointX() &&
            std::fabs(r.Front().SpeedKmh) < track.StandingSpeedKmh()) {
            record.StoodAt = r.SimTime;
            for (int k = 0; k <= last; ++k)
                stoodX[static_cast<std::size_t>(k)] = t.Position(k).X;
        }
        for (int k = 0; k <= last; ++k) {
            const std::size_t v = static_cast<std::size_t>(k);
            const TMoverParameters& vehicle = t.Vehicle(k);
            const double pipe = r.Vehicles[v].PipePress;
            if (record.ApplicationAt[v] < 0.0 && pipe < vehicle.HiPP - vehicle.PipePressSpan / 2.0)
                record.ApplicationAt[v] = r.SimTime;
            if (record.StoodAt >= 0.0) {
                record.MovedAfterStop[v] =
                    std::max(record.MovedAfterStop[v], std::fabs(t.Position(k).X - stoodX[v]));
                if (record.RechargedAt[v] < 0.0 && pipe > vehicle.HiPP - ChargedWithin)
                    record.RechargedAt[v] = r.SimTime;
            }
        }
    }

    for (int k = 0; k <= last; ++k) {
        const TMoverParameters& vehicle = t.Vehicle(k);
        record.FinalPipe.push_back(
            t.Bench.Readings.Vehicles[static_cast<std::size_t>(k)].PipePress);
        record.HiPP.push_back(vehicle.HiPP);
        record.FinalX.push_back(t.Position(k).X);
        record.FinalVelocity.push_back(vehicle.Velocity);
        if (k < last) {
            record.FlagsAhead.push_back(vehicle.Couplers[2].CouplerFlag);
            record.FlagsBehind.push_back(t.Vehicle(k + 1).Couplers[1].CouplerFlag);
        }
    }
    record.EnergyKWh = t.Bench.EnergyKWh;
    t.Bench.Close();
    record.LogLines = t.LogLines().size();
    return record;
}

// One run serves every test of the suite; its parts are judged apart.
class SampleTrainRun : public testing::Test {
protected:
    static void SetUpTestSuite() { Run = RunTheSampleTrain(); }

    void SetUp() override {
        ASSERT_EQ(Run.Consist, "e499 coach_bm238 coach_bm238 coach_bm238 coach_bm238 coach_bm238");
        ASSERT_TRUE(Run.Started) << "AI hands the train to the driver";
        ASSERT_EQ(Run.PeakForce.size(), static_cast<std::size_t>(CoachCount));
    }

    static TConsistRecord Run;
};

TConsistRecord SampleTrainRun::Run;

// Each coupling pulls both its vehicles with the same force; the locomotive pulls the whole
// train, so each coupling carries less than the one ahead of it, and all of them less than
// the couplers' rating.
TEST_F(SampleTrainRun, CouplingsPullEquallyBothWaysAndLessTowardTheRear) {
    EXPECT_LT(Run.WorstImbalance, 1e-6) << "N";
    for (std::size_t c = 0; c < Run.PeakForce.size(); ++c) {
        EXPECT_LT(Run.PeakForce[c], Run.Rating[c]) << "coupling behind slot " << c;
        if (c > 0) {
            EXPECT_LT(Run.PeakForce[c], Run.PeakForce[c - 1]) << "coupling behind slot " << c;
        }
    }
    EXPECT_GT(Run.PeakForce.back(), 0.0) << "the pull reaches the last coach";
}

// No coupler is stretched beyond its travel nor any buffer pair pressed beyond its own, so no
// impact is ever handled and every coupling still holds its flags at the end; the coaches
// follow in their places.
TEST_F(SampleTrainRun, CouplersStayWithinTheirTravelAndCoupled) {
    for (std::size_t c = 0; c < Run.PeakForce.size(); ++c) {
        EXPECT_LT(Run.LargestStretch[c], Run.StretchLimit[c]) << "coupling behind slot " << c;
        EXPECT_GT(Run.LargestSqueeze[c], -Run.SqueezeLimit[c]) << "coupling behind slot " << c;
        EXPECT_EQ(Run.FlagsAhead[c], 3) << "slot " << c;
        EXPECT_EQ(Run.FlagsBehind[c], 3) << "slot " << c + 1;
        EXPECT_LT(Run.FinalX[c + 1], Run.FinalX[c]) << "slot " << c + 1;
    }
}

// The driver's valve is on the locomotive: the service application for the stop reaches the
// vehicles one after the other from the front, and after the release the pipe charges again
// in the same order, back to HiPP all along the train by the end.
TEST_F(SampleTrainRun, BrakePipeFallsAndRechargesFromTheFrontToTheRear) {
    ASSERT_GE(Run.StoodAt, 0.0) << "the train did not stand beyond the stop point";
    for (std::size_t v = 0; v < Run.ApplicationAt.size(); ++v) {
        ASSERT_GE(Run.ApplicationAt[v], 0.0) << "no application reached slot " << v;
        ASSERT_GE(Run.RechargedAt[v], 0.0) << "slot " << v << " was not charged again";
        if (v > 0) {
            EXPECT_GT(Run.ApplicationAt[v], Run.ApplicationAt[v - 1]) << "slot " << v;
            EXPECT_GT(Run.RechargedAt[v], Run.RechargedAt[v - 1]) << "slot " << v;
        }
        EXPECT_NEAR(Run.FinalPipe[v], Run.HiPP[v], ChargedWithin / 10.0) << "slot " << v;
    }
}

// Once the train stands at the stop point the locomotive stays where it stood; the coaches
// settle toward it when the train brake is released, each by less than the couplers' travel
// between it and the locomotive, and are all at rest at the end. The bench logs every tick
// and its meter counts the traction energy.
TEST_F(SampleTrainRun, TrainStaysWhereItStoodWhileTheCouplingsSettle) {
    ASSERT_GE(Run.StoodAt, 0.0) << "the train did not stand beyond the stop point";
    EXPECT_LT(Run.MovedAfterStop[0], 0.001) << "m";
    double slack = 0.0;
    for (std::size_t v = 1; v < Run.MovedAfterStop.size(); ++v) {
        slack += Run.StretchLimit[v - 1];
        EXPECT_LT(Run.MovedAfterStop[v], slack) << "slot " << v;
    }
    for (std::size_t v = 0; v < Run.FinalVelocity.size(); ++v)
        EXPECT_EQ(Run.FinalVelocity[v], 0.0) << "slot " << v;

    EXPECT_EQ(Run.LogLines, Run.Ticks);
    EXPECT_GT(Run.EnergyKWh, 0.0);
}

} // namespace
