// A run that goes numerically unstable: the bench checks every reading after each tick and stops
// at the first number that is not finite, naming the vehicle, the quantity, the time and the
// likely cause, with nothing non-finite shown or logged.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Couplers at both ends with the coupler spring, the buffer springs (kN/m, as the file gives
// them) and the damping factor given.
std::string Couplers(const std::string& kC, const std::string& kB = "200",
                     const std::string& beta = "0") {
    return "BuffCoupl. CType=Screw kC=" + kC + " DmaxC=0.1 FmaxC=500 kB=" + kB +
           " DmaxB=0.1 FmaxB=1000 beta=" + beta + "\n";
}

// A locomotive of the given mass (kg) with a simple engine of 200 N, couplers and extra lines.
std::string LocomotiveChk(const std::string& mass, const std::string& couplers,
                          const std::string& dimensions = "L=16 H=4 W=3") {
    return "Param. Category=train M=" + mass + " Vmax=100 PWR=2000\n" +
           "Dimensions: " + dimensions + "\n" + "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n" +
           couplers +
           "Cntrl. MCPN=5\n"
           "Engine: EngineType=Dumb Ftmax=200\n";
}

// A coach without brakes of the given mass (kg), with the couplers given.
std::string CoachChk(const std::string& couplers, const std::string& mass = "40000") {
    return "Param. Category=train M=" + mass + " Vmax=100\n" +
           "Dimensions: L=24 H=4 W=3\n"
           "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n" +
           couplers;
}

// 100 MN/m coupler springs (kC=100000 kN/m) and soft 200 kN/m buffers, undamped.
const std::string StiffCouplers = Couplers("100000");

// A locomotive whose mass was typed in tonnes, "M=82": 82 kg on the stiff couplers.
const std::string ToyLocomotiveChk = LocomotiveChk("82", StiffCouplers);

// Lower case, for finding "nan" and "inf" in any spelling.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool HoldsNanOrInf(const std::string& text) {
    const std::string lower = Lower(text);
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// --- every real of the readings ----------------------------------------------------------------

// One real of the readings: of every vehicle, or of the leading vehicle, its driver or the bench.
struct TRealCase {
    const char* Name;
    TReadingQuantity Quantity;
    bool EveryVehicle;
    double& (*Field)(TBenchReadings& r, std::size_t slot);
};

const TRealCase RealCases[] = {
    {"SimTime", TReadingQuantity::SimulatedTime, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.SimTime; }},
    {"X", TReadingQuantity::Position, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].X; }},
    {"SpeedKmh", TReadingQuantity::Speed, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].SpeedKmh; }},
    {"ForceStepSpeedKmh", TReadingQuantity::ForceStepSpeed, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].ForceStepSpeedKmh; }},
    {"PipePress", TReadingQuantity::BrakePipePressure, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].PipePress; }},
    {"BrakePress", TReadingQuantity::BrakeCylinderPressure, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].BrakePress; }},
    {"CouplerForce1", TReadingQuantity::CouplerForceEnd1, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].CouplerForce[1]; }},
    {"CouplerForce2", TReadingQuantity::CouplerForceEnd2, true,
     [](TBenchReadings& r, std::size_t k) -> double& { return r.Vehicles[k].CouplerForce[2]; }},
    {"MotorCurrent", TReadingQuantity::MotorCurrent, true,
     [](TBenchReadings& r, std::size_t k) -> double& {
         return r.Vehicles[k].Traction.MotorCurrent;
     }},
    {"TotalCurrent", TReadingQuantity::TotalCurrent, true,
     [](TBenchReadings& r, std::size_t k) -> double& {
         return r.Vehicles[k].Traction.TotalCurrent;
     }},
    {"TractionForce", TReadingQuantity::TractionForce, true,
     [](TBenchReadings& r, std::size_t k) -> double& {
         return r.Vehicles[k].Traction.TractionForce;
     }},
    {"FrontX", TReadingQuantity::FrontPosition, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.FrontX; }},
    {"Acceleration", TReadingQuantity::Acceleration, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.Acceleration; }},
    {"BrakeForce", TReadingQuantity::BrakeForce, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.BrakeForce; }},
    {"ShoeForce", TReadingQuantity::ShoeForce, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.ShoeForce; }},
    {"MainReservoirPress", TReadingQuantity::MainReservoirPressure, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.MainReservoirPress; }},
    {"dpLocalValve", TReadingQuantity::LocalValveChange, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.dpLocalValve; }},
    {"dpBrake", TReadingQuantity::BrakeCylinderChange, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.dpBrake; }},
    {"dpMainValve", TReadingQuantity::MainValveChange, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.dpMainValve; }},
    {"dpPipe", TReadingQuantity::PipeChange, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.dpPipe; }},
    {"WheelRevs", TReadingQuantity::WheelRevs, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.WheelRevs; }},
    {"MotorPower", TReadingQuantity::MotorPower, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.MotorPower; }},
    {"GapBehind", TReadingQuantity::GapBehind, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.GapBehind; }},
    {"CommandValue1", TReadingQuantity::CommandValue, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Leading.CommandValue1; }},
    {"EnergyKWh", TReadingQuantity::EnergyDrawn, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.EnergyKWh; }},
    {"VelDesired", TReadingQuantity::DriverSpeed, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Driver.VelDesired; }},
    {"AccDesired", TReadingQuantity::DriverAcceleration, false,
     [](TBenchReadings& r, std::size_t) -> double& { return r.Driver.AccDesired; }},
};

