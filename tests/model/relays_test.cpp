// The relay automation of a series-motor vehicle, stepped in time: start delay, timed resistor
// and field-shunt steps, the automatic relay, the drop on fast notching and unwinding.
#include "chk_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Controller 0..4 with two field-shunt steps; the relay waits 1.23 s for the line contactor
// and 0.52 s between steps (offset from the 0.1 s tick so no step falls on a boundary).
const std::string Controls = "Cntrl. MCPN=4 SCPN=2 AutoRelay=Optional IniCDelay=1.23 SCDelay=0.52";

// ControllerPos, R, ParallelGroups, SeriesMotors, AutoSwitch. Position 2 has two rows; row 4
// has no resistance left below the end of the list; the last row still has resistance.
const std::string Resistors = "RList: Size=5\n"
                              "0 0 0 0 0\n"
                              "1 6 1 4 1\n"
                              "2 4 1 4 1\n"
                              "2 2 1 4 1\n"
                              "3 0 1 4 0\n"
                              "4 1 2 2 1";

// Field steps 0 and 1 are marked for the automatic relay, step 2 is not.
const std::string MotorTable = "MotorParamTable:\n"
                               "0 3.0 300 19 250 1\n"
                               "1 2.7 260 17 220 1\n"
                               "2 2.4 220 15 190 0";

// A Bo'Bo' series-motor locomotive with its main switch closed; IminActive is 300 A.
std::unique_ptr<TMoverParameters> RelayLoco(const std::string& controls = Controls,
                                            const std::string& resistors = Resistors,
                                            const std::string& motorTable = MotorTable) {
    TLoadOutcome outcome = LoadChkText(
        "Param. Category=train M=80000 Vmax=120 PWR=2000\n"
        "Dimensions: L=15 H=4.5 W=3\n"
        "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=0\n" +
        controls +
        "\n"
        "Engine: EngineType=ElectricSeriesMotor Volt=1500 Trans=18:36 nmax=2400\n"
        "Power: EnginePower=CurrentCollector CollectorsNo=1 MinH=4 MaxH=6 CSW=0.5 "
        "MaxVoltage=3000\n" +
        motorTable + "\nCircuit: CircuitRes=0.2 IminLo=300 ImaxLo=800\n" + resistors + "\n");
    if (!outcome.Loaded)
        throw std::runtime_error("relay locomotive does not load: status " +
                                 std::to_string(outcome.Status));
    outcome.Vehicle->Mains = true;
    return std::move(outcome.Vehicle);
}

constexpr double Dt = 0.1; // s, one tick

// One tick: the force step advances the step timer, then the motion step runs the relays.
bool Tick(TMoverParameters& v) {
    v.CtrlStepTimer += Dt;
    return v.AutoRelayStep();
}

// Runs count ticks; returns the 1-based ticks in which a change was reported.
std::vector<int> ReportedTicks(TMoverParameters& v, int count) {
    std::vector<int> reported;
    for (int tick = 1; tick <= count; ++tick)
        if (Tick(v))
            reported.push_back(tick);
    return reported;
}

// A successful controller step: a new handle position and the step timer restarted.
void MoveMainCtrl(TMoverParameters& v, std::uint8_t position) {
    v.MCP = position;
    v.CtrlStepTimer = 0.0;
}
void MoveScndCtrl(TMoverParameters& v, std::uint8_t position) {
    v.SCP = position;
    v.CtrlStepTimer = 0.0;
}

// A vehicle already running with the contactor closed, on a given row, long past any delay.
void SetRunning(TMoverParameters& v, std::uint8_t mcp, std::uint8_t mcap, std::uint8_t scp = 0,
                std::uint8_t scap = 0) {
    v.MCP = mcp;
    v.MCAP = mcap;
    v.SCP = scp;
    v.SCAP = scap;
    v.StartDelayPending = false;
    v.CtrlStepTimer = 10.0;
}

using Ticks = std::vector<int>;

} // namespace

