// Driver controls of one vehicle: their preconditions, fast rates, results, refusals that
// change nothing, and the state they hand on to control-coupled vehicles.
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Screw couplers on both ends, so that vehicles can be coupled with the mechanical bit.
const std::string Buffers =
    "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 FmaxB=1000\n";

// A powered body; the controls, brake and engine lines follow.
const std::string Body = "Param. Category=train M=80000 Vmax=100 PWR=2000 SandCap=100\n"
                         "Dimensions: L=16 H=4 W=3\n" +
                         Buffers;

// These strings are built from one another when the program starts, in the order they are defined,
// so a string must stay below the ones it uses. Moved above Body or DumbEngine, a vehicle text
// would be joined from a string not yet constructed.
const std::string DumbEngine = "Engine: EngineType=Dumb Ftmax=200\n";

// Main controller 0..5, secondary 0..2, no brake system.
const std::string Dumb5 = Body + "Cntrl. MCPN=5 SCPN=2\n" + DumbEngine;

// Main controller 0..2 with the secondary 0..2 coupled to it.
const std::string DumbCoupled = Body + "Cntrl. MCPN=2 SCPN=2 CoupledCtrl=Yes\n" + DumbEngine;

// A series-motor vehicle whose resistor list has resistance in positions 0, 1, 2 and 4.
const std::string SeriesMotor = Body + "Cntrl. MCPN=5 SCPN=1\n"
                                       "Engine: EngineType=ElectricSeriesMotor nmax=1800\n"
                                       "RList: Size=5\n"
                                       "0 3 1 2\n"
                                       "1 2 1 2\n"
                                       "2 1 1 2\n"
                                       "3 0 1 2\n"
                                       "4 0.5 2 1\n"
                                       "5 0 2 1\n";

// Train brake positions -1..2; pneumatic in every position unless electro-pneumatic is asked
// for positions 0..2.
std::string BrakeRows(bool electroPneumatic) {
    const std::string mode = electroPneumatic ? "ElectroPneumatic" : "Pneumatic";
    return "-1 0.5 0 1 Pneumatic\n"
           "0 0.5 0 1 " +
           mode + "\n1 0.45 0.1 1 " + mode + "\n2 0.3 0.4 1 " + mode + "\n";
}

// moreControls lands on the Cntrl. line before its line break, so it must not hold one itself,
// while a brakeLine that is not empty must end with one. BCPN=2 matches the highest row of
// BrakeRows; change both together.
std::string BrakedVehicle(const std::string& brakeLine, const std::string& system,
                          bool electroPneumatic, const std::string& moreControls = "") {
    return Body + brakeLine + "Cntrl. BrakeSystem=" + system + " BCPN=2 MCPN=3 " + moreControls +
           "\n" + BrakeRows(electroPneumatic) + DumbEngine;
}

const std::string Pneumatic = BrakedVehicle("", "Pneumatic", false);
const std::string ElectroPneumatic = BrakedVehicle("", "ElectroPneumatic", true);
// Differs from Pneumatic by the Brake: line alone, so a different result at position -1 comes from
// the brake type and not from the table, which has that row in both.
const std::string Oerlikon = BrakedVehicle("Brake: BrakeType=Oerlikon\n", "Pneumatic", false);

// An unpowered vehicle without controllers.
const std::string Wagon = "Param. Category=train M=20000 Vmax=100\n"
                          "Dimensions: L=14 H=4 W=3\n" +
                          Buffers;

// A leading vehicle with its main switch closed, followed by count - 1 copies coupled with
// flags 7, their switches closed too.
void BuildConsist(TTestConsist& consist, const std::string& text, int count = 1) {
    // Writes Mains directly instead of calling SwitchMain, so a test starts with closed switches
    // without first meeting the conditions for closing.
    for (int k = 0; k < count; ++k)
        consist.Add(text, 7).Mains = true;
}

} // namespace

// --- main controller ----------------------------------------------------------------------------