// The reals of the readings that are not finite, by name and slot; empty when all are.
std::string NonFiniteReals(TBenchReadings r) {
    std::string found;
    for (int k = 0; k <= r.LastSlot; ++k) {
        for (const TRealCase& c : RealCases) {
            if (!c.EveryVehicle && k != 0)
                continue;
            if (!std::isfinite(c.Field(r, static_cast<std::size_t>(k))))
                found += std::string(c.Name) + " of slot " + std::to_string(k) + "; ";
        }
    }
    return found;
}

TEST(ReadingsCheck, FindsANonFiniteNumberInEveryRealOfTheReadings) {
    for (const TRealCase& c : RealCases) {
        for (const double bad : {NaN, Inf, -Inf}) {
            SCOPED_TRACE(std::string(c.Name) + " = " + std::to_string(bad));
            const int slot = c.EveryVehicle ? 2 : 0;
            TBenchReadings r;
            r.LastSlot = 2;
            EXPECT_FALSE(FirstNonFinite(r).has_value());
            c.Field(r, static_cast<std::size_t>(slot)) = bad;

            const std::optional<TNonFiniteReading> found = FirstNonFinite(r);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->Quantity, c.Quantity);
            EXPECT_EQ(found->Slot, c.Quantity == TReadingQuantity::SimulatedTime
                                       ? TNonFiniteReading::NoVehicle
                                       : slot);
        }
    }
}

TEST(ReadingsCheck, TakesTheLargestFiniteNumbersAndTheSlotsBeyondTheLastAsSound) {
    TBenchReadings r;
    r.LastSlot = 1;
    for (const TRealCase& c : RealCases)
        for (std::size_t k = 0; k <= 1; ++k)
            c.Field(r, k) =
                k == 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
    r.Vehicles[2].SpeedKmh = NaN; // beyond the last slot: at rest, never read
    r.Vehicles[30].X = Inf;
    EXPECT_FALSE(FirstNonFinite(r).has_value());
}

// The order of the tick: the force step before the motion, slot by slot.
TEST(ReadingsCheck, NamesTheFirstNonFiniteNumberInTheOrderOfTheTick) {
    TBenchReadings r;
    r.LastSlot = 3;
    r.Vehicles[1].X = Inf;
    r.Vehicles[1].SpeedKmh = NaN;
    r.Vehicles[1].CouplerForce[2] = -Inf;
    r.Vehicles[3].CouplerForce[1] = Inf;
    const std::optional<TNonFiniteReading> found = FirstNonFinite(r);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Slot, 1);
    EXPECT_EQ(found->Quantity, TReadingQuantity::CouplerForceEnd2);
    EXPECT_STREQ(QuantityWords(found->Quantity), "coupler force at end 2");
    EXPECT_STREQ(QuantityWords(TReadingQuantity::Speed), "speed");
    EXPECT_STREQ(QuantityWords(TReadingQuantity::BrakePipePressure), "brake pipe pressure");
}

