// The air brake: pipe and local brake shares, brake cylinder filling and release, the driver's
// and the emergency valve, pipe equalisation between coupled vehicles, the compressor, and
// finite results for files that leave volumes and pressures at 0.
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Several step counts and constants below are worked out for this value, such as 190 steps to
// reach 0.076 MPa or the factor 0.8 left by one step of emergency venting. Changing it means
// recalculating those as well as the expressions that name Dt.
constexpr double Dt = 0.02; // s, the bench's step

// Brake controller positions of the test table.
constexpr int FillPosition = -1;    // pipe toward 0.6 MPa
// These numbers are the first column of the position table in BrakedWagon, so both must change
// together. They also have to stay consecutive, because the last test walks from FillPosition to
// ElectricPosition by counting.
constexpr int RunningPosition = 0;  // pipe toward 0.5 MPa
constexpr int ServicePosition = 1;  // pipe toward 0.42 MPa
// Its table row has -1 for both pressures and a fill rate of 0. Tests pick it to silence the
// driver's valve, so that a pipe change can come just from the auxiliary reservoir, the neighbour
// or the emergency valve.
constexpr int LapPosition = 2;      // leaves the pipe alone
constexpr int ElectricPosition = 3; // electro-pneumatic: cylinders toward 0.3 MPa, fill rate 2

// Cylinder volume π · 0.3² · 0.2 m³; main reservoir 0.5; compressor between 0.6 and 0.8 MPa.
const std::string StandardBrake = "Brake: BrakeType=Knorr NBpA=1 MaxBP=0.4 BCN=1 BCR=0.3 BCD=0.2 "
                                  "BCM=1 HiPP=0.5 LoPP=0.34 Vv=0.5 MinCP=0.6 MaxCP=0.8 "
                                  "CompressorSpeed=0.05";

// A 20 m wagon with the given brake line, delays 1, 3 (first pair) and 5, 7 (second pair),
// SCDelay 2 s and the five positions above.
std::string BrakedWagon(const std::string& brakeLine = StandardBrake,
                        const std::string& extraControls = "") {
    // Each table row gives position, pipe pressure, cylinder pressure, fill rate and kind of
    // control; -1 in a pressure column means the position sets no target there. The space after
    // SCDelay=2 keeps extraControls from running into that value, and BCPN=3 matches the highest
    // position in the table.
    return "Param. Category=train M=40000 Vmax=80\n"
           "Dimensions: L=20 H=4 W=3\n"
           "BuffCoupl. CType=Screw kC=1000 DmaxC=0.1 FmaxC=500 kB=2000 DmaxB=0.05 FmaxB=800\n" +
           brakeLine +
           "\n"
           "Cntrl. BrakeSystem=Pneumatic BCPN=3 BDelay1=1 BDelay2=3 BDelay3=5 BDelay4=7 "
           "SCDelay=2 " +
           extraControls +
           "\n"
           "-1 0.6 -1 1 Pneumatic\n"
           "0 0.5 -1 1 Pneumatic\n"
           "1 0.42 -1 1 Pneumatic\n"
           "2 -1 -1 0 Pneumatic\n"
           "3 -1 0.3 2 ElectroPneumatic\n";
}

// Fills the auxiliary reservoir to the given pressure, MPa.
void SetAuxReservoirPress(TMoverParameters& v, double press) {
    // The auxiliary reservoir is measured against the brake cylinder volume, and 10 turns MPa into
    // the air amount per unit of volume. With StandardBrake, 0.5 MPa gives 5 × 0.0565 = 0.283. On
    // a vehicle with zero cylinder volume this stores 0 whatever pressure is asked for.
    v.AuxReservoirAir = press * 10.0 * v.BrakeCylVolume;
}

// Fills the main reservoir to the given pressure, MPa, and refreshes its pressure.
void SetMainReservoirPress(TMoverParameters& v, double press) {
    // With Vv 0.5, a pressure of 0.6 MPa is stored as 0.6 × 10 × 0.5 = 3 units of air. The
    // pressure is a separate field that does not follow the air by itself, so without the refresh
    // a direct call to UpdateCompressor would still see the old value.
    v.MainReservoirAir = press * 10.0 * v.Vv;
    v.RefreshMainReservoirPress();
}

