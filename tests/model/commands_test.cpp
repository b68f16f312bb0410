// Commands between coupled vehicles: the command slot, passing along control-coupled
// neighbours, the table of commands a vehicle executes, the emergency brake switch, cab
// activation, loading and unloading.
#include "consist_fixture.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Screw couplers on both ends, so that vehicles can be coupled with the mechanical bit.
const std::string Buffers =
    "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 FmaxB=1000\n";

// A powered vehicle: main controller 0..5, secondary 0..2, pneumatic train brake -1..2.
std::string Locomotive(const std::string& moreControls = "") {
    // The text goes from one keyword line to the next. moreControls lands at the end of the
    // "Cntrl." line, before its newline, so extra keys such as "AutoRelay=Yes" belong to that line
    // and must not contain a line break themselves. The four rows straight after it are the brake
    // positions -1, 0, 1 and 2, so they have to change together with BCPN.
    return "Param. Category=train M=80000 Vmax=100 PWR=2000\n"
           "Dimensions: L=16 H=4 W=3\n" +
           Buffers + "Cntrl. BrakeSystem=Pneumatic BCPN=2 MCPN=5 SCPN=2 " + moreControls +
           "\n"
           "-1 0.5 0 1 Pneumatic\n"
           "0 0.5 0 1 Pneumatic\n"
           "1 0.45 0.1 1 Pneumatic\n"
           "2 0.3 0.4 1 Pneumatic\n"
           "Engine: EngineType=Dumb Ftmax=200\n";
}

// An unpowered vehicle without controllers or brake system, 14 m long.
const std::string Wagon = "Param. Category=train M=20000 Vmax=100\n"
                          "Dimensions: L=14 H=4 W=3\n" +
                          Buffers;

// A wagon taking up to 20 t (30 t overloaded) of coal or gravel at 2 t/s, giving 4 t/s.
const std::string CoalWagon = Wagon + "Load: LoadAccepted=coal,gravel MaxLoad=20 LoadQ=t "
                                      "OverLoadFactor=0.5 LoadSpeed=2 UnLoadSpeed=4\n";

// The flags go to each Add call. The tests use 7 where control commands must travel and 3 where
// they must not: 7 is 3 plus the control bit 4.
void AddLocomotives(TTestConsist& consist, int count, std::uint8_t flags) {
    for (int k = 0; k < count; ++k)
        consist.Add(Locomotive(), flags);
}

// A vehicle with an open main switch refuses to pass commands on, even when it is the last one and
// has no neighbour to send to. Tests that expect an empty slot after a pass therefore close the
// switch on the whole consist, the end vehicles included.
void CloseAllMains(TTestConsist& consist) {
    for (int k = 0; k < consist.Size(); ++k)
        consist[k].Mains = true;
}

// Empty means that the text, both values and all three coordinates are back to zero. Clearing only
// the command text would leave an old value or location behind, and this check would fail.
bool SlotIsEmpty(const TMoverParameters& v) {
    const TCommand& c = v.CommandSlot;
    return c.Command.empty() && c.CVal1 == 0.0 && c.CVal2 == 0.0 && c.Location.X == 0.0 &&
           c.Location.Y == 0.0 && c.Location.Z == 0.0;
}

// Exact comparison of the doubles is intended: a kept command must hold the very values that were
// sent, not truncated or clamped ones. The location is not compared here; tests that care about it
// check it separately.
void ExpectSlot(const TMoverParameters& v, const std::string& command, double cval1, double cval2) {
    EXPECT_EQ(v.CommandSlot.Command, command) << v.Name;
    EXPECT_EQ(v.CommandSlot.CVal1, cval1) << v.Name;
    EXPECT_EQ(v.CommandSlot.CVal2, cval2) << v.Name;
}

// Stores a command in the vehicle's slot and executes it as the motion step does.
bool Execute(TMoverParameters& v, const std::string& command, double cval1, double cval2,
             const TPosition& location = {}) {
    // The result tells whether the command is finished and its slot cleared. False means that it
    // stays in the slot to be tried again, so callers usually check the slot next.
    v.StoreCommand(command, cval1, cval2, location);
    return v.ExecuteQueuedCommand();
}

} // namespace

// --- the command slot ---------------------------------------------------------------------------

TEST(CommandSlot, StoreCommandReplacesAnUnexecutedCommandAndLeavesTheLoadTimer) {
    // The two stored commands differ in text, values and location, so any part left over from the
    // first would show. LoadTimer must survive the overwrite: the loading tests rely on
    // StoreCommand not touching it.
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Wagon);
    v.StoreCommand("SetVelocity", 40.0, 0.0, TPosition{100.0, 2.0, 1.0});
    v.LoadTimer = 5.0;
    v.StoreCommand("Load=coal", 3.0, 1.0, TPosition{7.0, 0.0, 0.0});
    ExpectSlot(v, "Load=coal", 3.0, 1.0);
    EXPECT_EQ(v.CommandSlot.Location.X, 7.0);
    EXPECT_EQ(v.CommandSlot.Location.Y, 0.0);
    EXPECT_EQ(v.CommandSlot.Location.Z, 0.0);
    EXPECT_EQ(v.LoadTimer, 5.0);
}