// --- the run that blows up ----------------------------------------------------------------------

// The toy locomotive and a 40 t coach on the same couplers, started, with the main switch
// closed, the reverser forward and the controller at full travel.
struct TToyTrain : TTestBench {
    TToyTrain() {
        EXPECT_TRUE(Join("toy", ToyLocomotiveChk));
        EXPECT_TRUE(Join("coach", CoachChk(StiffCouplers)));
        EXPECT_TRUE(Bench.Start());
        for (int tick = 0; tick < 50; ++tick)
            Bench.Tick(); // the main switch rests a moment before it closes
        Bench.Operate(TOperatorControl::BMains);
        Bench.Operate(TOperatorControl::Button9);
        for (int step = 0; step < 5; ++step)
            Bench.Operate(TOperatorControl::Button3);
    }

    // Ticks with the display until the bench stops; every reading before the stop is checked
    // on its own. The number of ticks run, at most limit.
    int TickUntilTheStop(int limit) {
        int ticks = 0;
        while (Bench.TimerOn && ticks < limit) {
            EXPECT_EQ(NonFiniteReals(Bench.Readings), "") << "before tick " << ticks + 1;
            Bench.Tick();
            ++ticks;
        }
        return ticks;
    }
};

// 82 kg on a 100 MN/m coupler: the explicit step is stable only while k dt² / m < 3, here 490.
TEST(BlowUp, ALightLocomotiveOnAStiffCouplerStopsTheRunAndSaysWhy) {
    TToyTrain t;
    const std::string labelsAtRest = t.Bench.Labels.Label4;
    const int ticks = t.TickUntilTheStop(5000);

    ASSERT_TRUE(t.Bench.BlowUp.has_value()) << "the run stayed sound for " << ticks << " ticks";
    EXPECT_FALSE(t.Bench.TimerOn);
    const TBlowUp& b = *t.Bench.BlowUp;
    EXPECT_EQ(b.Slot, 0);
    EXPECT_EQ(b.TypeName, "toy");
    // The places are still finite, if beyond 1e154 m, when the gap computed from them
    // overflows: that is the first number to go.
    EXPECT_EQ(b.Quantity, TReadingQuantity::GapBehind);
    EXPECT_DOUBLE_EQ(b.SimTime, (50 + ticks) * 0.02);
    EXPECT_DOUBLE_EQ(b.SimTime, t.Bench.SimTime);
    EXPECT_EQ(b.Step, 0.02);
    EXPECT_NE(NonFiniteReals(t.Bench.Readings), "") << "the readings of the tick that stopped";

    ASSERT_TRUE(b.Cause.has_value());
    const TBlowUpCause& cause = *b.Cause;
    EXPECT_EQ(cause.Kind, TBlowUpCauseKind::StiffLink);
    EXPECT_EQ(cause.Slot, 0);
    EXPECT_EQ(cause.End, 2);
    EXPECT_EQ(cause.MassKg, 82.0);
    EXPECT_EQ(cause.CouplerStiffness, 1e8);
    EXPECT_EQ(cause.BufferStiffness, 0.0) << "200 kN/m buffers are soft enough";
    EXPECT_EQ(cause.Damping, 0.0);
    EXPECT_EQ(DescribeBlowUp(b), "in the vehicle in slot 0 (toy), the gap to the vehicle behind "
                                 "is no longer a finite number");
    EXPECT_EQ(DescribeBlowUpCause(b), "a coupler of 1e+08 N/m is too stiff for a vehicle of 82 kg "
                                      "at 0.02 s, and 82 kg is below 1 t (M= is in kilograms)");

    // The log has a line for every sound tick and none for the one that went; the labels show
    // the last sound tick.
    const std::vector<std::string> lines = t.LogLines();
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(50 + ticks - 1));
    for (const std::string& line : lines)
        ASSERT_FALSE(HoldsNanOrInf(line)) << line;
    EXPECT_NE(t.Bench.Labels.Label4, labelsAtRest) << "the toy moved before it went";
    EXPECT_EQ(t.Bench.Labels.lczas, FormatRealAuto(0, b.SimTime - 0.02) + " s");
    for (const std::string* label :
         {&t.Bench.Labels.Label4, &t.Bench.Labels.Label5, &t.Bench.Labels.Label6,
          &t.Bench.Labels.Label22, &t.Bench.Labels.Label24, &t.Bench.Labels.Label37})
        EXPECT_FALSE(HoldsNanOrInf(*label)) << *label;
}

