// The motion step of a vehicle: integration, holding at rest, derailment and its
// consequences, the supply and orientation records, rigid groups, impacts, and the slower
// subsystems it runs (queued commands with loading, relays, air brake, sander), with finite
// results for files that leave wheel and brake data out.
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

constexpr std::uint8_t Derailed = 128;

const TTrackGeometry StraightTrack{0.0, 100.0, 0.0, 0.0};
const TSupplyLine Line3000{3000.0, 0.0, 0.0, 0.0};

// Standard gauge, friction 0.35, a way for rail vehicles unless other categories are given.
TTrackCondition Track(double gauge = 1.435, std::uint8_t trackFlags = 0,
                      std::uint8_t categories = 1) {
    return TTrackCondition{gauge, 0.35, categories, 0, trackFlags, 100.0};
}

// A 40 t wagon of 14 m, 4 m high, on four unpowered axles of standard gauge.
const std::string Wagon = "Param. Category=train M=40000 Vmax=100\n"
                          "Dimensions: L=14 H=4 W=3\n"
                          "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n";

// The forces of a step set directly: pull, drag, and the net force they give.
void SetForces(TMoverParameters& v, double pull, double drag) {
    v.PullForce = pull;
    v.DragForce = drag;
    v.NetForce = pull - SignOf(v.Velocity) * drag;
}

double Advance(TMoverParameters& v, const TTrackGeometry& geometry = StraightTrack,
               const TTrackCondition& condition = Track(), const TSupplyLine& supply = Line3000) {
    TOrientation orientation;
    return v.AdvanceMotion(Dt, geometry, condition, supply, v.Loc, orientation);
}

// One tick of the bench for a single vehicle: forces, motion, and the distance added to X.
void Tick(TMoverParameters& v, const TTrackGeometry& geometry = StraightTrack,
          const TTrackCondition& condition = Track()) {
    v.UpdateForces(Dt);
    v.Loc.X += Advance(v, geometry, condition);
}

} // namespace

TEST(Integration, FirstStepTakesTheMeanAccelerationAndAdamsBashforthWeights) {
    auto v = LoadVehicle(Wagon);
    SetForces(*v, v->Mass * 1.0, 0.0); // 1 m/s² on the vehicle alone
    const double moved = Advance(*v);
    EXPECT_DOUBLE_EQ(v->Acceleration, 0.5);
    EXPECT_DOUBLE_EQ(v->Velocity, 0.015);
    EXPECT_DOUBLE_EQ(moved, 0.00045);
    EXPECT_DOUBLE_EQ(v->OdometerKm, 0.00045 / 1000.0);
    EXPECT_EQ(v->StepDistance, 0.0);
}

