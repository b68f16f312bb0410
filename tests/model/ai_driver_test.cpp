// The automatic driver: construction and cab activation, the order list, commands taken as
// orders, temperament, margins, target speed and speed points, traction and braking steps,
// overload and wheel-slip handling, the Oerlikon filling position, start-up and shut-down,
// changing direction, and the driver log.
#include "ai_driver.h"
#include "consist_fixture.h"
#include "mctools.h"
#include "mover.h"
#include "mtable.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// All three vehicle descriptions below append this coupler line. Being a std::string, it lets the
// literals on either side be joined with +. It has to stay above them, because objects at
// namespace scope in one file are initialised in the order they are defined, and a later Buffers
// would be appended before it was constructed.
const std::string Buffers =
    "BuffCoupl. CType=Screw kC=50 DmaxC=0.1 FmaxC=500 kB=60 DmaxB=0.1 FmaxB=1000\n";

// A 16 m series-motor locomotive for 100 km/h: Oerlikon train brake -1..3 (3 = full service),
// hand anti-slip brake, sand, main controller 0..4 with starting resistance on 0..2, field
// shunts 0..2, relay step-up current 300 A, overload 700 A, line contactor delay 1.5 s.
const std::string Locomotive =
    "Param. Category=train M=80000 Vmax=100 PWR=2000 SandCap=100\n"
    "Dimensions: L=16 H=4 W=3\n"
    "Brake: BrakeType=Oerlikon MaxBP=0.4 BCN=2 BCR=0.15 BCD=0.1 BCM=3 HiPP=0.5 LoPP=0.35\n" +
    Buffers +
    "Cntrl. BrakeSystem=Pneumatic BCPN=3 BDelay1=4 BDelay2=2 BDelay3=10 BDelay4=6 ASB=Manual "
    "MCPN=4 SCPN=2 IniCDelay=1.5 SCDelay=0.5\n"
    "-1 0.5 -1 8 Pneumatic\n"
    "0 0.5 -1 2 Pneumatic\n"
    "1 0.45 -1 1 Pneumatic\n"
    "2 0.4 -1 1 Pneumatic\n"
    "3 0.35 -1 1 Pneumatic\n"
    "Engine: EngineType=ElectricSeriesMotor Volt=1500 nmax=1800\n"
    "Circuit: IminLo=300 ImaxLo=700\n"
    "RList: Size=4\n"
    "0 5 0 0\n"
    "1 5 1 4\n"
    "2 2 1 4\n"
    "3 0 1 4\n"
    "4 0 2 2\n";

// A 40 km/h engine with the simple traction model: main controller 0..3, no secondary
// controller, plain pneumatic train brake -1..2 (no filling position).
const std::string DumbEngine = "Param. Category=train M=40000 Vmax=40 PWR=250\n"
                               "Dimensions: L=10 H=4 W=3\n"
                               "Brake: MaxBP=0.4 BCN=1 BCR=0.15 BCD=0.1 BCM=3\n" +
                               Buffers +
                               "Cntrl. BrakeSystem=Pneumatic BCPN=2 MCPN=3\n"
                               "-1 0.5 -1 1 Pneumatic\n"
                               "0 0.5 -1 1 Pneumatic\n"
                               "1 0.45 -1 1 Pneumatic\n"
                               "2 0.35 -1 1 Pneumatic\n"
                               "Engine: EngineType=Dumb Ftmax=90\n";

// Carries no brake, controller or engine lines: the start-up test couples it to the locomotive
// just to occupy one of its ends.
const std::string Wagon = "Param. Category=train M=20000 Vmax=100\n"
                          "Dimensions: L=14 H=4 W=3\n" +
                          Buffers;

// Forward at speed (km/h) with the given acceleration (m/s²).
void SetRunning(TMoverParameters& v, double kmh, double acceleration = 0.0) {
    // The vehicle holds its speed twice, in km/h and in m/s, and nothing here derives one from the
    // other, so both are set together: 55 km/h gives a Velocity of about 15.28 m/s. The
    // acceleration is independent of them, which lets a test pair any speed with any acceleration.
    v.SpeedKmh = kmh;
    v.Velocity = kmh / 3.6;
    v.Acceleration = acceleration;
}

// A speed point at distance (m) ahead of the driver's 16 m locomotive at X = 0: the gap is
// counted from the vehicle's end (8 m from its centre) to a 1 m marker (0.5 m to its centre).
TPosition PointAhead(double distance) {
    // 8 m of half locomotive and 0.5 m of half marker make the 8.5, so a distance of 40 puts the
    // point at X = 48.5. The sum is exact in binary for 0 m, which the test with the point right
    // at the vehicle's end relies on.
    return TPosition{distance + 8.5, 0.0, 0.0};
}

// A driver in control of the leading vehicle of a consist, under a train record of 200 km/h
// that stays out of the way unless a test lowers it.
struct TDrivenTrain {
    // The steps depend on each other: the vehicle must be in the consist before Loco() can refer
    // to it, and the driver comes last because Create reads the vehicle and its name.
    explicit TDrivenTrain(const std::string& leader = Locomotive, bool aggressive = false,
                          bool driverLog = false) {
        Consist.Add(leader);
        Train->Create("Testowy Express", 200.0);
        // Has to precede Create, which is where the log file is created and where a failure to do
        // so ends up in LogError.
        Driver.LogEnabled = driverLog;
        // The driver gets the addresses of the slots, not of the objects in them. A test can
        // therefore refill or empty Train afterwards and the next pass sees it. It also means that
        // this struct must stay where it was built, since a moved one would leave the driver
        // pointing at the old slots.
        Driver.Create(Loco().Loc, Loco().Rot, true, Consist.Slot(0), &Train, aggressive);
    }

    TMoverParameters& Loco() { return Consist[0]; }

    // The next tick makes a decision pass.
    void Pass() {
        // The clock is compared before a tick's own dt is added, so a large dt would not bring the
        // pass on at once; the clock itself must already be beyond the delay. Taking the current
        // ReactionDelay keeps this working after a pass has changed it, for example to 1.9 s on
        // notch 0.
        Driver.ReactionClock = Driver.ReactionDelay + 0.01;
        Driver.UpdateDriver(0.02);
    }

    // Main switch closed, reverser forward, the order current, the speed ordered, no speed
    // point.
    void Drive(std::uint8_t order, double velOrdered) {
        // Switch and reverser are written directly, which skips the start-up procedure and its
        // wait for the main switch. PutOrder writes at the current OrderIndex, and the -1 given to
        // SetVelocity replaces the point speed of 120 that Create leaves. Tests that want a speed
        // point must therefore set it after this call.
        Loco().Mains = true;
        Loco().ReverserPos = 1;
        Driver.PutOrder(order);
        Driver.SetVelocity(velOrdered, -1.0);
    }

    // Obeying a train ordered to 60 km/h and running steadily at 55 km/h on running notch 3:
    // neither the traction nor the braking step has anything to do.
    void Cruise() {
        // 55 km/h lies below the 60 ordered and above 51, which is 85 % of it, and notch 3 has no
        // starting resistance left. Tests overwrite single fields after this call, so whatever
        // then moves is due to the field they changed.
        Drive(OrderCode::Obey_train, 60.0);
        SetRunning(Loco(), 55.0);
        Loco().MCP = 3;
    }

    // Declared before the driver so that the vehicles and the train record are destroyed after it:
    // members go in reverse order, and the driver holds pointers to both slots.
    TTestConsist Consist;
    TTrainSlot Train = std::make_unique<TTrainParameters>();
    TController Driver;
};

} // namespace

// --- construction -------------------------------------------------------------------------------

// Whatever a driver held before, Create makes it calm, at rest and without orders: the values
// checked are all set by Create, not left from the construction.
TEST(DriverCreate, StartsCalmAtRestWithAnEmptyOrderList) {
    // The fixture has already called Create once with a calm temperament. The second call below
    // passes true, so the check of Aggressive can't be met by a value left over from the first.
    TDrivenTrain t(Locomotive, false);
    TController& d = t.Driver;
    // A driver that has been driving: leftovers that Create must clear.
    t.Drive(OrderCode::Obey_train, 80.0);
    d.Orders[1] = OrderCode::Shunt;
    d.OrderIndex = 1;
    d.AutoDrive = false;
    d.ReactionDelay = 2.0;
    d.AccNormal = 0.9;
    d.AccDesired = -0.3;
    d.VelDesired = 80.0;
    d.PointDistance = 250.0;
    d.Heading = -1;
    d.LogPeriod = 0.2;
    d.VehicleName = "elsewhere";
    // Both pointers are cleared so that the comparisons with the slot addresses further down can
    // succeed only if this second Create stored them.
    d.Vehicle = nullptr;
    d.Train = nullptr;

    d.Create(t.Loco().Loc, t.Loco().Rot, true, t.Consist.Slot(0), &t.Train, true);

    EXPECT_TRUE(d.AutoDrive);
    EXPECT_TRUE(d.Aggressive);
    // Calm despite the true passed for the temperament, because the lively values need the order
    // to obey a train. With a vehicle on notch 0 the delay would be 0.4 + 1.5 = 1.9 s; the bare
    // 0.4 shows that the temperament is set before the line contactor's delay can be read from a
    // vehicle.
    EXPECT_EQ(d.ReactionDelay, 0.4) << "no vehicle and order 0 while the temperament is set";
    EXPECT_EQ(d.AccNormal, 0.5);
    EXPECT_EQ(d.AccDesired, 0.5);
    EXPECT_EQ(d.VelDesired, 0.0);
    EXPECT_EQ(d.VelOrdered, 0.0);
    // 120 km/h and the distance of 1 m below are the starting values of a driver that has not been
    // given a speed point. The command table further down uses the same 120 as its "before" value.
    EXPECT_EQ(d.VelAtPoint, 120.0);
    EXPECT_EQ(d.PointDistance, 1.0);
    EXPECT_EQ(d.Heading, 1);
    EXPECT_EQ(d.LogPeriod, 1.0);
    EXPECT_EQ(d.VehicleName, "lokomotywa");
    EXPECT_EQ(d.Vehicle, t.Consist.Slot(0));
    EXPECT_EQ(d.Train, &t.Train);
    // The list has 17 places, 0 to 16, so the upper bound is inclusive.
    for (int k = 0; k <= 16; ++k)
        EXPECT_EQ(d.Orders[k], 0) << k;
}