TEST(MainController, RefusedWithoutControllerOrCab) {
    TTestConsist wagons;
    TMoverParameters& wagon = wagons.Add(Wagon);
    wagon.Mains = true;
    EXPECT_FALSE(wagon.MainCtrlUp(1));
    EXPECT_FALSE(wagon.MainCtrlDown(1));
    EXPECT_EQ(wagon.MCP, 0);

    TTestConsist consist;
    BuildConsist(consist, Dumb5);
    TMoverParameters& v = consist[0];
    v.CabSide = 0;
    EXPECT_FALSE(v.MainCtrlUp(1));
    EXPECT_EQ(v.MCP, 0);
    // Position 1 leaves room to move down, so the refusal that follows comes from CabSide 0 and
    // not from the controller standing at its lower end.
    v.MCP = 1;
    EXPECT_FALSE(v.MainCtrlDown(1));
    EXPECT_EQ(v.MCP, 1);
    EXPECT_FALSE(v.ScndCtrlUp(1));
    EXPECT_EQ(v.SCP, 0);
}

TEST(MainController, ReverserWorksWithoutACabButIsNotHandedOn) {
    TTestConsist consist;
    BuildConsist(consist, Dumb5, 2);
    consist[0].CabSide = 0;
    EXPECT_TRUE(consist[0].DirectionForward());
    EXPECT_EQ(consist[0].ReverserPos, 1);
    EXPECT_EQ(consist[1].ReverserPos, 0);
}

TEST(MainController, OpenMainSwitchMovesTheControllerButReportsFalse) {
    TTestConsist consist;
    BuildConsist(consist, Dumb5);
    TMoverParameters& v = consist[0];
    v.Mains = false;
    // A non-zero start value makes a reset visible: with the switch closed, an accepted step puts
    // the timer to 0, as the second half of the test checks.
    v.CtrlStepTimer = 2.0;
    EXPECT_FALSE(v.MainCtrlUp(1));
    EXPECT_EQ(v.MCP, 1);
    EXPECT_EQ(v.CtrlStepTimer, 2.0) << "the step timer keeps running";
    EXPECT_FALSE(v.MainCtrlUp(1));
    EXPECT_FALSE(v.MainCtrlDown(1));
    EXPECT_EQ(v.MCP, 1);

    v.Mains = true;
    EXPECT_TRUE(v.MainCtrlUp(1));
    EXPECT_EQ(v.MCP, 2);
    EXPECT_EQ(v.CtrlStepTimer, 0.0);
    v.CtrlStepTimer = 2.0;
    EXPECT_TRUE(v.MainCtrlDown(1));
    EXPECT_EQ(v.CtrlStepTimer, 0.0);
}

TEST(MainController, RatesByEngineType) {
    const std::string dumb2 = Body + "Cntrl. MCPN=2\n" + DumbEngine;
    const std::string noEngine2 = Body + "Cntrl. MCPN=2\n";
    // One move from a given position. The result is not the same as whether the controller moved:
    // "dumb up 3 of 2" ends at 2 and still reports false, since the full rate did not fit.
    struct Case {
        const char* what;
        std::string text;
        TEngineType engine;
        bool up;
        std::uint8_t start;
        // For the series motor 1 is a single step and 2 a fast move that looks for a position
        // without resistance. For Dumb and NoEngine it is the number of steps. With DieselEngine 1
        // moves and 2 is refused.
        std::uint8_t rate;
        bool result;
        std::uint8_t end;
    };
    constexpr TEngineType Series = TEngineType::ElectricSeriesMotor;
    // The resistor list of SeriesMotor decides the fast moves. From 0 up, positions 1 and 2 have
    // resistance, so the move ends at 3. From 5 down it passes 4 (0.5) and ends at 3; from 3 down
    // it finds no free position and ends at 0. From 3 up it is refused, because 3 is already free
    // of resistance.
    const std::vector<Case> cases = {
        {"series up through resistance", SeriesMotor, Series, true, 0, 2, true, 3},
        {"series up from a position without resistance", SeriesMotor, Series, true, 3, 2, false, 3},
        {"series up from resistance to the top", SeriesMotor, Series, true, 4, 2, true, 5},
        {"series single step up", SeriesMotor, Series, true, 3, 1, true, 4},
        {"series rate 0 up", SeriesMotor, Series, true, 0, 0, false, 0},
        {"series at the top", SeriesMotor, Series, true, 5, 1, false, 5},
        {"series down to 0", SeriesMotor, Series, false, 3, 2, true, 0},
        {"series down to the next position without resistance", SeriesMotor, Series, false, 5, 2,
         true, 3},
        {"series down from resistance", SeriesMotor, Series, false, 2, 2, true, 0},
        {"series rate 0 down", SeriesMotor, Series, false, 2, 0, false, 2},
        {"dumb up 3 of 2", dumb2, TEngineType::Dumb, true, 0, 3, false, 2},
        {"dumb up 2 of 2", dumb2, TEngineType::Dumb, true, 0, 2, true, 2},
        {"dumb down 3 of 2", dumb2, TEngineType::Dumb, false, 2, 3, false, 0},
        {"dumb down 2 of 2", dumb2, TEngineType::Dumb, false, 2, 2, true, 0},
        {"no engine up 3 of 2", noEngine2, TEngineType::NoEngine, true, 0, 3, false, 2},
        {"diesel fast up", dumb2, TEngineType::DieselEngine, true, 0, 2, false, 0},
        {"diesel fast down", dumb2, TEngineType::DieselEngine, false, 1, 2, false, 1},
        {"diesel single step", dumb2, TEngineType::DieselEngine, true, 0, 1, true, 1},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        BuildConsist(consist, c.text);
        TMoverParameters& v = consist[0];
        // The type is replaced after loading, which lets one text serve for Dumb and DieselEngine.
        // MCP is likewise written directly, so the steps otherwise needed to reach a start
        // position cannot influence the case.
        v.EngineType = c.engine;
        v.MCP = c.start;
        EXPECT_EQ(c.up ? v.MainCtrlUp(c.rate) : v.MainCtrlDown(c.rate), c.result) << c.what;
        EXPECT_EQ(v.MCP, c.end) << c.what;
    }
}

