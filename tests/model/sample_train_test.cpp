// The sample train driven by hand on level track: the sample locomotive and five sample coaches
// from data/vehicles, started, notched up to 100 km/h as a driver watching the ammeter would and
// braked to a stop at full service, checked against the published figures of the vehicles.
#include "chk_fixture.h"
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double Dt = 0.02;                    // s, the bench's tick
constexpr int CoachCount = 5;                  // the bench's sample consist
constexpr std::uint8_t BenchCouplingFlags = 3; // the edit box's default: mechanical and pipe

// Published figures of the E 499.0 (vehicle data), each to be met within a tenth.
constexpr double StartingEffort = 212000.0;   // N, starting tractive effort
constexpr double ContinuousEffort = 110000.0; // N, continuous rating ...
constexpr double ContinuousSpeedKmh = 66.5;   // ... at this speed
constexpr double EffortTolerance = 0.10;

// The continuous rating lies on the running notch (controller 16, full series-parallel) with
// the weakest field-shunt step (3), as e499.chk states; the relay reaches it by about 51 km/h.
constexpr int ContinuousNotch = 16;
constexpr int ContinuousShuntStep = 3;

// The first notch only closes the circuit (about 3 kN against some 5 kN of standing resistance,
// as e499.chk states) and the train moves off on the second, so "at standstill" means the first
// notches with current flowing: below this speed, reached some 2.5 s after the line contactor
// closes, on the first full resistor steps.
constexpr double StartingSpeedKmh = 5.0;

// Speed of the test, km/h, and the time to reach it from the first notch, s. A 270 t train at
// the locomotive's hourly power (2.3 MW) needs at least 44 s to gain the kinetic energy of
// 100 km/h; with the effort held near 212 kN up to some 50 km/h and falling beyond, about 75 s
// are expected, and 60 to 100 s are accepted.
constexpr double TopSpeedKmh = 100.0;
constexpr double MinTimeToTopSpeed = 60.0;
constexpr double MaxTimeToTopSpeed = 100.0;

// Full-service stop from 100 km/h, counting the response of the brake pipe and cylinders. A
// passenger train with P brakes plausibly stops in 500 to 1000 m; the bench's stop at a point
// leaves the automatic driver some 615 m from 100 km/h, so a full-service stop must be clearly
// shorter, its mean deceleration at least a tenth above the 0.63 m/s2 the driver aims at.
constexpr double MinBrakingDistance = 500.0;     // m
constexpr double MaxBrakingDistance = 600.0;     // m
constexpr double StopAtPointDeceleration = 0.63; // m/s2, from 100 km/h over 615 m
constexpr double MinFullServiceDeceleration = 1.1 * StopAtPointDeceleration;

// The cylinders press the blocks only above this share of MaxBP; below it the brakes are off.
constexpr double BlockResponseShare = 0.05;
// A charged auxiliary reservoir lies within this share of the pipe span below HiPP.
constexpr double ChargedShare = 0.05;
// After the pipe dip at start (the auxiliary reservoirs recharge from the pipe) the brakes must
// be off within this time of the main switch closing, s.
constexpr double MaxReleaseTime = 60.0;

// Maximum brake cylinder pressure of the vehicle data, MPa (common UIC value), reached by a
// full-service application once the pipe has settled at LoPP; within one percent.
constexpr double MaxCylinderPressure = 0.38;
constexpr double CylinderTolerance = 0.01;
// The pipe has settled at LoPP within this, MPa; the cylinders then aim within 0.4 % of MaxBP.
constexpr double SettledPipe = 0.0005;

// The model's standing resistance of undamaged running gear, 2.0 N per kN of weight (2 daN/t),
// met by the locomotive (service mass 82 t of the vehicle data) at rest with its brakes off;
// within one percent.
constexpr double StandingResistancePerKn = 2.0;
constexpr double LocomotiveMassKg = 82000.0;
constexpr double Gravity = 9.81;

// Limits that end a phase that does not finish, s of simulated time.
constexpr double PhaseLimit = 200.0;

// What happened in the run, for the tests to judge.
struct TRunRecord {
    // Troubles anywhere in the consist, at any tick.
    bool OverloadTripped = false;
    bool Derailed = false;
    bool CouplerBroken = false;
    bool WheelSlip = false;