// Create passes the leader's cab side on through the coupling, so the follower's CabSide shows
// whether the command was sent. The objects are built by hand because TDrivenTrain would call
// Create before a test could choose the cab.
TEST(DriverCreate, TellsTheConsistWhichCabIsOccupied) {
    struct Case {
        std::int32_t cabSide;
        std::int32_t followerCabSide; // a locomotive behind, control-coupled
        // Expected AutoDrive after Create. It is asked for with true in each case, so false in the
        // last one is the driver's own refusal for want of an occupied cab.
        bool autoDrive;
    };
    const std::vector<Case> cases = {
        {-1, -1, true}, // cab 1
        {1, 1, true},   // cab 2
        {0, 0, false},  // no occupied cab: the driver cannot drive and sends nothing
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& leader = consist.Add(Locomotive, 7);
        TMoverParameters& follower = consist.Add(Locomotive, 7);
        // Must be set before Create, which reads it to decide whether the driver can drive at all.
        leader.CabSide = c.cabSide;
        TTrainSlot train = std::make_unique<TTrainParameters>();
        TController driver;
        driver.Create(leader.Loc, leader.Rot, true, consist.Slot(0), &train, false);
        EXPECT_EQ(follower.CabSide, c.followerCabSide) << c.cabSide;
        EXPECT_EQ(driver.AutoDrive, c.autoDrive) << c.cabSide;
    }
}

// The slots exist but hold nothing, which differs from a null slot pointer; StepReverser is tried
// with both. Each method has to look into the slot itself before using the vehicle, since callers
// may reach it without going through UpdateDriver.
TEST(DriverCreate, EmptySlotsAreNeverDereferenced) {
    TVehicleSlot noVehicle;
    TTrainSlot noTrain;
    TController driver;
    driver.Create(TPosition{}, TOrientation{}, true, &noVehicle, &noTrain, true);
    EXPECT_FALSE(driver.AutoDrive);
    // Forced back on to get past the check for a passive driver, so that UpdateDriver reaches the
    // one for an empty vehicle slot.
    driver.AutoDrive = true;
    EXPECT_FALSE(driver.UpdateDriver(0.02)) << "nothing to drive";
    EXPECT_FALSE(driver.TakeOrder());
    EXPECT_FALSE(driver.StartUp());
    EXPECT_FALSE(driver.ShutDown());
    EXPECT_EQ(StepReverser(1, &noVehicle), 0);
    EXPECT_EQ(StepReverser(1, nullptr), 0);

    // Without a train record only the vehicle's and the track's limits apply.
    TDrivenTrain t;
    // Emptied after the driver was created, so the record must be looked up through the slot
    // during the pass.
    t.Train.reset();
    t.Loco().CurrentCondition.SpeedLimit = -1.0;
    t.Drive(OrderCode::Obey_train, -1.0);
    t.Pass();
    // With no order, no track limit and no train record, the vehicle's 100 km/h remains. It is
    // held in m/s and converted back, hence the tolerance instead of an exact comparison.
    EXPECT_NEAR(t.Driver.VelDesired, 100.0, 1e-9);
}

// --- order list ---------------------------------------------------------------------------------

TEST(OrderList, EndsAtItsFirstZero) {
    // A driver that never went through Create: the list works without a vehicle. PutOrder writes
    // at the current index and does not advance, and NextOrder moves on only from a nonzero order.
    // After one order the index therefore stops at 1, on the 0 there, however often NextOrder is
    // called.
    TController d;
    d.NextOrder();
    EXPECT_EQ(d.OrderIndex, 0) << "order 0 does not advance";
    d.PutOrder(OrderCode::Shunt);
    d.NextOrder();
    EXPECT_EQ(d.OrderIndex, 1);
    EXPECT_EQ(d.CurrentOrder(), 0);
    d.NextOrder();
    EXPECT_EQ(d.OrderIndex, 1);
}

// The orders put are k % 6 + 1, so they run from 1 to 6 and never are the 0 that would stop
// NextOrder. The last, at k = 16, is 16 % 6 + 1 = 5, and advancing from there leads to index 0 and
// the first order, 1.
TEST(OrderList, WrapsToTheFirstOrderAfterIndexSixteen) {
    TController d;
    for (int k = 0; k <= 16; ++k) {
        d.PutOrder(static_cast<std::uint8_t>(k % 6 + 1));
        d.NextOrder();
    }
    EXPECT_EQ(d.OrderIndex, 0);
    EXPECT_EQ(d.CurrentOrder(), 1);
    EXPECT_EQ(d.Orders[16], 5);
}

// Filling the list must end with a return to index 0, otherwise the run would start at its last
// entry. Wait_for_orders is 0 and so also marks the end of the list.
TEST(OrderList, TestRunListBeginsWithPrepareEngine) {
    TController d;
    OrderTestRun(d, 45.0);
    EXPECT_EQ(d.VelOrdered, 45.0);
    EXPECT_EQ(d.VelAtPoint, 120.0);
    EXPECT_EQ(d.OrderIndex, 0);
    EXPECT_EQ(d.CurrentOrder(), OrderCode::Prepare_engine);
    EXPECT_EQ(d.Orders[1], OrderCode::Obey_train);
    EXPECT_EQ(d.Orders[2], OrderCode::Engine_off);
    EXPECT_EQ(d.Orders[3], OrderCode::Wait_for_orders);
}

// Index 0 is left out of the loop, so a start-up order placed there runs once and is not repeated
// on later rounds. The jump goes to index 1 from wherever the loop order stands, which the second
// half shows from index 5.
TEST(OrderList, LoopOrdersJumpsBackToTheSecondPlace) {
    TDrivenTrain t;
    t.Driver.Orders[0] = OrderCode::Loop_orders;
    t.Pass();
    EXPECT_EQ(t.Driver.OrderIndex, 1) << "from index 0 one on";
    t.Driver.OrderIndex = 5;
    t.Driver.Orders[5] = OrderCode::Loop_orders;
    t.Pass();
    EXPECT_EQ(t.Driver.OrderIndex, 1);
}

// --- commands taken as orders -------------------------------------------------------------------