// A command counts as identical only if the text and both values match; one difference is enough
// to store it. Storing through this method restarts LoadTimer at 0 but keeps the location already
// in the slot, while StoreCommand replaces the location and leaves the timer alone.
TEST(CommandSlot, QueueInternalCommandRefusesOnlyTheIdenticalCommand) {
    struct Case {
        const char* command;
        double cval1;
        double cval2;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"MainCtrl", 2.0, 1.0, false}, // same text and values
        {"ScndCtrl", 2.0, 1.0, true},
        {"MainCtrl", 3.0, 1.0, true},
        {"MainCtrl", 2.0, -1.0, true},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(Wagon);
        v.StoreCommand("MainCtrl", 2.0, 1.0, TPosition{5.0, 0.0, 0.0});
        v.LoadTimer = 4.0;
        EXPECT_EQ(v.QueueInternalCommand(c.command, c.cval1, c.cval2), c.stored) << c.command;
        // This holds for the refused case as well, because the command offered there equals the
        // one already held.
        ExpectSlot(v, c.command, c.cval1, c.cval2);
        EXPECT_EQ(v.LoadTimer, c.stored ? 0.0 : 4.0) << c.command;
        EXPECT_EQ(v.CommandSlot.Location.X, 5.0) << "a queued command keeps the location";
    }
}

TEST(CommandSlot, FinishedCommandIsClearedUnknownCommandStays) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive());
    v.Mains = true;
    EXPECT_FALSE(v.ExecuteQueuedCommand()) << "empty slot";

    // SetVelocity is never finished by the vehicle itself, so repeated execution must leave the
    // text, values and location untouched. The MainCtrl further down then overwrites it, finishes,
    // and clears the slot together with its location.
    v.StoreCommand("SetVelocity", 40.0, 0.0, TPosition{300.0, 0.0, 0.0});
    EXPECT_FALSE(v.ExecuteQueuedCommand());
    EXPECT_FALSE(v.ExecuteQueuedCommand()) << "an order waits for the driver at every tick";
    ExpectSlot(v, "SetVelocity", 40.0, 0.0);
    EXPECT_EQ(v.CommandSlot.Location.X, 300.0);

    EXPECT_TRUE(Execute(v, "MainCtrl", 3.0, 1.0, TPosition{1.0, 2.0, 3.0}));
    EXPECT_EQ(v.MCP, 3);
    EXPECT_TRUE(SlotIsEmpty(v));
}

// --- passing along the consist ------------------------------------------------------------------

TEST(CommandPassing, MainCtrlUpReachesEveryVehicleOfTheConsist) {
    // The first vehicle steps its own controller and sends the resulting position toward end 2.
    // Each follower applies it and hands it on before its slot is cleared. The step timer drops
    // from 2.0 to 0 only because the whole pass succeeded; the blocked consist further down keeps
    // its 2.0.
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    CloseAllMains(consist);
    consist[0].CtrlStepTimer = 2.0;
    EXPECT_TRUE(consist[0].MainCtrlUp(1));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(consist[k].MCP, 1) << k;
        EXPECT_TRUE(SlotIsEmpty(consist[k])) << k;
    }
    EXPECT_EQ(consist[0].CtrlStepTimer, 0.0);
}

TEST(CommandPassing, AnOpenMainSwitchKeepsTheCommandAndStopsItThere) {
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    CloseAllMains(consist);
    consist[1].Mains = false;

    // The failure travels back to the sender: vehicle 1 sets its controller to 3, its own pass to
    // vehicle 2 is refused by the open switch, so its command is unfinished and the first pass
    // returns false.
    EXPECT_FALSE(consist[0].PassToCoupled("MainCtrl", 3.0, 1.0));
    EXPECT_EQ(consist[1].MCP, 3) << "the blocked vehicle applies the command itself";
    ExpectSlot(consist[1], "MainCtrl", 3.0, 1.0);
    EXPECT_EQ(consist[2].MCP, 0) << "the vehicles behind receive nothing";
    EXPECT_TRUE(SlotIsEmpty(consist[2]));

    // The motion step retries the kept command until the pass goes through.
    EXPECT_FALSE(consist[1].ExecuteQueuedCommand());
    ExpectSlot(consist[1], "MainCtrl", 3.0, 1.0);
    // Closing the switch is all the retry needs. Vehicle 1 applies position 3 once more, which
    // changes nothing because the value is absolute, then passes it to vehicle 2 and clears its
    // slot.
    consist[1].Mains = true;
    EXPECT_TRUE(consist[1].ExecuteQueuedCommand());
    EXPECT_TRUE(SlotIsEmpty(consist[1]));
    EXPECT_EQ(consist[2].MCP, 3);
}

