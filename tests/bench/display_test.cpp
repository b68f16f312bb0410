// The bench's display refresh: which vehicle the current block shows, the labels of the
// vehicles behind and the last one, and the texts of speeds, rates, energy, slip and sand.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A started bench with the consist built from the texts, coupled with flags 3.
struct TRunningConsist : TTestBench {
    // The texts join in order, so the first one becomes the leading vehicle in slot 0. The checks
    // are EXPECT because the ASSERT macros return from their function and cannot stand in a
    // constructor; after a failed Join or Start the test body still runs.
    explicit TRunningConsist(const std::vector<std::string>& texts) {
        for (const std::string& text : texts)
            EXPECT_TRUE(Join("vehicle", text));
        EXPECT_TRUE(Bench.Start());
    }
};

// With wagons only there is no current to show, so the refresh must skip the whole block and leave
// the design captions, not write zeros.
TEST(DisplayCurrentBlock, KeepsItsCaptionsWithoutAnyPoweredVehicle) {
    TRunningConsist t({WagonChk(), WagonChk(), WagonChk()});

    t.Bench.Tick();

    const TBenchLabels& l = t.Bench.Labels;
    EXPECT_EQ(l.Label2, "Current");
    EXPECT_EQ(l.Label3, "Traction");
    EXPECT_EQ(l.Label13, "MCP");
    EXPECT_EQ(l.Label18, "SCP");
    EXPECT_EQ(l.Label20, "MCAP");
    EXPECT_EQ(l.Label21, "SCAP");
}

TEST(DisplayCurrentBlock, UnpoweredLeaderShowsThePoweredVehicleWithTheHighestSlot) {
    // Slots 2 and 5 are the engines. Their controller positions differ, so Label13 tells them
    // apart: a search that stopped at the first engine would show "I2=" and "1".
    TRunningConsist t(
        {WagonChk(), WagonChk(), EngineChk(), WagonChk(), WagonChk(), EngineChk(), WagonChk()});
    t.Vehicle(2).MCP = 1;
    t.Vehicle(5).MCP = 2;

    t.Bench.Tick();

    // Both values are exactly zero after the tick, which fixes the texts below to the exponent
    // form of zero. Only the slot number in Label2 and the controller position identify the
    // vehicle.
    ASSERT_EQ(t.Vehicle(5).MotorCurrent, 0.0);
    ASSERT_EQ(t.Vehicle(5).TractionForce, 0.0);
    const TBenchLabels& l = t.Bench.Labels;
    EXPECT_EQ(l.Label2, "I5= 0.0E+0000 A");
    EXPECT_EQ(l.Label3, " 0.0E+0000 kN");
    EXPECT_EQ(l.Label13, "2");
    EXPECT_EQ(l.Label18, "0");
}

TEST(DisplayCurrentBlock, PoweredLeaderIsShownWhateverFollows) {
    TRunningConsist t({EngineChk(), EngineChk()});
    // If the highest slot won here too, the block would show "I1=" and "1".
    t.Vehicle(0).MCP = 3;
    t.Vehicle(1).MCP = 1;

    t.Bench.Tick();

    EXPECT_EQ(t.Bench.Labels.Label2, "I0= 0.0E+0000 A");
    EXPECT_EQ(t.Bench.Labels.Label13, "3");
}

// The labels written only for a consist of at least MinVehicles, with their design captions.
struct TConditionalLabel {
    // A pointer to member lets one table row name a label and read it from the labels of each
    // newly built bench.
    std::string TBenchLabels::*Label;
    const char* Caption;
    int MinVehicles;
};