TEST(TakeOrder, TurnsCommandsIntoOrdersByTheTable) {
    // Not a number. It compares false with any range, so a command whose first value decides
    // something must refuse it and leave the driver as it was.
    constexpr double Keep = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* command;
        double cval1;
        double cval2;
        std::uint8_t current; // the order at index 1 of the list 1, current, 4, 5
        bool accepted;
        std::uint8_t index;      // OrderIndex afterwards
        std::uint8_t order;      // current order afterwards
        double velOrdered;       // afterwards (0 before)
        double velAtPoint;       // afterwards (120 before)
        std::int32_t orderedDir; // OrderedHeading afterwards (0 before)
    };
    // Prepare_engine wants exactly 1 or 0, while Change_direction and Jump_to_order cut fractions
    // off: 1.7 becomes direction 1, -0.5 becomes 0, and 3.9 jumps to index 3. A jump to 17 or -0.5
    // is accepted but moves nothing; exactly -1 means the next order. SetVelocity turns shunting
    // into obeying a train but leaves orders 0 and 1 alone, whereas ShuntVelocity turns 0 and 4
    // into shunting and leaves 1.
    const std::vector<Case> cases = {
        {"Wait_for_orders", 0, 0, 4, true, 1, 0, 0, 120, 0},
        {"Prepare_engine", 1, 0, 0, true, 1, 1, 0, 120, 0},
        {"Prepare_engine", 0, 0, 4, true, 1, 5, 0, 120, 0},
        {"Prepare_engine", 2, 0, 4, false, 1, 4, 0, 120, 0},
        {"Prepare_engine", 0.5, 0, 4, false, 1, 4, 0, 120, 0},
        {"Change_direction", -1, 0, 4, true, 1, 3, 0, 120, -1},
        {"Change_direction", 1.7, 0, 4, true, 1, 3, 0, 120, 1},
        {"Change_direction", -0.5, 0, 4, true, 1, 3, 0, 120, 0},
        {"Change_direction", 2, 0, 4, false, 1, 4, 0, 120, 0},
        {"Change_direction", -2, 0, 4, false, 1, 4, 0, 120, 0},
        {"Change_direction", Keep, 0, 4, false, 1, 4, 0, 120, 0},
        {"Obey_train", 7, 0, 2, true, 1, 4, 0, 120, 0},
        {"Shunt", 7, 0, 4, true, 1, 2, 0, 120, 0},
        {"SetVelocity", 60, -1, 2, true, 1, 4, 60, -1, 0},
        {"SetVelocity", 60, 40, 1, true, 1, 1, 60, 40, 0},
        {"SetVelocity", 60, 40, 0, true, 1, 0, 60, 40, 0},
        {"SetVelocity", Keep, 40, 2, false, 1, 2, 0, 120, 0},
        {"ShuntVelocity", 20, 0, 4, true, 1, 2, 20, 0, 0},
        {"ShuntVelocity", 20, 0, 0, true, 1, 2, 20, 0, 0},
        {"ShuntVelocity", 20, 0, 1, true, 1, 1, 20, 0, 0},
        {"Jump_to_order", -1, 0, 2, true, 2, 4, 0, 120, 0},
        {"Jump_to_order", -1, 0, 0, true, 1, 0, 0, 120, 0}, // NextOrder stops at a 0
        {"Jump_to_order", 0, 0, 2, true, 0, 1, 0, 120, 0},
        {"Jump_to_order", 3.9, 0, 2, true, 3, 5, 0, 120, 0},
        {"Jump_to_order", 17, 0, 2, true, 1, 2, 0, 120, 0},
        {"Jump_to_order", -0.5, 0, 2, true, 1, 2, 0, 120, 0},
        {"shunt", 0, 0, 4, false, 1, 4, 0, 120, 0}, // texts compare case-sensitively
        {"Odjazd", 0, 0, 4, false, 1, 4, 0, 120, 0},
    };
    // Every coordinate is nonzero, so a speed point that was copied can be told from one still at
    // its initial zero.
    const TPosition where{250.0, 3.0, 1.0};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.cval1) + " in order " +
                     std::to_string(c.current));
        TDrivenTrain t;
        TController& d = t.Driver;
        // An order other than 0 must stand at index 0, or NextOrder would not advance to the place
        // under test. The entries at 1 to 3 are then written directly, which also allows a 0 at
        // index 1 without ending the set-up early.
        d.PutOrder(1);
        d.NextOrder();
        d.Orders[1] = c.current;
        d.Orders[2] = 4;
        d.Orders[3] = 5;
        t.Loco().StoreCommand(c.command, c.cval1, c.cval2, where);

        EXPECT_EQ(d.TakeOrder(), c.accepted);
        EXPECT_EQ(d.OrderIndex, c.index);
        EXPECT_EQ(d.CurrentOrder(), c.order);
        EXPECT_EQ(d.VelOrdered, c.velOrdered);
        EXPECT_EQ(d.VelAtPoint, c.velAtPoint);
        EXPECT_EQ(d.OrderedHeading, c.orderedDir);
        // The command's location becomes the speed point for these two commands alone, and only
        // once they are accepted: the SetVelocity with the unusable value leaves the point at
        // zero.
        const bool speedCommand = c.accepted && (std::string(c.command) == "SetVelocity" ||
                                                 std::string(c.command) == "ShuntVelocity");
        EXPECT_EQ(d.SpeedPoint.X, speedCommand ? where.X : 0.0);
        EXPECT_EQ(d.SpeedPoint.Y, speedCommand ? where.Y : 0.0);
        // The order replaces the one at its place; the rest of the list stays.
        EXPECT_EQ(d.Orders[0], c.index == 0 ? c.order : 1);
        EXPECT_EQ(d.Orders[2], c.index == 2 ? c.order : 4);

        // Only the text of an accepted command goes; a refused one waits whole.
        const TCommand& slot = t.Loco().CommandSlot;
        // The empty text is what marks a command as taken. Its values and location stay behind in
        // the slot, so code reading them has to check the text first.
        EXPECT_EQ(slot.Command, c.accepted ? "" : c.command);
        // A NaN is unequal even to itself, so the case that stores one needs its own test for
        // "unchanged".
        EXPECT_TRUE(slot.CVal1 == c.cval1 || (std::isnan(slot.CVal1) && std::isnan(c.cval1)));
        EXPECT_EQ(slot.CVal2, c.cval2);
        EXPECT_EQ(slot.Location.X, where.X);
    }
}

// The vehicle gets the command first, and only what it does not execute itself is offered to
// TakeOrder. A driver waiting for orders must still make this exchange in its passes, or it could
// never be given work.
TEST(TakeOrder, DecisionPassExecutesWhatTheVehicleKnowsAndTakesTheRest) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();

    v.StoreCommand("SetDamage", 32.0, 1.0, TPosition{});
    t.Pass();
    EXPECT_EQ(v.DmgFlag, 32) << "the vehicle's own command";
    EXPECT_TRUE(v.CommandSlot.Command.empty());
    EXPECT_EQ(t.Driver.CurrentOrder(), 0);

    v.StoreCommand("Shunt", 0.0, 0.0, TPosition{});
    t.Pass();
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Shunt) << "taken although the order was 0";
    EXPECT_TRUE(v.CommandSlot.Command.empty());

    // 2 is neither of the two values Prepare_engine accepts. The refused text stays in the slot
    // and is offered again at each pass; two passes show that neither the command nor the order
    // changes with repetition.
    v.StoreCommand("Prepare_engine", 2.0, 0.0, TPosition{});
    t.Pass();
    t.Pass();
    EXPECT_EQ(v.CommandSlot.Command, "Prepare_engine") << "refused, offered again";
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Shunt);
}

// Everything needed to drive off is in place, with the main switch closed, the reverser forward
// and 60 km/h ordered, and still not even the train brake is released. Order 0 stops an active
// driver from touching the controls; a passive driver is tested separately.
TEST(TakeOrder, WaitingForOrdersMovesNoControl) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    v.Mains = true;
    v.ReverserPos = 1;
    v.BCP = 2;
    t.Driver.SetVelocity(60.0, -1.0);
    for (int k = 0; k < 5; ++k)
        t.Pass();
    EXPECT_EQ(v.MCP, 0);
    EXPECT_EQ(v.BCP, 2);
    EXPECT_EQ(v.LBP, 0);
    EXPECT_EQ(v.ReverserPos, 1);
}

// --- temperament and margins --------------------------------------------------------------------

TEST(DriverTemperament, FollowsTemperOrderAndNotch) {
    // The delay is a base of 0.2 s when lively or 0.4 s when calm, plus the vehicle's 1.5 s
    // contactor delay while the notch still has starting resistance. Notch 2 has some and gets the
    // addition; notch 3 has none and does not.
    struct Case {
        bool aggressive;
        std::uint8_t order;
        std::uint8_t mcp;
        double delay; // s
        double acc;   // m/s²
    };
    const std::vector<Case> cases = {
        {true, OrderCode::Obey_train, 0, 0.2 + 1.5, 0.9}, // waits for the line contactor
        {true, OrderCode::Obey_train, 2, 0.2 + 1.5, 0.9},
        {true, OrderCode::Obey_train, 3, 0.2, 0.9},
        {true, OrderCode::Shunt, 3, 0.4, 0.5}, // lively only when obeying a train
        {true, OrderCode::Wait_for_orders, 4, 0.4, 0.5},
        {false, OrderCode::Obey_train, 3, 0.4, 0.5},
        {false, OrderCode::Obey_train, 0, 0.4 + 1.5, 0.5},
    };
    for (const Case& c : cases) {
        TDrivenTrain t(Locomotive, c.aggressive);
        // Putting an order does not change the temperament by itself, so ApplyTemperament is
        // called once order and notch are set.
        t.Driver.PutOrder(c.order);
        t.Loco().MCP = c.mcp;
        t.Driver.ApplyTemperament();
        EXPECT_DOUBLE_EQ(t.Driver.ReactionDelay, c.delay)
            << c.aggressive << " " << int(c.order) << " " << int(c.mcp);
        EXPECT_EQ(t.Driver.AccNormal, c.acc)
            << c.aggressive << " " << int(c.order) << " " << int(c.mcp);
    }
}

// The category matters only when obeying a train: category 1 gets 30 m and 50 m, the others 5 m
// and 10 m. Orders that are not about running share a stop distance of -0.01 m, just below zero,
// so a point exactly at the vehicle's end lies outside it; the speed point test for a zero
// distance covers the consequence.
TEST(DriverMarginTable, DependOnOrderAndCategory) {
    struct Case {
        std::uint8_t order;
        std::uint8_t category;
        // Expected StopDistance and BrakingDistanceUnit in metres and SpeedMargin in km/h, in that
        // order.
        double d0, d1, m;
    };
    const std::vector<Case> cases = {
        {OrderCode::Shunt, 1, 1.0, 3.0, 5.0},
        {OrderCode::Shunt, 2, 1.0, 3.0, 5.0},
        {OrderCode::Obey_train, 1, 30.0, 50.0, 20.0},
        {OrderCode::Obey_train, 2, 5.0, 10.0, 20.0},
        {OrderCode::Obey_train, 4, 5.0, 10.0, 20.0},
        {OrderCode::Wait_for_orders, 1, -0.01, 2.0, 1.0},
        {OrderCode::Prepare_engine, 1, -0.01, 2.0, 1.0},
        {OrderCode::Change_direction, 1, -0.01, 2.0, 1.0},
        {OrderCode::Engine_off, 2, -0.01, 2.0, 1.0},
        {OrderCode::Loop_orders, 1, -0.01, 2.0, 1.0},
    };
    for (const Case& c : cases) {
        const TDriverMargins m = DriverMargins(c.order, c.category);
        EXPECT_EQ(m.StopDistance, c.d0) << int(c.order) << " " << int(c.category);
        EXPECT_EQ(m.BrakingDistanceUnit, c.d1) << int(c.order) << " " << int(c.category);
        EXPECT_EQ(m.SpeedMargin, c.m) << int(c.order) << " " << int(c.category);
    }
}

// --- timing -------------------------------------------------------------------------------------

TEST(DecisionTiming, PassComesAtTheFirstTickBeyondTheReactionDelay) {
    TDrivenTrain t;
    t.Drive(OrderCode::Obey_train, 60.0);
    // Fixed here because the three ticks are counted against it. The clock reads 0, 0.25 and 0.5 s
    // when they begin; the first two are not above 0.4 and only add their 0.25, the third acts.
    t.Driver.ReactionDelay = 0.4;
    std::vector<int> notches;
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(t.Driver.UpdateDriver(0.25));
        notches.push_back(t.Loco().MCP);
    }
    EXPECT_EQ(notches, (std::vector<int>{0, 0, 1})) << "0.25 and 0.5 s wait, 0.5 > 0.4 acts";
    // The acting tick sets the clock back to 0 and its own 0.25 s is dropped, so the time between
    // passes is the delay rounded up to whole ticks plus the acting tick.
    EXPECT_EQ(t.Driver.ReactionClock, 0.0) << "a pass does not add its own dt";
}