TEST(MainController, FastMoveHandsTheFinalPositionOn) {
    TTestConsist consist;
    BuildConsist(consist, SeriesMotor, 2);
    // The fast move takes the leader from 0 to 3, and the follower must show 3 as well, not a
    // single step or the rate 2. Downwards both go from 3 to 0.
    EXPECT_TRUE(consist[0].MainCtrlUp(2));
    EXPECT_EQ(consist[1].MCP, 3);
    EXPECT_TRUE(consist[0].MainCtrlDown(2));
    EXPECT_EQ(consist[1].MCP, 0);
}

TEST(MainController, SeriesMotorRelayFallsBackWhenTheControllerReachesZero) {
    struct Case {
        std::string text;
        std::uint8_t rate;
        std::uint8_t mcapAfter;
    };
    // Both rates bring MCP from 1 to 0 in one call, and for the series motor MCAP must go with it.
    // With the Dumb engine MCAP keeps its 1.
    const std::vector<Case> cases = {
        {SeriesMotor, 1, 0}, {SeriesMotor, 2, 0}, {Dumb5, 1, 1}, // no relay to fall back
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        BuildConsist(consist, c.text);
        TMoverParameters& v = consist[0];
        v.MCP = 1;
        v.MCAP = 1;
        EXPECT_TRUE(v.MainCtrlDown(c.rate));
        EXPECT_EQ(v.MCP, 0);
        EXPECT_EQ(v.MCAP, c.mcapAfter) << static_cast<int>(v.EngineType);
    }
}

TEST(MainController, CoupledSecondaryControllerFollowsAtTheTopAndRunsDownFirst) {
    TTestConsist consist;
    BuildConsist(consist, DumbCoupled);
    TMoverParameters& v = consist[0];
    struct Step {
        const char* what;
        std::function<bool()> control;
        bool result;
        std::uint8_t mcp;
        std::uint8_t scp;
    };
    // The steps form one sequence: a row starts from the state the previous one left, so rows
    // cannot be moved or removed singly. With MCPN=2 and SCPN=2, going up takes MCP to 2 and then
    // SCP to 2, and going down empties SCP first. Rate 0 still adds 1 to SCP, and rate 2 down from
    // SCP 1 stops there and leaves MCP at 2.
    const std::vector<Step> steps = {
        {"up", [&] { return v.MainCtrlUp(1); }, true, 1, 0},
        {"up to the top", [&] { return v.MainCtrlUp(1); }, true, 2, 0},
        {"secondary follows", [&] { return v.MainCtrlUp(1); }, true, 2, 1},
        {"whatever the rate", [&] { return v.MainCtrlUp(0); }, true, 2, 2},
        {"both at the top", [&] { return v.MainCtrlUp(1); }, false, 2, 2},
        {"secondary alone up", [&] { return v.ScndCtrlUp(1); }, false, 2, 2},
        {"secondary alone down", [&] { return v.ScndCtrlDown(1); }, false, 2, 2},
        {"secondary first", [&] { return v.MainCtrlDown(1); }, true, 2, 1},
        {"secondary first, fast", [&] { return v.MainCtrlDown(2); }, true, 2, 0},
        {"then the main one", [&] { return v.MainCtrlDown(1); }, true, 1, 0},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.control(), s.result) << s.what;
        EXPECT_EQ(v.MCP, s.mcp) << s.what;
        EXPECT_EQ(v.SCP, s.scp) << s.what;
    }
}

