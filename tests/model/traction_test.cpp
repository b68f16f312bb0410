// Traction: the simple engine's force, the series-motor current, torque and force, the motor
// protections, the resistor ventilator and the ammeter readings.
#include "chk_fixture.h"
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A Bo'Bo' series-motor locomotive for 3000 V: gear 2:1, wheels of 1.25 m, four motors of
// 0.1 Ω in series on rows 1 and 2, two groups of two on rows 3 and 4, 0.2 Ω in the rest of the
// circuit, overload at 800 A, motors rated 1500 V and 40 rev/s. Each line can be replaced.
struct TLocoText {
    std::string Param = "Param. Category=train M=80000 Vmax=120 PWR=2000";
    std::string Buffers =
        "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 FmaxB=1000";
    std::string Wheels = "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=0";
    std::string Cntrl = "Cntrl. MCPN=4 SCPN=2 AutoRelay=Optional IniCDelay=0.5 SCDelay=0.2";
    std::string Engine = "Engine: EngineType=ElectricSeriesMotor Volt=1500 Trans=18:36 "
                         "WindingRes=0.1 nmax=2400";
    std::string Power = "Power: EnginePower=CurrentCollector CollectorsNo=1 MinH=4 MaxH=6 "
                        "CSW=0.5 MaxVoltage=3000";
    // index, ForceFlux, ForceSatCurrent, EmfFlux, EmfSatCurrent, AutoSwitch
    std::string MotorTable = "MotorParamTable:\n"
                             "0 3.0 300 19 250 1\n"
                             "1 2.7 260 17 220 1\n"
                             "2 2.4 220 15 190 0";
    std::string Circuit = "Circuit: CircuitRes=0.2 IminLo=300 ImaxLo=800";
    // ControllerPos, R, ParallelGroups, SeriesMotors, AutoSwitch
    std::string RList = "RList: Size=4\n"
                        "0 0 0 0 0\n"
                        "1 6.0 1 4 1\n"
                        "2 2.0 1 4 1\n"
                        "3 4.0 2 2 1\n"
                        "4 0 2 2 0";

    std::string Text() const {
        return Param + "\nDimensions: L=15 H=4.5 W=3\n" + Buffers + "\n" + Wheels + "\n" + Cntrl +
               "\n" + Engine + "\n" + Power + "\n" + MotorTable + "\n" + Circuit + "\n" + RList +
               "\n";
    }
};

// Loads the text and sets the vehicle up as running: main switch closed, reverser forward,
// 3000 V on the motors, first resistor row in effect, at rest.
std::unique_ptr<TMoverParameters> RunningLoco(const TLocoText& text = TLocoText{}) {
    TLoadOutcome outcome = LoadChkText(text.Text());
    if (!outcome.Loaded)
        throw std::runtime_error("test locomotive does not load: status " +
                                 std::to_string(outcome.Status) + " after line " +
                                 std::to_string(outcome.LinesRead));
    TMoverParameters& v = *outcome.Vehicle;
    v.Mains = true;
    v.ReverserPos = 1;
    v.MotorVoltage = 3000.0;
    v.MCAP = 1;
    return std::move(outcome.Vehicle);
}

// Total resistance of one branch on rows 1, 2 and 3: windings + starting resistance + circuit.
constexpr double RtRow1 = 4 * 0.1 + 6.0 + 0.2; // 6.6 Ω
constexpr double RtRow2 = 4 * 0.1 + 2.0 + 0.2; // 2.6 Ω
constexpr double RtRow3 = 2 * 0.1 + 4.0 + 0.2; // 4.4 Ω

// The back EMF of the saturating series motor: Ns · EmfFlux · n · I / (I + s · EmfSatCurrent).
double BackEmf(double Ns, double emfFlux, double emfSat, double n, double I, double U) {
    const double s = U > 0 ? 1.0 : -1.0;
    return Ns * emfFlux * n * I / (I + s * emfSat);
}

} // namespace

// --- series-motor current ---------------------------------------------------------------------

