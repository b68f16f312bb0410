// One tick of the bench on its test track: the curve profile and the speed commands tied to
// the leading vehicle's position, the simulated clock, and the line of the bench log.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A started bench with two 14 m wagons coupled with flags 3.
struct TTwoWagonRun : TTestBench {
    TTwoWagonRun() {
        EXPECT_TRUE(Join("wagon", WagonChk()));
        EXPECT_TRUE(Join("wagon", WagonChk()));
        EXPECT_TRUE(Bench.Start());
    }
};

// --- curve profile ------------------------------------------------------------------------------

TEST(TestTrackCurve, RadiusFollowsTheLeadingVehiclesPositionAtTheStartOfTheTick) {
    constexpr double Untouched = 777.0; // a radius the profile never writes
    struct Case {
        double X;
        double Radius;
    };
    const Case cases[] = {
        {-50.0, Untouched},
        {200.0, Untouched},
        {std::nextafter(200.0, 300.0), 1000.0},
        {1000.0, 1000.0},
        {std::nextafter(1000.0, 2000.0), -500.0},
        {1500.0, -500.0},
        {1500.5, 0.0},
        {2000.0, 0.0},
        {2000.5, 1500.0},
        {2200.0, 1500.0},
        {2200.5, 3000.0},
        {2400.0, 3000.0},
        {2400.5, 0.0},
        {9000.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("X " + std::to_string(c.X));
        TTwoWagonRun t;
        t.Bench.TrackGeometry.Radius = Untouched;
        t.MoveConsistTo(c.X);

        t.Bench.Tick(false);

        EXPECT_EQ(t.Bench.TrackGeometry.Radius, c.Radius);
        // One geometry serves the whole consist.
        EXPECT_EQ(t.Vehicle(0).CurrentGeometry.Radius, c.Radius);
        EXPECT_EQ(t.Vehicle(1).CurrentGeometry.Radius, c.Radius);
    }
}

TEST(TestTrackCurve, RollingBackBelow200mKeepsTheLastRadius) {
    TTwoWagonRun t;
    t.Bench.Tick(false);
    EXPECT_EQ(t.Bench.TrackGeometry.Radius, 0.0);

    t.MoveConsistTo(300.0);
    t.Bench.Tick(false);
    EXPECT_EQ(t.Bench.TrackGeometry.Radius, 1000.0);

    for (const double x : {150.0, 0.0, -20.0}) {
        t.MoveConsistTo(x);
        t.Bench.Tick(false);
        EXPECT_EQ(t.Bench.TrackGeometry.Radius, 1000.0) << "X " << x;
    }
}

// --- speed commands -----------------------------------------------------------------------------

// The content of the leading vehicle's command slot after a tick.
struct TStoredCommand {
    bool Stored;
    double CVal1;
    double CVal2;
    TPosition Location;
};

void ExpectCommand(const TCommand& slot, const TStoredCommand& expected) {
    if (!expected.Stored) {
        EXPECT_EQ(slot.Command, "");
        return;
    }
    EXPECT_EQ(slot.Command, "SetVelocity");
    EXPECT_EQ(slot.CVal1, expected.CVal1);
    EXPECT_EQ(slot.CVal2, expected.CVal2);
    EXPECT_EQ(slot.Location.X, expected.Location.X);
    EXPECT_EQ(slot.Location.Y, expected.Location.Y);
    EXPECT_EQ(slot.Location.Z, expected.Location.Z);
}

TEST(TestTrackCommands, EachOpenIntervalStoresItsCommand) {
    const TStoredCommand none{false, 0.0, 0.0, {}};
    // Commands 1 and 3 carry the command point of that moment; 2 and 4 the leading vehicle's
    // own place.
    const auto command1 = TStoredCommand{true, 60.0, -1.0, {500.0, 2.0, 0.0}};
    const auto command3 = TStoredCommand{true, -1.0, 0.0, {3600.0, 2.0, 0.0}};
    struct Case {
        double X;
        TStoredCommand Expected;
    };
    const Case cases[] = {
        {-1.0, none},
        {std::nextafter(-1.0, 0.0), command1},
        {0.0, command1},
        {std::nextafter(5.0, 0.0), command1},
        {5.0, none},
        {499.0, none},
        {502.0, {true, -1.0, -1.0, {502.0, 0.0, 0.0}}},
        {505.0, none},
        {2985.0, none},
        {2990.0, command3},
        {3005.0, none},
        // Beyond 3430 m, but the passive driver is on no order: no command 5.
        {3500.0, none},
        {3600.0, none},
        {3607.0, {true, 0.0, 0.0, {3607.0, 0.0, 0.0}}},
        {3615.0, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("X " + std::to_string(c.X));
        TTwoWagonRun t;
        t.MoveConsistTo(c.X);

        t.Bench.Tick(false);

        ASSERT_EQ(t.Position(0).X, c.X) << "the standing wagons must not move";
        ExpectCommand(t.Vehicle(0).CommandSlot, c.Expected);
        // Only the leading vehicle is given commands.
        EXPECT_EQ(t.Vehicle(1).CommandSlot.Command, "");
    }
}

// The layout a chart draws is the one the commands carry: 60 km/h ordered from the start with
// its end at 500 m, where it is lifted, and the stop at 3600 m.
TEST(TestTrackLayout, NamesTheLimitAndTheStopTheCommandsOrder) {
    const TTestTrack track;
    const TTrackLayout layout = track.Layout();
    ASSERT_EQ(layout.SpeedLimits.size(), 1u);
    EXPECT_EQ(layout.SpeedLimits[0].FromX, 0.0);
    EXPECT_EQ(layout.SpeedLimits[0].ToX, 500.0);
    EXPECT_EQ(layout.SpeedLimits[0].LimitKmh, 60.0);
    ASSERT_EQ(layout.StopPoints.size(), 1u);
    EXPECT_EQ(layout.StopPoints[0], track.StopPointX());

    TTrainOnTrack train;
    train.Leading = {2.0, 0.0, 0.0};
    const TSpeedCommands start = track.CommandsFor(train);
    ASSERT_EQ(start.Count, 1u);
    EXPECT_EQ(start.Items[0].VelOrdered, layout.SpeedLimits[0].LimitKmh);
    EXPECT_EQ(start.Items[0].Location.X, layout.SpeedLimits[0].ToX);
    train.Leading = {2990.0, 0.0, 0.0};
    const TSpeedCommands stop = track.CommandsFor(train);
    ASSERT_EQ(stop.Count, 1u);
    EXPECT_EQ(stop.Items[0].Location.X, layout.StopPoints[0]);
}

// A track that announces no limits still tells where it stops.
TEST(TestTrackLayout, ATrackWithoutLimitsHasItsStopPoint) {
    struct TPlainTrack final : TTrack {
        void Reset(TTrackGeometry&, TTrackCondition&, TSupplyLine&) const override {}
        void Survey(double, TTrackGeometry&, TTrackCondition&, TSupplyLine&) const override {}
        TSpeedCommands CommandsFor(const TTrainOnTrack&) const override { return {}; }
        double StopPointX() const override { return 1234.0; }
        double StandingSpeedKmh() const override { return 0.1; }
    };
    const TTrackLayout layout = TPlainTrack().Layout();
    EXPECT_TRUE(layout.SpeedLimits.empty());
    EXPECT_EQ(layout.StopPoints, std::vector<double>{1234.0});
}

TEST(TestTrackCommands, StopIsRepeatedBeyond3430mOnlyForAStandingTrainObeyingItsOrders) {
    struct Case {
        const char* Name;
        double X;
        std::uint8_t Order; // the driver's current order
        double Velocity;    // m/s of both wagons at the start of the tick
        bool Stored;
    };
    const Case cases[] = {
        {"standing, obeying", 3500.0, OrderCode::Obey_train, 0.0, true},
        {"far beyond", 9000.0, OrderCode::Obey_train, 0.0, true},
        {"just beyond", std::nextafter(3430.0, 4000.0), OrderCode::Obey_train, 0.0, true},
        {"at 3430 m", 3430.0, OrderCode::Obey_train, 0.0, false},
        {"before 3430 m", 3300.0, OrderCode::Obey_train, 0.0, false},
        {"moving", 3500.0, OrderCode::Obey_train, 1.0, false},
        {"preparing", 3500.0, OrderCode::Prepare_engine, 0.0, false},
        {"shunting", 3500.0, OrderCode::Shunt, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTwoWagonRun t;
        t.MoveConsistTo(c.X);
        t.Bench.Driver->PutOrder(c.Order);
        t.Vehicle(0).Velocity = c.Velocity;
        t.Vehicle(1).Velocity = c.Velocity;

        t.Bench.Tick(false);

        const TPosition here = t.Position(0);
        ExpectCommand(t.Vehicle(0).CommandSlot,
                      c.Stored ? TStoredCommand{true, 0.0, 0.0, here} : TStoredCommand{});
    }
}

// --- clock and bench log ------------------------------------------------------------------------

TEST(BenchLog, StandingWagonGivesZerosAfterTheTime) {
    TTestBench t;
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    ASSERT_TRUE(t.Bench.Start());

    t.Bench.Tick();
    t.Bench.Tick();

    const std::string zero = "  0.00000000000000E+0000";
    const std::vector<std::string> expected = {
        " 2.00000000000000E-0002" + zero + zero + zero + zero + "  \r\n",
        " 4.00000000000000E-0002" + zero + zero + zero + zero + "  \r\n",
    };
    EXPECT_EQ(t.LogLines(), expected);
    EXPECT_EQ(expected[0].size(), 121u + 2u);
}

TEST(BenchLog, OneLinePerTickWithTheLeadingVehiclesBrakeAndMotion) {
    TTestBench t;
    ASSERT_TRUE(t.Join("loco", SeriesMotorLocomotiveChk));
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    ASSERT_TRUE(t.Bench.Start());
    // Rolling at 36 km/h with the train brake applied: shoe force, a falling pipe and a
    // deceleration on every line.
    TMoverParameters& loco = t.Vehicle(0);
    loco.Velocity = 10.0;
    t.Vehicle(1).Velocity = 10.0;
    loco.BrakePress = 0.3;
    t.Bench.Operate(TOperatorControl::Button5);
    t.Bench.Operate(TOperatorControl::Button5);

    for (int tick = 0; tick < 50; ++tick)
        t.Bench.Tick(false);
    EXPECT_NE(loco.ShoeForce, 0.0);
    EXPECT_LT(loco.dpMainValve, 0.0);
    EXPECT_LT(loco.Acceleration, 0.0);
    // Columns 2 to 4 as the last tick left the leading vehicle (column 5 has a test of its own).
    const std::string brakeAndMotion = FormatLogReal(loco.ShoeForce) + " " +
                                       FormatLogReal(loco.dpMainValve) + " " +
                                       FormatLogReal(loco.Acceleration) + " ";
    // Without the display the log is read after Close.
    t.Bench.Close();

    const std::vector<std::string> lines = t.LogLines();
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.back().substr(0, 24), " 1.00000000000000E+0000 ");
    EXPECT_EQ(lines.back().substr(24, 3 * 24), brakeAndMotion);
    EXPECT_EQ(lines.back().substr(5 * 24), " \r\n");
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), 123u) << line;
}