// Steps the air brake of every vehicle in consist order as the motion step does.
void StepBrakes(TTestConsist& consist, int steps) {
    // A vehicle finishes its whole step before the next one starts, so later slots see the new
    // pipe pressure of earlier ones. The equalisation test depends on this order.
    for (int step = 0; step < steps; ++step)
        for (int slot = 0; slot < consist.Size(); ++slot) {
            TMoverParameters& v = consist[slot];
            // The cylinder and pipe updates of the previous step may have drawn main reservoir
            // air, and the compressor may have added some. Refreshing first lets this step's
            // decisions work on the pressure that results.
            v.RefreshMainReservoirPress();
            v.UpdateCompressor(Dt);
            v.UpdateBrakeCylinder(Dt);
            v.UpdateBrakePipe(Dt);
        }
}

} // namespace

TEST(AirBrake, PipeBrakeShareRunsFromFullPipeToLowPipe) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(BrakedWagon());
    struct Case {
        double pipe;
        double share;
    };
    // The share is the drop below HiPP divided by the span from HiPP to LoPP, held between 0 and
    // 1. At 0.42 MPa that is (0.5 - 0.42) / (0.5 - 0.34) = 0.5, while 0.6 and 0.1 lie outside the
    // span and show the two limits.
    for (const Case& c :
         std::vector<Case>{{0.6, 0.0}, {0.5, 0.0}, {0.42, 0.5}, {0.34, 1.0}, {0.1, 1.0}}) {
        v.PipePress = c.pipe;
        EXPECT_NEAR(v.PipeBrakeShare(), c.share, 1e-12) << c.pipe;
    }

    // HiPP 0.3 without LoPP leaves no span: no pipe demand at all.
    TTestConsist noSpan;
    TMoverParameters& w = noSpan.Add(
        BrakedWagon("Brake: MaxBP=0.4 BCN=1 BCR=0.3 BCD=0.2 HiPP=0.3 Vv=0.5 MinCP=0.6 MaxCP=0.8"));
    // Guards the premise of the next check: if the loader ever produced a non-zero span from this
    // line, the share of 0 below would no longer be testing the division by an empty span.
    ASSERT_EQ(w.PipePressSpan, 0.0);
    w.PipePress = 0.1;
    EXPECT_EQ(w.PipeBrakeShare(), 0.0);
}

TEST(AirBrake, DelayDivisorFollowsApplyingBitAndDelaySet) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(BrakedWagon());
    struct Case {
        std::uint8_t brakeState;
        std::uint8_t delaySet;
        double divisor;
    };
    // The divisor is 1 plus the chosen delay, so the delays 1, 3, 5 and 7 give 2, 4, 6 and 8. Bit
    // 1 of BrakeState picks the second delay of a pair and BrakeDelaySet picks the pair. State 5
    // is release plus applying, so it still gives 4.
    const std::vector<Case> cases = {
        {0, 0, 2.0}, {1, 0, 4.0}, {0, 1, 6.0},
        {1, 1, 8.0}, {6, 0, 2.0}, // cut-out and release bits do not count as applying
        {5, 0, 4.0}, {1, 2, 8.0}, // any non-zero set selects the second pair, never beyond
                                  // BDelay[4]
    };
    for (const Case& c : cases) {
        v.BrakeState = c.brakeState;
        v.BrakeDelaySet = c.delaySet;
        EXPECT_EQ(v.BrakeDelayDivisor(), c.divisor) << int(c.brakeState) << " " << int(c.delaySet);
    }
}