TEST(SeriesMotorCurrent, AtStandstillIsVoltageOverResistance) {
    struct TCase {
        std::uint8_t MCAP;
        double U;
        double Expected;
        double Groups;
        double SeriesMotors;
    };
    const std::vector<TCase> cases = {
        {1, 3000.0, 3000.0 / RtRow1, 1, 4},   {1, 1500.0, 1500.0 / RtRow1, 1, 4},
        {1, -3000.0, -3000.0 / RtRow1, 1, 4}, {2, 3000.0, 3000.0 / RtRow2, 1, 4},
        {3, 3000.0, 3000.0 / RtRow3, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.MCAP) + ", U " + std::to_string(c.U));
        auto v = RunningLoco();
        v->MCAP = c.MCAP;
        const std::uint64_t drawsBefore = RandomDrawCount();
        const double I = v->CurrentOf(0.0, c.U);
        EXPECT_NEAR(I, c.Expected, 1e-9);
        EXPECT_DOUBLE_EQ(v->MotorCurrent, I);
        EXPECT_NEAR(v->MotorPower, std::fabs(c.U * c.Expected) * c.Groups * c.SeriesMotors, 1e-6);
        EXPECT_TRUE(v->OnResistors);
        // Below every protection threshold: no chance test is reached.
        EXPECT_EQ(RandomDrawCount(), drawsBefore);
    }
}

TEST(SeriesMotorCurrent, AtSpeedIsTheRootOfTheSaturatingMotorEquation) {
    // Row 1, field step 0: Rt = 6.6 Ω, Ns = 4, EmfFlux 19, EmfSatCurrent 250.
    // At 3000 V and 20 rev/s: a = 250 · 6.6 = 1650, b = 4 · 19 · 20 = 1520,
    // Δ = 170² + 4 · 3000 · 1650 = 19 828 900, I = (3000 - 3170 + 4452.965) / 13.2 = 324.467 A.
    struct TCase {
        double U;
        double n;
        double Expected;
    };
    const std::vector<TCase> cases = {
        {3000.0, 20.0, 324.46706849652},
        {-3000.0, -20.0, -324.46706849652},
        {3000.0, 30.0, 273.92926167287},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("U " + std::to_string(c.U) + ", n " + std::to_string(c.n));
        auto v = RunningLoco();
        const double I = v->CurrentOf(c.n, c.U);
        EXPECT_NEAR(I, c.Expected, 1e-6);
        // The supply voltage is taken up by the resistances and the back EMF.
        EXPECT_NEAR(RtRow1 * I + BackEmf(4, 19, 250, c.n, I, c.U), c.U, 1e-6);
    }
}

TEST(SeriesMotorCurrent, FieldShuntStepUsesItsOwnCharacteristic) {
    // Field step 1: EmfFlux 17, EmfSatCurrent 220; the weaker field lets more current flow.
    auto full = RunningLoco();
    auto shunted = RunningLoco();
    shunted->SCAP = 1;
    const double Ifull = full->CurrentOf(20.0, 3000.0);
    const double Ishunted = shunted->CurrentOf(20.0, 3000.0);
    EXPECT_GT(Ishunted, Ifull);
    EXPECT_NEAR(RtRow1 * Ishunted + BackEmf(4, 17, 220, 20.0, Ishunted, 3000.0), 3000.0, 1e-6);
}

TEST(SeriesMotorCurrent, NoneWithoutMotorGroupsMainsOrLineContactor) {
    struct TCase {
        const char* Name;
        std::uint8_t MCAP;
        bool Mains;
        bool StartDelayPending;
    };
    const std::vector<TCase> cases = {
        {"row without motor groups", 0, true, false},
        {"main switch open", 1, false, false},
        {"line contactor waiting", 1, true, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = RunningLoco();
        v->MCAP = c.MCAP;
        v->Mains = c.Mains;
        v->StartDelayPending = c.StartDelayPending;
        v->WheelRevs = 10.0; // the motors turn, but nothing may be induced
        EXPECT_EQ(v->TractionForceOf(0.02), 0.0);
        EXPECT_EQ(v->MotorCurrent, 0.0);
        EXPECT_EQ(v->TractionForce, 0.0);
        EXPECT_EQ(v->MotorPower, 0.0);
    }
}

TEST(SeriesMotorCurrent, OnResistorsOnlyWithResistanceAndClosedContactor) {
    auto v = RunningLoco();
    v->CurrentOf(0.0, 3000.0);
    EXPECT_TRUE(v->OnResistors);
    v->StartDelayPending = true;
    v->CurrentOf(0.0, 3000.0);
    EXPECT_FALSE(v->OnResistors);
    v->StartDelayPending = false;
    v->MCAP = 4; // no starting resistance left
    v->CurrentOf(0.0, 1500.0);
    EXPECT_FALSE(v->OnResistors);
}

TEST(SeriesMotorCurrent, DynamicBrakingByType) {
    // With the motors as generators the current is -EmfFlux · n / Rt; without a dynamic brake
    // they only stop pulling.
    struct TCase {
        const char* Word;
        double Expected;
    };
    const double generated = -19.0 * 20.0 / RtRow1; // -57.58 A at 20 rev/s
    const std::vector<TCase> cases = {
        {"None", 0.0},
        {"Switch", generated},
        {"Reversal", generated},
        {"Automatic", generated},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Word);
        TLocoText text;
        text.Engine += std::string(" DynamicBrakeType=") + c.Word;
        auto v = RunningLoco(text);
        v->DynamicBraking = true;
        v->WheelRevs = 10.0; // motors at 20 rev/s through the 2:1 gear
        v->TractionForceOf(0.02);
        EXPECT_NEAR(v->MotorCurrent, c.Expected, 1e-9);
        if (c.Expected < 0.0)
            EXPECT_LT(v->TractionForce, 0.0); // brakes a vehicle moving toward +X
        else
            EXPECT_EQ(v->TractionForce, 0.0);
    }
}