// 200 ticks of 0.02 s are 4 s, far beyond any reaction delay used here, and the main switch is
// ready to be operated. The clock staying at 0 shows that a passive driver does not even gather
// time, so it would not act at once on being switched on.
TEST(DecisionTiming, PassiveDriverMovesNothing) {
    TDrivenTrain t;
    t.Driver.AutoDrive = false;
    t.Drive(OrderCode::Prepare_engine, 60.0);
    t.Loco().MainsTimer = 10.0;
    t.Loco().StoreCommand("Shunt", 0.0, 0.0, TPosition{});
    for (int k = 0; k < 200; ++k)
        EXPECT_FALSE(t.Driver.UpdateDriver(0.02));
    EXPECT_EQ(t.Loco().MCP, 0);
    EXPECT_EQ(t.Loco().LBP, 0);
    // Left for whoever does drive the vehicle: a passive driver must not take commands from the
    // slot.
    EXPECT_EQ(t.Loco().CommandSlot.Command, "Shunt");
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Prepare_engine);
    EXPECT_EQ(t.Driver.ReactionClock, 0.0);
}

// --- target speed and speed points --------------------------------------------------------------

TEST(DriverTargetSpeed, IsTheLowestOfOrderVehicleTrackAndTrain) {
    // Each limit can be the lowest in turn, and a negative one drops out instead of counting as
    // the smallest number. Zero is a real order to stand still, not a missing one.
    struct Case {
        const char* what;
        std::uint8_t order;
        double velOrdered;  // km/h, negative: as fast as allowed
        double vehicleVmax; // km/h
        double trackLimit;  // km/h, negative: none
        double trainVmax;   // km/h
        double velDesired;
        // Differs from the order given only when shunting above 30 km/h: the cap is written back
        // into VelOrdered, so a later change to obeying a train would start from 30, not 60. A
        // negative order is left negative, and shunting then goes up to the other limits, 50 km/h
        // in that case.
        double velOrderedAfter;
    };
    const std::vector<Case> cases = {
        {"ordered", OrderCode::Obey_train, 60, 100, 120, 200, 60, 60},
        {"train", OrderCode::Obey_train, -1, 100, 120, 100, 100, -1},
        {"vehicle", OrderCode::Obey_train, -1, 100, -1, 200, 100, -1},
        {"track", OrderCode::Obey_train, -1, 160, 80, 200, 80, -1},
        {"train below all", OrderCode::Obey_train, 150, 160, 120, 90, 90, 150},
        {"zero ordered", OrderCode::Obey_train, 0, 100, 120, 200, 0, 0},
        {"shunting cap", OrderCode::Shunt, 60, 100, 120, 200, 30, 30},
        {"shunting without order", OrderCode::Shunt, -1, 100, 50, 200, 50, -1},
        {"shunting slowly", OrderCode::Shunt, 10, 100, 50, 200, 10, 10},
    };
    for (const Case& c : cases) {
        TDrivenTrain t;
        t.Drive(c.order, c.velOrdered);
        // Vmax is held in m/s while the track and train limits are in km/h. The round trip through
        // 3.6 is why VelDesired is compared with a tolerance and VelOrdered exactly.
        t.Loco().Vmax = c.vehicleVmax / 3.6;
        t.Loco().CurrentCondition.SpeedLimit = c.trackLimit;
        // Refills the record the driver already points to, replacing the 200 km/h from the
        // fixture.
        t.Train->Create("Testowy Express", c.trainVmax);
        t.Pass();
        EXPECT_NEAR(t.Driver.VelDesired, c.velDesired, 1e-9) << c.what;
        EXPECT_EQ(t.Driver.VelOrdered, c.velOrderedAfter) << c.what;
    }
}

TEST(DriverSpeedPoint, FarNearAtThePointAndStanding) {
    // No branch of the speed point logic yields this value, so finding it again after the pass
    // proves that AccDesired was not written. At the point only the target speed is set.
    constexpr double Untouched = -0.123; // AccDesired before the pass
    struct Case {
        const char* what;
        std::uint8_t category;
        double speed;      // km/h
        double velAtPoint; // km/h
        double distance;   // m, vehicle end to the point
        double accDesired; // m/s²
        double velDesired; // km/h
    };
    // The 25.92 is 2 · 3.6², which lets v² differences in km/h give m/s² over metres: from 100 to
    // 40 km/h in 1000 m, -8400 / 25920 is about -0.324. Near means within (speed / 10 + 1) braking
    // units, 325 m for a train at 55 km/h, so 200 m is near. Creeping aims at the point's speed
    // plus the 20 km/h margin, hence 60. A moving train is at the point from 30 m; a standing one
    // already counts as there at 40 m.
    const std::vector<Case> cases = {
        // 55 < 40 + 20 and 1000 > (5.5 + 1) · 50: creep on toward the point's speed
        {"far, near the point's speed", 1, 55, 40, 1000, 0.25, 60},
        // 100 >= 40 + 20: the constant deceleration that reaches 40 km/h at the point
        {"fast", 1, 100, 40, 1000, (1600.0 - 10000.0) / (25.92 * 1000.0), 100},
        {"near", 1, 55, 40, 200, (1600.0 - 3025.0) / (25.92 * 200.0), 100},
        // a road vehicle's braking unit is 10 m: (5.5 + 1) · 10 = 65 < 200 is still far
        {"near for a train, far for a road vehicle", 2, 55, 40, 200, 0.25, 60},
        {"at the point", 1, 50, 40, 20, Untouched, 40},
        {"standing short of the point", 1, 0, 0, 100, 0.25, 100},
        {"standing at the point", 1, 0, 0, 40, Untouched, 0},
        {"slower than wanted at the point", 1, 30, 40, 100, 0.5, 100},
        {"no speed point", 1, 55, -1, 100, 0.5, 100},
        {"point inside the vehicle", 1, 55, 40, -0.3, 0.5, 100},
    };
    for (const Case& c : cases) {
        TDrivenTrain t;
        t.Drive(OrderCode::Obey_train, -1.0);
        t.Loco().Category = c.category;
        SetRunning(t.Loco(), c.speed);
        // Set after Drive, which has just cancelled the speed point by ordering -1 for it.
        t.Driver.SpeedPoint = PointAhead(c.distance);
        t.Driver.VelAtPoint = c.velAtPoint;
        t.Driver.AccDesired = Untouched;
        t.Pass();
        EXPECT_NEAR(t.Driver.PointDistance, c.distance, 1e-9) << c.what;
        EXPECT_NEAR(t.Driver.AccDesired, c.accDesired, 1e-12) << c.what;
        EXPECT_NEAR(t.Driver.VelDesired, c.velDesired, 1e-9) << c.what;
    }
}

TEST(DriverSpeedPoint, BrakesWhileDeceleratingLessThanWanted) {
    TDrivenTrain t;
    t.Drive(OrderCode::Obey_train, -1.0);
    SetRunning(t.Loco(), 100.0);
    t.Driver.SpeedPoint = PointAhead(1000.0);
    t.Driver.VelAtPoint = 40.0;
    t.Pass();
    EXPECT_NEAR(t.Driver.AccDesired, -0.324, 1e-3);
    EXPECT_EQ(t.Loco().BCP, 1) << "0 > -0.324 m/s²: one brake step";

    SetRunning(t.Loco(), 100.0, -0.5);
    t.Pass();
    EXPECT_EQ(t.Loco().BCP, 1) << "decelerating enough";
}

// The order stays at 60 km/h; the target of 0 comes from the point alone. The main controller is
// not touched, and the local brake goes on by one step per pass, so two passes give 2.
TEST(DriverSpeedPoint, StandingAtThePointHoldsWithTheLocalBrake) {
    TDrivenTrain t;
    t.Drive(OrderCode::Obey_train, 60.0);
    t.Driver.SpeedPoint = PointAhead(40.0);
    t.Driver.VelAtPoint = 0.0;
    t.Pass();
    t.Pass();
    EXPECT_EQ(t.Driver.VelDesired, 0.0);
    EXPECT_EQ(t.Loco().MCP, 0);
    EXPECT_EQ(t.Loco().LBP, 2);
}

// The two speeds cover both sides of the 1 km/h margin these orders have: 50 is above 20 + 1 but
// below 50 + 1. Put into the deceleration formula at 0 m, 20 km/h would give minus infinity and 50
// km/h would give 0 / 0, a NaN that every later comparison would silently fail.
TEST(DriverSpeedPoint, ZeroDistanceWithoutStopMarginNeverDividesByZero) {
    // Orders other than shunting and obeying have a stop distance below 0, so a point exactly
    // at the vehicle's end would ask for an infinite deceleration; the driver is at the point.
    for (const double velAtPoint : {20.0, 50.0}) {
        TDrivenTrain t;
        t.Drive(OrderCode::Change_direction, -1.0);
        t.Driver.OrderedHeading = 1; // already standing that way: the order ends in this pass
        SetRunning(t.Loco(), 50.0);
        t.Driver.SpeedPoint = PointAhead(0.0);
        t.Driver.VelAtPoint = velAtPoint;
        // An arbitrary marker: unchanged after the pass, it shows that no deceleration was worked
        // out.
        t.Driver.AccDesired = 0.3;
        t.Pass();
        EXPECT_EQ(t.Driver.PointDistance, 0.0);
        EXPECT_EQ(t.Driver.AccDesired, 0.3) << velAtPoint;
        EXPECT_NEAR(t.Driver.VelDesired, velAtPoint, 1e-9);
    }
}