TEST(CommandPassing, ControlReportsABlockedConsistAndTheNewerCommandReplacesTheOlder) {
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    CloseAllMains(consist);
    consist[1].Mains = false;
    consist[0].CtrlStepTimer = 2.0;

    // The leading vehicle still moves its own controller to 1 although the result is false, so
    // false does not mean that nothing happened. The timer keeps its 2.0 because the command did
    // not get through.
    EXPECT_FALSE(consist[0].MainCtrlUp(1));
    EXPECT_EQ(consist[0].MCP, 1);
    EXPECT_EQ(consist[0].CtrlStepTimer, 2.0);
    EXPECT_EQ(consist[1].MCP, 1);
    EXPECT_EQ(consist[2].MCP, 0);
    // "ScndCtrl" followed "MainCtrl" into the one slot of the blocked vehicle.
    ExpectSlot(consist[1], "ScndCtrl", 0.0, 1.0);
}

TEST(CommandPassing, NegativeDirectionTravelsTowardEnd1) {
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    CloseAllMains(consist);
    // The sign of the second value selects the end to send through: positive for end 2, negative
    // for end 1. The first value is the reverser position and only happens to be -1 as well; the
    // two are independent.
    EXPECT_TRUE(consist[2].PassToCoupled("Direction", -1.0, -1.0));
    EXPECT_EQ(consist[0].ReverserPos, -1);
    EXPECT_EQ(consist[1].ReverserPos, -1);
    EXPECT_EQ(consist[2].ReverserPos, 0) << "the sender is not changed by its own pass";
}

TEST(CommandPassing, ControlCommandsNeedTheControlBit) {
    // Vehicle 1 is coupled to the leading one with flags 7, vehicle 2 to vehicle 1 with 3.
    TTestConsist consist;
    // Flags 3 lack the control bit 4, so the chain ends after vehicle 1 for control commands
    // although vehicle 2 is coupled. Vehicle 1 then finishes its command, since having nobody to
    // send to is not a failure.
    consist.Add(Locomotive());
    consist.Add(Locomotive(), 7);
    consist.Add(Locomotive(), 3);
    CloseAllMains(consist);
    EXPECT_TRUE(consist[0].MainCtrlUp(1));
    EXPECT_EQ(consist[1].MCP, 1);
    EXPECT_EQ(consist[2].MCP, 0);
    EXPECT_TRUE(SlotIsEmpty(consist[2]));

    EXPECT_TRUE(consist[1].PassToCoupled("MainCtrl", 4.0, 1.0)) << "nothing sent is success";
    EXPECT_EQ(consist[2].MCP, 0);
}

// The sender's own state is enough to refuse: without a direction no end can be selected, and NaN
// is neither above nor below zero. In each case the neighbour must be left untouched, with its
// controller at 0 and its slot empty.
TEST(CommandPassing, RefusedWithoutADirectionOrWithTheMainSwitchOpen) {
    struct Case {
        const char* what;
        double cval2;
        bool mains;
    };
    const std::vector<Case> cases = {
        {"no direction", 0.0, true},
        {"direction NaN", std::numeric_limits<double>::quiet_NaN(), true},
        {"main switch open", 1.0, false},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        AddLocomotives(consist, 2, 7);
        CloseAllMains(consist);
        consist[0].Mains = c.mains;
        EXPECT_FALSE(consist[0].PassToCoupled("MainCtrl", 2.0, c.cval2)) << c.what;
        EXPECT_EQ(consist[1].MCP, 0) << c.what;
        EXPECT_TRUE(SlotIsEmpty(consist[1])) << c.what;
    }
}

TEST(CommandPassing, ALinkToAnEmptySlotIsTheEndOfTheConsist) {
    TVehicleSlot nothing; // declared first: outlives the link that points to it
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive());
    v.Mains = true;
    // Both ends get the control bit, so it is the absence of a vehicle in the slot that ends the
    // pass, not a missing coupling flag. ActivateCab sends both ways and has to cope with both of
    // these links.
    ASSERT_TRUE(v.CoupleTo(2, &nothing, 4));
    ASSERT_TRUE(v.CoupleTo(1, &nothing, 4));
    EXPECT_TRUE(v.PassToCoupled("MainCtrl", 1.0, 1.0));
    EXPECT_TRUE(v.PassToCoupled("MainCtrl", 1.0, -1.0));
    EXPECT_TRUE(v.ActivateCab("CabActivisation", 2.0));
}

TEST(CommandPassing, NeighbourHoldingTheIdenticalCommandDoesNotRunItAgain) {
    TTestConsist consist;
    AddLocomotives(consist, 2, 7);
    CloseAllMains(consist);
    // Queuing only puts the command in the slot and does not execute it, so MCP is still 0. The
    // identical command that follows is therefore not run, yet the pass counts as success.
    // Changing the value from 2 to 4 makes it a new command, which runs and clears the slot.
    ASSERT_TRUE(consist[1].QueueInternalCommand("MainCtrl", 2.0, 1.0));

    EXPECT_TRUE(consist[0].PassToCoupled("MainCtrl", 2.0, 1.0));
    EXPECT_EQ(consist[1].MCP, 0);
    ExpectSlot(consist[1], "MainCtrl", 2.0, 1.0);

    EXPECT_TRUE(consist[0].PassToCoupled("MainCtrl", 4.0, 1.0)) << "a different value runs";
    EXPECT_EQ(consist[1].MCP, 4);
    EXPECT_TRUE(SlotIsEmpty(consist[1]));
}