TEST(DisplayConsist, LabelsOfMissingVehiclesKeepTheirCaptions) {
    const TConditionalLabel conditional[] = {
        {&TBenchLabels::Label23, "predkosc2", 2},      {&TBenchLabels::Label24, "Odleglosc", 2},
        {&TBenchLabels::Label34, "rura-ost", 2},       {&TBenchLabels::Label36, "predkosc-ost", 2},
        {&TBenchLabels::Label37, "Sila na haku I", 2}, {&TBenchLabels::Label38, "cylindry-ost", 2},
        {&TBenchLabels::Label44, "lokacja-ost", 2},    {&TBenchLabels::Label29, "predkosc3", 3},
    };
    for (int vehicles = 1; vehicles <= 3; ++vehicles) {
        SCOPED_TRACE(std::to_string(vehicles) + " vehicles");
        TRunningConsist t(std::vector<std::string>(static_cast<std::size_t>(vehicles), WagonChk()));

        t.Bench.Tick();

        // One vehicle leaves all these captions alone, two replace all but "predkosc3", and three
        // replace that one as well. For a written label only the change from its caption is
        // checked, not its text.
        for (const TConditionalLabel& c : conditional) {
            SCOPED_TRACE(c.Caption);
            if (vehicles >= c.MinVehicles)
                EXPECT_NE(t.Bench.Labels.*c.Label, c.Caption);
            else
                EXPECT_EQ(t.Bench.Labels.*c.Label, c.Caption);
        }
    }
}