// --- traction and braking -----------------------------------------------------------------------

TEST(DriverTraction, StepsUpOneControlAtATimeInItsOrder) {
    // Each row sets the controls and checks that a single pass moves one of them by one step at
    // most. Releasing the brakes comes before any power, and the notches wait for the brake
    // cylinder to empty and for the motor current to fall.
    struct Case {
        const char* what;
        double speed, acceleration;
        std::int32_t bcp;
        std::uint8_t lbp;
        double motorCurrent, brakePress;
        std::uint8_t mcp, scp;
        bool startDelay, fullPowerBefore;
        // afterwards
        std::int32_t expBcp;
        // The untouched controls are expected as well, because a second control moving in the same
        // pass would be as much a failure as the right one standing still.
        std::uint8_t expLbp, expMcp, expScp;
        bool expFullPower;
    };
    // 350 A is above the relay's 300 A step-up current, so that notch has to wait. At 0.6 m/s²,
    // more than the 0.5 wanted, the driver still leaves notch 1, which has resistance, but stays
    // on notch 3; at 52 km/h, above 51, it stays on notch 1 too. FullPower is worked out anew: it
    // falls when a field shunt could still be added and rises only with both controllers at their
    // top, 4 and 2.
    const std::vector<Case> cases = {
        {"train brake first", 0, 0, 2, 3, 0, 0, 0, 0, false, false, 1, 3, 0, 0, false},
        {"then the local brake", 0, 0, 0, 3, 0, 0, 0, 0, false, false, 0, 2, 0, 0, false},
        {"current still high", 0, 0, 0, 0, 350, 0, 0, 0, false, false, 0, 0, 0, 0, false},
        {"brakes not yet off", 0, 0, 0, 0, 0, 0.005, 0, 0, false, false, 0, 0, 0, 0, false},
        {"main controller", 0, 0, 0, 0, 0, 0, 0, 0, false, false, 0, 0, 1, 0, false},
        {"then the field shunts", 0, 0, 0, 0, 0, 0, 4, 0, false, true, 0, 0, 4, 1, false},
        {"full power", 0, 0, 0, 0, 0, 0, 4, 2, false, false, 0, 0, 4, 2, true},
        {"quick enough, off a resistance notch", 20, 0.6, 0, 0, 0, 0, 1, 0, false, false, 0, 0, 2,
         0, false},
        {"quick enough on a running notch", 20, 0.6, 0, 0, 0, 0, 3, 0, false, false, 0, 0, 3, 0,
         false},
        {"waiting for the line contactor", 20, 0.6, 0, 0, 0, 0, 1, 0, true, false, 0, 0, 1, 0,
         false},
        {"above 85 % of the target", 52, 0.6, 0, 0, 0, 0, 1, 0, false, false, 0, 0, 1, 0, false},
    };
    for (const Case& c : cases) {
        TDrivenTrain t;
        TMoverParameters& v = t.Loco();
        // Comes first because it sets the reverser, switch and order; the fields of the case are
        // then laid over it.
        t.Drive(OrderCode::Obey_train, 60.0);
        SetRunning(v, c.speed, c.acceleration);
        v.BCP = c.bcp;
        v.LBP = c.lbp;
        v.MotorCurrent = c.motorCurrent;
        v.BrakePress = c.brakePress;
        v.MCP = c.mcp;
        v.SCP = c.scp;
        v.StartDelayPending = c.startDelay;
        t.Driver.FullPower = c.fullPowerBefore;
        t.Pass();
        EXPECT_EQ(v.BCP, c.expBcp) << c.what;
        EXPECT_EQ(v.LBP, c.expLbp) << c.what;
        EXPECT_EQ(v.MCP, c.expMcp) << c.what;
        EXPECT_EQ(v.SCP, c.expScp) << c.what;
        EXPECT_EQ(t.Driver.FullPower, c.expFullPower) << c.what;
    }
}

TEST(DriverBraking, TakesPowerOffThenBrakesByEngineType) {
    // Power has to be off completely before any brake is applied: first the field shunts, then the
    // main controller, then the brakes, one of them per pass.
    struct Case {
        const char* what;
        // Points at one of the descriptions above, which outlive every case, so the table holds no
        // copies of the long texts.
        const std::string* vehicle;
        std::uint8_t scp, mcp;
        std::int32_t bcp;
        std::uint8_t lbp;
        bool fullBrakeBefore;
        // afterwards
        std::uint8_t expScp, expMcp;
        std::int32_t expBcp;
        std::uint8_t expLbp;
        bool expFullBrake;
    };
    // The series motor goes from 4 straight to running notch 3 but from 2 only to 1, while the
    // simple engine drops two notches, 3 to 1. The locomotive's last brake position is 3, and
    // reaching it alone counts as full braking. The simple engine's is 2, after which the local
    // brake goes on by two steps per pass; full braking then needs that brake at its end, 10, as
    // well.
    const std::vector<Case> cases = {
        {"field shunts off at once", &Locomotive, 2, 4, 0, 0, false, 0, 4, 0, 0, false},
        {"fast down to a running notch", &Locomotive, 0, 4, 0, 0, false, 0, 3, 0, 0, false},
        {"one notch down on the first notches", &Locomotive, 0, 2, 0, 0, false, 0, 1, 0, 0, false},
        {"train brake", &Locomotive, 0, 0, 0, 0, true, 0, 0, 1, 0, false},
        {"train brake at full service", &Locomotive, 0, 0, 3, 0, false, 0, 0, 3, 0, true},
        {"simple engine: two notches", &DumbEngine, 0, 3, 0, 0, false, 0, 1, 0, 0, false},
        {"simple engine: train brake", &DumbEngine, 0, 0, 0, 0, false, 0, 0, 1, 0, false},
        {"simple engine: local brake", &DumbEngine, 0, 0, 2, 0, true, 0, 0, 2, 2, false},
        {"simple engine: everything on", &DumbEngine, 0, 0, 2, 10, false, 0, 0, 2, 10, true},
    };
    for (const Case& c : cases) {
        TDrivenTrain t(*c.vehicle);
        TMoverParameters& v = t.Loco();
        t.Drive(OrderCode::Obey_train, 60.0);
        SetRunning(v, 80.0); // above 60 km/h, and above the simple engine's 40 km/h
        v.SCP = c.scp;
        v.MCP = c.mcp;
        v.BCP = c.bcp;
        v.LBP = c.lbp;
        // Preset to true in rows that expect false, so the flag must be cleared while braking can
        // still be increased, not merely set at the end.
        t.Driver.FullBrake = c.fullBrakeBefore;
        t.Pass();
        EXPECT_EQ(v.SCP, c.expScp) << c.what;
        EXPECT_EQ(v.MCP, c.expMcp) << c.what;
        EXPECT_EQ(v.BCP, c.expBcp) << c.what;
        EXPECT_EQ(v.LBP, c.expLbp) << c.what;
        EXPECT_EQ(t.Driver.FullBrake, c.expFullBrake) << c.what;
    }
}

// The train brake is released fully before the local brake is applied, one step per pass: BCP goes
// 2, 1, 0 and only the third pass sets LBP to 1. The standing vehicle thus ends up held by its own
// brake with the train released.
TEST(DriverStandstill, ReleasesTheTrainBrakeAndHoldsWithTheLocalBrake) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    t.Drive(OrderCode::Obey_train, 0.0);
    v.BCP = 2;
    t.Pass();
    EXPECT_EQ(v.BCP, 1);
    EXPECT_EQ(v.LBP, 0);
    t.Pass();
    t.Pass();
    EXPECT_EQ(v.BCP, 0);
    EXPECT_EQ(v.LBP, 1);

    // With the reverser in neutral only the standing train is looked after, and the clock is
    // not reset: the next tick makes another pass.
    v.ReverserPos = 0;
    t.Pass();
    EXPECT_EQ(v.LBP, 2);
    // The clock is deliberately not preset here: a tick of 0.02 s acts only because the previous
    // pass left the clock beyond the delay.
    t.Driver.UpdateDriver(0.02);
    EXPECT_EQ(v.LBP, 3);
}

// --- overload relay, wheel slip, troubles -------------------------------------------------------

TEST(DriverOverload, PowerOffFirstThenResetOrAlarm) {
    // The relay can be reset only with both controllers at 0, so the steps towards that come
    // first, one controller per pass. Here the main controller runs from 3 to 0 in a single pass,
    // unlike in ordinary braking, where it pauses on a running notch.
    struct Case {
        const char* what;
        std::uint8_t scp, mcp;
        bool mains;
        // afterwards
        std::uint8_t expScp, expMcp;
        bool tripped, alarm;
        // Only a successful reset counts as a trouble. The passes that take power off and the
        // refused reset leave the count at 0, so one trip is counted once however long it takes to
        // clear.
        std::int32_t troubles;
    };
    const std::vector<Case> cases = {
        {"field shunt down", 1, 3, true, 0, 3, true, false, 0},
        {"main controller down fast", 0, 3, true, 0, 0, true, false, 0},
        {"reset", 0, 0, true, 0, 0, false, false, 1},
        {"reset refused with the main switch open", 0, 0, false, 0, 0, true, true, 0},
    };
    for (const Case& c : cases) {
        TDrivenTrain t;
        TMoverParameters& v = t.Loco();
        t.Cruise();
        v.SCP = c.scp;
        v.MCP = c.mcp;
        // Overrides the closed switch that Cruise has just set, so it must follow that call.
        v.Mains = c.mains;
        v.OverloadTripped = true;
        t.Pass();
        EXPECT_EQ(v.SCP, c.expScp) << c.what;
        EXPECT_EQ(v.MCP, c.expMcp) << c.what;
        EXPECT_EQ(v.OverloadTripped, c.tripped) << c.what;
        EXPECT_EQ(t.Driver.OverloadAlarm, c.alarm) << c.what;
        EXPECT_EQ(t.Driver.TroubleCount, c.troubles) << c.what;
        // The pass before it has set the clock back, so this tick makes no decision and the alarm
        // cannot be raised again in it.
        t.Driver.UpdateDriver(0.02);
        EXPECT_FALSE(t.Driver.OverloadAlarm) << "cleared at every tick";
    }
}

