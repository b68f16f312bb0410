// The force balance of a vehicle: running resistance, adhesion with wheel slip and wheel lock,
// the wheel speed while slipping, the brake force from cylinder pressure and local brake,
// the gradient, the coupler forces counted into the pull, and the motor voltage.
#include "chk_fixture.h"
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr double Dt = 0.02; // s, the bench's step

// 40 t, 14 m long, 3 m wide, 4 m high; plain bearings and no axles (no "Wheels:" line).
const std::string PlainWagon = "Param. Category=train M=40000 Vmax=100\n"
                               "Dimensions: L=14 H=4 W=3\n";

// 40 t wagon on four braked axles (2'2'), two shoes per axle, two cylinders with a brake
// force factor of 1000 · π · 0.1² · 5 = 157.08, a hand brake of 20 kN and the given brake type.
std::string BrakedWagon(const std::string& brakeType) {
    return PlainWagon + "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n" + "Brake: BrakeType=" + brakeType +
           " NBpA=2 MBF=20 MaxBP=0.4 BCN=2 BCR=0.1 BCD=0.1 BCM=5\n"
           "Cntrl. LocalBrake=ManualBrake\n";
}

// 80 t locomotive with a simple engine on Bo'Bo' that pulls Ftmax / 1.01 at full controller
// (one main controller position) from a standstill.
std::string DumbLocomotive(double ftmax) {
    return "Param. Category=train M=80000 Vmax=100 PWR=1000\n"
           "Dimensions: L=14 H=4 W=3\n"
           "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' AIM=500 Ad=0\n"
           "Cntrl. MCPN=1\n"
           "Engine: EngineType=Dumb Ftmax=" +
           std::to_string(ftmax) + "\n";
}

void SetFullTraction(TMoverParameters& v, int reverser) {
    v.Mains = true;
    v.MCP = 1;
    v.ReverserPos = reverser;
    v.CabSide = 1;
}

} // namespace

TEST(RunningResistance, FollowsBearingsDamageSpeedAndFrontalArea) {
    const std::string wheels = "Wheels: D=1 Tw=1.435 Axle=Bo'Bo' BearingType=Roll Ad=0\n";
    struct Case {
        const char* name;
        std::string text;
        double velocity;     // m/s
        std::uint8_t damage; // DmgFlag
        double resistance;   // N
    };
    const Case cases[] = {
        // 2.0 × 9.81 × 40 t: the starting constant at a standstill.
        {"standing", PlainWagon, 0.0, 0, 784.8},
        // (0.05 × 400 / 10 + 2.5) × 392.4 + 0.3 × 12 × 400 = 1765.8 + 1440.
        {"at 20 m/s", PlainWagon, 20.0, 0, 3205.8},
        {"backward at 20 m/s", PlainWagon, -20.0, 0, 3205.8},
        // Damaged running gear: (2 + 8 / 4) × 392.4 standing; (0.09 × 40 + 6.5) × 392.4 + 1440.
        {"damaged, standing", PlainWagon, 0.0, 4, 1569.6},
        {"damaged, at 20 m/s", PlainWagon, 20.0, 4, 5403.24},
        // Roller bearings on powered axles: c = 0.015 × 1.5; (0.0225 × 40 + 2.5) × 392.4 + 1440.
        {"roller bearings, powered", PlainWagon + wheels, 20.0, 0, 2774.16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(c.text);
        SetSpeed(*v, c.velocity);
        v->DmgFlag = c.damage;
        v->UpdateForces(Dt);
        EXPECT_NEAR(v->FrictionForce, c.resistance, 1e-6);
        EXPECT_NEAR(v->DragForce, c.resistance, 1e-6);
        // The drag acts against the motion; at a standstill it is left out of the net force.
        EXPECT_NEAR(v->NetForce, -SignOf(c.velocity) * c.resistance, 1e-6);
    }
}

TEST(Adhesion, IsTwiceTheFrictionAtStandstillAndGrowsWithSand) {
    struct Case {
        double speedKmh;
        bool sand;
        double adhesion;
    };
    const Case cases[] = {
        {0.0, false, 0.7},
        {100.0, false, 0.35 * 200.0 / 150.0},
        {0.0, true, 0.7 * 1.8},
        {100.0, true, 0.35 * 200.0 / 150.0 * 1.8},
    };
    auto v = LoadVehicle(PlainWagon);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speedKmh << " km/h, sand " << c.sand);
        v->SpeedKmh = c.speedKmh;
        v->SandOn = c.sand;
        EXPECT_NEAR(v->AdhesionOf(0.35), c.adhesion, 1e-12);
    }
}