TEST(CommandPassing, ReachesTheLastOfThirtyOneVehicles) {
    TTestConsist consist;
    AddLocomotives(consist, TTestConsist::MaxVehicles, 7);
    CloseAllMains(consist);
    // Two different controls are sent one after the other through the longest consist. The second
    // needs the slots emptied by the first, and the last vehicle must end with both the reverser
    // and the controller at 1.
    EXPECT_TRUE(consist[0].DirectionForward());
    EXPECT_TRUE(consist[0].MainCtrlUp(1));
    const TMoverParameters& last = consist[TTestConsist::MaxVehicles - 1];
    EXPECT_EQ(last.MCP, 1);
    EXPECT_EQ(last.ReverserPos, 1);
    EXPECT_TRUE(SlotIsEmpty(last));
}

TEST(CommandPassing, EndsOnARingOfVehicles) {
    // Not a consist the bench builds: the last vehicle's end 2 leads back to the first one.
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    CloseAllMains(consist);
    // With the control bit on this link the command can come round to the vehicle that sent it, so
    // the pass has to end by itself. MainCtrl carries an absolute position rather than a step, so
    // every controller must show 1 however often the command arrives.
    ASSERT_TRUE(consist[2].CoupleTo(2, consist.Slot(0), 4));
    EXPECT_TRUE(consist[0].MainCtrlUp(1));
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(consist[k].MCP, 1) << k;
}

// --- the command table --------------------------------------------------------------------------

TEST(CommandTable, StateCommandsOnAStandaloneVehicle) {
    using Field = std::function<double(const TMoverParameters&)>;
    // These accessors turn integer and boolean fields alike into double, so that one table with a
    // single expected column can cover all the commands.
    const Field mcp = [](const TMoverParameters& v) { return v.MCP; };
    const Field scp = [](const TMoverParameters& v) { return v.SCP; };
    const Field bcp = [](const TMoverParameters& v) { return v.BCP; };
    const Field mains = [](const TMoverParameters& v) { return v.Mains; };
    const Field reverser = [](const TMoverParameters& v) { return v.ReverserPos; };
    const Field autoRelay = [](const TMoverParameters& v) { return v.AutoRelayOn; };
    struct Case {
        std::string controls; // extra "Cntrl." keys of the vehicle
        bool mainsBefore;
        const char* command;
        double cval1;
        bool finished;
        Field field;
        double expected;
    };
    const std::vector<Case> cases = {
        {"", true, "MainCtrl", 3.0, true, mcp, 3.0},
        {"", true, "MainCtrl", 3.9, true, mcp, 3.0},  // truncated toward zero
        {"", true, "MainCtrl", 6.0, true, mcp, 0.0},  // above MCPN: kept, still passed on
        {"", true, "MainCtrl", -1.0, true, mcp, 0.0}, // below 0: kept
        {"", true, "ScndCtrl", 2.0, true, scp, 2.0},
        {"", true, "ScndCtrl", 3.0, true, scp, 0.0},
        {"", true, "BrakeCtrl", -1.0, true, bcp, -1.0}, // the position below running
        {"", true, "BrakeCtrl", 2.0, true, bcp, 2.0},
        {"", true, "BrakeCtrl", 3.0, false, bcp, 0.0}, // above BCPN: kept in the slot
        {"", true, "BrakeCtrl", -2.0, false, bcp, 0.0},
        {"", true, "Direction", -1.0, true, reverser, -1.0},
        {"", true, "Direction", 1.0, true, reverser, 1.0},
        {"", false, "MainSwitch", 1.0, true, mains, 1.0},
        // Opened, and then the pass is refused by the open switch: the command stays.
        {"", true, "MainSwitch", 0.5, false, mains, 0.0},
        {"AutoRelay=Optional", true, "AutoRelaySwitch", 1.0, true, autoRelay, 1.0},
        // The command sets what an optional relay would: a relay that is always on goes off.
        {"AutoRelay=Yes", true, "AutoRelaySwitch", 1.0, true, autoRelay, 0.0},
        {"", true, "SetVelocity", 3.0, false, mcp, 0.0}, // an order for the driver
        {"", true, "mainctrl", 3.0, false, mcp, 0.0},    // names are case-sensitive
    };
    // The direction is fixed at 1.0 and there is no neighbour, so with the main switch closed the
    // pass succeeds trivially. Whether a command finishes then depends on its name and value,
    // except for MainSwitch, which changes the very switch that the pass depends on.
    for (const Case& c : cases) {
        const std::string what =
            std::string(c.command) + " " + std::to_string(c.cval1) + " " + c.controls;
        TTestConsist consist;
        TMoverParameters& v = consist.Add(Locomotive(c.controls));
        v.Mains = c.mainsBefore;
        EXPECT_EQ(Execute(v, c.command, c.cval1, 1.0), c.finished) << what;
        EXPECT_EQ(c.field(v), c.expected) << what;
        // A finished command must leave nothing behind, while an unfinished one must stay with its
        // raw values, for example BrakeCtrl with 3.0 and not a value limited to BCPN.
        if (c.finished)
            EXPECT_TRUE(SlotIsEmpty(v)) << what;
        else
            ExpectSlot(v, c.command, c.cval1, 1.0);
    }
}