// Power comes off one step at a time, 2 to 1 or 3 to 2, not in one go as after an overload. Of the
// brake positions only full service, 3, is eased; position 1 is kept.
TEST(DriverWheelSlip, PowerOffEaseFullBrakeSandAndCount) {
    struct Case {
        const char* what;
        std::uint8_t scp, mcp;
        std::int32_t bcp;
        std::uint8_t expScp, expMcp;
        std::int32_t expBcp;
    };
    const std::vector<Case> cases = {
        {"field shunt down", 2, 3, 0, 1, 3, 0},
        {"main controller down", 0, 3, 0, 0, 2, 0},
        {"full service braking eased", 0, 0, 3, 0, 0, 2},
        {"service braking kept", 0, 0, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        TDrivenTrain t;
        TMoverParameters& v = t.Loco();
        t.Cruise();
        v.SCP = c.scp;
        v.MCP = c.mcp;
        v.BCP = c.bcp;
        v.WheelSlip = true;
        t.Pass();
        EXPECT_EQ(v.SCP, c.expScp) << c.what;
        EXPECT_EQ(v.MCP, c.expMcp) << c.what;
        EXPECT_EQ(v.BCP, c.expBcp) << c.what;
        EXPECT_TRUE(v.SandOn) << c.what;
        // The description's 0.4 MPa is the highest brake pressure, and the anti-slip brake gives
        // 0.08 of it, 0.032 MPa. It works here because the vehicle has a manual one (ASB=Manual).
        EXPECT_NEAR(v.BrakePress, 0.08 * 0.4, 1e-12) << c.what << ": hand anti-slip brake";
        EXPECT_EQ(t.Driver.TroubleCount, 1) << c.what;
    }
}

// Overloads and wheel slips share one counter. With both controllers at 0 and the switch closed,
// each tripped relay is reset and counted in its own pass, so the count equals k. Aggressive turns
// false at 5, but the reaction delay keeps its old value until the count passes 8.
TEST(DriverTroubles, FiveCalmTheDriverAndFromTheNinthTheTemperIsReapplied) {
    TDrivenTrain t(Locomotive, true);
    TMoverParameters& v = t.Loco();
    // Standing while shunting with nothing ordered: no control is moved but by the troubles,
    // and shunting never reapplies the temperament by itself.
    t.Drive(OrderCode::Shunt, 0.0);
    constexpr double Marker = 5.0; // s, a reaction delay no temperament gives
    for (int k = 1; k <= 10; ++k) {
        if (k % 2 == 1)
            v.OverloadTripped = true;
        else
            v.WheelSlip = true;
        // Written again before each pass, because the pass itself may have replaced it. Pass()
        // sets its clock from this value, so the unusual 5 s does not hold the decision back.
        t.Driver.ReactionDelay = Marker;
        t.Pass();
        // The flag is cleared by hand since the driver does not clear it; left on, it would count
        // in the following overload pass as well.
        v.WheelSlip = false;
        EXPECT_FALSE(v.OverloadTripped) << k;
        EXPECT_EQ(t.Driver.TroubleCount, k);
        EXPECT_EQ(t.Driver.Aggressive, k <= 4) << k;
        EXPECT_DOUBLE_EQ(t.Driver.ReactionDelay, k > 8 ? 0.4 + 1.5 : Marker) << k;
    }
}

// --- Oerlikon filling position ------------------------------------------------------------------

TEST(DriverOerlikonFilling, NowAndThenRefillsALowPipe) {
    // The chance grows smaller the lower the pipe pressure, 0.01 divided by the shortfall from 0.5
    // MPa, so a draw of 0.19 against 0.2 refills and 0.21 does not. Within 0.01 MPa the quotient
    // would exceed 1, and no draw is made. A handle already at -1 first goes back to 0 and may be
    // sent to filling again by the same pass.
    struct Case {
        const char* what;
        std::int32_t bcp;
        double pipePress; // MPa, release pressure 0.5
        double draw;
        std::int32_t expBcp;
        // How many random numbers the pass used up. Checking it tells "no chance was taken" apart
        // from "the chance was missed", which leave the handle in the same place.
        std::size_t drawsTaken;
    };
    // 0.05 MPa below: chance 0.01 / 0.05 = 0.2 per pass.
    const std::vector<Case> cases = {
        {"chance met", 0, 0.45, 0.19, -1, 1},
        {"chance missed", 0, 0.45, 0.21, 0, 1},
        {"pipe within 0.01 MPa: no draw", 0, 0.495, 0.0, 0, 0},
        {"back to running, then the chance", -1, 0.45, 0.21, 0, 1},
        {"back to running with a full pipe", -1, 0.5, 0.0, 0, 0},
        {"braking: no draw", 1, 0.4, 0.0, 1, 0},
    };
    for (const Case& c : cases) {
        TDrivenTrain t;
        TMoverParameters& v = t.Loco();
        t.Cruise();
        v.BCP = c.bcp;
        v.PipePress = c.pipePress;
        // Holds a single number, so 1 minus what remains is the number of draws taken. It is
        // created right before the pass to keep the set-up from using it up.
        const TScriptedDraws draws({c.draw});
        t.Pass();
        EXPECT_EQ(v.BCP, c.expBcp) << c.what;
        EXPECT_EQ(1 - draws.Remaining(), c.drawsTaken) << c.what;
    }
}

TEST(DriverOerlikonFilling, NoDrawWhileDecelerationIsWanted) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    t.Cruise();
    // Decelerating at 0.5 m/s² already meets the wanted value of about -0.324, so the brake handle
    // has no reason to move for braking either and must still be at 0 at the end.
    SetRunning(v, 100.0, -0.5);
    t.Driver.SpeedPoint = PointAhead(1000.0);
    t.Driver.VelAtPoint = 40.0;
    v.PipePress = 0.45;
    // 0.0 would meet any chance, so the filling position could not be missed by luck if a draw
    // were made.
    const TScriptedDraws draws({0.0});
    t.Pass();
    EXPECT_LT(t.Driver.AccDesired, 0.0);
    EXPECT_EQ(draws.Remaining(), 1u);
    EXPECT_EQ(v.BCP, 0);
}

// --- start-up and shut-down ---------------------------------------------------------------------

TEST(DriverStartUp, ClosesTheMainSwitchAndSetsTheReverser) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    // StartUp still turns the reverser when the main switch refuses, and returns false until both
    // are done. The unfinished attempt sets a 2 s delay and restarts the clock, so the next try
    // comes after the switch has had time to become ready.
    v.MainsTimer = 0.0; // just switched: the main switch refuses
    EXPECT_FALSE(t.Driver.StartUp());
    EXPECT_EQ(v.ReverserPos, 1);
    EXPECT_FALSE(v.Mains);
    EXPECT_EQ(t.Driver.ReactionDelay, 2.0);
    EXPECT_EQ(t.Driver.ReactionClock, 0.0);

    v.MainsTimer = 1.0;
    EXPECT_TRUE(t.Driver.StartUp());
    EXPECT_TRUE(v.Mains);
    EXPECT_EQ(v.ReverserPos, 1);
}

// The heading follows from which ends have something coupled. A free end 1 or no train at all
// gives 1, a free end 2 alone gives -1, and with both ends taken there is nothing to choose, so
// the heading from Create stays.
TEST(DriverStartUp, HeadsForAFreeEnd) {
    struct Case {
        const char* what;
        bool wagonAhead;  // a wagon at the driven vehicle's end 1
        bool wagonBehind; // a wagon at its end 2
        std::int32_t heading;
    };
    const std::vector<Case> cases = {
        {"nothing coupled", false, false, 1},
        {"train at end 2", false, true, 1},
        {"train at end 1", true, false, -1},
        {"train at both ends", true, true, 1}, // keeps its heading
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        if (c.wagonAhead)
            consist.Add(Wagon);
        // The index the locomotive is about to get, 0 or 1 depending on whether a wagon was added
        // before it.
        const int slot = consist.Size();
        // The reference is used again after a further Add, so the fixture must keep its vehicles
        // at fixed addresses as the consist grows.
        TMoverParameters& v = consist.Add(Locomotive);
        if (c.wagonBehind)
            consist.Add(Wagon);
        v.MainsTimer = 1.0;
        TTrainSlot train = std::make_unique<TTrainParameters>();
        TController driver;
        driver.Create(v.Loc, v.Rot, true, consist.Slot(slot), &train, false);
        driver.StartUp();
        EXPECT_EQ(driver.Heading, c.heading) << c.what;
    }
}