TEST(BlowUp, TicksAfterTheStopDoNothing) {
    TToyTrain t;
    t.TickUntilTheStop(5000);
    ASSERT_TRUE(t.Bench.BlowUp.has_value());
    const double stoppedAt = t.Bench.SimTime;
    const std::string log = FileBytes(t.LogPath());
    const std::string time = t.Bench.Labels.lczas;

    for (int tick = 0; tick < 10; ++tick)
        t.Bench.Tick();

    EXPECT_EQ(t.Bench.SimTime, stoppedAt);
    EXPECT_EQ(t.Bench.BlowUp->SimTime, stoppedAt);
    EXPECT_EQ(FileBytes(t.LogPath()), log);
    EXPECT_EQ(t.Bench.Labels.lczas, time);
    EXPECT_FALSE(t.Bench.TimerOn);
    EXPECT_FALSE(t.Bench.Start()) << "Start stays locked";

    // A new bench is sound again.
    t.Bench.FormCreate(t.LogPath());
    EXPECT_FALSE(t.Bench.BlowUp.has_value());
}

// A reading that is no number from the start stops the run at Start, before any tick.
TEST(BlowUp, ANonFiniteReadingAtStartStopsTheRunAtOnce) {
    TTestBench t;
    ASSERT_TRUE(t.Join("engine", EngineChk()));
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    t.Vehicle(1).PipePress = NaN;

    EXPECT_TRUE(t.Bench.Start());
    EXPECT_FALSE(t.Bench.TimerOn);
    ASSERT_TRUE(t.Bench.BlowUp.has_value());
    EXPECT_EQ(t.Bench.BlowUp->Slot, 1);
    EXPECT_EQ(t.Bench.BlowUp->TypeName, "wagon");
    EXPECT_EQ(t.Bench.BlowUp->Quantity, TReadingQuantity::BrakePipePressure);
    EXPECT_EQ(t.Bench.BlowUp->SimTime, 0.0);
    EXPECT_FALSE(t.Bench.BlowUp->Cause.has_value()) << DescribeBlowUpCause(*t.Bench.BlowUp);
    EXPECT_EQ(DescribeBlowUpCause(*t.Bench.BlowUp), "");

    t.Bench.Tick();
    EXPECT_EQ(t.Bench.SimTime, 0.0);
    EXPECT_EQ(FileBytes(t.LogPath()), "");
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A locomotive and a 20 t wagon whose files carry an extreme figure.
struct TExtremeCase {
    const char* Name;
    std::string LocomotiveFrom, LocomotiveTo; // the figure changed in the locomotive's file
    std::string WagonFrom, WagonTo;           // and in the wagon's, if at all
    TReadingQuantity Quantity;                // the first number that goes
    TBlowUpCauseKind Cause;
    std::string CauseText;
};

std::ostream& operator<<(std::ostream& out, const TExtremeCase& c) {
    return out << c.Name;
}

class ExtremeFigures : public testing::TestWithParam<TExtremeCase> {};

// An 80 t locomotive with a brake system and a 200 kN engine, driven off with a wagon.
const std::string BrakedLocomotiveChk =
    "Param. Category=train M=80000 Vmax=100 PWR=2000\n"
    "Dimensions: L=16 H=4 W=3\n"
    "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n"
    "Brake: NBpA=4 MaxBP=0.4 BCN=2 BCR=0.15 BCD=0.1 BCM=3 HiPP=0.5 LoPP=0.35 Vv=0.8 MinCP=0.7 "
    "MaxCP=0.8 CompressorSpeed=0.03\n" +
    ScrewCouplers +
    "Cntrl. BrakeSystem=Pneumatic BCPN=2 MCPN=5\n"
    "-1 0.5 -1 1 Pneumatic\n"
    "0 0.5 -1 1 Pneumatic\n"
    "1 0.45 -1 1 Pneumatic\n"
    "2 0.35 -1 1 Pneumatic\n"
    "Engine: EngineType=Dumb Ftmax=200000\n";

TEST_P(ExtremeFigures, StopTheRunWithTheirCauseAndAFiniteLog) {
    const TExtremeCase& c = GetParam();
    TTestBench t;
    ASSERT_TRUE(t.Join("loco", Replaced(BrakedLocomotiveChk, c.LocomotiveFrom, c.LocomotiveTo)));
    const std::string wagon = WagonChk();
    ASSERT_TRUE(
        t.Join("wagon", c.WagonFrom.empty() ? wagon : Replaced(wagon, c.WagonFrom, c.WagonTo)));
    ASSERT_TRUE(t.Bench.Start());
    for (int tick = 0; tick < 50 && t.Bench.TimerOn; ++tick)
        t.Bench.Tick();
    t.Bench.Operate(TOperatorControl::BMains);
    t.Bench.Operate(TOperatorControl::Button9);
    for (int step = 0; step < 5; ++step)
        t.Bench.Operate(TOperatorControl::Button3);
    for (int tick = 0; tick < 3000 && t.Bench.TimerOn; ++tick) {
        ASSERT_EQ(NonFiniteReals(t.Bench.Readings), "");
        t.Bench.Tick();
    }

    ASSERT_TRUE(t.Bench.BlowUp.has_value()) << "the run stayed sound";
    const TBlowUp& b = *t.Bench.BlowUp;
    EXPECT_EQ(b.Slot, 0);
    EXPECT_EQ(b.TypeName, "loco");
    EXPECT_EQ(b.Quantity, c.Quantity) << QuantityWords(b.Quantity);
    ASSERT_TRUE(b.Cause.has_value());
    EXPECT_EQ(b.Cause->Kind, c.Cause);
    EXPECT_EQ(DescribeBlowUpCause(b), c.CauseText);
    for (const std::string& line : t.LogLines())
        ASSERT_FALSE(HoldsNanOrInf(line)) << line;
    EXPECT_EQ(t.LogLines().size(), static_cast<std::size_t>(std::llround(b.SimTime / 0.02)) - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ExtremeFigures,
    testing::Values(
        TExtremeCase{"AirDrag", "W=3\n", "W=3 Cx=1e308\n", "", "", TReadingQuantity::Speed,
                     TBlowUpCauseKind::ValueOutOfRange,
                     "Cx=1e+308 in its file is too large for the model to compute with"},
        TExtremeCase{"Height", "H=4", "H=1e308", "", "", TReadingQuantity::Speed,
                     TBlowUpCauseKind::ValueOutOfRange,
                     "H=1e+308 in its file is too large for the model to compute with"},
        TExtremeCase{"Width", "W=3", "W=1e308", "", "", TReadingQuantity::Speed,
                     TBlowUpCauseKind::ValueOutOfRange,
                     "W=1e+308 in its file is too large for the model to compute with"},
        TExtremeCase{"MainReservoir", "Vv=0.8", "Vv=1e308", "", "",
                     TReadingQuantity::BrakePipePressure, TBlowUpCauseKind::ValueOutOfRange,
                     "Vv=1e+308 in its file is too large for the model to compute with"},
        TExtremeCase{"NegativeDamping", "FmaxB=1000", "FmaxB=1000 beta=-1", "", "",
                     TReadingQuantity::GapBehind, TBlowUpCauseKind::NegativeDamping,
                     "the damping factor beta=-1 of its coupler at end 2 is negative, so the "
                     "link gains energy instead of losing it"},
        // The 20 t wagon is the lighter end of the link.
        TExtremeCase{"CouplerSpring", "kC=100 ", "kC=1e30 ", "kC=100 ", "kC=1e30 ",
                     TReadingQuantity::GapBehind, TBlowUpCauseKind::StiffLink,
                     "a coupler of 1e+33 N/m is too stiff for the vehicle of 20000 kg in slot 1 "
                     "(wagon) at 0.02 s"}),
    [](const testing::TestParamInfo<TExtremeCase>& info) { return info.param.Name; });

// --- the likely cause ---------------------------------------------------------------------------

// Two vehicles loaded into a bench, not started: the cause as a blow-up in the given slot finds
// it.
struct TCauseCase {
    const char* Name;
    std::string Leading;   // the leading vehicle's file
    std::string Following; // the vehicle behind it
    int Slot;              // where the blow-up was
    std::string Cause;     // DescribeBlowUpCause; empty for none
};

std::ostream& operator<<(std::ostream& out, const TCauseCase& c) {
    return out << c.Name;
}

class LikelyCause : public testing::TestWithParam<TCauseCase> {};

TEST_P(LikelyCause, IsTheOneThatFits) {
    const TCauseCase& c = GetParam();
    TTestBench t;
    ASSERT_TRUE(t.Join("lead", c.Leading));
    ASSERT_TRUE(t.Join("next", c.Following));
    TBlowUp blowUp;
    blowUp.Slot = c.Slot;
    blowUp.TypeName = c.Slot == 0 ? "lead" : "next";
    blowUp.Cause = LikelyBlowUpCause(t.Bench.Consist, 1, c.Slot, 0.02);
    EXPECT_EQ(blowUp.Cause.has_value(), !c.Cause.empty());
    EXPECT_EQ(DescribeBlowUpCause(blowUp), c.Cause);
}

const std::string Soft = Couplers("100");

INSTANTIATE_TEST_SUITE_P(
    Consists, LikelyCause,
    testing::Values(
        TCauseCase{"SoundTrain", LocomotiveChk("80000", Soft), CoachChk(Soft), 0, ""},
        TCauseCase{"StiffCouplerNamedFromTheLightVehicle", ToyLocomotiveChk,
                   CoachChk(StiffCouplers), 0,
                   "a coupler of 1e+08 N/m is too stiff for a vehicle of 82 kg at 0.02 s, and "
                   "82 kg is below 1 t (M= is in kilograms)"},
        TCauseCase{"StiffCouplerNamedFromTheHeavyVehicle", ToyLocomotiveChk,
                   CoachChk(StiffCouplers), 1,
                   "a coupler of 1e+08 N/m is too stiff for the vehicle of 82 kg in slot 0 "
                   "(lead) at 0.02 s, and 82 kg is below 1 t (M= is in kilograms)"},
        // 2 t on 40 t: the limit is k < 3 / (dt² (1/2000 + 1/40000)) = 14.3 MN/m.
        TCauseCase{"CouplerJustTooStiff", LocomotiveChk("2000", Couplers("15000")),
                   CoachChk(Couplers("15000")), 0,
                   "a coupler of 1.5e+07 N/m is too stiff for a vehicle of 2000 kg at 0.02 s"},
        TCauseCase{"CouplerJustStiffEnough", LocomotiveChk("2000", Couplers("13000")),
                   CoachChk(Couplers("13000")), 0, ""},
        TCauseCase{"StiffBuffers", LocomotiveChk("2000", Couplers("100", "20000")),
                   CoachChk(Couplers("100", "20000")), 0,
                   "buffers of 2e+07 N/m are too stiff for a vehicle of 2000 kg at 0.02 s"},
        TCauseCase{"StiffCouplerAndBuffers", LocomotiveChk("2000", Couplers("20000", "30000")),
                   CoachChk(Couplers("20000", "30000")), 0,
                   "a coupler of 2e+07 N/m and buffers of 3e+07 N/m are too stiff for a vehicle "
                   "of 2000 kg at 0.02 s"},
        // beta 0.3 on ratings of 1.5 MN: 450 kN s/m, and c dt / m = 4.7.
        TCauseCase{"StrongDamper", LocomotiveChk("2000", Couplers("100", "200", "0.3")),
                   CoachChk(Couplers("100", "200", "0.3")), 0,
                   "a coupler damping of 450000 N s/m is too strong for a vehicle of 2000 kg at "
                   "0.02 s"},
        // 4.2 from the spring and 4.7 from the damper: each beyond 3 on its own.
        TCauseCase{"SpringAndDamperEachTooStrong",
                   LocomotiveChk("2000", Couplers("20000", "200", "0.3")),
                   CoachChk(Couplers("20000", "200", "0.3")), 0,
                   "a coupler of 2e+07 N/m is too stiff and a damping of 450000 N s/m too "
                   "strong for a vehicle of 2000 kg at 0.02 s"},
        // 1.68 from the spring and 1.58 from the damper: only together beyond 3.
        TCauseCase{"SpringAndDamperTogether", LocomotiveChk("2000", Couplers("8000", "200", "0.1")),
                   CoachChk(Couplers("8000", "200", "0.1")), 0,
                   "a coupler of 8e+06 N/m with a damping of 150000 N s/m is too stiff for a "
                   "vehicle of 2000 kg at 0.02 s"},
        // 3.15 from the spring; the negative damper, -1.58, is no relief for it.
        TCauseCase{"NegativeDampingOffsetsNoStiffSpring",
                   LocomotiveChk("2000", Couplers("15000", "200", "-0.1")),
                   CoachChk(Couplers("15000", "200", "-0.1")), 0,
                   "a coupler of 1.5e+07 N/m is too stiff for a vehicle of 2000 kg at 0.02 s"},
        TCauseCase{"NegativeDampingBehind", LocomotiveChk("80000", Soft),
                   CoachChk(Couplers("100", "200", "-0.5")), 0,
                   "the damping factor beta=-0.5 of the coupler of the vehicle in slot 1 (next) "
                   "at end 1 is negative, so the link gains energy instead of losing it"},
        TCauseCase{"OutOfRangeInItsFile", LocomotiveChk("80000", Soft, "L=16 H=4 W=3 Cx=1e200"),
                   CoachChk(Soft), 0,
                   "Cx=1e+200 in its file is too large for the model to compute with"},
        TCauseCase{"OutOfRangeInAnotherFile", LocomotiveChk("80000", Soft, "L=16 H=4 W=3 Cx=1e200"),
                   CoachChk(Soft), 1,
                   "Cx=1e+200 in the file of the vehicle in slot 0 (lead) is too large for the "
                   "model to compute with"},
        TCauseCase{"LightOnSoftCouplers", LocomotiveChk("82", Soft), CoachChk(Soft), 0,
                   "its mass of 82 kg is below 1 t (M= is in kilograms)"},
        TCauseCase{"LightVehicleBehind", LocomotiveChk("80000", Soft), CoachChk(Soft, "40"), 0,
                   "the vehicle in slot 1 (next) weighs 40 kg, below 1 t (M= is in kilograms)"}),
    [](const testing::TestParamInfo<TCauseCase>& info) { return info.param.Name; });

TEST(LikelyCause, TheBenchsClockLooksThroughTheWholeConsist) {
    TTestBench t;
    ASSERT_TRUE(t.Join("lead", LocomotiveChk("80000", Soft)));
    ASSERT_TRUE(t.Join("next", CoachChk(Soft, "500")));
    TBlowUp blowUp;
    blowUp.Cause = LikelyBlowUpCause(t.Bench.Consist, 1, TNonFiniteReading::NoVehicle, 0.02);
    ASSERT_TRUE(blowUp.Cause.has_value());
    EXPECT_EQ(blowUp.Cause->Kind, TBlowUpCauseKind::LightVehicle);
    EXPECT_EQ(blowUp.Cause->Slot, 1);
    EXPECT_EQ(DescribeBlowUp(blowUp), "the bench's simulated time is no longer a finite number");
}

} // namespace