TEST(CommandTable, OutOfRangeMainCtrlIsPassedOnButBrakeCtrlIsNot) {
    TTestConsist consist;
    AddLocomotives(consist, 2, 7);
    CloseAllMains(consist);
    consist[1].MCPN = 9; // the follower has a longer controller

    EXPECT_TRUE(consist[0].PassToCoupled("MainCtrl", 8.0, 1.0));
    EXPECT_EQ(consist[1].MCP, 8);
    // The value 9 is above the sender's MCPN of 5 and leaves its own controller at 0, yet it still
    // reaches the follower, whose MCPN is 9. Mixed consists depend on this: each vehicle judges
    // the range for itself.
    EXPECT_TRUE(Execute(consist[0], "MainCtrl", 9.0, 1.0));
    EXPECT_EQ(consist[0].MCP, 0);
    EXPECT_EQ(consist[1].MCP, 9);

    // A BCPN of 5 would let the follower accept position 4. Its brake staying at 0 thus proves
    // that the command never arrived, rather than that it arrived and was rejected.
    consist[1].BCPN = 5;
    EXPECT_FALSE(Execute(consist[0], "BrakeCtrl", 4.0, 1.0));
    EXPECT_EQ(consist[1].BCP, 0);
    EXPECT_TRUE(SlotIsEmpty(consist[1]));
}

// Each vehicle sets its switch before it passes the command on. With 1.0 a wagon closes its switch
// first, and so is able to hand the command further. With 0.5 the first wagon opens its switch,
// which blocks its own pass: it keeps the command, and the second wagon stays closed.
TEST(CommandTable, MainSwitchWorksOnWagonsToo) {
    TTestConsist consist;
    consist.Add(Locomotive());
    consist.Add(Wagon, 7);
    consist.Add(Wagon, 7);
    consist[0].Mains = true;

    EXPECT_TRUE(consist[0].PassToCoupled("MainSwitch", 1.0, 1.0));
    EXPECT_TRUE(consist[1].Mains);
    EXPECT_TRUE(consist[2].Mains);

    EXPECT_FALSE(consist[0].PassToCoupled("MainSwitch", 0.5, 1.0));
    EXPECT_FALSE(consist[1].Mains);
    ExpectSlot(consist[1], "MainSwitch", 0.5, 1.0);
    EXPECT_TRUE(consist[2].Mains) << "an opened switch passes nothing on";
}

TEST(CommandTable, CabActivisationSetsTheCabOfPoweredVehiclesOnly) {
    TTestConsist consist;
    consist.Add(Locomotive());
    consist.Add(Wagon, 7);
    consist.Add(Locomotive(), 7);
    CloseAllMains(consist);
    struct Case {
        double cab;
        std::int32_t cabSide;
    };
    // The value is truncated and then mapped: 1 gives -1, 2 gives 1 and 3 gives 0, while 2.5
    // counts as 2. The consist is shared by all the cases, and their order makes each expected
    // side differ from the one before, so a command that had no effect would be noticed.
    const std::vector<Case> cases = {{2.0, 1}, {1.0, -1}, {3.0, 0}, {2.5, 1}};
    for (const Case& c : cases) {
        EXPECT_TRUE(consist[0].PassToCoupled("CabActivisation", c.cab, 1.0)) << c.cab;
        EXPECT_EQ(consist[1].CabSide, 0) << "a wagon has no cab, yet passes the command on";
        EXPECT_EQ(consist[2].CabSide, c.cabSide) << c.cab;
    }
}

TEST(CommandTable, SetDamageSetsOnceAndClears) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Wagon);
    consist.Add(Wagon, 7);
    v.Mains = true;
    // The steps build on one another in the same vehicle: 128, then 128 + 32 = 160, then both bits
    // cleared at once. The second value is the action here, not a direction of travel. A step that
    // changes nothing is unfinished and keeps its command, which the next Execute overwrites.
    struct Step {
        double bits;
        double action; // +1 set, -1 clear
        bool finished;
        std::uint8_t dmgFlag;
    };
    const std::vector<Step> steps = {
        {128.0, 1.0, true, 128}, {128.0, 1.0, false, 128}, // nothing to change: kept in the slot
        {32.0, 1.0, true, 160},  {160.0, -1.0, true, 0},
        {4.0, 0.0, false, 0},   // neither set nor clear
        {256.0, 1.0, false, 0}, // no such damage bit
        {4.0, -1.0, false, 0},  // not set: nothing to clear
    };
    for (const Step& s : steps) {
        EXPECT_EQ(Execute(v, "SetDamage", s.bits, s.action), s.finished)
            << s.bits << " " << s.action;
        EXPECT_EQ(v.DmgFlag, s.dmgFlag) << s.bits << " " << s.action;
        EXPECT_EQ(SlotIsEmpty(v), s.finished) << s.bits << " " << s.action;
    }
    EXPECT_EQ(consist[1].DmgFlag, 0) << "damage is never passed on";
    EXPECT_TRUE(SlotIsEmpty(consist[1]));
}