// The list is written by alternating PutOrder and NextOrder, which leaves the index at 2;
// FirstOrder has to bring it back before the driver starts. The aggressive temperament is what
// makes the two delays below differ.
TEST(DriverStartUp, PrepareEngineOrderEndsWhenReady) {
    TDrivenTrain t(Locomotive, true);
    TController& d = t.Driver;
    d.PutOrder(OrderCode::Prepare_engine);
    d.NextOrder();
    d.PutOrder(OrderCode::Obey_train);
    d.NextOrder();
    d.PutOrder(OrderCode::Engine_off);
    d.FirstOrder();
    d.SetVelocity(60.0, 120.0);

    t.Pass(); // the main switch has just been created and refuses
    EXPECT_EQ(d.CurrentOrder(), OrderCode::Prepare_engine);
    t.Loco().MainsTimer = 1.0;
    t.Pass();
    EXPECT_EQ(d.OrderIndex, 1);
    EXPECT_TRUE(t.Loco().Mains);
    // The temperament is reapplied while the finished order is still current.
    EXPECT_DOUBLE_EQ(d.ReactionDelay, 0.4 + 1.5);
    // Obey_train is current only from this pass on, so the lively base of 0.2 s applies now, with
    // the contactor delay still added on notch 0.
    t.Pass();
    EXPECT_DOUBLE_EQ(d.ReactionDelay, 0.2 + 1.5) << "lively, obeying a train";
    EXPECT_EQ(d.AccNormal, 0.9);
}

// Each call moves one control by a step, so ShutDown has to be repeated until it returns true. The
// local brake goes on before the train could be left standing without one, and the power comes off
// before the reverser, which does not turn with the main controller away from 0.
TEST(DriverShutDown, ReleasesBrakesAppliesLocalBrakeThenPowerReverserAndSwitch) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    v.Mains = true;
    v.ReverserPos = 1;
    v.MCP = 2;
    v.SCP = 1;
    v.BCP = 2;
    int calls = 0;
    bool done = false;
    std::vector<std::pair<std::int32_t, int>> brakes; // BCP and LBP after the first calls
    // The limit of 50 calls only keeps a shut-down that never finishes from hanging the test; 17
    // are expected.
    while (!done && calls < 50) {
        done = t.Driver.ShutDown();
        ++calls;
        if (calls <= 4)
            brakes.emplace_back(v.BCP, v.LBP);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(brakes,
              (std::vector<std::pair<std::int32_t, int>>{{1, 0}, {0, 0}, {-1, 0}, {-1, 1}}));
    // 3 brake steps down to the filling position, 10 local brake steps, field shunts, main
    // controller, reverser, main switch.
    EXPECT_EQ(calls, 17);
    EXPECT_EQ(v.BCP, -1);
    EXPECT_EQ(v.LBP, 10);
    EXPECT_EQ(v.SCP, 0);
    EXPECT_EQ(v.MCP, 0);
    EXPECT_EQ(v.ReverserPos, 0);
    EXPECT_FALSE(v.Mains);
    EXPECT_EQ(t.Driver.ReactionDelay, 2.0);
}

// 30 calls are more than the 17 a complete shut-down took above, so the controls have all reached
// their end and the speed is the only thing left that holds the result back. Once it is 0, the
// very next call reports done.
TEST(DriverShutDown, NotDoneWhileMoving) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    v.Mains = true;
    v.ReverserPos = -1;
    SetRunning(v, 5.0);
    for (int k = 0; k < 30; ++k)
        EXPECT_FALSE(t.Driver.ShutDown()) << k;
    EXPECT_EQ(v.ReverserPos, 0);
    EXPECT_FALSE(v.Mains);

    SetRunning(v, 0.0);
    EXPECT_TRUE(t.Driver.ShutDown());
}

TEST(DriverShutDown, EngineOffOrderEndsWhenOff) {
    TDrivenTrain t;
    t.Driver.PutOrder(OrderCode::Engine_off);
    // Gives the finished order something to advance to, so the end can be seen from the index.
    t.Driver.Orders[1] = OrderCode::Shunt;
    t.Loco().Mains = true;
    t.Loco().ReverserPos = 1;
    int passes = 0;
    // Both controllers start at 0 and cost no pass: 1 + 10 + 1 + 1 = 13. The bound of 30 only
    // guards against an order that never ends.
    while (t.Driver.OrderIndex == 0 && passes < 30) {
        t.Pass();
        ++passes;
    }
    // Train brake to the filling position, 10 local brake steps, reverser, main switch.
    EXPECT_EQ(passes, 13);
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Shunt);
    EXPECT_FALSE(t.Loco().Mains);
    EXPECT_EQ(t.Loco().LBP, 10);
}

// --- changing direction -------------------------------------------------------------------------

TEST(DriverChangeDirection, TurnsTheReverserThroughNeutralThenTakesTheNextOrder) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    // The order is 0 at first and the command replaces it at index 0, leaving the order prepared
    // at index 1 to follow. The 40 km/h is there so that its fall to 0 during the turn can be
    // seen.
    t.Drive(OrderCode::Wait_for_orders, 40.0);
    t.Driver.Orders[1] = OrderCode::Obey_train;
    v.StoreCommand("Change_direction", -1.0, 0.0, TPosition{});

    t.Pass();
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Change_direction);
    EXPECT_EQ(v.ReverserPos, 0);
    EXPECT_EQ(t.Driver.VelOrdered, 0.0) << "stops while turning";
    t.Pass();
    EXPECT_EQ(v.ReverserPos, -1);
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Change_direction);
    // The second pass has put the reverser at -1, but the order ends one pass later, when the
    // driver finds it already there; only then do heading and index change.
    t.Pass();
    EXPECT_EQ(t.Driver.Heading, -1);
    EXPECT_EQ(t.Driver.OrderIndex, 1);
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Obey_train);
}

// A direction of 0 means the opposite of the present one. That target must be fixed once: worked
// out afresh at each pass, it would flip as soon as the reverser arrived. The six passes cover the
// turn, the end of the order and some time afterwards.
TEST(DriverChangeDirection, WithoutGivenDirectionReversesOnce) {
    struct Case {
        std::int32_t reverser;
        std::int32_t heading; // afterwards
    };
    for (const Case& c : std::vector<Case>{{1, -1}, {-1, 1}}) {
        TDrivenTrain t;
        TMoverParameters& v = t.Loco();
        t.Drive(OrderCode::Wait_for_orders, 40.0);
        v.ReverserPos = c.reverser;
        // Kept in step with the reverser, because Create leaves the heading at 1 even for the case
        // that starts in reverse.
        t.Driver.Heading = c.reverser;
        t.Driver.Orders[1] = OrderCode::Shunt;
        v.StoreCommand("Change_direction", 0.0, 0.0, TPosition{});
        std::vector<std::int32_t> reverser;
        for (int k = 0; k < 6; ++k) {
            t.Pass();
            reverser.push_back(v.ReverserPos);
        }
        EXPECT_EQ(reverser, (std::vector<std::int32_t>{0, c.heading, c.heading, c.heading,
                                                       c.heading, c.heading}))
            << c.reverser;
        EXPECT_EQ(t.Driver.Heading, c.heading);
        EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Shunt) << "the order has ended";

        // The same order put again, without a new command, does not swing the reverser back.
        t.Driver.PutOrder(OrderCode::Change_direction);
        t.Pass();
        EXPECT_EQ(v.ReverserPos, c.heading);
        EXPECT_NE(t.Driver.CurrentOrder(), OrderCode::Change_direction);
    }
}

// The first pass takes the field shunts off and must not mistake the unmoved reverser for a
// completed turn. The rest of the power follows in later passes, and the reverser goes through
// neutral only once the main controller is at 0.
TEST(DriverChangeDirection, UnderPowerTakesPowerOffBeforeTurning) {
    TDrivenTrain t;
    TMoverParameters& v = t.Loco();
    t.Drive(OrderCode::Obey_train, 40.0);
    // Something to advance to; the list would otherwise continue with a 0.
    t.Driver.Orders[1] = OrderCode::Obey_train;
    SetRunning(v, 20.0);
    v.MCP = 3;
    v.SCP = 1;
    v.StoreCommand("Change_direction", -1.0, 0.0, TPosition{});

    t.Pass();
    EXPECT_EQ(t.Driver.CurrentOrder(), OrderCode::Change_direction)
        << "not done: the reverser has not moved";
    EXPECT_EQ(v.ReverserPos, 1);
    EXPECT_EQ(v.SCP, 0);
    EXPECT_EQ(t.Driver.VelOrdered, 0.0);

    // At most five more passes, stopping as soon as the order has ended, so that the next order
    // does not start moving the controls that are checked below.
    for (int k = 0; k < 5 && t.Driver.OrderIndex == 0; ++k)
        t.Pass();
    EXPECT_EQ(v.MCP, 0);
    EXPECT_EQ(v.ReverserPos, -1);
    EXPECT_EQ(t.Driver.OrderIndex, 1);
}

// A result of 1 or -1 means that the reverser moved one position that way, so from 1 to 0 also
// reports -1. 0 means that it stayed. Callers must pass a real direction: 2 comes back as 2
// although nothing moved.
TEST(DriverChangeDirection, StepReverserReportsTheStep) {
    struct Case {
        std::int32_t dir;
        std::int32_t reverser;
        std::uint8_t mcp;
        std::int32_t result;
        std::int32_t reverserAfter;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, 1, 1}, {-1, 0, 0, -1, -1}, {-1, 1, 0, -1, 0},
        {1, 1, 0, 0, 1}, {-1, -1, 0, 0, -1}, // already at that end
        {1, 0, 2, 0, 0},                     // main controller not at 0
        {0, 1, 0, 0, 1}, {2, 0, 0, 2, 0},    // not a direction: returned as it is
    };
    for (const Case& c : cases) {
        TTestConsist consist;
        TMoverParameters& v = consist.Add(Locomotive);
        v.ReverserPos = c.reverser;
        v.MCP = c.mcp;
        EXPECT_EQ(StepReverser(c.dir, consist.Slot(0)), c.result) << c.dir << " " << c.reverser;
        EXPECT_EQ(v.ReverserPos, c.reverserAfter) << c.dir << " " << c.reverser;
    }
}

// --- driver log ---------------------------------------------------------------------------------

// The tests that create drivers with a log run in a fresh temporary current directory, where
// drivers write their logs.