TEST(DisplayConsist, PositionsOfSlotsOneToThreeAreShownAlsoWhenEmpty) {
    struct Case {
        int Vehicles;
        const char* Label22; // slot 1
        const char* Label28; // slot 2
        const char* Label35; // slot 3
        const char* Label44; // the last vehicle, where there is one behind the leader
    };
    // The wagons are 14 m long and stand end to end behind the leader at 0, so slot n is at -14 *
    // n: slot 3 at -42, and the last of five, slot 4, at -56. With three vehicles the last one is
    // slot 2, so Label44 repeats Label28 while the empty slot 3 reads zero. The decimals depend on
    // the value: two at -28, one at -42.
    const Case cases[] = {
        {1, " 0.0E+0000 m", " 0.0E+0000 m", " 0.0E+0000 m", "lokacja-ost"},
        {3, "  -14.00 m", "  -28.00 m", " 0.0E+0000 m", "  -28.00 m"},
        {5, "  -14.00 m", "  -28.00 m", "   -42.0 m", "   -56.0 m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Vehicles) + " vehicles");
        TRunningConsist t(
            std::vector<std::string>(static_cast<std::size_t>(c.Vehicles), WagonChk()));

        t.Bench.Tick();

        EXPECT_EQ(t.Bench.Labels.Label4, " 0.0E+0000 m");
        EXPECT_EQ(t.Bench.Labels.Label22, c.Label22);
        EXPECT_EQ(t.Bench.Labels.Label28, c.Label28);
        EXPECT_EQ(t.Bench.Labels.Label35, c.Label35);
        EXPECT_EQ(t.Bench.Labels.Label44, c.Label44);
    }
}

TEST(DisplayConsist, BackwardSpeedsAreNegative) {
    // Velocity is in m/s: -10 / 3.6 is about -2.78 m/s, which must read -10.00 km/h. All slots get
    // the same speed, so the vehicles do not pull on each other during the tick.
    TRunningConsist t({WagonChk(), WagonChk(), WagonChk()});
    for (int slot = 0; slot < 3; ++slot)
        t.Vehicle(slot).Velocity = -10.0 / 3.6;

    t.Bench.Tick();

    EXPECT_EQ(t.Bench.Labels.Label5, "  -10.00 km/h");  // leading
    EXPECT_EQ(t.Bench.Labels.Label23, "  -10.00 km/h"); // slot 1
    EXPECT_EQ(t.Bench.Labels.Label29, "  -10.00 km/h"); // slot 2
    EXPECT_EQ(t.Bench.Labels.Label36, "  -10.00 km/h"); // the last one
}

TEST(DisplayLeadingVehicle, FirstTickShowsTheClockTheCommandAndTheRestingState) {
    TRunningConsist t({WagonChk()});

    t.Bench.Tick();

    const TBenchLabels& l = t.Bench.Labels;
    // One tick advances the clock by 0.02 s, and the refresh shows the time after the step.
    EXPECT_EQ(l.lczas, " 0.02000 s");
    // The refresh follows the speed commands: command 1 of the start is already in the slot.
    EXPECT_EQ(l.Label51, "SetVelocity");
    EXPECT_EQ(l.Label52, "    60.0");
    EXPECT_EQ(l.Label5, " 0.0E+0000 km/h");
    EXPECT_EQ(l.Label45, "0");
    EXPECT_EQ(l.Label48, "0");
    // The local valve never changes the pressure.
    EXPECT_EQ(l.Label30, " 0.0E+0000 MPa/s");
}

TEST(DisplayLeadingVehicle, EnergyIsShownInWholeKilowattHours) {
    struct Case {
        double EnergyKWh;
        const char* Label40;
    };
    // The fraction is cut off, not rounded: 0.999 gives 0 and 1234.9 gives 1234. Shorter numbers
    // are padded to three characters, and longer ones widen the text.
    for (const Case& c :
         {Case{0.999, "  0 kWh"}, Case{12.5, " 12 kWh"}, Case{1234.9, "1234 kWh"}}) {
        SCOPED_TRACE(c.Label40);
        TRunningConsist t({WagonChk()});
        t.Bench.EnergyKWh = c.EnergyKWh;

        t.Bench.Tick();

        EXPECT_EQ(t.Bench.EnergyKWh, c.EnergyKWh); // an unpowered vehicle draws nothing
        EXPECT_EQ(t.Bench.Labels.Label40, c.Label40);
    }
}

TEST(DisplayLeadingVehicle, SlipLabelFollowsTheWheelSlip) {
    TRunningConsist t({WagonChk()});
    // The wheels spin at 5 rev/s on a standing wagon: slipping until they come to rest.
    t.Vehicle(0).WheelSlip = true;
    t.Vehicle(0).WheelRevs = 5.0;

    t.Bench.Tick();
    EXPECT_TRUE(t.Vehicle(0).WheelSlip);
    EXPECT_EQ(t.Bench.Labels.Label19, "Poslizg!");

    // The label is rewritten at each refresh, so the warning must disappear by itself. It is
    // cleared with a single space, not an empty text.
    t.Bench.Tick();
    EXPECT_FALSE(t.Vehicle(0).WheelSlip);
    EXPECT_EQ(t.Bench.Labels.Label19, " ");
}

TEST(DisplayLeadingVehicle, SandLabelIsVisibleWhileTheSanderRuns) {
    TRunningConsist t({EngineChk()});
    EXPECT_TRUE(t.Bench.Labels.Label41Visible); // as designed, until the first tick

    t.Bench.Tick();
    EXPECT_FALSE(t.Bench.Labels.Label41Visible);

    // The button toggles the sander, but the label follows only at the next refresh, so a Tick
    // comes after each press.
    t.Bench.Operate(TOperatorControl::Button13);
    t.Bench.Tick();
    EXPECT_TRUE(t.Vehicle(0).SandOn);
    EXPECT_TRUE(t.Bench.Labels.Label41Visible);

    t.Bench.Operate(TOperatorControl::Button13);
    t.Bench.Tick();
    EXPECT_FALSE(t.Bench.Labels.Label41Visible);
    // Hiding the label changes its visibility flag alone; the text stays.
    EXPECT_EQ(t.Bench.Labels.Label41, "Sand on");
}

TEST(DisplayRefresh, TickWithoutRefreshLeavesTheLabelsAndStillLogs) {
    TRunningConsist t({WagonChk(), WagonChk()});
    // A copy, since a reference would compare the labels with themselves. Two wagons are used
    // because Label37 is written only when a vehicle follows the leader.
    const TBenchLabels before = t.Bench.Labels;

    t.Bench.Tick(false);

    EXPECT_EQ(t.Bench.Labels.lczas, before.lczas);
    EXPECT_EQ(t.Bench.Labels.Label4, before.Label4);
    EXPECT_EQ(t.Bench.Labels.Label37, before.Label37);
    // The log is closed before its lines are counted; the single tick must have left exactly one.
    t.Bench.Close();
    EXPECT_EQ(t.LogLines().size(), 1u);
}

} // namespace
