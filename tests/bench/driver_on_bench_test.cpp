// The automatic driver on the bench: created passive by Start, handed the train by "AI",
// given 30 km/h by "V=30", shown by the refresh and released, with its log, by Close.
#include "bench_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A started bench whose leading vehicle is a series-motor locomotive with a wagon behind it.
struct TDriverBench : TTestBench {
    explicit TDriverBench(bool driverLog = false) {
        EXPECT_TRUE(Join("loco", SeriesMotorLocomotiveChk));
        EXPECT_TRUE(Join("wagon", WagonChk()));
        Bench.DriverLogEnabled = driverLog;
        EXPECT_TRUE(Bench.Start());
    }

    TController& Driver() { return *Bench.Driver; }

    // The first entries of the order list.
    std::vector<int> Orders(int count) {
        std::vector<int> orders;
        for (int i = 0; i < count; ++i)
            orders.push_back(Driver().Orders[i]);
        return orders;
    }
};

TEST(DriverOnBench, StartCreatesAPassiveDriverOfTheLeadingVehicle) {
    TDriverBench t;
    ASSERT_NE(t.Bench.Driver, nullptr);
    const TController& driver = t.Driver();

    EXPECT_FALSE(driver.AutoDrive);
    EXPECT_TRUE(driver.Aggressive);
    EXPECT_EQ(driver.Vehicle, &t.Bench.Consist[0]);
    EXPECT_EQ(driver.Train, &t.Bench.Timetable);
    EXPECT_EQ(driver.VehicleName, "lokomotywa");
    ASSERT_NE(t.Bench.Timetable, nullptr);
    EXPECT_EQ(t.Bench.Timetable->TrainTitle, "Testowy Express");
    EXPECT_EQ(t.Bench.Timetable->TrainVmax, 100.0);
    EXPECT_EQ(t.Orders(3), (std::vector<int>{0, 0, 0}));
}

TEST(DriverOnBench, PassiveDriverMovesNoControl) {
    TDriverBench t;
    const auto before = ControlState(t.Vehicle(0));

    // Ten seconds: many times the driver's reaction delay.
    for (int tick = 0; tick < 500; ++tick)
        t.Bench.Tick(false);

    EXPECT_EQ(ControlState(t.Vehicle(0)), before);
    EXPECT_FALSE(t.Driver().AutoDrive);
    EXPECT_EQ(t.Position(0).X, 0.0);
}

TEST(DriverOnBench, AIWithTheMainSwitchOpenGivesTheOrdersAndSixtyOnEveryPress) {
    TDriverBench t;
    // Leftovers that the press replaces.
    t.Driver().Orders[0] = OrderCode::Shunt;
    t.Driver().Orders[1] = OrderCode::Change_direction;
    t.Driver().Orders[2] = OrderCode::Loop_orders;

    t.Bench.AIButton();
    EXPECT_TRUE(t.Driver().AutoDrive);
    EXPECT_EQ(t.Orders(4), (std::vector<int>{1, 4, 5, 0}));
    EXPECT_EQ(t.Driver().OrderIndex, 0);
    EXPECT_EQ(t.Driver().CurrentOrder(), OrderCode::Prepare_engine);
    EXPECT_EQ(t.Driver().VelOrdered, 60.0);
    EXPECT_EQ(t.Driver().VelAtPoint, 120.0);

    t.Bench.V30Button();
    t.Bench.AIButton();
    EXPECT_FALSE(t.Driver().AutoDrive); // two presses: as before
    EXPECT_EQ(t.Orders(4), (std::vector<int>{1, 4, 5, 0}));
    EXPECT_EQ(t.Driver().OrderIndex, 0);
    EXPECT_EQ(t.Driver().VelOrdered, 60.0);
    EXPECT_EQ(t.Driver().VelAtPoint, 120.0);
}