// --- secondary controller -----------------------------------------------------------------------

TEST(SecondaryController, StepsAndRefusals) {
    struct Case {
        bool up;
        std::uint8_t start;
        std::uint8_t rate;
        bool result;
        std::uint8_t end;
    };
    // Rate 0 is accepted and moves nothing, and a rate beyond the end still reports true: from 2
    // down with rate 5 ends at 0.
    const std::vector<Case> cases = {
        {true, 0, 1, true, 1},  {true, 0, 2, true, 2},   {true, 1, 0, true, 1},
        {true, 2, 1, false, 2}, {false, 2, 1, true, 1},  {false, 2, 5, true, 0},
        {false, 1, 0, true, 1}, {false, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        BuildConsist(consist, Dumb5, 2);
        TMoverParameters& v = consist[0];
        v.SCP = c.start;
        v.CtrlStepTimer = 2.0;
        const std::string what = std::string(c.up ? "up" : "down") + " from " +
                                 std::to_string(c.start) + " rate " + std::to_string(c.rate);
        EXPECT_EQ(c.up ? v.ScndCtrlUp(c.rate) : v.ScndCtrlDown(c.rate), c.result) << what;
        EXPECT_EQ(v.SCP, c.end) << what;
        EXPECT_EQ(v.CtrlStepTimer, c.result ? 0.0 : 2.0) << what;
        // The leader's start is written directly, so the follower begins at 0 whatever c.start is.
        // An accepted call hands on the final position even when nothing moved: start 1 with rate
        // 0 brings the follower to 1. A refused one sends nothing: start 2 at the top leaves it at
        // 0.
        EXPECT_EQ(consist[1].SCP, c.result ? c.end : 0) << what;
    }
}

TEST(SecondaryController, RefusedWithoutSecondaryControllerOrCab) {
    TTestConsist consist;
    BuildConsist(consist, Body + "Cntrl. MCPN=3\n" + DumbEngine);
    EXPECT_FALSE(consist[0].ScndCtrlUp(1));
    EXPECT_FALSE(consist[0].ScndCtrlDown(1));

    TTestConsist noCab;
    BuildConsist(noCab, Dumb5);
    noCab[0].CabSide = 0;
    noCab[0].SCP = 1;
    EXPECT_FALSE(noCab[0].ScndCtrlUp(1));
    EXPECT_FALSE(noCab[0].ScndCtrlDown(1));
    EXPECT_EQ(noCab[0].SCP, 1);
}

// --- reverser -----------------------------------------------------------------------------------

TEST(Reverser, MovesOneStepPerCallThroughNeutral) {
    TTestConsist consist;
    BuildConsist(consist, Dumb5, 2);
    TMoverParameters& v = consist[0];
    v.ReverserPos = 1;
    struct Step {
        bool forward;
        bool result;
        std::int32_t position;
    };
    // One walk from 1 to -1 and back, each row starting where the last one ended. The refused rows
    // check that the ends hold: a further call at -1 or 1 reports false and keeps the position.
    const std::vector<Step> steps = {
        {false, true, 0}, {false, true, -1}, {false, false, -1},
        {true, true, 0},  {true, true, 1},   {true, false, 1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.forward ? v.DirectionForward() : v.DirectionBackward(), s.result);
        EXPECT_EQ(v.ReverserPos, s.position);
        EXPECT_EQ(consist[1].ReverserPos, s.position) << "the consist follows";
    }
}

TEST(Reverser, RefusedWithTheControllerOpenOrWithoutController) {
    TTestConsist consist;
    BuildConsist(consist, Dumb5);
    consist[0].MCP = 1;
    EXPECT_FALSE(consist[0].DirectionForward());
    EXPECT_FALSE(consist[0].DirectionBackward());
    EXPECT_EQ(consist[0].ReverserPos, 0);

    TTestConsist wagons;
    wagons.Add(Wagon);
    EXPECT_FALSE(wagons[0].DirectionForward());
    EXPECT_FALSE(wagons[0].DirectionBackward());
    EXPECT_EQ(wagons[0].ReverserPos, 0);
}

// --- main switch --------------------------------------------------------------------------------

TEST(MainSwitch, ClosingNeedsControllersAtZeroRestAndRails) {
    struct Case {
        const char* what;
        std::function<void(TMoverParameters&)> prepare;
        bool closes;
    };
    // DmgFlag is a set of bits: 128 prevents closing and 32 does not, so the condition has to test
    // the bit and not compare the whole value with zero.
    const std::vector<Case> cases = {
        {"ready", [](TMoverParameters&) {}, true},
        {"main controller open", [](TMoverParameters& v) { v.MCP = 1; }, false},
        {"secondary controller open", [](TMoverParameters& v) { v.SCP = 1; }, false},
        {"not rested", [](TMoverParameters& v) { v.MainsTimer = 2.0; }, false},
        {"derailed", [](TMoverParameters& v) { v.DmgFlag = 128; }, false},
        {"motor damaged only", [](TMoverParameters& v) { v.DmgFlag = 32; }, true},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(Body + "Cntrl. MCPN=5 SCPN=2 SCDelay=2\n" + DumbEngine);
        // SCDelay is 2 here: a timer of 2.5 lets the switch close and exactly 2.0 does not, so the
        // rest has to be longer than the delay. The value is set before prepare, which lets a case
        // replace it.
        v.MainsTimer = 2.5;
        c.prepare(v);
        const double timerBefore = v.MainsTimer;
        EXPECT_EQ(v.SwitchMain(true), c.closes) << c.what;
        EXPECT_EQ(v.Mains, c.closes) << c.what;
        // Closing starts the timer again from 0. A refused attempt must leave it alone, or
        // repeated attempts would keep putting off the moment when closing is possible.
        // timerBefore is therefore read after prepare.
        EXPECT_EQ(v.MainsTimer, c.closes ? 0.0 : timerBefore) << c.what;
    }
}

TEST(MainSwitch, ClosingReachesTheConsistOpeningDoesNot) {
    TTestConsist consist;
    // Added without BuildConsist, so the switches start open. The two wagons have no main
    // controller and could not close their own, as the next test shows, yet they take the closing
    // from the leader.
    TMoverParameters& v = consist.Add(Dumb5);
    consist.Add(Wagon, 7);
    consist.Add(Wagon, 7);
    v.MainsTimer = 1.0;

    EXPECT_TRUE(v.SwitchMain(true));
    EXPECT_TRUE(consist[1].Mains);
    EXPECT_TRUE(consist[2].Mains);
    EXPECT_FALSE(v.SwitchMain(true)) << "already closed";

    EXPECT_TRUE(v.SwitchMain(false));
    EXPECT_FALSE(v.Mains);
    EXPECT_EQ(v.SoundEvents & 16, 16);
    EXPECT_TRUE(consist[1].Mains);
    EXPECT_TRUE(consist[2].Mains);
    EXPECT_FALSE(v.SwitchMain(false)) << "already open";
    EXPECT_FALSE(v.SwitchMain(true)) << "right after opening the switch has not rested";
    EXPECT_FALSE(v.Mains);
}

TEST(MainSwitch, RefusedWithoutMainController) {
    TTestConsist consist;
    TMoverParameters& wagon = consist.Add(Wagon);
    // The same 1.0 lets the leader close in the test above, so the refusal here comes from the
    // missing controller and not from lack of rest.
    wagon.MainsTimer = 1.0;
    EXPECT_FALSE(wagon.SwitchMain(true));
    EXPECT_FALSE(wagon.Mains);
}

// --- train brake controller ---------------------------------------------------------------------

TEST(TrainBrakeController, PneumaticPositionsSetTheApplyingBitAndAreNotHandedOn) {
    TTestConsist consist;
    BuildConsist(consist, Pneumatic, 2);
    TMoverParameters& v = consist[0];
    struct Step {
        bool up;
        bool result;
        std::int32_t position;
        std::uint8_t brakeState;
    };
    // Bit 1 follows the direction of the last accepted move, not the position: position 1 gives
    // BrakeState 1 when reached from 0 and 0 when reached from 2. The refused call at 2 keeps the
    // bit set.
    const std::vector<Step> steps = {
        {true, true, 1, 1},  {true, true, 2, 1},  {true, false, 2, 1},
        {false, true, 1, 0}, {false, true, 0, 0}, {false, false, 0, 0}, // -1 is Oerlikon's
    };
    for (const Step& s : steps) {
        EXPECT_EQ(s.up ? v.BrakeLevelUp() : v.BrakeLevelDown(), s.result);
        EXPECT_EQ(v.BCP, s.position);
        EXPECT_EQ(v.BrakeState, s.brakeState);
        EXPECT_EQ(consist[1].BCP, 0) << "the pipe carries a pneumatic brake, not a command";
    }
}

TEST(TrainBrakeController, OerlikonReachesThePositionBelowRunning) {
    TTestConsist consist;
    BuildConsist(consist, Oerlikon);
    TMoverParameters& v = consist[0];
    EXPECT_TRUE(v.BrakeLevelDown());
    EXPECT_EQ(v.BCP, -1);
    EXPECT_FALSE(v.BrakeLevelDown());
    EXPECT_EQ(v.BCP, -1);
    EXPECT_TRUE(v.BrakeLevelUp());
    EXPECT_EQ(v.BCP, 0);
}

TEST(TrainBrakeController, ElectroPneumaticPositionsAreHandedOn) {
    TTestConsist consist;
    BuildConsist(consist, ElectroPneumatic, 2);
    TMoverParameters& v = consist[0];
    v.BrakeState = 2; // cut out: overwritten by an electro-pneumatic position all the same
    EXPECT_TRUE(v.BrakeLevelUp());
    EXPECT_EQ(v.BrakeState, 1);
    EXPECT_EQ(consist[1].BCP, 1);
    EXPECT_TRUE(v.BrakeLevelUp());
    EXPECT_EQ(consist[1].BCP, 2);
    EXPECT_TRUE(v.BrakeLevelDown());
    EXPECT_TRUE(v.BrakeLevelDown());
    EXPECT_EQ(v.BCP, 0);
    EXPECT_EQ(v.BrakeState, 0);
    EXPECT_EQ(consist[1].BCP, 0);
}

TEST(TrainBrakeController, CutOutBrakeKeepsItsStateInPneumaticPositions) {
    TTestConsist consist;
    BuildConsist(consist, Pneumatic);
    TMoverParameters& v = consist[0];
    // With 2 set, a step up does not add the applying bit, which would give 3, though the
    // controller itself moves to 1. In the test above an electro-pneumatic position turns the same
    // 2 into 1.
    v.BrakeState = 2;
    EXPECT_TRUE(v.BrakeLevelUp());
    EXPECT_EQ(v.BCP, 1);
    EXPECT_EQ(v.BrakeState, 2);
    EXPECT_TRUE(v.BrakeLevelDown());
    EXPECT_EQ(v.BrakeState, 2);
}

TEST(TrainBrakeController, StepDownReleasesTheEmergencyBrakeOfTheConsist) {
    TTestConsist consist;
    BuildConsist(consist, Pneumatic, 2);
    // Position 1 is needed because this vehicle refuses a step down from 0. The release reaches
    // the second vehicle although a pneumatic position is not handed on, so the two are passed on
    // separately.
    consist[0].BCP = 1;
    consist[0].EmergencyBrake = true;
    consist[1].EmergencyBrake = true;
    EXPECT_TRUE(consist[0].BrakeLevelDown());
    EXPECT_FALSE(consist[0].EmergencyBrake);
    EXPECT_FALSE(consist[1].EmergencyBrake);
}

TEST(TrainBrakeController, RefusedWithoutController) {
    TTestConsist consist;
    BuildConsist(consist, Dumb5);
    consist[0].BCP = 0;
    EXPECT_FALSE(consist[0].BrakeLevelUp());
    EXPECT_FALSE(consist[0].BrakeLevelDown());
    EXPECT_EQ(consist[0].BCP, 0);
    EXPECT_EQ(consist[0].BrakeState, 0);
}

// --- local brake, sander, anti-slip brake -------------------------------------------------------

TEST(LocalBrake, StaysBetweenZeroAndTen) {
    struct Case {
        bool up;
        std::uint8_t start;
        std::uint8_t rate;
        bool result;
        std::uint8_t end;
    };
    // A rate that would overshoot is cut off and still succeeds: 9 with rate 3 ends at 10. Rate 0
    // upwards reports true without moving. LocalBrakeDown takes no rate and goes down by one, so
    // the rate in those rows is unused.
    const std::vector<Case> cases = {
        {true, 9, 3, true, 10}, {true, 10, 1, false, 10}, {true, 0, 3, true, 3},
        {true, 4, 0, true, 4},  {false, 5, 0, true, 4},   {false, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(Wagon);
        v.LBP = c.start;
        EXPECT_EQ(c.up ? v.LocalBrakeUp(c.rate) : v.LocalBrakeDown(), c.result)
            << c.up << " " << int(c.start);
        // A uint8_t normally prints as a character, so the cast is needed to see the position in a
        // failure message.
        EXPECT_EQ(v.LBP, c.end) << c.up << " " << int(c.start);
    }
}

TEST(Sander, SwitchesWhileThereIsSandCapacity) {
    struct Case {
        const char* what;
        bool hasSander;
        double sandLevel;
        bool onBefore;
        bool result;
        bool onAfter;
    };
    // The result tells whether there is a sander, not whether it now runs: with a level of 0 the
    // call reports true and SandOn stays false. The capacity comes from SandCap=100 in Body, which
    // Wagon lacks.
    const std::vector<Case> cases = {
        {"switch on", true, 100.0, false, true, true},
        {"switch off", true, 100.0, true, true, false},
        {"no sand left", true, 0.0, false, true, false},
        {"no sander", false, 0.0, false, false, false},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(c.hasSander ? Dumb5 : Wagon);
        v.SandLevel = c.sandLevel;
        v.SandOn = c.onBefore;
        EXPECT_EQ(v.SandSwitch(), c.result) << c.what;
        EXPECT_EQ(v.SandOn, c.onAfter) << c.what;
    }
}

TEST(AntiSlipBrake, PuffsEightPercentBelowTwentyPercentOfTheMaximum) {
    const std::string manual =
        BrakedVehicle("Brake: MaxBP=0.5 BCN=1 BCR=0.2\n", "Pneumatic", false, "ASB=Manual");
    const std::string none = BrakedVehicle("Brake: MaxBP=0.5 BCN=1 BCR=0.2\n", "Pneumatic", false);
    struct Case {
        std::string text;
        double before;
        bool result;
        double after;
    };
    // With MaxBP=0.5 a puff is 0.04 and the limit is 0.1. The limit is tested before the puff and
    // does not cap the sum: 0.09 is below it and ends at 0.13.
    const std::vector<Case> cases = {
        {manual, 0.09, true, 0.13},
        {manual, 0.0, true, 0.04},
        {manual, 0.1, true, 0.1}, // 20 % reached: the button works, nothing is added
        {none, 0.0, false, 0.0},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(c.text);
        v.BrakePress = c.before;
        EXPECT_EQ(v.AntiSlipBrake(), c.result) << c.before;
        EXPECT_NEAR(v.BrakePress, c.after, 1e-12) << c.before;
    }
}

TEST(AntiSlipButton, WorksSanderAndAntiSlipBrakeTogether) {
    const std::string brake = "Brake: MaxBP=0.5 BCN=1 BCR=0.2\n";
    struct Case {
        const char* what;
        std::string text;
        bool result;
        bool sandOn;
        double brakePress;
    };
    // The button reports true when at least one of the two devices works. The brake-only text is
    // assembled from Wagon because BrakedVehicle starts with Body, whose SandCap would add a
    // sander. A pressure of 0.04 is one puff from zero.
    const std::vector<Case> cases = {
        {"both", BrakedVehicle(brake, "Pneumatic", false, "ASB=Manual"), true, true, 0.04},
        {"sander only", BrakedVehicle(brake, "Pneumatic", false), true, true, 0.0},
        {"brake only",
         Wagon + brake + "Cntrl. BrakeSystem=Pneumatic BCPN=2 ASB=Manual\n" + BrakeRows(false),
         true, false, 0.04},
        {"neither", Wagon, false, false, 0.0},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(c.text);
        EXPECT_EQ(v.AntiSlipButton(), c.result) << c.what;
        EXPECT_EQ(v.SandOn, c.sandOn) << c.what;
        EXPECT_NEAR(v.BrakePress, c.brakePress, 1e-12) << c.what;
    }
}

// --- brake release, overload reset, automatic relay ---------------------------------------------

TEST(BrakeRelease, RequestedOnceUntilTheControllerMoves) {
    TTestConsist consist;
    BuildConsist(consist, Pneumatic);
    TMoverParameters& v = consist[0];
    EXPECT_TRUE(v.BrakeRelease());
    EXPECT_EQ(v.BrakeState, 4);
    EXPECT_FALSE(v.BrakeRelease()) << "already requested";
    EXPECT_EQ(v.BrakeState, 4);
    // The step up drops the release bit 4 and sets the applying bit 1, so 4 becomes 1. A new
    // request then adds 4 and keeps the other bit, giving 5.
    EXPECT_TRUE(v.BrakeLevelUp());
    EXPECT_EQ(v.BrakeState, 1) << "the controller ends the release";
    EXPECT_TRUE(v.BrakeRelease());
    EXPECT_EQ(v.BrakeState, 5);
}

TEST(BrakeRelease, RefusedWhenCutOutOrWithoutController) {
    TTestConsist cutOut;
    BuildConsist(cutOut, Pneumatic);
    cutOut[0].BrakeState = 2;
    EXPECT_FALSE(cutOut[0].BrakeRelease());
    EXPECT_EQ(cutOut[0].BrakeState, 2);

    TTestConsist noBrake;
    BuildConsist(noBrake, Dumb5);
    EXPECT_FALSE(noBrake[0].BrakeRelease());
    EXPECT_EQ(noBrake[0].BrakeState, 0);
}

TEST(OverloadReset, NeedsATrippedRelayTheControllerAtZeroAndTheMainSwitch) {
    struct Case {
        const char* what;
        std::function<void(TMoverParameters&)> prepare;
        bool result;
    };
    // The rows change one thing from a state that allows the reset, so a failure points to a
    // single condition. The engine type is replaced after the SeriesMotor text is loaded, which
    // keeps the rest of the vehicle equal.
    const std::vector<Case> cases = {
        {"ready", [](TMoverParameters&) {}, true},
        {"not tripped", [](TMoverParameters& v) { v.OverloadTripped = false; }, false},
        {"relay not at zero", [](TMoverParameters& v) { v.MCAP = 1; }, false},
        {"main switch open", [](TMoverParameters& v) { v.Mains = false; }, false},
        {"not a series motor", [](TMoverParameters& v) { v.EngineType = TEngineType::Dumb; },
         false},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        BuildConsist(consist, SeriesMotor);
        TMoverParameters& v = consist[0];
        v.OverloadTripped = true;
        c.prepare(v);
        const bool trippedBefore = v.OverloadTripped;
        EXPECT_EQ(v.ResetOverload(), c.result) << c.what;
        EXPECT_EQ(v.OverloadTripped, c.result ? false : trippedBefore) << c.what;
        // The whole value is compared: a reset raises bits 16 and 1 together, which makes 17, and
        // a refused one raises none.
        EXPECT_EQ(v.SoundEvents, c.result ? 17 : 0) << c.what;
    }
}

TEST(AutoRelayToggle, SwitchesOnlyAnOptionalRelayAndHandsItOn) {
    TTestConsist consist;
    BuildConsist(consist, Body + "Cntrl. MCPN=3 AutoRelay=Optional\n" + DumbEngine, 2);
    EXPECT_TRUE(consist[0].AutoRelayToggle());
    EXPECT_TRUE(consist[0].AutoRelayOn);
    EXPECT_TRUE(consist[1].AutoRelayOn);
    EXPECT_TRUE(consist[0].AutoRelayToggle());
    EXPECT_FALSE(consist[0].AutoRelayOn);
    EXPECT_FALSE(consist[1].AutoRelayOn);

    struct Case {
        const char* relay;
        bool on;
    };
    // Yes and None fix the relay on or off. Checking the value as well as the result catches a
    // toggle that reports false but has already changed the relay.
    for (const Case& c : {Case{"Yes", true}, Case{"None", false}}) {
        TTestConsist other;
        BuildConsist(other, Body + "Cntrl. MCPN=3 AutoRelay=" + c.relay + "\n" + DumbEngine);
        EXPECT_FALSE(other[0].AutoRelayToggle()) << c.relay;
        EXPECT_EQ(other[0].AutoRelayOn, c.on) << c.relay;
    }
}