TEST(RelaySequence, FollowsTheHandlesFromStartToTopAndBack) {
    auto v = RelayLoco();

    // At 0 the start delay is armed by the first timed step (0.6 s > 0.52 s).
    EXPECT_EQ(ReportedTicks(*v, 5), Ticks{});
    EXPECT_FALSE(v->StartDelayPending);
    EXPECT_EQ(ReportedTicks(*v, 1), Ticks{});
    EXPECT_TRUE(v->StartDelayPending);

    // Position 1 engages row 1 at once, unreported, and the timer runs on.
    MoveMainCtrl(*v, 1);
    EXPECT_FALSE(Tick(*v));
    EXPECT_EQ(v->MCAP, 1);
    EXPECT_NEAR(v->CtrlStepTimer, 0.1, 1e-12);
    // The line contactor closes once 1.23 s have passed at position 1, also unreported.
    EXPECT_EQ(ReportedTicks(*v, 11), Ticks{});
    EXPECT_TRUE(v->StartDelayPending);
    EXPECT_EQ(v->SoundEvents, 0);
    EXPECT_EQ(ReportedTicks(*v, 1), Ticks{});
    EXPECT_FALSE(v->StartDelayPending);
    EXPECT_EQ(v->SoundEvents, 16 + 1);
    EXPECT_EQ(v->MCAP, 1);

    // Position 2: one row after the step delay; following relays stop at the first row of
    // the handle position.
    MoveMainCtrl(*v, 2);
    EXPECT_EQ(ReportedTicks(*v, 18), (Ticks{6}));
    EXPECT_EQ(v->MCAP, 2);
    EXPECT_NEAR(v->CtrlStepTimer, 1.2, 1e-9); // not restarted by the ticks without a step

    // Position 4: one row per step delay up to the last row. Row 4 has no resistance left,
    // but with no field shunting asked for it stays a resistor step.
    MoveMainCtrl(*v, 4);
    EXPECT_EQ(ReportedTicks(*v, 24), (Ticks{6, 12, 18}));
    EXPECT_EQ(v->MCAP, 5);

    // Field shunts on the last row (which still has resistance) follow the secondary handle.
    MoveScndCtrl(*v, 2);
    EXPECT_EQ(ReportedTicks(*v, 18), (Ticks{6, 12}));
    EXPECT_EQ(v->SCAP, 2);
    EXPECT_EQ(v->MCAP, 5);
    MoveScndCtrl(*v, 0);
    EXPECT_EQ(ReportedTicks(*v, 18), (Ticks{6, 12}));
    EXPECT_EQ(v->SCAP, 0);

    // Back to 0: one row per tick, each a reported step that restarts the timer; then the
    // start delay is armed again.
    MoveMainCtrl(*v, 0);
    EXPECT_EQ(ReportedTicks(*v, 5), (Ticks{1, 2, 3, 4, 5}));
    EXPECT_EQ(v->MCAP, 0);
    EXPECT_FALSE(v->StartDelayPending);
    EXPECT_EQ(ReportedTicks(*v, 6), Ticks{});
    EXPECT_TRUE(v->StartDelayPending);
}

TEST(RelaySequence, StartWithoutArmedDelayClosesTheContactorAtOnce) {
    // Position 1 taken before the relays have seen position 0 for a step delay.
    auto v = RelayLoco();
    MoveMainCtrl(*v, 1);
    EXPECT_FALSE(Tick(*v));
    EXPECT_EQ(v->MCAP, 1);
    EXPECT_FALSE(v->StartDelayPending);
}

TEST(RelaySequence, FastNotchingWhileTheContactorWaitsDropsTheCircuit) {
    for (const std::uint8_t position : {2, 3}) {
        SCOPED_TRACE("notched to " + std::to_string(position));
        auto v = RelayLoco();
        v->StartDelayPending = true;
        MoveMainCtrl(*v, 1);
        EXPECT_FALSE(Tick(*v));
        ASSERT_EQ(v->MCAP, 1);

        MoveMainCtrl(*v, position);
        v->CtrlStepTimer = 0.3;
        EXPECT_TRUE(v->AutoRelayStep());
        EXPECT_EQ(v->MCAP, 0);
        EXPECT_EQ(v->CtrlStepTimer, 0.0);
        // Nothing engages while the handle stays ahead with the delay pending.
        EXPECT_EQ(ReportedTicks(*v, 30), Ticks{});
        EXPECT_EQ(v->MCAP, 0);

        // Back at 1 the start begins again with its delay.
        MoveMainCtrl(*v, 1);
        EXPECT_FALSE(Tick(*v));
        EXPECT_EQ(v->MCAP, 1);
        EXPECT_TRUE(v->StartDelayPending);
    }
}