TEST(Integration, HoldsAVehicleAtRestWhileDragExceedsPull) {
    struct Case {
        double pull;   // N
        double drag;   // N
        int direction; // of the resulting motion, 0 = stays at rest
    };
    const Case cases[] = {
        {0.0, 0.0, 0},        {1000.0, 1500.0, 0},  {1000.0, 500.0, 1},
        {-1000.0, 1500.0, 0}, {-1000.0, 500.0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pull " << c.pull << " drag " << c.drag);
        auto v = LoadVehicle(Wagon);
        SetForces(*v, c.pull, c.drag);
        const double moved = Advance(*v);
        EXPECT_EQ(SignOf(v->Velocity), c.direction);
        EXPECT_EQ(SignOf(moved), c.direction);
        if (c.direction == 0) {
            EXPECT_EQ(moved, 0.0);
            EXPECT_EQ(v->Acceleration, 0.0);
            EXPECT_EQ(v->OdometerKm, 0.0);
        }
    }
}

TEST(Integration, StopsUnderBrakingInsteadOfReversing) {
    // Previous acceleration -1 m/s²; the forces are given per kg of the vehicle.
    struct Case {
        const char* name;
        double velocity; // m/s before the step
        double pull;     // N/kg
        double drag;     // N/kg
        double velocityAfter;
    };
    const Case cases[] = {
        // (−1 − 2) / 2 = −1.5 m/s² would take 0.01 m/s to −0.025 m/s: it stops instead.
        {"braked through zero", 0.01, 0.0, 2.0, 0.0},
        // Still moving forward after the step: 1 + (3 × −1.5 + 1) × 0.01.
        {"braked, still moving", 1.0, 0.0, 2.0, 0.965},
        // A pull backward beyond the drag reverses it: 0.01 + (3 × −2.5 + 1) × 0.01.
        {"pushed back harder than braked", 0.01, -3.0, 1.0, -0.055},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(Wagon);
        SetSpeed(*v, c.velocity);
        v->Acceleration = -1.0;
        SetForces(*v, c.pull * v->Mass, c.drag * v->Mass);
        Advance(*v);
        EXPECT_NEAR(v->Velocity, c.velocityAfter, 1e-12);
        if (c.velocityAfter == 0.0) {
            EXPECT_EQ(v->Acceleration, 0.0);
        }
    }
}

TEST(Derailment, TipsOverOnTightCurvesByChance) {
    // 30 m/s on 300 m: 3.0 m/s², test 0.306 against Tw / H = 0.359. Track flag 4 triples the
    // test to 0.917, which derails with chance 0.359 / 0.917 = 0.391 per step. The draw is
    // scripted; one that is not taken is left over.
    struct Case {
        const char* name;
        double radius;      // m
        std::uint8_t flags; // TrackFlags
        double draw;
        bool drawTaken;
        bool derails;
    };
    const Case cases[] = {
        {"plain track", 300.0, 0, 0.0, false, false},
        {"flag 4, draw below the chance", 300.0, 4, 0.39, true, true},
        {"flag 4, draw above the chance", 300.0, 4, 0.392, true, false},
        {"negative radius", -300.0, 4, 0.0, false, false},
        {"derailing track", 0.0, 128, 0.0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(Wagon);
        SetSpeed(*v, 30.0);
        const TScriptedDraws draws{c.draw};
        Advance(*v, TTrackGeometry{c.radius, 100.0, 0.0, 0.0}, Track(1.435, c.flags));
        if (c.radius != 0.0) {
            EXPECT_NEAR(v->LateralAcc, 900.0 / c.radius, 1e-12);
        }
        EXPECT_EQ(draws.Remaining(), c.drawTaken ? 0u : 1u);
        EXPECT_EQ(HasFlags(v->DmgFlag, Derailed), c.derails);
    }
}

TEST(Derailment, LateralAccelerationAddsTheCant) {
    auto v = LoadVehicle(Wagon);
    SetSpeed(*v, 30.0);
    Advance(*v, TTrackGeometry{600.0, 100.0, 0.0, 0.1435});
    // 9.81 × 0.1435 / 1.435 + 900 / 600.
    EXPECT_NEAR(v->LateralAcc, 0.981 + 1.5, 1e-12);
    EXPECT_FALSE(HasFlags(v->DmgFlag, Derailed));
}

TEST(Derailment, OnAWrongGaugeByChance) {
    // Gauge 1.0 under Tw 1.435: test 0.435 against 0.1435, chance 0.1435 / 0.435 = 0.330.
    struct Case {
        const char* name;
        const char* category;
        double draw;
        bool drawTaken;
        bool derails;
    };
    const Case cases[] = {
        {"rail vehicle, draw below the chance", "train", 0.32, true, true},
        {"rail vehicle, draw above the chance", "train", 0.34, true, false},
        {"road vehicle is not tested", "auto", 0.0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle("Param. Category=" + std::string(c.category) +
                             " M=40000 Vmax=100\n"
                             "Dimensions: L=14 H=4 W=3\n"
                             "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n");
        SetSpeed(*v, 10.0);
        const TScriptedDraws draws{c.draw};
        Advance(*v, StraightTrack, Track(1.0, 0, 3));
        EXPECT_EQ(draws.Remaining(), c.drawTaken ? 0u : 1u);
        EXPECT_EQ(HasFlags(v->DmgFlag, Derailed), c.derails);
    }
}

TEST(Derailment, OnAWayThatDoesNotCarryTheVehicle) {
    struct Case {
        const char* category;
        std::uint8_t categories; // of the way
        bool derails;
    };
    const Case cases[] = {
        {"train", 2, true}, {"train", 1, false}, {"auto", 3, false}, {"auto", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << " on " << int(c.categories));
        auto v = LoadVehicle("Param. Category=" + std::string(c.category) +
                             " M=40000 Vmax=100\n"
                             "Dimensions: L=14 H=4 W=3\n"
                             "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n");
        Advance(*v, StraightTrack, Track(1.435, 0, c.categories));
        EXPECT_EQ(HasFlags(v->DmgFlag, Derailed), c.derails);
    }
}

TEST(Derailment, ConsequencesFollowOnceAndTheTrackCopiesAreKept) {
    auto v = LoadVehicle(Wagon);
    v->Mains = true;
    v->MotorCurrent = 1500.0;
    const TTrackGeometry firstGeometry{0.0, 100.0, 1.0, 0.0};
    Advance(*v, firstGeometry, Track(1.435, 128));
    ASSERT_TRUE(HasFlags(v->DmgFlag, Derailed));
    EXPECT_TRUE(v->EventFlag);
    EXPECT_FALSE(v->Mains);

    // Derailing again changes nothing: no new event, the main switch is left alone.
    v->EventFlag = false;
    v->Mains = true;
    v->MotorCurrent = 0.0;
    Advance(*v, TTrackGeometry{500.0, 200.0, 5.0, 0.1}, Track(1.0, 128, 3),
            TSupplyLine{1000.0, 0.0, 0.0, 0.0});
    EXPECT_FALSE(v->EventFlag);
    EXPECT_TRUE(v->Mains);
    EXPECT_EQ(v->CurrentGeometry.Drop, 1.0);
    EXPECT_EQ(v->CurrentGeometry.Radius, 0.0);
    EXPECT_EQ(v->CurrentCondition.Gauge, 1.435);
    EXPECT_EQ(v->CurrentCondition.Categories, 1);
    EXPECT_EQ(v->CurrentSupply.Voltage, 1500.0);
}

TEST(Derailment, DeceleratesAtRandomAndStopsBelowOneKmh) {
    // The draw 0.5 gives a deceleration of 4.905 m/s² against the motion.
    struct Case {
        double velocity; // m/s before the step
        double acceleration;
        double velocityAfter;
    };
    const Case cases[] = {
        {10.0, -4.905, 10.0 - 3.0 * 4.905 * Dt / 2.0},
        {-10.0, 4.905, -10.0 + 3.0 * 4.905 * Dt / 2.0},
        {0.2, 0.0, 0.0}, // 0.72 km/h: stopped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.velocity);
        auto v = LoadVehicle(Wagon);
        v->DmgFlag = Derailed;
        SetSpeed(*v, c.velocity);
        const TScriptedDraws draws{0.5};
        Advance(*v);
        EXPECT_NEAR(v->Acceleration, c.acceleration, 1e-12);
        EXPECT_NEAR(v->Velocity, c.velocityAfter, 1e-12);
    }
}

TEST(MotionStep, StoresPositionAndOrientationAndClearsTheCallersRecord) {
    auto v = LoadVehicle(Wagon);
    TOrientation orientation{1.0, 2.0, 3.0};
    v->AdvanceMotion(Dt, StraightTrack, Track(), Line3000, TPosition{5.0, 6.0, 7.0}, orientation);
    EXPECT_EQ(orientation.Rx, 0.0);
    EXPECT_EQ(orientation.Ry, 0.0);
    EXPECT_EQ(orientation.Rz, 0.0);
    EXPECT_EQ(v->Rot.Rx, 1.0);
    EXPECT_EQ(v->Rot.Ry, 2.0);
    EXPECT_EQ(v->Rot.Rz, 3.0);
    EXPECT_EQ(v->Loc.X, 5.0);
    EXPECT_EQ(v->Loc.Y, 6.0);
    EXPECT_EQ(v->Loc.Z, 7.0);
}

TEST(MotionStep, LineVoltageSagsWithTheMotorCurrentButNeverReverses) {
    struct Case {
        double motorCurrent; // A
        double voltage;      // V seen by the vehicle
    };
    const Case cases[] = {
        {0.0, 3000.0}, {1500.0, 1500.0}, {-1500.0, 1500.0}, {3000.0, 0.0}, {4500.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motorCurrent);
        auto v = LoadVehicle(Wagon);
        v->MotorCurrent = c.motorCurrent;
        Advance(*v);
        EXPECT_DOUBLE_EQ(v->CurrentSupply.Voltage, c.voltage);
    }
}

namespace {

// A wagon of the given mass with the given coupler types at end 1 and end 2.
std::string GroupWagon(int massKg, const std::string& end1, const std::string& end2) {
    const std::string numbers = " kC=1000 DmaxC=0.1 FmaxC=500 kB=2000 DmaxB=0.05 FmaxB=800";
    return "Param. Category=train M=" + std::to_string(massKg) +
           " Vmax=100\n"
           "Dimensions: L=10 H=4 W=3\n"
           "BuffCoupl1. CType=" +
           end1 + numbers + "\nBuffCoupl2. CType=" + end2 + numbers + "\n";
}

// Three wagons of 10, 20 and 40 t; the first two joined rigidly, the third by the given type.
void BuildGroup(TTestConsist& consist, const std::string& thirdLink) {
    consist.Add(GroupWagon(10000, "Screw", "Bare"));
    consist.Add(GroupWagon(20000, "Bare", thirdLink));
    consist.Add(GroupWagon(40000, thirdLink, "Screw"));
    for (int slot = 0; slot < consist.Size(); ++slot)
        consist[slot].NetForce = 1000.0 * (1 << slot); // 1, 2 and 4 kN
}

} // namespace

TEST(RigidGroup, SumsForceAndMassOverRigidLinksInTheWalkDirection) {
    struct Case {
        const char* thirdLink;
        int slot;
        int direction;
        double mass;  // kg
        double force; // N
    };
    const Case cases[] = {
        {"Bare", 0, 0, 70000.0, 7000.0},  {"Bare", 1, 0, 70000.0, 7000.0},
        {"Bare", 1, 1, 30000.0, 3000.0},  {"Bare", 1, 2, 60000.0, 6000.0},
        {"Bare", 0, 1, 10000.0, 1000.0},  {"Bare", 2, 1, 70000.0, 7000.0},
        {"Screw", 0, 0, 30000.0, 3000.0}, {"Screw", 1, 2, 20000.0, 2000.0},
        {"Screw", 2, 0, 40000.0, 4000.0}, {"Articulated", 2, 0, 70000.0, 7000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.thirdLink << ", vehicle " << c.slot << ", direction " << c.direction);
        TTestConsist consist;
        BuildGroup(consist, c.thirdLink);
        EXPECT_EQ(consist[c.slot].GroupMass(c.direction), c.mass);
        EXPECT_EQ(consist[c.slot].GroupForce(c.direction), c.force);
    }
}

TEST(RigidGroup, MovesAsOneBodyWithTheSummedForceOverTheSummedMass) {
    TTestConsist consist;
    consist.Add(GroupWagon(40000, "Screw", "Bare"));
    consist.Add(GroupWagon(20000, "Bare", "Screw"));
    TMoverParameters& front = consist[0];
    TMoverParameters& rear = consist[1];
    SetForces(front, 3000.0, 0.0);
    SetForces(rear, 1000.0, 0.0);

    const double frontMoved = Advance(front);
    const double acceleration = (4000.0 / 60000.0) / 2.0;
    EXPECT_DOUBLE_EQ(front.Acceleration, acceleration);
    EXPECT_DOUBLE_EQ(front.Velocity, 1.5 * acceleration * Dt);
    // The rear vehicle was handed the motion of the group.
    EXPECT_EQ(rear.Acceleration, front.Acceleration);
    EXPECT_EQ(rear.Velocity, front.Velocity);
    EXPECT_EQ(rear.StepDistance, frontMoved);

    const double rearMoved = Advance(rear);
    EXPECT_EQ(rearMoved, frontMoved);
    EXPECT_GT(rearMoved, 0.0);
    EXPECT_EQ(rear.StepDistance, 0.0);
    EXPECT_EQ(rear.Velocity, front.Velocity);
    EXPECT_EQ(rear.OdometerKm, front.OdometerKm);
}

TEST(RigidGroup, ShareSkipsElasticLinksAndMembersThatHaveMoved) {
    TTestConsist consist;
    BuildGroup(consist, "Screw");
    consist[1].StepDistance = 0.5; // already moved in this step
    consist[0].ShareMotion(0, 1.0, 2.0, 3.0, 0.004);
    EXPECT_EQ(consist[1].StepDistance, 0.5);
    EXPECT_EQ(consist[1].Velocity, 0.0);

    consist[1].StepDistance = 0.0;
    consist[0].ShareMotion(0, 1.0, 2.0, 3.0, 0.004);
    EXPECT_EQ(consist[1].Acceleration, 1.0);
    EXPECT_EQ(consist[1].LateralAcc, 2.0);
    EXPECT_EQ(consist[1].Velocity, 3.0);
    EXPECT_EQ(consist[1].StepDistance, 0.004);
    // Beyond the screw coupler nothing is shared.
    EXPECT_EQ(consist[2].StepDistance, 0.0);
    EXPECT_EQ(consist[2].Velocity, 0.0);
}

TEST(MotionStep, HandlesPendingImpactsAndClearsCouplerForces) {
    // Two coupled 20 t wagons at 10 m/s with beta 0.19: a handled impact keeps √0.81 = 0.9 of
    // both speeds.
    const std::string text =
        "Param. Category=train M=20000 Vmax=100\n"
        "Dimensions: L=10 H=4 W=3\n"
        "BuffCoupl. CType=Screw kC=1000 DmaxC=0.1 FmaxC=500 kB=2000 DmaxB=0.05 FmaxB=800 "
        "beta=0.19\n";
    TTestConsist consist;
    consist.Add(text);
    consist.Add(text);
    for (int slot = 0; slot < 2; ++slot) {
        SetSpeed(consist[slot], 10.0);
        SetForces(consist[slot], 0.0, 0.0);
    }
    TMoverParameters& front = consist[0];
    front.Couplers[2].ImpactPending = true;
    front.Couplers[1].CouplerForce = 7.0;
    front.Couplers[2].CouplerForce = -9.0;

    const double moved = Advance(front);
    EXPECT_DOUBLE_EQ(moved, 10.0 * Dt); // the step is taken before the impact
    EXPECT_DOUBLE_EQ(front.Velocity, 9.0);
    EXPECT_DOUBLE_EQ(consist[1].Velocity, 9.0);
    EXPECT_DOUBLE_EQ(front.Acceleration, -1.0 / Dt);
    EXPECT_EQ(front.Couplers[1].CouplerForce, 0.0);
    EXPECT_EQ(front.Couplers[2].CouplerForce, 0.0);
    // An elastic link shares no motion.
    EXPECT_EQ(consist[1].StepDistance, 0.0);
}

TEST(MotionStep, ExecutesTheQueuedCommand) {
    auto v = LoadVehicle(Wagon);
    v->StoreCommand("SetDamage", 4, 1, TPosition{});
    Advance(*v);
    EXPECT_TRUE(HasFlags(v->DmgFlag, 4));
    EXPECT_TRUE(v->CommandSlot.Command.empty());
}

TEST(MotionStep, StepsTheRelaysOfSeriesMotorVehiclesAndSoundsTheChange) {
    // Main switch closed, controller back at 0 with row 1 still engaged: the relay unwinds.
    struct Case {
        TEngineType engine;
        std::uint8_t mcap;
        std::uint8_t soundEvents;
    };
    const Case cases[] = {{TEngineType::ElectricSeriesMotor, 0, 16}, {TEngineType::Dumb, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.engine));
        auto v = LoadVehicle(Wagon);
        v->EngineType = c.engine;
        v->Mains = true;
        v->MCAP = 1;
        Advance(*v);
        EXPECT_EQ(v->MCAP, c.mcap);
        EXPECT_EQ(v->SoundEvents, c.soundEvents);
    }
}

TEST(MotionStep, RefreshesTheMainReservoirPressure) {
    struct Case {
        const char* brakeLine;
        double air;      // in the main reservoir
        double pressure; // MPa after the step
    };
    const Case cases[] = {
        {"Brake: Vv=0.5 MinCP=0.6 MaxCP=0.8 CompressorSpeed=0.05\n", 3.5, 0.7},
        {"Brake: MinCP=0.6 MaxCP=0.8 CompressorSpeed=0.05\n", 3.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brakeLine);
        auto v = LoadVehicle(Wagon + c.brakeLine);
        v->MainReservoirAir = c.air;
        v->MainReservoirPress = 0.5;
        v->CompressorRunning = v->Vv <= 0.0; // a running compressor without a reservoir stops
        Advance(*v);
        EXPECT_DOUBLE_EQ(v->MainReservoirPress, c.pressure);
        EXPECT_FALSE(v->CompressorRunning);
    }
}

TEST(MotionStep, RunsTheBrakeCylinderBeforeTheBrakePipe) {
    // The emergency valve vents the pipe in the first step; the cylinder, updated before the
    // pipe, sees the lower pipe pressure only in the second.
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Wagon + "Brake: MaxBP=0.4 BCN=1 BCR=0.3 BCD=1 BCM=1 HiPP=0.5 "
                                              "LoPP=0.34\n"
                                              "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                                              "-1 -1 -1 0 Pneumatic\n"
                                              "0 -1 -1 0 Pneumatic\n"
                                              "1 -1 -1 0 Pneumatic\n");
    v.EmergencyBrake = true;
    Advance(v);
    EXPECT_NEAR(v.PipePress, 0.4, 1e-12);
    EXPECT_EQ(v.BrakePress, 0.0);
    Advance(v);
    EXPECT_GT(v.BrakePress, 0.0);
}

TEST(Sander, UsesSandPerPoweredAxleAndStopsWhenEmpty) {
    // Four powered axles use 4 × 0.2 × 0.02 = 0.016 units of sand per step.
    auto v = LoadVehicle("Param. Category=train M=80000 Vmax=100 SandCap=100\n"
                         "Dimensions: L=14 H=4 W=3\n"
                         "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=0\n");
    v->SandLevel = 1.0;
    v->SandOn = true;
    for (int step = 0; step < 62; ++step)
        Advance(*v);
    EXPECT_TRUE(v->SandOn);
    EXPECT_NEAR(v->SandLevel, 1.0 - 62 * 0.016, 1e-9);
    Advance(*v);
    EXPECT_FALSE(v->SandOn);
    EXPECT_EQ(v->SandLevel, 0.0);

    // A sander that is off uses nothing.
    v->SandLevel = 1.0;
    Advance(*v);
    EXPECT_EQ(v->SandLevel, 1.0);
}

TEST(Loading, FillsAStandingWagonAtItsLoadingSpeedAndEmptiesIt) {
    // 30 t of coal at 10 t/s; unloaded at 5 t/s.
    auto v = LoadVehicle("Param. Category=train M=20000 Vmax=100\n"
                         "Load: LoadAccepted=coal MaxLoad=30 LoadQ=t LoadSpeed=10 UnLoadSpeed=5\n"
                         "Dimensions: L=14 H=4 W=3\n"
                         "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n");
    const TPosition loadingPoint{v->Loc.X + 5.0, 0.0, 0.0};

    struct Phase {
        const char* command;
        double seconds; // the transfer's time at the rate
        std::int32_t amount;
        const char* kind;
    };
    const Phase phases[] = {{"Load=coal", 3.0, 30, "coal"}, {"UnLoad=coal", 6.0, 0, ""}};
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.command);
        v->StoreCommand(phase.command, 100.0, 10.0, loadingPoint);
        int steps = 0;
        while (!v->CommandSlot.Command.empty() && steps < 2000) {
            Tick(*v);
            ++steps;
            EXPECT_EQ(v->Velocity, 0.0);
        }
        EXPECT_TRUE(v->CommandSlot.Command.empty());
        EXPECT_EQ(v->LoadAmount, phase.amount);
        EXPECT_EQ(v->LoadKind, phase.kind);
        EXPECT_EQ(v->LoadAction, 0);
        // One whole unit per transfer: no faster than the rate, and not much slower.
        EXPECT_GE(steps * Dt, phase.seconds);
        EXPECT_LE(steps * Dt, phase.seconds * 1.25);
    }
}