// --- torque and force -------------------------------------------------------------------------

TEST(SeriesMotorTorque, FollowsTheSaturatingField) {
    // ForceFlux · I · |I| / (|I| + ForceSatCurrent)
    struct TCase {
        std::uint8_t SCAP;
        double I;
        double Expected;
    };
    const std::vector<TCase> cases = {
        {0, 300.0, 3.0 * 300 * 300 / 600},     // 450: half saturated
        {0, -300.0, -450.0},                   // odd in the current
        {0, 3000.0, 3.0 * 3000 * 3000 / 3300}, // toward ForceFlux · I when saturated
        {1, 260.0, 2.7 * 260 * 260 / 520},     // 351
        {0, 0.0, 0.0},
    };
    auto v = RunningLoco();
    for (const TCase& c : cases) {
        SCOPED_TRACE("SCAP " + std::to_string(c.SCAP) + ", I " + std::to_string(c.I));
        v->SCAP = c.SCAP;
        EXPECT_NEAR(v->TorqueOf(c.I), c.Expected, 1e-9);
    }
}

TEST(SeriesMotorTorque, WithoutSaturationCurrentIsLinearAndZeroAtZero) {
    TLocoText text;
    text.MotorTable = "MotorParamTable:\n0 3.0 0 19 250 1\n1 2.7 0 17 220 1\n2 2.4 0 15 190 0";
    auto v = RunningLoco(text);
    EXPECT_EQ(v->TorqueOf(0.0), 0.0);
    EXPECT_DOUBLE_EQ(v->TorqueOf(100.0), 300.0);
    EXPECT_DOUBLE_EQ(v->TorqueOf(-100.0), -300.0);
}

TEST(SeriesMotorForce, TorqueThroughGearAndWheels) {
    // At rest on row 1: I = 3000 / 6.6 = 454.545 A, torque 3 · I² / (I + 300) = 821.468 N·m,
    // at the wheel × 2 (gear), per axle 2 · 1642.935 / 1.25 m, four powered axles.
    struct TCase {
        double U;
        double Sign;
    };
    for (const TCase c : {TCase{3000.0, 1.0}, TCase{-3000.0, -1.0}}) {
        SCOPED_TRACE("U " + std::to_string(c.U));
        auto v = RunningLoco();
        v->MotorVoltage = c.U;
        const double F = v->TractionForceOf(0.02);
        EXPECT_NEAR(v->MotorCurrent, c.Sign * 454.545454545, 1e-6);
        EXPECT_NEAR(v->MotorTorque, c.Sign * 821.4676889376, 1e-6);
        EXPECT_NEAR(v->WheelTorque, c.Sign * 1642.935377875, 1e-6);
        EXPECT_NEAR(v->AxleForce, c.Sign * 2628.6966046, 1e-6);
        EXPECT_NEAR(v->TractionForce, c.Sign * 10514.7864184, 1e-6);
        EXPECT_DOUBLE_EQ(F, v->TractionForce);
        EXPECT_NEAR(v->TotalCurrent, v->MotorCurrent, 1e-12); // one group
        EXPECT_TRUE(v->Mains);
    }
}

TEST(SeriesMotorForce, TotalCurrentCountsTheParallelGroups) {
    auto v = RunningLoco();
    v->MCAP = 3; // two groups of two motors
    v->TractionForceOf(0.02);
    EXPECT_NEAR(v->MotorCurrent, 3000.0 / RtRow3, 1e-9);
    EXPECT_NEAR(v->TotalCurrent, 2 * 3000.0 / RtRow3, 1e-9);
}