TEST(WheelSlip, StartsBeyondStaticAdhesionAndHalvesThePull) {
    // μ = 0.7 at a standstill on friction 0.35: 0.7 × 80 t × 9.81 = 549 360 N.
    struct Case {
        const char* name;
        double pull; // N, the engine's force at full controller
        int reverser;
        bool slips;
        double pullAfter; // N
    };
    const Case cases[] = {
        {"just below the adhesion", 549000.0, 1, false, 549000.0},
        {"just above the adhesion", 549700.0, 1, true, 274680.0},
        {"far above, forward", 700000.0, 1, true, 274680.0},
        {"far above, backward", 700000.0, -1, true, -274680.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(DumbLocomotive(c.pull * 1.01));
        SetFullTraction(*v, c.reverser);
        v->CurrentCondition.Friction = 0.35;
        v->UpdateForces(Dt);
        EXPECT_EQ(v->WheelSlip, c.slips);
        EXPECT_NEAR(v->PullForce, c.pullAfter, 1e-6);
        // A slipping wheelset spins up in the direction of the pull.
        if (c.slips) {
            EXPECT_EQ(SignOf(v->WheelRevs), c.reverser);
        } else {
            EXPECT_EQ(v->WheelRevs, 0.0);
        }
    }
}

TEST(WheelSlip, DrivesTheWheelsWithTheRimForceLessTheSlidingFriction) {
    // Standing, the wheels spinning at 2 rev/s: 700 kN over 4 axles less the sliding friction
    // 0.7 × 80 t / 2 gives 147 kN per axle, 147 000 × 1.25 / (2 × 500) = 183.75 rev/s².
    auto v = LoadVehicle(DumbLocomotive(700000.0 * 1.01));
    SetFullTraction(*v, 1);
    v->CurrentCondition.Friction = 0.35;
    v->WheelSlip = true;
    v->WheelRevs = 2.0;
    v->UpdateForces(Dt);
    EXPECT_TRUE(v->WheelSlip);
    EXPECT_NEAR(v->WheelRevs, 2.0 + 183.75 * Dt, 1e-9);
    EXPECT_NEAR(v->PullForce, 274680.0, 1e-6);
}

TEST(WheelSlip, EndsOnceTheWheelsCatchUpWithTheRail) {
    auto v = LoadVehicle(PlainWagon + "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n");
    const double rolling = 10.0 / 3.14159265358979323846; // rev/s at 10 m/s on 1 m wheels
    struct Case {
        double wheelRevs;
        bool stillSlipping;
        double result;
    };
    const Case cases[] = {
        {rolling + 0.05, false, rolling},
        {rolling - 0.09, false, rolling},
        {rolling + 0.2, true, rolling + 0.2},
        {0.0, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wheelRevs);
        v->Velocity = 10.0;
        v->WheelSlip = true;
        v->WheelRevs = c.wheelRevs;
        EXPECT_NEAR(v->RollingRevs(), c.result, 1e-12);
        EXPECT_EQ(v->WheelSlip, c.stillSlipping);
    }
}

TEST(WheelSlip, SpinsWheelsWithoutTurningThemBackwards) {
    // AIM 500 and D 1.25 m: a rim force of 800 N gives 1 rev/s² of angular acceleration.
    auto v = LoadVehicle(DumbLocomotive(1000.0));
    struct Case {
        const char* name;
        double velocity;
        double revs;
        double force;
        double result;
    };
    const Case cases[] = {
        {"spins up", 5.0, 2.0, 800.0, 2.0 + Dt},
        {"slows down", 5.0, 2.0, -800.0, 2.0 - Dt},
        {"standing wheel not turned backwards", 5.0, 0.0, -800.0, 0.0},
        {"standing wheel turned forward", 5.0, 0.0, 800.0, Dt},
        {"braking stops the wheel instead of reversing it", 5.0, 0.01, -800.0, 0.0},
        {"braking a backward wheel stops it", -5.0, -0.01, 800.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v->Velocity = c.velocity;
        EXPECT_NEAR(v->SpinWheels(c.revs, Dt, c.force), c.result, 1e-12);
    }
}

TEST(BrakeForce, TurnsCylinderPressureAndHandBrakeIntoShoeForces) {
    // Per shoe K = (LBP / 10 × 20 + p × 157.08 × f) × 2 cylinders / (2 shoes × 4 axles) kN,
    // φ = 60 (0.16 K + 100) / ((0.8 K + 100)(3 v + 100)), shoe force φ K × 1000 N, and the
    // total over the 8 shoes; the hand brake alone acts on the 2 shoes of one axle.
    struct Case {
        const char* name;
        const char* brakeType;
        double brakePress; // MPa
        double speedKmh;
        std::uint8_t lbp;
        double shoeForce;  // N
        double brakeForce; // N
    };
    const Case cases[] = {
        {"no pressure, no hand brake", "Oerlikon", 0.0, 0.0, 0, 0.0, 0.0},
        {"at 5 % of MaxBP", "Oerlikon", 0.02, 0.0, 0, 0.0, 0.0},
        {"below 5 % of MaxBP", "Oerlikon", 0.01, 30.0, 0, 0.0, 0.0},
        // K = 11.781 kN, φ = 0.22346.
        {"Oerlikon at 50 km/h", "Oerlikon", 0.3, 50.0, 0, 2632.6114667, 21060.8917335},
        {"Knorr at 60 km/h", "Knorr", 0.3, 60.0, 0, 2350.5459524, 18804.3676192},
        // Above 50 km/h the Oerlikon brake presses 1.5 times harder: K = 17.671 kN.
        {"Oerlikon at 60 km/h", "Oerlikon", 0.3, 60.0, 0, 3411.5168904, 27292.1351231},
        // K = 20 kN on one axle: φ = 60 × 103.2 / (116 × 100).
        {"hand brake alone", "Knorr", 0.0, 0.0, 10, 10675.8620690, 21351.7241379},
        // K = (20 + 47.124) / 4 kN on all eight shoes.
        {"hand brake with the cylinders", "Knorr", 0.3, 0.0, 10, 9115.2221335, 72921.7770678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(BrakedWagon(c.brakeType));
        v->BrakePress = c.brakePress;
        SetSpeed(*v, c.speedKmh / 3.6);
        v->LBP = c.lbp;
        const double force = v->BrakeForceOf(TTrackCondition{1.435, 0.35, 1, 0, 0, 100.0});
        EXPECT_NEAR(v->ShoeForce, c.shoeForce, 1e-6);
        EXPECT_NEAR(force, c.brakeForce, 1e-6);
        EXPECT_FALSE(v->WheelSlip);
    }
}

TEST(BrakeForce, LocksTheWheelsOnlyWhileMoving) {
    // Full pressure on a slippery rail (friction 0.05): two shoes of about 11 kN each grip
    // harder than the roughly 9.8 kN of adhesion one axle of the 40 t wagon has.
    struct Case {
        double velocity;
        bool locks;
    };
    const Case cases[] = {{0.0, false}, {0.001, false}, {-0.001, false}, {1.0, true}, {-1.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        auto v = LoadVehicle(BrakedWagon("Knorr"));
        v->BrakePress = 0.4;
        SetSpeed(*v, c.velocity);
        v->BrakeForceOf(TTrackCondition{1.435, 0.05, 1, 0, 0, 100.0});
        EXPECT_GT(v->NBpA * v->ShoeForce, v->AdhesionOf(0.05) * v->Mass * 9.81 / v->AxleCount);
        EXPECT_EQ(v->WheelSlip, c.locks);
    }
}

TEST(BrakeForce, LockedWheelsTransmitHalfTheAdhesion) {
    auto v = LoadVehicle(BrakedWagon("Knorr"));
    v->BrakePress = 0.4;
    SetSpeed(*v, 1.0);
    v->CurrentCondition.Friction = 0.05;
    v->UpdateForces(Dt);
    ASSERT_TRUE(v->WheelSlip);
    const double halfAdhesion = v->AdhesionOf(0.05) * v->Mass * 9.81 / 2.0;
    EXPECT_NEAR(v->BrakeForce, halfAdhesion, 1e-6);
    EXPECT_NEAR(v->DragForce, v->FrictionForce + halfAdhesion, 1e-6);
}

TEST(Gradient, PullsDownhillTowardPlusX) {
    struct Case {
        double drop; // m over 1000 m
        double pull; // N
    };
    const Case cases[] = {{10.0, 4905.0}, {-10.0, -4905.0}, {0.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        auto v = LoadVehicle("Param. Category=train M=50000 Vmax=100\nDimensions: L=14 H=4 W=3\n");
        v->CurrentGeometry = TTrackGeometry{0.0, 1000.0, c.drop, 0.0};
        v->UpdateForces(Dt);
        EXPECT_NEAR(v->PullForce, c.pull, 1e-9);
        // Standing: the pull is the net force, the resistance is held back for the motion step.
        EXPECT_NEAR(v->NetForce, c.pull, 1e-9);
    }
}

TEST(ForceBalance, CountsElasticCouplersAndSkipsRigidOnes) {
    struct Case {
        const char* couplerType;
        double staleForce;     // N, left at the front vehicle's end 2 by an earlier step
        double frontEnd2Force; // N, with the coupler stretched by 0.01 m
    };
    // kC 1000 kN/m on both sides: -(1e6 + 1e6) × 0.01 / 2 at the front vehicle's end 2. A
    // rigid coupler carries nothing, whatever it held before.
    const Case cases[] = {{"Screw", 0.0, -10000.0}, {"Bare", 123.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.couplerType);
        const std::string text = PlainWagon + "BuffCoupl. CType=" + c.couplerType +
                                 " kC=1000 DmaxC=0.1 FmaxC=500 kB=2000 DmaxB=0.05 FmaxB=800\n";
        TTestConsist consist;
        consist.Add(text);
        consist.Add(text);
        consist[1].Loc.X -= 0.01;
        consist[0].Couplers[2].CouplerForce = c.staleForce;
        consist[0].UpdateForces(Dt);
        consist[1].UpdateForces(Dt);
        EXPECT_NEAR(consist[0].Couplers[2].CouplerForce, c.frontEnd2Force, 1e-6);
        EXPECT_NEAR(consist[0].PullForce, c.frontEnd2Force, 1e-6);
        // The rear vehicle takes the mirrored reaction instead of computing the link again.
        EXPECT_NEAR(consist[1].Couplers[1].CouplerForce, -c.frontEnd2Force, 1e-6);
        EXPECT_NEAR(consist[1].PullForce, -c.frontEnd2Force, 1e-6);
    }
}

TEST(ForceBalance, IgnoresAnEndWhoseNeighbourSlotIsEmpty) {
    const std::string text =
        PlainWagon + "BuffCoupl. CType=Screw kC=1000 DmaxC=0.1 FmaxC=500 kB=2000 DmaxB=0.05 "
                     "FmaxB=800\n";
    TTestConsist consist;
    consist.Add(text);
    consist.Add(text);
    consist[0].Couplers[2].CouplerForce = 500.0;
    consist.Slot(1)->reset(); // the vehicle behind is gone; its slot stays linked
    TMoverParameters& front = *consist.Slot(0)->get();
    front.UpdateForces(Dt);
    EXPECT_EQ(front.Couplers[2].CouplerForce, 0.0);
    EXPECT_EQ(front.PullForce, 0.0);
}

TEST(ForceBalance, AppliesTheLineToTheMotorsThroughTheMainSwitch) {
    struct Case {
        bool mains;
        int reverser;
        int cabSide;
        double motorVoltage;
    };
    const Case cases[] = {
        {true, 1, 1, 3000.0}, {true, 1, -1, -3000.0}, {true, -1, 1, -3000.0}, {true, 1, 0, 3000.0},
        {true, 0, 1, 0.0},    {false, 1, 1, 0.0},     {true, 1, 2, 0.0},
    };
    auto v = LoadVehicle(PlainWagon);
    v->CurrentSupply.Voltage = 3000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mains " << c.mains << " reverser " << c.reverser << " cab " << c.cabSide);
        v->Mains = c.mains;
        v->ReverserPos = c.reverser;
        v->CabSide = c.cabSide;
        v->UpdateForces(Dt);
        EXPECT_EQ(v->MotorVoltage, c.motorVoltage);
    }
}

TEST(ForceBalance, AdvancesTheRelayTimerOfSeriesMotorVehiclesOnly) {
    struct Case {
        TEngineType engine;
        double ctrlStepTimer; // s after one step
    };
    const Case cases[] = {{TEngineType::ElectricSeriesMotor, Dt}, {TEngineType::Dumb, 0.0}};
    for (const Case& c : cases) {
        auto v = LoadVehicle(PlainWagon);
        v->EngineType = c.engine;
        v->UpdateForces(Dt);
        EXPECT_DOUBLE_EQ(v->MainsTimer, Dt);
        EXPECT_DOUBLE_EQ(v->CtrlStepTimer, c.ctrlStepTimer);
    }
}