TEST(AirBrake, PneumaticCylinderFollowsPipeLeverAndReservoir) {
    // The brake demand is the stronger of the pipe share and the lever share LBP / 10, so lever 5
    // with a full pipe aims at 0.5 × 0.4 = 0.2 MPa. A release request overrides both, even with
    // the lever at 10, and a cut-out brake holds whatever pressure it had.
    struct Case {
        const char* name;
        double pipe;
        double auxPress;
        std::uint8_t brakeState;
        std::uint8_t lbp;
        double startPress;
        int steps;
        double press;
    };
    // MaxBP 0.4: the cylinder moves by ratio × 0.04 MPa/s up and (1 - ratio) × 0.04 MPa/s down.
    const std::vector<Case> cases = {
        {"full pipe releases", 0.5, 0.5, 0, 0, 0.2, 1, 0.2 - 0.04 * Dt},
        {"full pipe releases to 0", 0.5, 0.5, 0, 0, 0.2, 260, 0.0},
        {"half service fills", 0.42, 0.45, 0, 0, 0.0, 1, 0.02 * Dt},
        {"half service stops at 0.2", 0.42, 0.45, 0, 0, 0.0, 600, 0.2},
        {"half service releases to 0.2", 0.42, 0.45, 0, 0, 0.3, 1, 0.3 - 0.02 * Dt},
        {"empty pipe fills to MaxBP", 0.0, 0.45, 0, 0, 0.0, 600, 0.4},
        {"local brake lever", 0.5, 0.5, 0, 5, 0.0, 600, 0.2},
        {"empty auxiliary reservoir", 0.0, 0.0, 0, 0, 0.0, 600, 0.0},
        {"auxiliary reservoir below half of MaxBP", 0.0, 0.1, 0, 0, 0.0, 600, 0.0},
        {"release requested", 0.0, 0.45, 4, 0, 0.2, 1, 0.2 - 0.04 * Dt},
        {"release requested to 0", 0.0, 0.45, 4, 10, 0.2, 260, 0.0},
        {"brake cut out", 0.0, 0.45, 2, 0, 0.1, 100, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& v = consist.Add(BrakedWagon());
        // Lap keeps the driver's valve from refilling the pipe, which would change the demand
        // during the long cases.
        v.BCP = LapPosition;
        v.PipePress = c.pipe;
        SetAuxReservoirPress(v, c.auxPress);
        v.BrakeState = c.brakeState;
        v.LBP = c.lbp;
        v.BrakePress = c.startPress;

        // The long cases run past the time needed: at 0.0008 MPa per step, 0.4 MPa takes 500 of
        // the 600 steps and a release from 0.2 takes 250 of the 260. The surplus steps show that
        // the cylinder stops at its target and neither overshoots nor hunts around it.
        StepBrakes(consist, c.steps);
        EXPECT_NEAR(v.BrakePress, c.press, 1e-12);
        // Filling does not draw the auxiliary reservoir down, and the lap position leaves the
        // pipe alone while the reservoir is at or above it.
        EXPECT_NEAR(v.AuxReservoirPress(), c.auxPress, 1e-12);
        EXPECT_EQ(v.PipePress, c.pipe);
    }
}

TEST(AirBrake, DynamicBrakingFollowsTheCylinderUnlessSwitched) {
    struct Case {
        TDynamicBrakeType type;
        bool follows;
    };
    // Switching on above 0.2 × MaxBP = 0.08 MPa and off below 0.1 × MaxBP = 0.04 MPa leaves a band
    // in which the flag keeps its state. The step counts stop just short of each threshold and
    // then just past it.
    for (const Case& c : std::vector<Case>{{TDynamicBrakeType::NoDynamicBrake, true},
                                           {TDynamicBrakeType::Switch, false},
                                           {TDynamicBrakeType::Reversal, true},
                                           {TDynamicBrakeType::Automatic, true}}) {
        SCOPED_TRACE(int(c.type));
        TTestConsist consist;
        TMoverParameters& v = consist.Add(BrakedWagon());
        v.DynamicBrakeType = c.type;
        v.BCP = LapPosition;
        v.PipePress = 0.42; // half service: the cylinder rises by 0.0004 MPa per step

        StepBrakes(consist, 190); // 0.076 MPa
        EXPECT_FALSE(v.DynamicBraking);
        StepBrakes(consist, 20); // 0.084 MPa, above 0.2 × MaxBP
        EXPECT_EQ(v.DynamicBraking, c.follows);

        // For the types that follow the cylinder the flag is already set. For Switch it has to be
        // set by hand, so that the fall below 0.04 MPa has something to clear and the test can
        // show that it does not.
        v.DynamicBraking = true;
        v.PipePress = 0.5;
        SetAuxReservoirPress(v, 0.5); // released: the cylinder falls by 0.0008 MPa per step
        StepBrakes(consist, 50);      // 0.044 MPa
        EXPECT_TRUE(v.DynamicBraking);
        StepBrakes(consist, 10); // 0.036 MPa, below 0.1 × MaxBP
        EXPECT_EQ(v.DynamicBraking, !c.follows);
    }
}

TEST(AirBrake, ElectroPneumaticPositionFillsCylinderFromMainReservoir) {
    struct Case {
        const char* name;
        bool mains;
        std::uint8_t brakeState;
        double mainPress;
        double startPress;
        double dpBrake; // (target - BrakePress) × fill rate 2 × dt / divisor
        bool paid;
    };
    // The effective target is the lower of the position's 0.3 MPa and the main reservoir pressure,
    // which is why 0.2 MPa in the reservoir gives 0.2 and not 0.3 in the third case. A falling
    // cylinder returns no air to the main reservoir, and with the main switch open the position
    // does nothing in either direction.
    const std::vector<Case> cases = {
        {"fills toward the position", true, 0, 0.6, 0.0, 0.3 * 2 * Dt / 2, true},
        {"applying uses the second delay", true, 1, 0.6, 0.0, 0.3 * 2 * Dt / 4, true},
        {"limited by the main reservoir", true, 0, 0.2, 0.0, 0.2 * 2 * Dt / 2, true},
        {"above the position falls", true, 0, 0.6, 0.4, -0.1 * 2 * Dt / 2, false},
        {"main switch open", false, 0, 0.6, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& v = consist.Add(BrakedWagon());
        // This position has no pipe target, so the driver's valve takes no main reservoir air and
        // the balance below contains the cylinder's share alone.
        v.BCP = ElectricPosition;
        v.Mains = c.mains;
        v.BrakeState = c.brakeState;
        v.BrakePress = c.startPress;
        SetMainReservoirPress(v, c.mainPress);
        const double airBefore = v.MainReservoirAir;

        StepBrakes(consist, 1);
        EXPECT_NEAR(v.dpBrake, c.dpBrake, 1e-15);
        EXPECT_NEAR(v.BrakePress, c.startPress + c.dpBrake, 1e-15);
        // The pressure rise is turned into air with the same factor as in the reservoirs. Filling
        // by 0.006 MPa costs 10 × 0.006 × 0.0565 = 0.0034 units. The balance also needs the
        // compressor to stay off during the step.
        const double paid = c.paid ? 10.0 * c.dpBrake * v.BrakeCylVolume : 0.0;
        EXPECT_NEAR(v.MainReservoirAir, airBefore - paid, 1e-12);
    }

    TTestConsist consist;
    TMoverParameters& v = consist.Add(BrakedWagon());
    v.BCP = ElectricPosition;
    v.Mains = true;
    SetMainReservoirPress(v, 0.6);
    // One step closes 2 × 0.02 / 2 = 2 % of the gap, so after 1000 steps 0.3 × 0.98^1000 is far
    // below the tolerance. Filling costs about 0.17 of the 3 units in the main reservoir, which
    // therefore stays well above 0.3 MPa and does not become the limit.
    StepBrakes(consist, 1000);
    EXPECT_NEAR(v.BrakePress, 0.3, 1e-6);
}

TEST(AirBrake, HydraulicLocalBrakeSetsCylinderOnlyWhileTrainBrakeIsIdle) {
    struct Case {
        std::uint8_t brakeState;
        double press;
    };
    // Lever 5 of 10 gives half of MaxBP, 0.2 MPa, reached in a single call: the hydraulic brake
    // sets the pressure directly and does not ramp it like the pneumatic one. With the applying
    // bit set the lever is ignored and the cylinder stays at 0.
    for (const Case& c : std::vector<Case>{{0, 0.2}, {1, 0.0}}) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(BrakedWagon(StandardBrake, "LocalBrake=HydraulicBrake"));
        v.BCP = ElectricPosition; // with the main switch open no train brake acts
        v.LBP = 5;
        v.BrakeState = c.brakeState;
        v.BrakePress = 0.0;
        v.UpdateBrakeCylinder(Dt);
        EXPECT_EQ(v.BrakePress, c.press) << int(c.brakeState);
    }
}

TEST(BrakePipe, DriversValveMovesPipeTowardPositionPaidByMainReservoir) {
    struct Case {
        const char* name;
        int position;
        std::uint8_t brakeState;
        double mainPress;
        double pipe;
        double dpMainValve; // (target - pipe) × fill rate 1 × dt / divisor
    };
    // As with the cylinder, the target is capped by the main reservoir: position -1 asks for 0.6
    // MPa, but 0.4 in the reservoir leaves a difference of 0.1 from the pipe. Running from 0.3
    // gives 0.2 × 0.02 / 2 = 0.002 MPa in the step.
    const std::vector<Case> cases = {
        {"running fills", RunningPosition, 0, 0.7, 0.3, 0.2 * Dt / 2},
        {"applying uses the second delay", RunningPosition, 1, 0.7, 0.3, 0.2 * Dt / 4},
        {"limited by the main reservoir", FillPosition, 0, 0.4, 0.3, 0.1 * Dt / 2},
        {"service vents", ServicePosition, 0, 0.7, 0.5, -0.08 * Dt / 2},
        {"lap leaves the pipe", LapPosition, 0, 0.7, 0.3, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& v = consist.Add(BrakedWagon());
        v.BCP = c.position;
        v.BrakeState = c.brakeState;
        v.PipePress = c.pipe;
        SetAuxReservoirPress(v, 0.6); // above the pipe: it takes no air
        SetMainReservoirPress(v, c.mainPress);
        const double airBefore = v.MainReservoirAir;

        StepBrakes(consist, 1);
        EXPECT_NEAR(v.dpMainValve, c.dpMainValve, 1e-15);
        EXPECT_NEAR(v.PipePress, c.pipe + c.dpMainValve, 1e-15);
        // Air put into the pipe is charged by the brake cylinder volume. Vented air goes to the
        // outside, so the service case must leave the main reservoir unchanged.
        const double paid = c.dpMainValve > 0.0 ? 10.0 * c.dpMainValve * v.BrakeCylVolume : 0.0;
        EXPECT_NEAR(v.MainReservoirAir, airBefore - paid, 1e-12);
    }
}

TEST(BrakePipe, LapPositionLeavesPipeToAuxiliaryReservoir) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(BrakedWagon());
    v.BCP = LapPosition;
    v.PipePress = 0.5;
    SetAuxReservoirPress(v, 0.45);
    SetMainReservoirPress(v, 0.7);
    const double mainAirBefore = v.MainReservoirAir;

    StepBrakes(consist, 1);
    // The reservoir takes (0.5 - 0.45) × dt from the pipe.
    EXPECT_EQ(v.dpMainValve, 0.0);
    // The pipe loses exactly the pressure that the reservoir gains, 0.05 × 0.02 = 0.001 MPa. The
    // main reservoir does not make up for it in the lap position.
    EXPECT_NEAR(v.PipePress, 0.5 - 0.05 * Dt, 1e-15);
    EXPECT_NEAR(v.AuxReservoirPress(), 0.45 + 0.05 * Dt, 1e-15);
    EXPECT_EQ(v.MainReservoirAir, mainAirBefore);

    // It is never discharged back into a lower pipe.
    v.PipePress = 0.2;
    StepBrakes(consist, 1);
    // Compared exactly, since no flow at all is expected here; even a tiny back flow from 0.451
    // MPa into the 0.2 MPa pipe would be a failure.
    EXPECT_EQ(v.PipePress, 0.2);
    EXPECT_NEAR(v.AuxReservoirPress(), 0.45 + 0.05 * Dt, 1e-15);
}

TEST(BrakePipe, EmergencyBrakeVentsPipeWithTimeConstantOfOneTenthSecond) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(BrakedWagon());
    v.BCP = LapPosition;
    v.PipePress = 0.5;
    SetAuxReservoirPress(v, 0.6);
    v.EmergencyBrake = true;

    StepBrakes(consist, 1);
    // A time constant of 0.1 s removes dt / 0.1 = 0.2 of the pipe pressure per step, so 0.5 loses
    // 0.1. The change is counted in dpMainValve, the same field the driver's valve uses.
    EXPECT_NEAR(v.dpMainValve, -0.1, 1e-15);
    EXPECT_NEAR(v.PipePress, 0.4, 1e-15);
    StepBrakes(consist, 4);
    // Five steps in total, each leaving 0.8 of the pressure: 0.5 × 0.32768 = 0.164 MPa.
    EXPECT_NEAR(v.PipePress, 0.5 * std::pow(0.8, 5), 1e-12);

    // The driver's valve cannot hold the pipe up against the emergency valve: filling by
    // (0.6 - p) × dt / 2 and venting by 0.8 per step settle where p = 0.8 × (0.99 p + 0.006).
    v.BCP = FillPosition;
    SetMainReservoirPress(v, 0.7);
    StepBrakes(consist, 100);
    // The balance is about 0.023 MPa. It depends on the driver's valve filling before the
    // emergency valve vents within one step; the other order would settle at a different pressure.
    // The 0.7 MPa in the main reservoir falls to about 0.635 over the 100 steps, so it does not
    // cap the 0.6 MPa target.
    EXPECT_NEAR(v.PipePress, 0.8 * 0.006 / (1.0 - 0.8 * 0.99), 1e-9);
}