TEST(SeriesMotorForce, MotorSpeedFollowsTheWheelsThroughTheGear) {
    auto v = RunningLoco();
    v->WheelRevs = 10.0;
    v->TractionForceOf(0.02);
    EXPECT_DOUBLE_EQ(v->MotorRevs, 20.0);
    EXPECT_NEAR(v->MotorCurrent, 324.46706849652, 1e-6);
}

TEST(Traction, NeutralReverserRecomputesNothing) {
    TLocoText text;
    text.RList = "RList: RVent=Yes RVentnmax=1200 RVentCutOff=3 " + text.RList.substr(7);
    auto v = RunningLoco(text);
    v->ReverserPos = 0;
    v->WheelRevs = 10.0;
    v->MotorRevs = 1.0;
    v->MotorCurrent = 2.0;
    v->TotalCurrent = 3.0;
    v->MotorTorque = 4.0;
    v->WheelTorque = 5.0;
    v->AxleForce = 6.0;
    v->TractionForce = 7.0;
    v->MotorPower = 8.0;
    v->FanRevs = 9.0;
    EXPECT_EQ(v->TractionForceOf(0.02), 7.0);
    EXPECT_EQ(v->MotorRevs, 1.0);
    EXPECT_EQ(v->MotorCurrent, 2.0);
    EXPECT_EQ(v->TotalCurrent, 3.0);
    EXPECT_EQ(v->MotorTorque, 4.0);
    EXPECT_EQ(v->WheelTorque, 5.0);
    EXPECT_EQ(v->AxleForce, 6.0);
    EXPECT_EQ(v->TractionForce, 7.0);
    EXPECT_EQ(v->MotorPower, 8.0);
    EXPECT_EQ(v->FanRevs, 9.0);
    EXPECT_TRUE(v->Mains);
}

// --- overload relay and supply window -----------------------------------------------------------

TEST(OverloadRelay, TripsOnceAndCutsTheCurrentUntilReset) {
    auto v = RunningLoco();
    v->MCAP = 2; // 3000 / 2.6 = 1153.8 A, above the 800 A overload current
    v->TractionForceOf(0.02);
    EXPECT_TRUE(v->OverloadTripped);
    EXPECT_TRUE(v->EventFlag);
    EXPECT_EQ(v->SoundEvents, 16 + 1);
    EXPECT_TRUE(v->Mains); // the overload relay opens the motor circuit, not the main switch

    v->EventFlag = false;
    v->SoundEvents = 0;
    for (int step = 0; step < 3; ++step) {
        v->TractionForceOf(0.02);
        EXPECT_EQ(v->MotorCurrent, 0.0);
        EXPECT_EQ(v->TractionForce, 0.0);
    }
    EXPECT_FALSE(v->EventFlag);
    EXPECT_EQ(v->SoundEvents, 0);

    v->MCAP = 0;
    ASSERT_TRUE(v->ResetOverload());
    v->MCAP = 1;
    v->TractionForceOf(0.02);
    EXPECT_NEAR(v->MotorCurrent, 3000.0 / RtRow1, 1e-9);
    EXPECT_FALSE(v->OverloadTripped);
}

TEST(OverloadRelay, TripOverloadActsOnlyOnAClosedRelay) {
    auto v = RunningLoco();
    v->SoundEvents = 1; // the relay bit is already set; the switch bit is still added
    v->TripOverload();
    EXPECT_TRUE(v->OverloadTripped);
    EXPECT_TRUE(v->EventFlag);
    EXPECT_EQ(v->SoundEvents, 17);
    v->EventFlag = false;
    v->SoundEvents = 0;
    v->TripOverload();
    EXPECT_FALSE(v->EventFlag);
    EXPECT_EQ(v->SoundEvents, 0);
}