TEST(CommandTable, EmergencyBrakeReleaseWaitsForAStandstill) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive());
    consist.Add(Locomotive(), 7);
    v.Mains = true;
    // The second value of 0.0 would make PassToCoupled refuse, so finishing here shows that the
    // command does not depend on passing. Applying works at any speed; only the release has to
    // wait.
    v.Velocity = 1.0;
    EXPECT_TRUE(Execute(v, "Emergency_brake", 1.0, 0.0));
    EXPECT_TRUE(v.EmergencyBrake);
    EXPECT_FALSE(consist[1].EmergencyBrake) << "never passed on";

    EXPECT_FALSE(Execute(v, "Emergency_brake", 0.0, 0.0));
    EXPECT_FALSE(v.ExecuteQueuedCommand()) << "retried at the next tick, still moving";
    EXPECT_TRUE(v.EmergencyBrake);
    ExpectSlot(v, "Emergency_brake", 0.0, 0.0);

    v.Velocity = 0.05;
    EXPECT_TRUE(v.ExecuteQueuedCommand());
    EXPECT_FALSE(v.EmergencyBrake);
    EXPECT_TRUE(SlotIsEmpty(v));
}

TEST(EmergencyBrakeSwitch, AppliesOnceAndReleasesBelowOneTenthMetrePerSecond) {
    struct Case {
        const char* what;
        bool hasBrake;
        double velocity;
        bool appliedBefore;
        bool state;
        bool result;
        bool appliedAfter;
    };
    const std::vector<Case> cases = {
        {"apply", true, 5.0, false, true, true, true},
        {"apply twice", true, 5.0, true, true, false, true},
        {"release at 0.1 m/s", true, 0.1, true, false, false, true},
        {"release at 0.05 m/s", true, 0.05, true, false, true, false},
        {"release backing at 0.05 m/s", true, -0.05, true, false, true, false},
        {"release backing at 0.2 m/s", true, -0.2, true, false, false, true},
        {"release when already clear", true, 0.0, false, false, true, false},
        {"no brake system", false, 0.0, false, true, false, false},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(c.hasBrake ? Locomotive() : Wagon);
        v.Velocity = c.velocity;
        v.EmergencyBrake = c.appliedBefore;
        EXPECT_EQ(v.EmergencyBrakeSwitch(c.state), c.result) << c.what;
        EXPECT_EQ(v.EmergencyBrake, c.appliedAfter) << c.what;
    }
}

// --- cab activation -----------------------------------------------------------------------------

TEST(ActivateCab, SendsTowardBothEndsWithoutChangingTheSender) {
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    CloseAllMains(consist);
    // The sender stays at 0 because ActivateCab only sends; its own cab side has to be set by the
    // caller. Both neighbours turn the value 1.0 into side -1, whichever end the command came
    // from.
    EXPECT_TRUE(consist[1].ActivateCab("CabActivisation", 1.0));
    EXPECT_EQ(consist[0].CabSide, -1);
    EXPECT_EQ(consist[1].CabSide, 0);
    EXPECT_EQ(consist[2].CabSide, -1);
    EXPECT_TRUE(SlotIsEmpty(consist[0]));
    EXPECT_TRUE(SlotIsEmpty(consist[2]));
}

TEST(ActivateCab, DoesNotDependOnTheMainSwitch) {
    TTestConsist consist;
    AddLocomotives(consist, 3, 7);
    // The result is true although both receivers keep the command, so it does not say that the
    // slots along the consist are clear. The kept second values, -1 and 1, are the directions in
    // which each receiver would go on sending.
    EXPECT_TRUE(consist[1].ActivateCab("CabActivisation", 1.0));
    EXPECT_EQ(consist[0].CabSide, -1);
    EXPECT_EQ(consist[2].CabSide, -1);
    // The receivers cannot hand it on with their switches open, so they keep it.
    ExpectSlot(consist[0], "CabActivisation", 1.0, -1.0);
    ExpectSlot(consist[2], "CabActivisation", 1.0, 1.0);
}

TEST(ActivateCab, RefusedWhileTheOwnSlotHoldsTheSameCommandOrValue) {
    struct Case {
        const char* held;
        double heldValue;
        double value;
        bool sent;
    };
    const std::vector<Case> cases = {
        {"CabActivisation", 2.0, 1.0, false}, // the same command
        {"SetVelocity", 1.0, 1.0, false},     // another command with the same value
        {"SetVelocity", 40.0, 1.0, true},
        {"", 0.0, 0.0, true}, // an empty slot holds no command
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        AddLocomotives(consist, 3, 7);
        CloseAllMains(consist);
        // For the last case nothing is stored, leaving the slot in its initial state with a first
        // value of 0.0. The value sent is also 0.0, so this checks that matching values block only
        // if a command is really held.
        if (!std::string(c.held).empty())
            consist[1].StoreCommand(c.held, c.heldValue, 0.0, TPosition{});
        EXPECT_EQ(consist[1].ActivateCab("CabActivisation", c.value), c.sent) << c.held;
        EXPECT_EQ(consist[2].CabSide, c.sent ? (c.value == 1.0 ? -1 : 0) : 0) << c.held;
        // The first vehicle starts with cab side 1 and the others with 0. Only here can a command
        // with value 0.0, which sets the side to 0, be told from one that was never sent; at
        // vehicle 2 both give 0.
        EXPECT_EQ(consist[0].CabSide, c.sent ? (c.value == 1.0 ? -1 : 0) : 1) << c.held;
    }
}