namespace {

const std::string ExpectedHeader =
    " Time [s]                Velocity [m/s]         Acceleration [m/ss]     TractionForce [kN]"
    "       FrictionForce [kN]      BrakeForce [kN]         BrakePress [MPa]        PipePress "
    "[MPa]      MotorCurrent [A]    MCP SCP BCP LBP DmgFlag Command CVal1 CVal2";

} // namespace

TEST(DriverLog, ExpectedHeaderKeepsItsColumns) {
    // Guards the expectation itself: 253 characters, titles at their character positions.
    ASSERT_EQ(ExpectedHeader.size(), 253u);
    // Positions count from 0, as std::string::compare does. The checks fail if an edit of the long
    // literal shifts a title, before the byte comparison below can blame the driver for it.
    const std::vector<std::pair<std::size_t, const char*>> titles = {
        {1, "Time"},           {25, "Velocity"},    {48, "Acceleration"}, {72, "TractionForce"},
        {97, "FrictionForce"}, {121, "BrakeForce"}, {145, "BrakePress"},  {169, "PipePress"},
        {190, "MotorCurrent"}, {210, "MCP"},        {214, "SCP"},         {218, "BCP"},
        {222, "LBP"},          {226, "DmgFlag"},    {234, "Command"},     {242, "CVal1"},
        {248, "CVal2"},
    };
    for (const auto& [position, title] : titles)
        EXPECT_EQ(ExpectedHeader.compare(position, std::string(title).size(), title), 0) << title;
}

TEST(DriverLog, HeaderAndDataLineByteForByte) {
    // The directory object comes before the one that enters it. They are destroyed in reverse, so
    // the old current directory is restored before the temporary one goes.
    const TTempDir dir;
    const TInDirectory inDir(dir.Dir());
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive);
    TTrainSlot train = std::make_unique<TTrainParameters>();
    TController driver;
    driver.LogEnabled = true;
    // Passive, so the values set below reach the log exactly as written and no decision pass
    // changes the controls or takes the command.
    driver.Create(v.Loc, v.Rot, false, consist.Slot(0), &train, true);
    EXPECT_FALSE(driver.LogError.has_value());

    v.Velocity = -1.0;
    v.Acceleration = 0.2;
    v.TractionForce = 12345.678;
    v.FrictionForce = -250.5;
    v.BrakeForce = 0.0;
    v.BrakePress = 0.38;
    v.PipePress = 0.5;
    v.MotorCurrent = 1e-5;
    v.MCP = 3;
    v.SCP = 1;
    v.BCP = -1;
    v.LBP = 2;
    v.DmgFlag = 128;
    v.StoreCommand("SetVelocity", 60.0, -1.0, TPosition{});
    // Above the initial period of 1 s, so the very next tick writes a line. The gathered 1.5 s is
    // added to LogTime and the tick's own 0.02 s is not.
    driver.LogClock = 1.5;
    EXPECT_FALSE(driver.UpdateDriver(0.02)) << "passive, but logging";
    EXPECT_EQ(driver.LogTime, 1.5);
    EXPECT_EQ(driver.LogClock, 0.0);
    // The speed is -1 m/s, so the threshold goes by its magnitude and not by its sign.
    EXPECT_EQ(driver.LogPeriod, 0.2) << "moving faster than 0.1 m/s";
    driver.CloseLog();

    // A real takes 23 characters: a blank or minus, one digit, the point, 14 decimals, E, a sign
    // and four exponent digits. The leading blank is why two blanks stand before 6.0 but one
    // before -1.0 at the end of the line.
    const std::string line = " 1.50000000000000E+0000 "
                             "-1.00000000000000E+0000 "
                             " 2.00000000000000E-0001 "
                             " 1.23456780000000E+0004 "
                             "-2.50500000000000E+0002 "
                             " 0.00000000000000E+0000 "
                             " 3.80000000000000E-0001 "
                             " 5.00000000000000E-0001 "
                             " 1.00000000000000E-0005 "
                             "3   1   -1   2    128    "
                             "SetVelocity  6.00000000000000E+0001 -1.00000000000000E+0000";
    // The file is named after the vehicle and read as raw bytes, so the carriage returns at the
    // line ends are checked too.
    EXPECT_EQ(FileBytes(dir.Dir() + "lokomotywa.dat"), ExpectedHeader + "\r\n" + line + "\r\n");
}

TEST(DriverLog, LinesComeOncePastThePeriodAndTheWritingTickAddsNoTime) {
    const TTempDir dir;
    const TInDirectory inDir(dir.Dir());
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive);
    TTrainSlot train = std::make_unique<TTrainParameters>();
    TController driver;
    driver.LogEnabled = true;
    driver.Create(v.Loc, v.Rot, false, consist.Slot(0), &train, true);

    // Standing: a line once more than 1 s has gathered, in steps of 0.25 s.
    std::vector<double> logTimes;
    for (int k = 0; k < 12; ++k) {
        driver.UpdateDriver(0.25);
        logTimes.push_back(driver.LogTime);
    }
    // The first five ticks bring the clock to 1.25, as 1.0 is not yet beyond the period; the sixth
    // writes and restarts it, and the twelfth writes 2.5. Multiples of 0.25 are exact in binary,
    // so the doubles can be compared directly.
    EXPECT_EQ(logTimes,
              (std::vector<double>{0, 0, 0, 0, 0, 1.25, 1.25, 1.25, 1.25, 1.25, 1.25, 2.5}));
    // Moving: the period is set when a line is written, so the first line after starting
    // comes after more than 1 s, then every second tick of 0.25 s (more than 0.2 s).
    v.Velocity = 0.2;
    // Five ticks gather another 1.25 s, the sixth writes 3.75 and shortens the period to 0.2 s,
    // the seventh gathers 0.25 s and the eighth writes 4.0.
    for (int k = 0; k < 8; ++k)
        driver.UpdateDriver(0.25);
    driver.CloseLog();
    std::istringstream lines(FileBytes(dir.Dir() + "lokomotywa.dat"));
    std::vector<std::string> times;
    // Only the first 23 characters, the width of the time column, are kept, which also drops the
    // carriage return that getline leaves at the end. The header comes out as the first entry.
    for (std::string text; std::getline(lines, text);)
        times.push_back(text.substr(0, 23));
    EXPECT_EQ(times,
              (std::vector<std::string>{ExpectedHeader.substr(0, 23), " 1.25000000000000E+0000",
                                        " 2.50000000000000E+0000", " 3.75000000000000E+0000",
                                        " 4.00000000000000E+0000"}));
}

TEST(DriverLog, NonFiniteValuesKeepTheirColumns) {
    const TTempDir dir;
    const TInDirectory inDir(dir.Dir());
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive);
    TTrainSlot train = std::make_unique<TTrainParameters>();
    TController driver;
    driver.LogEnabled = true;
    driver.Create(v.Loc, v.Rot, false, consist.Slot(0), &train, true);
    v.Velocity = std::numeric_limits<double>::quiet_NaN();
    v.Acceleration = -std::numeric_limits<double>::infinity();
    driver.LogClock = 2.0;
    driver.UpdateDriver(0.02);
    driver.CloseLog();
    const std::string bytes = FileBytes(dir.Dir() + "lokomotywa.dat");
    // The 2 skips the carriage return and line feed after the header.
    const std::string line = bytes.substr(ExpectedHeader.size() + 2);
    // Three columns of 23 characters with a blank after each make the 72. A value printed shorter,
    // such as a bare "nan", would shift every column after it.
    EXPECT_EQ(line.substr(0, 72), " 2.00000000000000E+0000 " + FormatLogReal(std::nan("")) + " " +
                                      FormatLogReal(-HUGE_VAL) + " ");
    EXPECT_EQ(FormatLogReal(std::nan("")).size(), 23u);
}

// 100 ticks of 0.02 s are 2 s, twice the initial log period, so a line would have been due.
// CloseLog is called as well, since it must cope with a log that was never opened.
TEST(DriverLog, SwitchedOffCreatesNothing) {
    const TTempDir dir;
    const TInDirectory inDir(dir.Dir());
    TTestConsist consist;
    TMoverParameters& v = consist.Add(Locomotive);
    TTrainSlot train = std::make_unique<TTrainParameters>();
    TController driver;
    driver.Create(v.Loc, v.Rot, false, consist.Slot(0), &train, true);
    for (int k = 0; k < 100; ++k)
        driver.UpdateDriver(0.02);
    driver.CloseLog();
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "lokomotywa.dat"));
    EXPECT_EQ(driver.LogClock, 0.0) << "the log clock runs only with the log";
}

TEST(DriverLog, UncreatableLogIsReportedAndTheDriverStillDrives) {
    const TTempDir dir;
    const TInDirectory inDir(dir.Dir());
    std::filesystem::create_directory(dir.Dir() + "lokomotywa.dat"); // a directory in the way
    // Built after the directory was put in place, because the log is created within the fixture's
    // constructor.
    TDrivenTrain t(Locomotive, false, true);
    ASSERT_TRUE(t.Driver.LogError.has_value());
    EXPECT_EQ(t.Driver.LogError->Action, "create");
    EXPECT_EQ(t.Driver.LogError->Path, "lokomotywa.dat");
    // The last part is the operating system's own text for the error, here the one Linux gives for
    // opening a directory for writing.
    EXPECT_EQ(DescribeFileError(*t.Driver.LogError),
              "cannot create the driver log \"lokomotywa.dat\": Is a directory");
    t.Drive(OrderCode::Obey_train, 60.0);
    // Makes a log line due in the same tick as the decision, so the pass also shows that a log
    // that could not be created does not stop the driver from stepping up to notch 1.
    t.Driver.LogClock = 2.0;
    t.Pass();
    EXPECT_EQ(t.Loco().MCP, 1);
    t.Driver.CloseLog();
}