TEST(RelaySequence, NothingMovesWithTheMainSwitchOpen) {
    struct TCase {
        const char* Name;
        std::uint8_t MCP, MCAP, SCP, SCAP;
        bool Pending;
    };
    const std::vector<TCase> cases = {
        {"handle at 0 over row 3", 0, 3, 0, 0, false}, {"first notch", 1, 0, 0, 0, true},
        {"contactor due to close", 1, 1, 0, 0, true},  {"fast notching", 3, 1, 0, 0, true},
        {"handle ahead", 4, 1, 0, 0, false},           {"shunt ahead", 4, 5, 2, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = RelayLoco();
        v->Mains = false;
        SetRunning(*v, c.MCP, c.MCAP, c.SCP, c.SCAP);
        v->StartDelayPending = c.Pending;
        EXPECT_EQ(ReportedTicks(*v, 10), Ticks{});
        EXPECT_EQ(v->MCAP, c.MCAP);
        EXPECT_EQ(v->SCAP, c.SCAP);
        EXPECT_EQ(v->StartDelayPending, c.Pending);
        EXPECT_NEAR(v->CtrlStepTimer, 11.0, 1e-9);
        EXPECT_EQ(v->SoundEvents, 0);
    }
}

// --- automatic relay
// ------------------------------------------------------------------------------

TEST(AutomaticRelay, StepsUpOnlyBelowTheStepUpCurrent) {
    struct TCase {
        double Current;
        bool Steps;
    };
    const std::vector<TCase> cases = {
        {400.0, false}, {300.0, false}, {-400.0, false}, {299.0, true}, {-299.0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("current " + std::to_string(c.Current));
        auto v = RelayLoco();
        v->AutoRelayOn = true;
        SetRunning(*v, 3, 1);
        v->MotorCurrent = c.Current;
        EXPECT_EQ(Tick(*v), c.Steps);
        EXPECT_EQ(v->MCAP, c.Steps ? 2 : 1);
    }
}

TEST(AutomaticRelay, WaitsForTheCurrentToFallThenSteps) {
    auto v = RelayLoco();
    v->AutoRelayOn = true;
    SetRunning(*v, 3, 1);
    v->MotorCurrent = 450.0;
    EXPECT_EQ(ReportedTicks(*v, 20), Ticks{});
    EXPECT_EQ(v->MCAP, 1);
    v->MotorCurrent = 250.0;
    EXPECT_EQ(ReportedTicks(*v, 1), (Ticks{1}));
    EXPECT_EQ(v->MCAP, 2);
    // The next step still waits for the step delay.
    EXPECT_EQ(ReportedTicks(*v, 6), (Ticks{6}));
    EXPECT_EQ(v->MCAP, 3);
}

TEST(AutomaticRelay, PassesFurtherRowsOfTheReachedHandlePosition) {
    auto v = RelayLoco();
    v->AutoRelayOn = true;
    SetRunning(*v, 2, 2);
    v->MotorCurrent = 100.0;
    EXPECT_EQ(ReportedTicks(*v, 30), (Ticks{1}));
    EXPECT_EQ(v->MCAP, 3); // row 4 belongs to position 3
}

TEST(AutomaticRelay, UnmarkedRowsFollowWhateverTheCurrent) {
    auto v = RelayLoco();
    v->AutoRelayOn = true;
    SetRunning(*v, 4, 4); // row 4 is not marked for automatic switching
    v->MotorCurrent = 1000.0;
    EXPECT_TRUE(Tick(*v));
    EXPECT_EQ(v->MCAP, 5);
}

TEST(AutomaticRelay, StepsDownWhateverTheCurrent) {
    auto v = RelayLoco();
    v->AutoRelayOn = true;
    SetRunning(*v, 1, 3);
    v->MotorCurrent = 1000.0;
    EXPECT_EQ(ReportedTicks(*v, 12), (Ticks{1, 7}));
    EXPECT_EQ(v->MCAP, 1);
}

TEST(AutomaticRelay, FieldShuntsWaitForTheCurrentOnMarkedSteps) {
    struct TCase {
        const char* Name;
        std::uint8_t SCP, SCAP;
        double Current;
        std::uint8_t Expected;
    };
    const std::vector<TCase> cases = {
        {"marked step, high current", 2, 0, 400.0, 0},
        {"marked step, low current", 2, 0, 200.0, 1},
        {"down whatever the current", 0, 1, 400.0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = RelayLoco();
        v->AutoRelayOn = true;
        SetRunning(*v, 4, 5, c.SCP, c.SCAP);
        v->MotorCurrent = c.Current;
        EXPECT_EQ(Tick(*v), c.Expected != c.SCAP);
        EXPECT_EQ(v->SCAP, c.Expected);
        EXPECT_EQ(v->MCAP, 5);
    }
}

TEST(AutomaticRelay, UnmarkedFieldStepFollows) {
    // Step 2 is not marked: the relay follows the handle down from it at any current. With the
    // automatic relay off, marked steps are followed up at any current too.
    auto v = RelayLoco();
    v->AutoRelayOn = true;
    SetRunning(*v, 4, 5, 1, 2);
    v->MotorCurrent = 1000.0;
    EXPECT_TRUE(Tick(*v));
    EXPECT_EQ(v->SCAP, 1);
    v->AutoRelayOn = false;
    SetRunning(*v, 4, 5, 2, 0);
    v->MotorCurrent = 1000.0;
    EXPECT_TRUE(Tick(*v));
    EXPECT_EQ(v->SCAP, 1);
}

// --- resistor stage or shunt stage
// ----------------------------------------------------------------

TEST(RelayStage, RowWithoutResistanceHandsOverToTheShuntsUnlessControllersAreCoupled) {
    struct TCase {
        const char* Name;
        std::string Controls;
        std::uint8_t MCAP, SCAP;
    };
    const std::vector<TCase> cases = {
        // The driver's handle is ahead, but the field shunts take over on row 4.
        {"separate controllers", Controls, 4, 1},
        {"coupled controllers", Controls + " CoupledCtrl=Yes", 5, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = RelayLoco(c.Controls);
        SetRunning(*v, 4, 4, 1, 0);
        EXPECT_TRUE(Tick(*v));
        EXPECT_EQ(v->MCAP, c.MCAP);
        EXPECT_EQ(v->SCAP, c.SCAP);
    }
}

TEST(RelayStage, ShuntsInEffectAreUnwoundBeforeTheResistors) {
    // Handle back to 3 with a field step still in: the shunt stage runs it out first.
    auto v = RelayLoco();
    SetRunning(*v, 3, 5, 0, 1);
    EXPECT_EQ(ReportedTicks(*v, 7), (Ticks{1, 7}));
    EXPECT_EQ(v->SCAP, 0);
    EXPECT_EQ(v->MCAP, 4);
}

// --- the tables' bounds
// ---------------------------------------------------------------------------

TEST(RelayBounds, StepsStayWithinTheTables) {
    struct TCase {
        const char* Name;
        std::string Controls;
        std::string Resistors;
        std::string MotorTable;
        std::uint8_t MCP, SCP, MCAP, SCAP;
        double Timer; // s since the last step
        std::uint8_t ExpectedMCAP, ExpectedSCAP;
    };
    const std::string shortList = "RList: Size=2\n0 0 0 0 0\n1 6 1 4 1\n2 2 1 4 1";
    const std::vector<TCase> cases = {
        {"list ending below the controller's top", Controls, shortList, MotorTable, 4, 0, 1, 0,
         10.0, 2, 0},
        {"first notch on a list of one row", Controls, "RList: Size=0\n0 0 0 0 0", MotorTable, 1, 0,
         0, 0, 0.0, 0, 0},
        {"timed step on a list of one row", Controls, "RList: Size=0\n0 0 0 0 0", MotorTable, 1, 0,
         0, 0, 10.0, 0, 0},
        {"row 0 belonging to position 1", Controls, "RList: Size=1\n1 6 1 4 1\n2 2 1 4 1",
         MotorTable, 0, 0, 0, 0, 10.0, 0, 0},
        {"more shunt steps than the motor table holds",
         "Cntrl. MCPN=4 SCPN=10 AutoRelay=Optional IniCDelay=1.23 SCDelay=0.52", shortList, "", 2,
         10, 2, 0, 10.0, 2, 8},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto v = RelayLoco(c.Controls, c.Resistors, c.MotorTable);
        SetRunning(*v, c.MCP, c.MCAP, c.SCP, c.SCAP);
        v->CtrlStepTimer = c.Timer;
        ReportedTicks(*v, 120);
        EXPECT_EQ(v->MCAP, c.ExpectedMCAP);
        EXPECT_EQ(v->SCAP, c.ExpectedSCAP);
        // Once at the bound no further step is reported.
        EXPECT_EQ(ReportedTicks(*v, 12), Ticks{});
    }
}