TEST(DriverOnBench, AIWithTheMainSwitchClosedOnlyFlipsTheDriveMode) {
    TDriverBench t;
    t.Vehicle(0).Mains = true;
    t.Bench.V30Button();

    t.Bench.AIButton();
    EXPECT_TRUE(t.Driver().AutoDrive);
    EXPECT_EQ(t.Orders(4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(t.Driver().VelOrdered, 30.0);

    t.Bench.AIButton();
    EXPECT_FALSE(t.Driver().AutoDrive);
    EXPECT_EQ(t.Orders(4), (std::vector<int>{0, 0, 0, 0}));
}

TEST(DriverOnBench, V30SetsTheOrderedSpeedOnly) {
    TDriverBench t;
    t.Bench.AIButton();

    t.Bench.V30Button();

    EXPECT_EQ(t.Driver().VelOrdered, 30.0);
    EXPECT_EQ(t.Driver().VelAtPoint, 120.0);
    EXPECT_TRUE(t.Driver().AutoDrive);
    EXPECT_EQ(t.Orders(4), (std::vector<int>{1, 4, 5, 0}));
    EXPECT_EQ(t.Driver().OrderIndex, 0);
}

TEST(DriverOnBench, DriverButtonsDoNothingBeforeStart) {
    TTestBench t;
    ASSERT_TRUE(t.Join("loco", SeriesMotorLocomotiveChk));
    EXPECT_FALSE(t.Bench.Controls.Button15);
    EXPECT_FALSE(t.Bench.Controls.Button14);

    t.Bench.AIButton();
    t.Bench.V30Button();

    EXPECT_EQ(t.Bench.Driver, nullptr);
    EXPECT_EQ(t.Bench.Timetable, nullptr);
}

TEST(DriverOnBench, RefreshShowsTheDriversTargetsAndOrder) {
    TDriverBench t;

    t.Bench.Tick();
    EXPECT_EQ(t.Bench.Labels.Label42, "   0.500 m/ss");
    EXPECT_EQ(t.Bench.Labels.Label43, " 0.0E+0000 km/h");
    EXPECT_EQ(t.Bench.Labels.Label46, "0");
    EXPECT_EQ(t.Bench.Labels.Label47, "0");

    t.Bench.AIButton();
    t.Bench.Tick();
    EXPECT_EQ(t.Bench.Labels.Label46, "1");
    EXPECT_EQ(t.Bench.Labels.Label47, "0");

    // Once the engine is prepared the driver obeys the train, the second order of the list.
    for (int tick = 0; tick < 1000 && t.Driver().CurrentOrder() != OrderCode::Obey_train; ++tick)
        t.Bench.Tick(false);
    ASSERT_EQ(t.Driver().CurrentOrder(), OrderCode::Obey_train);
    t.Bench.Tick();
    EXPECT_EQ(t.Bench.Labels.Label46, "4");
    EXPECT_EQ(t.Bench.Labels.Label47, "1");
    EXPECT_EQ(t.Bench.Labels.Label43, FormatRealAuto(0, t.Driver().VelDesired) + " km/h");
    EXPECT_EQ(t.Bench.Labels.Label42, FormatRealAuto(0, t.Driver().AccDesired) + " m/ss");
}

// Turns the driver log on and runs in a directory of its own; both are restored at the end.
TEST(DriverOnBench, CloseClosesTheDriverLogAndFreesTheDriver) {
    const TTempDir logDirectory;
    const TInDirectory driverLogDirectory(logDirectory.Dir());
    const std::string driverLogPath = logDirectory.Dir() + "lokomotywa.dat";
    {
        TDriverBench t(true);
        ASSERT_TRUE(std::filesystem::exists(driverLogPath));
        // Five seconds standing: a log line about every second.
        for (int tick = 0; tick < 260; ++tick)
            t.Bench.Tick(false);

        t.Bench.Close();

        EXPECT_EQ(t.Bench.Driver, nullptr);
        EXPECT_FALSE(t.Bench.LogOpen());
        EXPECT_EQ(t.LogLines().size(), 260u);

        // Complete on disk while the bench still exists: the header and whole lines only.
        const std::string bytes = FileBytes(driverLogPath);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.compare(0, 9, " Time [s]"), 0);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        std::size_t lines = 0;
        for (std::size_t end = bytes.find("\r\n"); end != std::string::npos;
             end = bytes.find("\r\n", end + 2))
            ++lines;
        EXPECT_GE(lines, 1u + 4u) << bytes;
        EXPECT_LE(lines, 1u + 5u) << bytes;
    }
    // The bench log went to its own place, not into the current directory.
    EXPECT_FALSE(std::filesystem::exists(logDirectory.Dir() + "log.dat"));
}

TEST(DriverOnBench, BenchEndedWithoutCloseStillCompletesBothLogs) {
    const TTempDir logDirectory;
    const TInDirectory driverLogDirectory(logDirectory.Dir());
    const std::string benchLogPath = logDirectory.Dir() + "bench.dat";
    {
        TBench bench;
        bench.DriverLogEnabled = true;
        bench.FormCreate(benchLogPath);
        ASSERT_EQ(bench.Load(logDirectory.Write("loco.chk", SeriesMotorLocomotiveChk), "3").Result,
                  TLoadResult::Loaded);
        ASSERT_TRUE(bench.Start());
        for (int tick = 0; tick < 260; ++tick)
            bench.Tick(false);
    }

    const std::string benchLog = FileBytes(benchLogPath);
    EXPECT_EQ(benchLog.size(), 260u * 123u);
    const std::string driverLogBytes = FileBytes(logDirectory.Dir() + "lokomotywa.dat");
    ASSERT_GE(driverLogBytes.size(), 2u);
    EXPECT_EQ(driverLogBytes.substr(driverLogBytes.size() - 2), "\r\n");
}

} // namespace