    double LocomotiveStandingDrag = 0.0; // N, at rest with the brakes off
    bool Released = false;
    double ReleaseTime = 0.0; // s from the main switch to brakes off

    int LastResistorRow = 0;         // RListSize of the locomotive
    int LastShuntStep = 0;           // SCPN
    std::set<int> ResistorRowsSeen;  // MCAP values in effect while notching up
    std::set<int> ShuntStepsSeen;    // SCAP values
    double PeakCurrent = 0.0;        // A, one motor branch
    double StartingPeakEffort = 0.0; // N, largest TractionForce below StartingSpeedKmh
    bool PassedContinuousSpeed = false;
    double EffortAtContinuousSpeed = 0.0; // N, first tick at or above ContinuousSpeedKmh
    int NotchAtContinuousSpeed = -1;      // MCAP then
    int ShuntAtContinuousSpeed = -1;      // SCAP then
    bool ReachedTopSpeed = false;
    double TimeToTopSpeed = 0.0; // s from the first notch

    bool FullServiceIsLoPP = false; // the position braked with sets the pipe to LoPP
    double BrakingSpeed = 0.0;      // m/s when the brake handle moved
    bool Stopped = false;
    double BrakingDistance = 0.0;       // m
    double BrakingTime = 0.0;           // s
    bool StoodStill = true;             // no vehicle moved once the train had stopped
    std::vector<double> CoachCylinders; // MPa, once the pipe has settled at full service
};

// Drives the sample train by hand from rest to 100 km/h and brakes it to a stop.
class TSampleTrainRun {
public:
    TSampleTrainRun() {
        Consist.Add(SampleVehicleText("e499.chk"), BenchCouplingFlags);
        const std::string coach = SampleVehicleText("coach_bm238.chk");
        for (int k = 0; k < CoachCount; ++k)
            Consist.Add(coach, BenchCouplingFlags);
    }

    TRunRecord Drive() {
        PrepareAndRelease();
        if (Record.Released)
            NotchUpToTopSpeed();
        if (Record.ReachedTopSpeed)
            BrakeToStop();
        if (Record.Stopped)
            SettleFullService();
        return Record;
    }

private:
    TMoverParameters& Loco() { return Consist[0]; }

    void Tick() {
        Consist.Tick(Dt);
        Time += Dt;
        for (int k = 0; k < Consist.Size(); ++k) {
            const TMoverParameters& v = Consist[k];
            Record.OverloadTripped |= v.OverloadTripped;
            Record.Derailed |= (v.DmgFlag & DamageBit::Derailed) != 0;
            Record.CouplerBroken |= (v.DmgFlag & DamageBit::CouplerBroken) != 0;
            Record.WheelSlip |= v.WheelSlip;
        }
    }

    bool BrakesReleased() {
        for (int k = 0; k < Consist.Size(); ++k) {
            const TMoverParameters& v = Consist[k];
            if (v.BrakePress >= BlockResponseShare * v.MaxBP ||
                v.AuxReservoirPress() < v.HiPP - ChargedShare * v.PipePressSpan)
                return false;
        }
        return true;
    }

    // Main switch once it has rested, reverser forward, then wait for the brakes: the
    // auxiliary reservoirs start below the pipe and draw it down while they recharge.
    void PrepareAndRelease() {
        while (!(Loco().MainsTimer > Loco().SCDelay))
            Tick();
        if (!Loco().SwitchMain(true) || !Loco().DirectionForward())
            return;
        const double closed = Time;
        while (!BrakesReleased() && Time - closed < PhaseLimit)
            Tick();
        Record.Released = BrakesReleased();
        Record.ReleaseTime = Time - closed;
        Record.LocomotiveStandingDrag = Loco().DragForce;
    }