TEST(ActivateCab, NeedsTheControlBit) {
    TTestConsist consist;
    AddLocomotives(consist, 2, 3);
    // Nothing can be sent without the control bit, and this counts as success. The side 1 expected
    // below is the first vehicle's starting value, not an effect of the command.
    EXPECT_TRUE(consist[1].ActivateCab("CabActivisation", 1.0));
    EXPECT_EQ(consist[0].CabSide, 1);
    EXPECT_TRUE(SlotIsEmpty(consist[0]));
}

// --- loading and unloading ----------------------------------------------------------------------

TEST(Loading, TransfersWhatTheTimerAllowsUntilTheWantedAmountIsExceeded) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(CoalWagon);
    // 15 m from the centre of a 14 m wagon: 1 m beyond its length, across the track too.
    v.StoreCommand("Load=coal", 5.0, 10.0, TPosition{12.0, 9.0, 0.0});
    // The first value of the slot is the amount still wanted and shrinks with each transfer. At 2
    // t/s, 1.5 s brings 3 t and leaves 2, then 1 s brings 2 t and leaves exactly 0, which does not
    // finish yet. The next 0.5 s adds a sixth tonne, goes past the order and ends it.
    struct Step {
        double timer; // s since the command was queued or since the last transfer
        bool finished;
        std::int32_t loadAmount;
        double stillWanted;
    };
    // The rate is the smaller of the rate wanted (10) and LoadSpeed (2 t/s).
    const std::vector<Step> steps = {
        {0.0, false, 0, 5.0}, // nothing due yet
        {1.5, false, 3, 2.0},
        {1.0, false, 5, 0.0}, // exactly the amount wanted: one more step
        {0.5, true, 6, 0.0},
    };
    for (const Step& s : steps) {
        v.LoadTimer = s.timer;
        EXPECT_EQ(v.ExecuteQueuedCommand(), s.finished) << s.timer;
        EXPECT_EQ(v.LoadAmount, s.loadAmount) << s.timer;
        EXPECT_EQ(v.CommandSlot.CVal1, s.stillWanted) << s.timer;
        // The kind, the timer restart and the loading state are set by a transfer, so there is
        // nothing to check in the first step, where none is due.
        if (s.loadAmount > 0) {
            EXPECT_EQ(v.LoadKind, "coal");
            EXPECT_EQ(v.LoadTimer, 0.0) << "restarted by the transfer";
            EXPECT_EQ(v.LoadAction, s.finished ? 0 : 1);
        }
    }
    EXPECT_TRUE(SlotIsEmpty(v));
}

TEST(Loading, RateIsTheSmallerOfTheWantedAndTheVehiclesRate) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(CoalWagon);
    v.StoreCommand("Load=gravel", 100.0, 0.5, TPosition{});
    v.LoadTimer = 3.0;
    EXPECT_FALSE(v.ExecuteQueuedCommand());
    EXPECT_EQ(v.LoadAmount, 1); // 0.5 t/s × 3 s = 1.5, truncated
    EXPECT_EQ(v.LoadKind, "gravel");
}

TEST(Loading, OverloadedVehicleLoadsAtHalfRateUntilFull) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(CoalWagon);
    // 24 t is above MaxLoad of 20 t, which halves the rate, but below the limit of 20 × 1.5 = 30
    // t. The second step brings 2 t/s × 4 s / 2 = 4 t and reaches that limit, which ends the
    // command although far less than the 100 t ordered has been loaded.
    v.LoadAmount = 24;
    v.LoadKind = "coal";
    v.StoreCommand("Load=coal", 100.0, 10.0, TPosition{});
    v.LoadTimer = 2.0;
    EXPECT_FALSE(v.ExecuteQueuedCommand());
    EXPECT_EQ(v.LoadAmount, 26); // 2 t/s × 2 s / 2
    v.LoadTimer = 4.0;
    EXPECT_TRUE(v.ExecuteQueuedCommand()) << "30 t is MaxLoad with the overload factor";
    EXPECT_EQ(v.LoadAmount, 30);
    EXPECT_EQ(v.LoadAction, 0);
}