TEST(Loading, TimerRunsOnlyForATransfer) {
    auto v = LoadVehicle(Wagon);
    v->StoreCommand("SetVelocity", 40.0, 0.0, TPosition{});
    for (int step = 0; step < 10; ++step)
        Advance(*v);
    EXPECT_EQ(v->LoadTimer, 0.0);
    EXPECT_EQ(v->CommandSlot.Command, "SetVelocity");
}

TEST(MotionStep, StaysFiniteForFilesWithoutWheelOrBrakeData) {
    const std::string body = "Param. Category=train M=40000 Vmax=100\n";
    const std::string dimensions = "Dimensions: L=14 H=4 W=3\n";
    const std::string wheels = "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n";
    const std::string brake = " MaxBP=0.4 BCN=2 BCR=0.1 BCD=0.1 BCM=5\n";
    struct Case {
        const char* name;
        std::string text;
        double axleInertia; // set after loading when positive
    };
    const Case cases[] = {
        {"no wheels, no brake", body + dimensions, 0.0},
        // No file gives an axle inertia without axles; the state is set to show the guard.
        {"no axles with an axle inertia", body + dimensions, 1.0},
        {"no height", body + "Dimensions: L=14 H=0 W=3\n" + wheels, 0.0},
        {"wheels of no size", body + dimensions + "Wheels: D=0 Tw=1.435 Axle=2'2' Ad=0\n", 0.0},
        {"brake without axles", body + dimensions + "Brake: NBpA=2" + brake, 0.0},
        {"brake without shoes", body + dimensions + wheels + "Brake: NBpA=0" + brake, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(c.text);
        if (c.axleInertia > 0.0)
            v->AIM = c.axleInertia;
        SetSpeed(*v, 10.0);
        v->BrakePress = 0.3;
        const TTrackGeometry curve{300.0, 1000.0, 1.0, 0.15};
        // Rolling first, then with the wheels slipping; every step is checked.
        for (int step = 0; step < 20; ++step) {
            if (step == 10) {
                v->WheelSlip = true;
                v->WheelRevs = 1.0;
            }
            Tick(*v, curve);
            const double values[] = {v->Velocity,      v->Acceleration,
                                     v->LateralAcc,    v->WheelRevs,
                                     v->PullForce,     v->BrakeForce,
                                     v->FrictionForce, v->DragForce,
                                     v->NetForce,      v->ShoeForce,
                                     v->OdometerKm,    v->Loc.X,
                                     v->MotorVoltage,  v->CurrentSupply.Voltage};
            bool finite = true;
            for (const double value : values)
                finite = finite && std::isfinite(value);
            ASSERT_TRUE(finite) << "step " << step;
        }
        EXPECT_GT(v->Loc.X, 0.0); // it kept moving forward
    }
}

TEST(Derailment, TipOverTestNeedsGaugeAndHeight) {
    // 30 m/s on 300 m would be tested against Tw / H; without either there is no test, so
    // the scripted draw, which would derail, is left over.
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"no gauge", "Param. Category=train M=40000 Vmax=100\nDimensions: L=14 H=4 W=3\n"},
        {"no height", "Param. Category=train M=40000 Vmax=100\nDimensions: L=14 H=0 W=3\n"
                      "Wheels: D=1 Tw=1.435 Axle=2'2' Ad=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = LoadVehicle(c.text);
        SetSpeed(*v, 30.0);
        const TScriptedDraws draws{0.0};
        // The track's gauge equals the vehicle's, so the gauge test draws nothing either.
        Advance(*v, TTrackGeometry{300.0, 100.0, 0.0, 0.0}, Track(v->Tw, 4));
        EXPECT_EQ(draws.Remaining(), 1u);
        EXPECT_FALSE(HasFlags(v->DmgFlag, Derailed));
    }
}