    // The driver notches up one step at a time, each only once the relay has taken the last
    // step and the ammeter, showing the current of the step now in effect, has fallen below the
    // relay current. At the top notch he raises the field shunt the same way.
    void NotchUpToTopSpeed() {
        TMoverParameters& loco = Loco();
        Record.LastResistorRow = loco.RListSize;
        Record.LastShuntStep = loco.SCPN;
        const double start = Time;
        loco.MainCtrlUp(1);
        int rowRead = -1;   // MCAP the last current was computed on
        int shuntRead = -1; // SCAP likewise
        while (loco.SpeedKmh < TopSpeedKmh && Time - start < PhaseLimit) {
            const double current = std::fabs(loco.MotorCurrent);
            const bool currentRead = loco.MCAP == rowRead && loco.SCAP == shuntRead;
            const bool belowRelay = current > 0.0 && current < loco.IminActive;
            const bool relayCaughtUp = loco.MCAP == loco.MCP && loco.SCAP == loco.SCP;
            if (currentRead && belowRelay && relayCaughtUp && !loco.StartDelayPending) {
                if (loco.MCP < loco.MCPN)
                    loco.MainCtrlUp(1);
                else if (loco.SCP < loco.SCPN)
                    loco.ScndCtrlUp(1);
            }
            rowRead = loco.MCAP;
            shuntRead = loco.SCAP;
            Tick();
            Observe(loco);
        }
        Record.ReachedTopSpeed = loco.SpeedKmh >= TopSpeedKmh;
        Record.TimeToTopSpeed = Time - start;
    }

    void Observe(const TMoverParameters& loco) {
        Record.ResistorRowsSeen.insert(loco.MCAP);
        Record.ShuntStepsSeen.insert(loco.SCAP);
        Record.PeakCurrent = std::fmax(Record.PeakCurrent, std::fabs(loco.MotorCurrent));
        if (loco.SpeedKmh < StartingSpeedKmh)
            Record.StartingPeakEffort = std::fmax(Record.StartingPeakEffort, loco.TractionForce);
        if (!Record.PassedContinuousSpeed && loco.SpeedKmh >= ContinuousSpeedKmh) {
            Record.PassedContinuousSpeed = true;
            Record.EffortAtContinuousSpeed = loco.TractionForce;
            Record.NotchAtContinuousSpeed = loco.MCAP;
            Record.ShuntAtContinuousSpeed = loco.SCAP;
        }
    }

    bool AllAtRest() {
        for (int k = 0; k < Consist.Size(); ++k)
            if (Consist[k].Velocity != 0.0)
                return false;
        return true;
    }

    // Power off (field shunt first, then the main controller), and the brake handle to full
    // service, the position before the emergency vent.
    void BrakeToStop() {
        TMoverParameters& loco = Loco();
        loco.ScndCtrlDown(2);
        while (loco.MCP > 0 && loco.MainCtrlDown(1)) {
        }
        while (loco.BCP < loco.BCPN - 1 && loco.BrakeLevelUp()) {
        }
        Record.FullServiceIsLoPP = loco.BrakePosTable[loco.BCP].PipePressTarget == loco.LoPP;
        Record.BrakingSpeed = loco.Velocity;
        const double from = Consist.Position(0).X;
        const double start = Time;
        Tick();
        while (!AllAtRest() && Time - start < PhaseLimit)
            Tick();
        Record.Stopped = AllAtRest();
        Record.BrakingDistance = Consist.Position(0).X - from;
        Record.BrakingTime = Time - start;
    }

    // The brake stays at full service until the last coach's pipe has settled at LoPP.
    void SettleFullService() {
        TMoverParameters& last = Consist[Consist.Size() - 1];
        const double start = Time;
        while (last.PipePress > last.LoPP + SettledPipe && Time - start < PhaseLimit) {
            Tick();
            Record.StoodStill &= AllAtRest();
        }
        for (int k = 1; k < Consist.Size(); ++k)
            Record.CoachCylinders.push_back(Consist[k].BrakePress);
    }

    TTestConsist Consist;
    double Time = 0.0; // s
    TRunRecord Record;
};

// One run serves every test of the suite (the scenario is some 10 000 ticks of six vehicles);
// its parts are judged apart.
class SampleTrain : public testing::Test {
protected:
    static void SetUpTestSuite() { Run = TSampleTrainRun().Drive(); }
    static TRunRecord Run;
};

TRunRecord SampleTrain::Run;