TEST(Loading, UnmetConditionsDropTheCommandWithNothingLoaded) {
    struct Case {
        const char* what;
        std::string vehicle;
        std::string command;
        double velocity;
        double pointX; // m from the vehicle's centre
        std::int32_t loadAmount;
    };
    const std::vector<Case> cases = {
        {"moving", CoalWagon, "Load=coal", 0.5, 0.0, 0},
        {"kind not accepted", CoalWagon, "Load=sand", 0.0, 0.0, 0},
        {"3 m beyond the length", CoalWagon, "Load=coal", 0.0, 17.0, 0},
        {"full", CoalWagon, "Load=coal", 0.0, 0.0, 30},
        {"no load space", Wagon + "Load: LoadAccepted=coal MaxLoad=0 LoadSpeed=2 UnLoadSpeed=4\n",
         "Load=coal", 0.0, 0.0, 0},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(c.vehicle);
        v.Velocity = c.velocity;
        v.LoadAmount = c.loadAmount;
        v.StoreCommand(c.command, 5.0, 10.0, TPosition{c.pointX, 0.0, 0.0});
        v.LoadTimer = 10.0; // would allow a transfer
        // True means finished here, not successful: a command whose conditions fail is dropped at
        // once and not retried, unlike a kept control command. The kind stays blank even for the
        // full vehicle, since only a transfer records it.
        EXPECT_TRUE(v.ExecuteQueuedCommand()) << c.what;
        EXPECT_EQ(v.LoadAmount, c.loadAmount) << c.what;
        EXPECT_EQ(v.LoadKind, "") << c.what;
        EXPECT_EQ(v.LoadAction, 0) << c.what;
        EXPECT_TRUE(SlotIsEmpty(v)) << c.what;
    }
}

TEST(Unloading, GivesWhatTheTimerAllowsUntilTheWantedAmountIsExceeded) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(CoalWagon);
    v.LoadAmount = 10;
    v.LoadKind = "coal";
    v.StoreCommand("UnLoad=coal", 3.0, 10.0, TPosition{});
    // Each half second gives 4 × 0.5 = 2 t. The first transfer leaves 3 - 2 = 1 t wanted; the
    // second goes past that, so 4 t leave the wagon for an order of 3 t and the command ends.
    v.LoadTimer = 0.5; // 4 t/s, the smaller of 10 and UnLoadSpeed
    EXPECT_FALSE(v.ExecuteQueuedCommand());
    EXPECT_EQ(v.LoadAmount, 8);
    EXPECT_EQ(v.LoadAction, -1);
    EXPECT_EQ(v.CommandSlot.CVal1, 1.0);
    v.LoadTimer = 0.5;
    EXPECT_TRUE(v.ExecuteQueuedCommand());
    EXPECT_EQ(v.LoadAmount, 6);
    EXPECT_EQ(v.LoadKind, "coal");
    EXPECT_EQ(v.LoadAction, 0);
}

TEST(Unloading, EmptiesTheVehicleAndForgetsTheKind) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(CoalWagon);
    v.LoadAmount = 3;
    v.LoadKind = "coal";
    v.StoreCommand("UnLoad=coal", 100.0, 10.0, TPosition{});
    // One second at 4 t/s would take 4 t, but only 3 t are there. The amount stops at 0, and an
    // emptied vehicle ends the command even though most of the 100 t was never delivered.
    v.LoadTimer = 1.0;
    EXPECT_TRUE(v.ExecuteQueuedCommand());
    EXPECT_EQ(v.LoadAmount, 0) << "never below empty";
    EXPECT_EQ(v.LoadKind, "");
}

// The vehicle must stand completely still, since even -0.01 m/s drops the command. In the empty
// case the kind set by the test survives, because it is forgotten by the transfer that empties the
// vehicle and not by finding it empty.
TEST(Unloading, UnmetConditionsDropTheCommandWithNothingUnloaded) {
    struct Case {
        const char* what;
        std::string command;
        double velocity;
        std::int32_t loadAmount;
    };
    const std::vector<Case> cases = {
        {"another kind", "UnLoad=gravel", 0.0, 10},
        {"moving", "UnLoad=coal", -0.01, 10},
        {"empty", "UnLoad=coal", 0.0, 0},
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(CoalWagon);
        v.LoadAmount = c.loadAmount;
        v.LoadKind = "coal";
        v.Velocity = c.velocity;
        v.StoreCommand(c.command, 5.0, 10.0, TPosition{});
        v.LoadTimer = 10.0;
        EXPECT_TRUE(v.ExecuteQueuedCommand()) << c.what;
        EXPECT_EQ(v.LoadAmount, c.loadAmount) << c.what;
        EXPECT_EQ(v.LoadKind, "coal") << c.what;
        EXPECT_TRUE(SlotIsEmpty(v)) << c.what;
    }
}

TEST(LoadStep, TransfersNothingWithoutAKindOrBeforeAWholeUnitIsDue) {
    TTestConsist consist;
    TMoverParameters& v = consist.Add(CoalWagon);
    // Ten seconds would be enough for a transfer, so the missing kind is the only reason for the
    // refusal, and the timer must not be restarted by it.
    v.LoadTimer = 10.0;
    EXPECT_FALSE(v.LoadStep("", 2.0));
    EXPECT_EQ(v.LoadAmount, 0);
    EXPECT_EQ(v.LoadTimer, 10.0);

    // The 0.8 t due truncates to zero whole units. Restarting the timer here would throw that time
    // away, and with short ticks a slow transfer would never reach its first unit.
    v.LoadTimer = 0.4; // 0.8 t due
    EXPECT_FALSE(v.LoadStep("coal", 2.0));
    EXPECT_EQ(v.LoadAmount, 0);
    EXPECT_EQ(v.LoadTimer, 0.4) << "the time keeps counting toward the next unit";
    EXPECT_EQ(v.LoadKind, "");
}