TEST(BenchLog, CouplerForceOfTheForceStepReachesTheLogAndTheDisplay) {
    TTwoWagonRun t;
    // The second wagon stands 6.25 cm further back (a gap without rounding error): the
    // coupling is stretched and pulls the two together with 100 kN/m × 0.0625 m.
    t.Position(1).X -= 0.0625;
    t.Vehicle(1).Loc.X -= 0.0625;

    t.Bench.Tick();

    const std::vector<std::string> lines = t.LogLines();
    ASSERT_EQ(lines.size(), 1u);
    // Column 5: the pull on the leading vehicle's end 2, toward -X.
    EXPECT_EQ(lines[0].substr(4 * 24, 24), "-6.25000000000000E+0003 ");
    // The last vehicle feels the reaction at its end 1, toward +X, in kN.
    EXPECT_EQ(t.Bench.Labels.Label37, "    6.25 kN");
    EXPECT_EQ(t.Bench.Labels.Label24, "  0.0625 m");
    // The motion step has cleared the forces the vehicles hold.
    EXPECT_EQ(t.Vehicle(0).Couplers[2].CouplerForce, 0.0);
    EXPECT_EQ(t.Vehicle(1).Couplers[1].CouplerForce, 0.0);
}

TEST(BenchClock, EveryTickAdvancesTheTimeByTwentyMilliseconds) {
    TTwoWagonRun t;
    for (int tick = 1; tick <= 1000; ++tick)
        t.Bench.Tick(false);
    EXPECT_NEAR(t.Bench.SimTime, 20.0, 1e-9);
    t.Bench.Close();
    EXPECT_EQ(t.LogLines().size(), 1000u);
}

TEST(BenchClock, NoTickBeforeStartOrAfterClose) {
    TTestBench t;
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    ASSERT_TRUE(t.Join("wagon", WagonChk()));
    t.Bench.Tick(true); // the next free slot is still empty before Start
    EXPECT_EQ(t.Bench.SimTime, 0.0);
    ASSERT_TRUE(t.Bench.Start());
    t.Bench.Tick(true);
    t.Bench.Close();
    t.Bench.Tick(true); // the vehicles are gone
    EXPECT_NEAR(t.Bench.SimTime, 0.02, 1e-12);
    EXPECT_EQ(t.LogLines().size(), 1u);
}

} // namespace