TEST_F(SampleTrain, ReleasesItsBrakesAfterThePipeDip) {
    ASSERT_TRUE(Run.Released);
    EXPECT_LT(Run.ReleaseTime, MaxReleaseTime);
    // With the brakes off the locomotive at rest meets only its standing resistance.
    EXPECT_NEAR(Run.LocomotiveStandingDrag,
                StandingResistancePerKn * LocomotiveMassKg * Gravity / 1000.0,
                0.01 * StandingResistancePerKn * LocomotiveMassKg * Gravity / 1000.0);
}

// The driver notches only below the relay current, so the overload relay never trips; the
// relay takes every resistor row and field-shunt step; the efforts meet the published figures.
TEST_F(SampleTrain, NotchesUpToHundredKmhWithThePublishedEfforts) {
    ASSERT_TRUE(Run.Released);
    EXPECT_FALSE(Run.OverloadTripped) << "peak current " << Run.PeakCurrent << " A";

    ASSERT_GT(Run.LastResistorRow, 0);
    std::string rows;
    for (int row : Run.ResistorRowsSeen)
        rows += " " + std::to_string(row);
    for (int row = 1; row <= Run.LastResistorRow; ++row)
        EXPECT_EQ(Run.ResistorRowsSeen.count(row), 1u) << "row " << row << "; seen:" << rows;
    for (int step = 0; step <= Run.LastShuntStep; ++step)
        EXPECT_EQ(Run.ShuntStepsSeen.count(step), 1u) << "field-shunt step " << step;

    EXPECT_NEAR(Run.StartingPeakEffort, StartingEffort, EffortTolerance * StartingEffort);

    ASSERT_TRUE(Run.PassedContinuousSpeed);
    EXPECT_EQ(Run.NotchAtContinuousSpeed, ContinuousNotch);
    EXPECT_EQ(Run.ShuntAtContinuousSpeed, ContinuousShuntStep);
    EXPECT_NEAR(Run.EffortAtContinuousSpeed, ContinuousEffort, EffortTolerance * ContinuousEffort);

    ASSERT_TRUE(Run.ReachedTopSpeed) << "after " << Run.TimeToTopSpeed << " s";
    EXPECT_GT(Run.TimeToTopSpeed, MinTimeToTopSpeed);
    EXPECT_LT(Run.TimeToTopSpeed, MaxTimeToTopSpeed);
}

TEST_F(SampleTrain, StopsFromHundredKmhAtFullServiceWithinTheBand) {
    ASSERT_TRUE(Run.ReachedTopSpeed);
    EXPECT_TRUE(Run.FullServiceIsLoPP);
    ASSERT_TRUE(Run.Stopped) << "still moving after " << Run.BrakingTime << " s";
    EXPECT_GE(Run.BrakingSpeed * 3.6, TopSpeedKmh);
    EXPECT_GT(Run.BrakingDistance, MinBrakingDistance);
    EXPECT_LT(Run.BrakingDistance, MaxBrakingDistance);
    const double deceleration =
        Run.BrakingSpeed * Run.BrakingSpeed / (2.0 * Run.BrakingDistance); // m/s2
    EXPECT_GT(deceleration, MinFullServiceDeceleration);

    // At rest with the pipe settled at LoPP every coach's cylinder holds MaxBP.
    EXPECT_TRUE(Run.StoodStill);
    ASSERT_EQ(Run.CoachCylinders.size(), static_cast<std::size_t>(CoachCount));
    for (std::size_t k = 0; k < Run.CoachCylinders.size(); ++k)
        EXPECT_NEAR(Run.CoachCylinders[k], MaxCylinderPressure,
                    CylinderTolerance * MaxCylinderPressure)
            << "coach " << k + 1;
}

TEST_F(SampleTrain, StaysOnTheRailsAndCoupledWithoutWheelSlip) {
    ASSERT_TRUE(Run.Stopped);
    EXPECT_FALSE(Run.Derailed);
    EXPECT_FALSE(Run.CouplerBroken);
    EXPECT_FALSE(Run.WheelSlip) << "212 kN is a quarter of the locomotive's weight, well within "
                                   "the adhesion of dry rail; the blocks must not lock a wheel";
}

} // namespace