TEST(BrakePipe, EqualisesOnlyAcrossJoinedPipes) {
    struct Case {
        const char* name;
        std::uint8_t flags;
        std::uint8_t rearBrakeState;
        bool joined;
    };
    // Bit 2 of the coupling flags joins the pipes and bit 1 is the mechanical coupling, which
    // passes no air by itself. Cutting out a vehicle's brake stops its cylinder but not the flow
    // through its pipe.
    const std::vector<Case> cases = {
        {"mechanical and pipe", 3, 0, true},
        {"pipe only", 2, 0, true},
        {"rear brake cut out", 3, 2, true},
        {"mechanical only", 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& front = consist.Add(BrakedWagon());
        TMoverParameters& rear = consist.Add(BrakedWagon(), c.flags);
        for (TMoverParameters* v : {&front, &rear}) {
            v->BCP = LapPosition;
            // With the auxiliary reservoirs above both pipes and the valves in lap, the exchange
            // between the two vehicles is the only flow left.
            SetAuxReservoirPress(*v, 0.6);
        }
        front.PipePress = 0.5;
        rear.PipePress = 0.3;
        rear.BrakeState = c.rearBrakeState;

        StepBrakes(consist, 1);
        if (c.joined) {
            // The rear vehicle, updated second, sees the front's new pressure.
            EXPECT_NEAR(front.dpPipe, -0.2 * Dt, 1e-15);
            EXPECT_NEAR(front.PipePress, 0.5 - 0.2 * Dt, 1e-15);
            // The front falls to 0.496 first, so the rear gains 0.196 × 0.02 = 0.00392 MPa while
            // the front lost 0.004.
            EXPECT_NEAR(rear.dpPipe, (0.5 - 0.2 * Dt - 0.3) * Dt, 1e-15);
            StepBrakes(consist, 1000);
            EXPECT_NEAR(front.PipePress, rear.PipePress, 1e-6);
            // The tolerance is wide on purpose: because the rear gains slightly less than the
            // front loses in each step, the common pressure ends near 0.399 and not at the exact
            // mean of 0.4.
            EXPECT_NEAR(front.PipePress, 0.4, 0.01);
        } else {
            EXPECT_EQ(front.dpPipe, 0.0);
            EXPECT_EQ(rear.dpPipe, 0.0);
            StepBrakes(consist, 1000);
            EXPECT_EQ(front.PipePress, 0.5);
            EXPECT_EQ(rear.PipePress, 0.3);
        }
    }
}

TEST(BrakePipe, PipeJoinedToAnEmptySlotExchangesNothing) {
    TTestConsist consist;
    TMoverParameters& front = consist.Add(BrakedWagon());
    consist.Add(BrakedWagon(), 3);
    // Removes the vehicle after coupling, so the front still carries the pipe flag for a slot that
    // no longer holds anything. The pipe update has to notice this before reading the neighbour's
    // pressure.
    consist.Slot(1)->reset();
    front.BCP = LapPosition;
    SetAuxReservoirPress(front, 0.6);
    front.PipePress = 0.5;

    front.UpdateBrakePipe(Dt);
    EXPECT_EQ(front.dpPipe, 0.0);
    EXPECT_EQ(front.PipePress, 0.5);
}

TEST(Compressor, RunsBetweenCutInAndCutOutWithMainSwitchClosed) {
    struct Case {
        const char* name;
        double press;
        bool running;
        bool mains;
        double mainsTimer;
        bool runningAfter;
        double timerAfter;
        double delivered; // dt × 0.05 × (1.6 - press) / 0.8
    };
    // Starting needs a closed main switch, a pressure below cut-in and a timer strictly above
    // SCDelay, hence no start at exactly 2.0. A start resets the timer to 0, while a waiting or
    // already running compressor leaves it alone. Delivery falls as pressure rises: the factor (2
    // × 0.8 - press) / 0.8 is 2 at 0, 1.375 at 0.5 and 1 at cut-out.
    const std::vector<Case> cases = {
        {"starts below cut-in", 0.5, false, true, 2.5, true, 0.0, Dt * 0.05 * 1.1 / 0.8},
        {"waits for SCDelay", 0.5, false, true, 2.0, false, 2.0, 0.0},
        {"right after closing", 0.5, false, true, 0.0, false, 0.0, 0.0},
        {"main switch open", 0.5, false, false, 10.0, false, 10.0, 0.0},
        {"off above cut-in", 0.7, false, true, 10.0, false, 10.0, 0.0},
        {"keeps running above cut-in", 0.7, true, true, 0.0, true, 0.0, Dt * 0.05 * 0.9 / 0.8},
        {"at cut-out delivers its speed", 0.8, true, true, 0.0, true, 0.0, Dt * 0.05},
        {"into an empty reservoir twice that", 0.0, true, true, 0.0, true, 0.0, 2 * Dt * 0.05},
        {"stops above cut-out", 0.81, true, true, 0.0, false, 0.0, 0.0},
        {"stops when the main switch opens", 0.5, true, false, 0.0, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& v = consist.Add(BrakedWagon());
        SetMainReservoirPress(v, c.press);
        v.CompressorRunning = c.running;
        v.Mains = c.mains;
        v.MainsTimer = c.mainsTimer;
        const double airBefore = v.MainReservoirAir;

        v.UpdateCompressor(Dt);
        EXPECT_EQ(v.CompressorRunning, c.runningAfter);
        EXPECT_EQ(v.MainsTimer, c.timerAfter);
        EXPECT_NEAR(v.MainReservoirAir - airBefore, c.delivered, 1e-15);
    }
}

TEST(Compressor, KeepsMainReservoirBetweenCutInAndCutOut) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(BrakedWagon());
    v.Mains = true;
    v.MainsTimer = 3.0;
    SetMainReservoirPress(v, 0.5);

    int steps = 0;
    // The compressor is still off before the first pass, so the steps == 0 test lets the loop
    // begin. The upper bound ends the test with a failure instead of a hang if cut-out is never
    // reached.
    for (; steps < 100000 && (steps == 0 || v.CompressorRunning); ++steps) {
        v.RefreshMainReservoirPress();
        v.UpdateCompressor(Dt);
    }
    ASSERT_FALSE(v.CompressorRunning);
    EXPECT_GT(v.MainReservoirPress, 0.8);
    // Near cut-out a step adds 0.02 × 0.05 = 0.001 units of air, or 0.0002 MPa in a 0.5 m³
    // reservoir. The compressor stops at the first refreshed pressure above 0.8, so the overshoot
    // is less than one such step.
    EXPECT_LT(v.MainReservoirPress, 0.8 + 0.001);

    // Drawn down to between the two pressures it stays off; below cut-in it starts again.
    v.MainsTimer = 3.0;
    // The start in the loop reset the timer, so it is set past SCDelay again. That way 0.65 MPa
    // alone is what keeps the compressor off, and not the waiting time.
    SetMainReservoirPress(v, 0.65);
    v.UpdateCompressor(Dt);
    EXPECT_FALSE(v.CompressorRunning);
    SetMainReservoirPress(v, 0.55);
    v.UpdateCompressor(Dt);
    EXPECT_TRUE(v.CompressorRunning);
}

TEST(Compressor, WithoutMainReservoirThereIsNoPressureAndNoCompressor) {
    TTestConsist consist;
    TMoverParameters& v =
        consist.Add(BrakedWagon("Brake: MaxBP=0.4 BCN=1 BCR=0.3 BCD=0.2 MinCP=0.6 MaxCP=0.8 "
                                "CompressorSpeed=0.05"));
    ASSERT_EQ(v.Vv, 0.0);
    v.MainReservoirAir = 1.0;
    v.CompressorRunning = true;
    v.Mains = true;
    v.MainsTimer = 10.0;

    // With Vv 0 the air amount has no volume to divide by, so the refresh reports 0 pressure and
    // switches the compressor off itself. A pressure of 0 is below cut-in and the switch and timer
    // would permit a start, so UpdateCompressor must also refuse on its own.
    v.RefreshMainReservoirPress();
    EXPECT_EQ(v.MainReservoirPress, 0.0);
    EXPECT_FALSE(v.CompressorRunning);
    v.UpdateCompressor(Dt);
    EXPECT_FALSE(v.CompressorRunning);
    EXPECT_EQ(v.MainReservoirAir, 1.0);
    EXPECT_EQ(v.MainsTimer, 10.0);
}

TEST(AirBrake, FilesLeavingVolumesAndPressuresAtZeroGiveFiniteValues) {
    struct Case {
        const char* name;
        std::string brakeLine;
        bool emptyMainReservoir;
    };
    // Each line leaves out values that serve as divisors: cylinder volume, main reservoir volume,
    // compressor cut-out or pipe span. Emptying the main reservoir where MaxCP is missing puts a
    // pressure of 0 against a cut-out of 0, which would make the delivery factor 0 / 0.
    const std::vector<Case> cases = {
        {"no brake cylinders",
         "Brake: MaxBP=0 HiPP=0.5 Vv=0.5 MinCP=0.6 MaxCP=0.8 "
         "CompressorSpeed=0.05",
         false},
        {"cylinder without stroke",
         "Brake: MaxBP=0.4 BCN=1 BCR=0.3 HiPP=0.5 Vv=0.5 MinCP=0.6 "
         "MaxCP=0.8 CompressorSpeed=0.05",
         false},
        {"no main reservoir",
         "Brake: MaxBP=0.4 BCN=1 BCR=0.3 BCD=0.2 HiPP=0.5 MinCP=0.6 "
         "MaxCP=0.8 CompressorSpeed=0.05",
         false},
        {"compressor without cut-out",
         "Brake: MaxBP=0.4 BCN=1 BCR=0.3 BCD=0.2 HiPP=0.5 Vv=0.5 "
         "MinCP=0.6 CompressorSpeed=0.05",
         true},
        {"no pipe span",
         "Brake: MaxBP=0.4 BCN=1 BCR=0.3 BCD=0.2 HiPP=0.3 Vv=0.5 MinCP=0.6 "
         "MaxCP=0.8 CompressorSpeed=0.05",
         false},
        {"everything zero",
         "Brake: MaxBP=0.4 BCN=1 BCR=0.3 HiPP=0.3 MinCP=0.6 "
         "CompressorSpeed=0.05",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTestConsist consist;
        TMoverParameters& front = consist.Add(BrakedWagon(c.brakeLine));
        // Mechanical and pipe coupling together, so that pipe equalisation is also exercised with
        // these values.
        TMoverParameters& rear = consist.Add(BrakedWagon(c.brakeLine), 3);
        for (TMoverParameters* v : {&front, &rear}) {
            v->Mains = true;
            v->MainsTimer = 10.0;
            v->PipePress = 0.2;
            if (c.emptyMainReservoir)
                v->MainReservoirAir = 0.0;
        }
        // Every position once, applying and releasing, and finally the emergency brake.
        for (int position = FillPosition; position <= ElectricPosition; ++position) {
            for (TMoverParameters* v : {&front, &rear}) {
                v->BCP = position;
                // The lowest bit is the applying bit, set for the odd positions -1, 1 and 3 and
                // clear for 0 and 2, so both delay divisors take part in the run.
                v->BrakeState = static_cast<std::uint8_t>(position & 1);
            }
            StepBrakes(consist, 25);
        }
        // Only the front valve opens; the rear pipe is drawn down through the coupling.
        front.EmergencyBrake = true;
        StepBrakes(consist, 25);

        for (const TMoverParameters* v : {&front, &rear}) {
            for (const double value :
                 {v->PipePress, v->BrakePress, v->AuxReservoirAir, v->MainReservoirAir,
                  v->MainReservoirPress, v->dpBrake, v->dpPipe, v->dpMainValve, v->PipeBrakeShare(),
                  v->AuxReservoirPress()})
                EXPECT_TRUE(std::isfinite(value)) << value;
            // Finite is not enough for pipe and main reservoir: venting and filling must not take
            // out more than is there.
            EXPECT_GE(v->PipePress, 0.0);
            EXPECT_GE(v->MainReservoirAir, 0.0);
        }
    }
}