TEST(SupplyWindow, OpensTheMainSwitchOutsideHalfToTwiceTheRatedVoltage) {
    struct TCase {
        double U;
        bool Opens;
    };
    const std::vector<TCase> cases = {
        {1499.0, true}, {1500.0, false},  {3000.0, false}, {6000.0, false},
        {6001.0, true}, {-3000.0, false}, {-1499.0, true}, {-6001.0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("U " + std::to_string(c.U));
        auto v = RunningLoco();
        v->MCAP = 0; // no current: the window alone decides
        v->MotorVoltage = c.U;
        v->TractionForceOf(0.02);
        EXPECT_EQ(v->Mains, !c.Opens);
        EXPECT_EQ(v->EventFlag, c.Opens);
    }
}

TEST(SupplyWindow, AnOpenMainSwitchStaysQuiet) {
    auto v = RunningLoco();
    v->Mains = false;
    v->MotorVoltage = 0.0;
    v->TractionForceOf(0.02);
    EXPECT_FALSE(v->Mains);
    EXPECT_FALSE(v->EventFlag);
    EXPECT_EQ(v->SoundEvents, 0);
}

// --- motor protections ------------------------------------------------------------------------

TEST(MotorProtections, ChanceTestsInOrderEachDrawnOnlyWhenReached) {
    // Thresholds of the test locomotive: overspeed trip 1.1 · 40 = 44 rev/s, damage by speed
    // 44.4 rev/s, by current 2 · 800 = 1600 A, by motor voltage 2 · 1500 = 3000 V, trip of a
    // damaged motor 800 / 10 = 80 A. A draw of 0 passes every chance test, 0.99 none.
    struct TCase {
        const char* Name;
        std::uint8_t MCAP;
        double n;
        double U;
        std::uint8_t DmgBefore;
        std::vector<double> Draws;
        bool MainsAfter;
        std::uint8_t DmgAfter;
        bool Event;
    };
    const std::vector<TCase> cases = {
        // 50 rev/s, 199 A: the overspeed trip and the speed damage test are reached.
        {"overspeed trips", 1, 50.0, 3000.0, 0, {0.0, 0.99}, false, 0, true},
        {"overspeed spared", 1, 50.0, 3000.0, 0, {0.99, 0.99}, true, 0, false},
        {"overspeed damages", 1, 50.0, 3000.0, 0, {0.99, 0.0}, true, 32, true},
        {"both at overspeed", 1, 50.0, 3000.0, 0, {0.0, 0.0}, false, 32, true},
        // 7500 A on row 4 at rest: the current test passes, later tests are not drawn.
        {"overcurrent damages", 4, 0.0, 3000.0, 0, {0.0}, true, 32, true},
        {"overcurrent spared", 4, 0.0, 3000.0, 0, {0.99}, true, 0, false},
        // A damaged motor at 454 A may trip the main switch; nothing else is reached.
        {"damaged motor trips", 1, 0.0, 3000.0, 32, {0.0}, false, 32, true},
        {"damaged motor spared", 1, 0.0, 3000.0, 32, {0.99}, true, 32, false},
        // Below every threshold, and without current, nothing is drawn.
        {"within ratings", 1, 20.0, 3000.0, 0, {}, true, 0, false},
        {"no current at overspeed", 0, 50.0, 3000.0, 32, {}, true, 32, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = RunningLoco();
        v->MCAP = c.MCAP;
        v->DmgFlag = c.DmgBefore;
        const double d0 = c.Draws.size() > 0 ? c.Draws[0] : 0.5;
        const double d1 = c.Draws.size() > 1 ? c.Draws[1] : 0.5;
        const TScriptedDraws draws{d0, d1};
        const std::uint64_t before = RandomDrawCount();
        v->CurrentOf(c.n, c.U);
        EXPECT_EQ(RandomDrawCount() - before, c.Draws.size());
        EXPECT_EQ(v->Mains, c.MainsAfter);
        EXPECT_EQ(v->DmgFlag, c.DmgAfter);
        EXPECT_EQ(v->EventFlag, c.Event);
    }
}

TEST(MotorProtections, VoltagePerMotorAboveTwiceTheRating) {
    // Motors rated 300 V: 3000 V over four motors in series is 750 V, above 600 V, and the
    // chance of damage is 600 / 750 = 0.8 per step.
    TLocoText text;
    text.Engine = "Engine: EngineType=ElectricSeriesMotor Volt=300 Trans=18:36 WindingRes=0.1 "
                  "nmax=2400";
    struct TCase {
        double Draw;
        std::uint8_t DmgAfter;
    };
    for (const TCase c : {TCase{0.79, 32}, TCase{0.81, 0}}) {
        SCOPED_TRACE("draw " + std::to_string(c.Draw));
        auto v = RunningLoco(text);
        const TScriptedDraws draws{c.Draw};
        v->CurrentOf(0.0, 3000.0);
        EXPECT_EQ(draws.Remaining(), 0u);
        EXPECT_EQ(v->DmgFlag, c.DmgAfter);
        EXPECT_EQ(v->EventFlag, c.DmgAfter != 0);
    }
}

TEST(MotorProtections, DamageIsReportedOnce) {
    auto v = RunningLoco();
    v->MCAP = 4;
    {
        const TScriptedDraws draws{0.0};
        v->CurrentOf(0.0, 3000.0);
    }
    ASSERT_EQ(v->DmgFlag, 32);
    v->EventFlag = false;
    // Damaged trip spared, damage by current drawn again but the bit is already set.
    const TScriptedDraws draws{0.99, 0.0};
    v->CurrentOf(0.0, 3000.0);
    EXPECT_EQ(draws.Remaining(), 0u);
    EXPECT_EQ(v->DmgFlag, 32);
    EXPECT_FALSE(v->EventFlag);
}

// --- degenerate circuits from valid files
// ---------------------------------------------------------

TEST(DegenerateCircuit, NoResistanceAtAllCarriesNothing) {
    // A row with motor groups but neither motors nor resistance, and no circuit resistance.
    TLocoText text;
    text.Circuit = "Circuit: CircuitRes=0 IminLo=300 ImaxLo=800";
    text.RList = "RList: Size=1\n0 0 0 0 0\n1 0 1 0 1";
    text.Wheels = "Wheels: D=1.25 Tw=1.435 Axle=BB Ad=0"; // no "o": row 1 is not checked
    auto v = RunningLoco(text);
    v->WheelRevs = 10.0;
    EXPECT_EQ(v->TractionForceOf(0.02), 0.0);
    EXPECT_EQ(v->MotorCurrent, 0.0);
    v->DynamicBraking = true;
    v->TractionForceOf(0.02);
    EXPECT_EQ(v->MotorCurrent, 0.0);
}

TEST(DegenerateCircuit, BranchWithoutMotorsIsAResistorAndSkipsTheMotorVoltageTest) {
    TLocoText text;
    text.RList = "RList: Size=1\n0 0 0 0 0\n1 10 1 0 1";
    text.Wheels = "Wheels: D=1.25 Tw=1.435 Axle=BB Ad=0";
    auto v = RunningLoco(text);
    const std::uint64_t before = RandomDrawCount();
    const double I = v->CurrentOf(0.0, 3000.0);
    EXPECT_NEAR(I, 3000.0 / 10.2, 1e-9);
    EXPECT_EQ(RandomDrawCount(), before); // |U / Ns| is not tested with Ns = 0
    EXPECT_EQ(v->DmgFlag, 0);
    EXPECT_EQ(v->MotorPower, 0.0); // no motors, no motor power
}

TEST(DegenerateCircuit, NegativeSaturationCurrentLeavesAFiniteCurrent) {
    // EmfSatCurrent -1000: at 20 rev/s a = -6600, b = 1520 and the discriminant
    // 8080² - 4 · 3000 · 6600 is negative: the root term is left out.
    TLocoText text;
    text.MotorTable = "MotorParamTable:\n0 3.0 300 19 -1000 1\n1 2.7 260 17 220 1\n"
                      "2 2.4 220 15 190 0";
    auto v = RunningLoco(text);
    const double I = v->CurrentOf(20.0, 3000.0);
    EXPECT_TRUE(std::isfinite(I));
    EXPECT_NEAR(I, (3000.0 + 6600.0 - 1520.0) / (2 * RtRow1), 1e-9);
}

TEST(DegenerateCircuit, ShuntStepBeyondTheMotorTableHasNoCharacteristic) {
    // Ten field-shunt steps declared, no motor table: every step has zero flux.
    TLocoText text;
    text.Cntrl = "Cntrl. MCPN=4 SCPN=10 AutoRelay=Optional IniCDelay=0.5 SCDelay=0.2";
    text.MotorTable = "";
    auto v = RunningLoco(text);
    v->SCAP = 9;
    EXPECT_NEAR(v->CurrentOf(20.0, 3000.0), 3000.0 / RtRow1, 1e-9);
    EXPECT_EQ(v->TorqueOf(100.0), 0.0);
}

TEST(DegenerateCircuit, WheelsWithoutDiameterPassNoForce) {
    TLocoText text;
    text.Wheels = "Wheels: D=0 Tw=1.435 Axle=Bo'Bo' Ad=0";
    auto v = RunningLoco(text);
    EXPECT_EQ(v->TractionForceOf(0.02), 0.0);
    EXPECT_GT(v->MotorTorque, 0.0);
    EXPECT_EQ(v->AxleForce, 0.0);
}

// --- resistor ventilator
// --------------------------------------------------------------------------

TEST(ResistorVentilator, ByKind) {
    // RVentnmax 1200 rev/min = 20 rev/s; the automatic one runs above 3 Ω of starting resistance.
    struct TCase {
        const char* Name;
        std::string Vent;
        std::uint8_t MCAP;
        double FanBefore;
        double FanAfter;
    };
    const double dt = 0.1;
    const double share = (3000.0 / RtRow1) / 800.0; // |I| / (groups · ImaxActive) on row 1
    const std::vector<TCase> cases = {
        {"none", "", 1, 5.0, 5.0},
        {"always on, no current", "RVent=Yes RVentnmax=1200", 0, 0.0, 20.0 * 0.8 * dt},
        {"always on, running", "RVent=Yes RVentnmax=1200", 1, 10.0, 10.0 + 10.0 * 0.8 * dt},
        {"automatic on a large resistance", "RVent=Automatic RVentnmax=1200 RVentCutOff=3", 1, 0.0,
         20.0 * share * 0.8 * dt},
        {"automatic below the cut-off", "RVent=Automatic RVentnmax=1200 RVentCutOff=3", 2, 10.0,
         10.0 * (1 - 0.8 * dt)},
        {"automatic without current", "RVent=Automatic RVentnmax=1200 RVentCutOff=3", 0, 10.0,
         10.0 * (1 - 0.8 * dt)},
        {"automatic coming to rest", "RVent=Automatic RVentnmax=1200 RVentCutOff=3", 0, 0.105, 0.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLocoText text;
        text.RList = "RList: " + c.Vent + " " + text.RList.substr(7);
        auto v = RunningLoco(text);
        v->MCAP = c.MCAP;
        v->FanRevs = c.FanBefore;
        v->TractionForceOf(dt);
        EXPECT_NEAR(v->FanRevs, c.FanAfter, 1e-9);
    }
}

TEST(ResistorVentilator, AutomaticWithoutOverloadCurrentSpinsDown) {
    // An overload current of 0 leaves the ventilator no speed to aim at.
    TLocoText text;
    text.RList = "RList: RVent=Automatic RVentnmax=1200 RVentCutOff=3 " + text.RList.substr(7);
    auto v = RunningLoco(text);
    v->ImaxActive = 0;
    v->FanRevs = 10.0;
    const TScriptedDraws draws{0.99}; // the current test against 2 · 0 A is drawn
    v->TractionForceOf(0.1);
    EXPECT_TRUE(std::isfinite(v->FanRevs));
    EXPECT_NEAR(v->FanRevs, 9.2, 1e-9);
}

// --- simple engine ------------------------------------------------------------------------------

TEST(DumbEngine, ForceWithinPowerAndForceLimitsInTheDirectionOfReverserAndCab) {
    const std::string text = "Param. Category=train M=60000 Vmax=100 PWR=1000\n"
                             "Dimensions: L=12 H=4 W=3\n"
                             "Wheels: D=1 Tw=1.435 Axle=Bo'Bo' Ad=0\n"
                             "Cntrl. MCPN=3\n"
                             "Engine: EngineType=Dumb Ftmax=200000\n";
    const double ratio = 3.0 / 3.01; // full controller, just below 1
    struct TCase {
        const char* Name;
        std::int32_t Reverser;
        std::int32_t Cab;
        double Velocity;
        bool Mains;
        double Expected;
    };
    const std::vector<TCase> cases = {
        // 1000 kW at 10 m/s is 100 kN, below the 200 kN limit.
        {"forward from cab 2", 1, 1, 10.0, true, 100000.0 * ratio},
        {"forward from cab 1", 1, -1, 10.0, true, -100000.0 * ratio},
        {"backward from cab 2", -1, 1, -10.0, true, -100000.0 * ratio},
        {"backward from cab 1", -1, -1, -10.0, true, 100000.0 * ratio},
        {"slow: force limit", 1, 1, 2.0, true, 200000.0 * ratio},
        {"at rest: force limit", 1, 1, 0.0, true, 200000.0 * ratio},
        {"main switch open", 1, 1, 10.0, false, 0.0},
        {"no cab", 1, 0, 10.0, true, 0.0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TLoadOutcome outcome = LoadChkText(text);
        ASSERT_TRUE(outcome.Loaded);
        TMoverParameters& v = *outcome.Vehicle;
        v.MCP = 3;
        v.ReverserPos = c.Reverser;
        v.CabSide = c.Cab;
        v.Mains = c.Mains;
        v.Velocity = c.Velocity;
        v.SpeedKmh = std::fabs(c.Velocity) * 3.6;
        EXPECT_NEAR(v.TractionForceOf(0.02), c.Expected, 1e-6);
        EXPECT_NEAR(v.TractionForce, c.Expected, 1e-6);
        EXPECT_NEAR(v.MotorPower, 1e6 * ratio, 1e-6);
    }
}

TEST(DumbEngine, PartControllerGivesItsShare) {
    TLoadOutcome outcome = LoadChkText("Param. Category=train M=60000 Vmax=100 PWR=1000\n"
                                       "Dimensions: L=12 H=4 W=3\n"
                                       "Wheels: D=1 Tw=1.435 Axle=Bo'Bo' Ad=0\n"
                                       "Cntrl. MCPN=3 SCPN=1\n"
                                       "Engine: EngineType=Dumb Ftmax=200000\n");
    ASSERT_TRUE(outcome.Loaded);
    TMoverParameters& v = *outcome.Vehicle;
    v.Mains = true;
    v.ReverserPos = 1;
    v.MCP = 1;
    v.SCP = 1;
    EXPECT_NEAR(v.TractionForceOf(0.02), 200000.0 * 2.0 / 4.01, 1e-6);
}

// --- ammeters
// -------------------------------------------------------------------------------------

TEST(DisplayedCurrent, MotoredVehicleShowsItsBranchCurrentPerGroup) {
    struct TCase {
        std::uint8_t MCAP;
        int Group;
        std::int32_t Expected;
    };
    const std::vector<TCase> cases = {
        {1, 1, 454}, {1, 2, 0}, // one group: only ammeter 1
        {3, 1, 454}, {3, 2, 454}, {0, 1, 0},
    };
    auto v = RunningLoco();
    v->MotorCurrent = -454.9; // toward zero, as a magnitude
    for (const TCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.MCAP) + ", group " + std::to_string(c.Group));
        v->MCAP = c.MCAP;
        EXPECT_EQ(v->DisplayedCurrent(c.Group), c.Expected);
    }
}

TEST(DisplayedCurrent, CoachShowsTheControlCoupledLocomotive) {
    const std::string coach = "Param. Category=train M=40000 Vmax=120\n"
                              "Dimensions: L=24 H=4 W=3\n"
                              "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 "
                              "FmaxB=1000\n"
                              "Wheels: D=0.92 Tw=1.435 Axle=2'2' Ad=0\n";
    struct TCase {
        std::uint8_t Flags;
        std::int32_t Expected;
    };
    for (const TCase c : {TCase{7, 321}, TCase{3, 0}}) {
        SCOPED_TRACE("flags " + std::to_string(c.Flags));
        TTestConsist consist;
        TMoverParameters& loco = consist.Add(TLocoText{}.Text());
        TMoverParameters& car = consist.Add(coach, c.Flags);
        loco.MCAP = 3;
        loco.MotorCurrent = 321.7;
        EXPECT_EQ(car.DisplayedCurrent(1), c.Expected);
        EXPECT_EQ(car.DisplayedCurrent(2), c.Expected);
    }
}

TEST(DisplayedCurrent, CoachBetweenTwoLocomotivesShowsTheOneAtEnd2) {
    const std::string coach = "Param. Category=train M=40000 Vmax=120\n"
                              "Dimensions: L=24 H=4 W=3\n"
                              "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 "
                              "FmaxB=1000\n"
                              "Wheels: D=0.92 Tw=1.435 Axle=2'2' Ad=0\n";
    TTestConsist consist;
    TMoverParameters& front = consist.Add(TLocoText{}.Text());
    TMoverParameters& car = consist.Add(coach, 7);
    TMoverParameters& rear = consist.Add(TLocoText{}.Text(), 7);
    front.MotorCurrent = 100.0;
    rear.MotorCurrent = 200.0;
    front.MCAP = rear.MCAP = 1;
    EXPECT_EQ(car.DisplayedCurrent(1), 200);
    // A rear locomotive without the control line leaves the front one on show.
    car.Couplers[2].CouplerFlag = 3;
    EXPECT_EQ(car.DisplayedCurrent(1), 100);
}
