// Tests of the bench's start-up, Start and Close: the initial state, the bench log and the
// release of the consist.
#include "bench.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <type_traits>

static_assert(!std::is_copy_constructible_v<TBench> && !std::is_move_constructible_v<TBench> &&
                  !std::is_copy_assignable_v<TBench> && !std::is_move_assignable_v<TBench>,
              "couplers point into the bench's slots, so the bench must stay where it is");

namespace {

class BenchTest : public ::testing::Test {
protected:
    std::string LogPath() const { return Dir.Dir() + "log.dat"; }

    // The state that successful Loads of count vehicles leave behind: the slots filled, the
    // counter at count and Start enabled.
    void LoadAsByLoad(int count) {
        for (int slot = 1; slot < count; ++slot)
            Bench.Consist[static_cast<std::size_t>(slot)] = std::make_unique<TMoverParameters>();
        Bench.VehicleCounter = count;
        Bench.LoadOK = true;
        Bench.Controls.BStart = true;
    }

    TTempDir Dir;
    TBench Bench;
};

void ExpectControls(const TBenchControls& actual, const TBenchControls& expected) {
    EXPECT_EQ(actual.Button1, expected.Button1) << "Load";
    EXPECT_EQ(actual.Edit1, expected.Edit1) << "coupling flags";
    EXPECT_EQ(actual.BStart, expected.BStart) << "Start";
    EXPECT_EQ(actual.Button15, expected.Button15) << "AI";
    EXPECT_EQ(actual.Button14, expected.Button14) << "V=30";
}

constexpr TBenchControls EmptyBenchControls{true, true, false, false, false};
constexpr TBenchControls RunningControls{false, false, false, true, true};

TEST_F(BenchTest, FormCreateSetsUpAnEmptyBench) {
    // Leftovers that FormCreate must clear.
    Bench.VehicleCounter = 4;
    Bench.SimTime = 12.5;
    Bench.EnergyKWh = 3.0;
    Bench.TimerOn = true;
    Bench.Consist.Positions[7].X = -40.0;
    Bench.Consist.Orientations[3].Rz = 1.0;
    Bench.Consist[2] = std::make_unique<TMoverParameters>();
    Bench.Controls = RunningControls;
    Bench.Controls.CheckBox1 = true;
    Bench.Controls.CheckBox1Checked = true;

    Bench.FormCreate(LogPath());

    EXPECT_FALSE(Bench.TimerOn);
    EXPECT_EQ(Bench.VehicleCounter, 0);
    EXPECT_EQ(Bench.SimTime, 0.0);
    EXPECT_EQ(Bench.EnergyKWh, 0.0);
    EXPECT_FALSE(Bench.LoadOK);
    EXPECT_EQ(Bench.CouplingFlags, 0);

    // Slot 0 holds a vehicle that Create has not touched yet (Create sets Category 1, a 1 m
    // wheel and unit coupler springs); every other slot is empty.
    ASSERT_NE(Bench.Consist[0], nullptr);
    const TMoverParameters& leading = *Bench.Consist[0];
    EXPECT_EQ(leading.Category, 0);
    EXPECT_EQ(leading.WheelDiameter, 0.0);
    EXPECT_EQ(leading.Couplers[1].kB, 0.0);
    EXPECT_EQ(leading.Couplers[2].kC, 0.0);
    EXPECT_TRUE(leading.TypeName.empty());
    for (int slot = 1; slot < TBench::SlotCount; ++slot)
        EXPECT_EQ(Bench.Consist[static_cast<std::size_t>(slot)], nullptr) << "slot " << slot;

    for (int slot = 0; slot < TBench::SlotCount; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        EXPECT_EQ(Bench.Consist.Positions[index].X, 0.0) << "slot " << slot;
        EXPECT_EQ(Bench.Consist.Positions[index].Y, 0.0) << "slot " << slot;
        EXPECT_EQ(Bench.Consist.Positions[index].Z, 0.0) << "slot " << slot;
        EXPECT_EQ(Bench.Consist.Orientations[index].Rx, 0.0) << "slot " << slot;
        EXPECT_EQ(Bench.Consist.Orientations[index].Ry, 0.0) << "slot " << slot;
        EXPECT_EQ(Bench.Consist.Orientations[index].Rz, 0.0) << "slot " << slot;
    }

    EXPECT_EQ(Bench.TrackGeometry.Radius, 0.0);
    EXPECT_EQ(Bench.TrackGeometry.Length, 10000.0);
    EXPECT_EQ(Bench.TrackGeometry.Drop, 0.0);
    EXPECT_EQ(Bench.TrackGeometry.Cant, 0.0);
    EXPECT_EQ(Bench.TrackCondition.Gauge, 1.435);
    EXPECT_EQ(Bench.TrackCondition.Friction, 0.35);
    EXPECT_EQ(Bench.TrackCondition.Categories, 3);
    EXPECT_EQ(Bench.TrackCondition.Spare, 25);
    EXPECT_EQ(Bench.TrackCondition.TrackFlags, 0);
    EXPECT_EQ(Bench.TrackCondition.SpeedLimit, 120.0);
    EXPECT_EQ(Bench.SupplyLine.Voltage, 3000.0);

    ExpectControls(Bench.Controls, EmptyBenchControls);
    EXPECT_FALSE(Bench.Controls.CheckBox1) << "Autorelay";
    EXPECT_FALSE(Bench.Controls.CheckBox1Checked) << "its check mark";
    EXPECT_FALSE(Bench.LogError.has_value()) << DescribeFileError(*Bench.LogError);
}

TEST_F(BenchTest, FormCreateCreatesTheLogEmpty) {
    Bench.FormCreate(LogPath());

    EXPECT_TRUE(Bench.LogOpen());
    ASSERT_TRUE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(std::filesystem::file_size(LogPath()), 0u);
}

TEST_F(BenchTest, FormCreateWithoutALogPathRunsWithoutALogAndWithoutAFailure) {
    // A batch's runs keep no log: no file, and nothing to report about one.
    const TInDirectory inDir(Dir.Dir());
    Bench.FormCreate("");
    EXPECT_FALSE(Bench.LogOpen());
    EXPECT_FALSE(Bench.LogError.has_value());
    ASSERT_EQ(Bench.Load(SampleVehicleDir() + "e499.chk", "3").Result, TLoadResult::Loaded);
    ASSERT_TRUE(Bench.Start());
    for (int tick = 0; tick < 50; ++tick)
        Bench.Tick(false);
    Bench.Close();
    EXPECT_FALSE(Bench.LogError.has_value());
    EXPECT_TRUE(std::filesystem::is_empty(Dir.Dir()));
}

TEST_F(BenchTest, FormCreateTruncatesAnExistingLog) {
    Dir.Write("log.dat", "0.02 0.0 0.0 0.0 0.0\r\n0.04 0.0 0.0 0.0 0.0\r\n");

    Bench.FormCreate(LogPath());

    EXPECT_TRUE(Bench.LogOpen());
    EXPECT_EQ(std::filesystem::file_size(LogPath()), 0u);
}

TEST_F(BenchTest, StartMakesTheCounterTheLastSlotAndUnlocksTheDriver) {
    struct Case {
        int Loaded;   // vehicles loaded before Start
        int LastSlot; // VehicleCounter after Start
    };
    for (const Case c : {Case{1, 0}, Case{3, 2}, Case{TBench::SlotCount, TBench::SlotCount - 1}}) {
        SCOPED_TRACE("loaded " + std::to_string(c.Loaded));
        TBench bench;
        bench.FormCreate(LogPath());
        for (int slot = 1; slot < c.Loaded; ++slot)
            bench.Consist[static_cast<std::size_t>(slot)] = std::make_unique<TMoverParameters>();
        bench.VehicleCounter = c.Loaded;
        bench.Controls.BStart = true;

        EXPECT_TRUE(bench.Start());

        EXPECT_EQ(bench.VehicleCounter, c.LastSlot);
        EXPECT_TRUE(bench.TimerOn);
        ExpectControls(bench.Controls, RunningControls);
    }
}

TEST_F(BenchTest, StartAfterAFailedLoadKeepsLoadLocked) {
    Bench.FormCreate(LogPath());
    LoadAsByLoad(2);
    // A third Load failed: its vehicle sits uncounted in slot 2 and Load is locked.
    Bench.Consist[2] = std::make_unique<TMoverParameters>();
    Bench.LoadOK = false;
    Bench.Controls.Button1 = false;

    EXPECT_TRUE(Bench.Start());

    EXPECT_EQ(Bench.VehicleCounter, 1); // the failed vehicle stays out of the run
    ExpectControls(Bench.Controls, RunningControls);
}

TEST_F(BenchTest, StartIsRefusedWhileStartIsDisabled) {
    // Before any successful Load.
    Bench.FormCreate(LogPath());
    EXPECT_FALSE(Bench.Start());
    EXPECT_EQ(Bench.VehicleCounter, 0);
    EXPECT_FALSE(Bench.TimerOn);
    ExpectControls(Bench.Controls, EmptyBenchControls);

    // A second Start while running.
    LoadAsByLoad(2);
    ASSERT_TRUE(Bench.Start());
    EXPECT_FALSE(Bench.Start());
    EXPECT_EQ(Bench.VehicleCounter, 1);
    ExpectControls(Bench.Controls, RunningControls);
}

TEST_F(BenchTest, StartIsRefusedAfterClose) {
    Bench.FormCreate(LogPath());
    LoadAsByLoad(2);
    Bench.Close();

    EXPECT_FALSE(Bench.Start());
    EXPECT_EQ(Bench.VehicleCounter, 2);
    EXPECT_FALSE(Bench.TimerOn);
}

TEST_F(BenchTest, CloseFreesEveryVehicleAndClosesTheLog) {
    Bench.FormCreate(LogPath());
    LoadAsByLoad(3);
    // The vehicles keep pointers to their neighbours' slots, as coupled vehicles do.
    ASSERT_TRUE(Bench.Consist[0]->CoupleTo(2, &Bench.Consist[1], 0));
    ASSERT_TRUE(Bench.Consist[1]->CoupleTo(1, &Bench.Consist[0], 0));
    ASSERT_TRUE(Bench.Consist[1]->CoupleTo(2, &Bench.Consist[2], 0));
    ASSERT_TRUE(Bench.Consist[2]->CoupleTo(1, &Bench.Consist[1], 0));
    ASSERT_TRUE(Bench.Start());

    Bench.Close();

    for (int slot = 0; slot < TBench::SlotCount; ++slot)
        EXPECT_EQ(Bench.Consist[static_cast<std::size_t>(slot)], nullptr) << "slot " << slot;
    EXPECT_FALSE(Bench.TimerOn);
    EXPECT_FALSE(Bench.LogOpen());
    EXPECT_TRUE(Bench.Closed);

    // Only the first Close acts; a second one finds nothing to do.
    Bench.Close();
    EXPECT_TRUE(Bench.Closed);
    EXPECT_EQ(Bench.Consist[0], nullptr);
}

TEST_F(BenchTest, CloseBeforeStartFreesTheVehiclesAndLeavesTheLogEmpty) {
    Bench.FormCreate(LogPath());
    LoadAsByLoad(2);

    Bench.Close();

    EXPECT_EQ(Bench.Consist[0], nullptr);
    EXPECT_EQ(Bench.Consist[1], nullptr);
    EXPECT_FALSE(Bench.LogOpen());
    ASSERT_TRUE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(std::filesystem::file_size(LogPath()), 0u);
}

// Places where the bench log cannot be created.
struct UnusableLogPlace {
    const char* Name;
    // Prepares the place and gives the log's path; empty when this user can write there after
    // all.
    std::string (*LogPath)(const TTempDir& dir);
};

void PrintTo(const UnusableLogPlace& place, std::ostream* out) {
    *out << place.Name;
}

std::string InMissingDirectory(const TTempDir& dir) {
    return dir.Dir() + "missing/log.dat";
}

std::string NamingADirectory(const TTempDir& dir) {
    std::filesystem::create_directory(dir.Dir() + "log.dat");
    return dir.Dir() + "log.dat";
}

std::string InReadOnlyDirectory(const TTempDir& dir) {
    const std::string readOnly = dir.Dir() + "read-only";
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), S_IRUSR | S_IXUSR);
    // The super-user writes into read-only directories.
    if (std::ofstream(readOnly + "/probe").is_open())
        return std::string();
    return readOnly + "/log.dat";
}

// No process, however privileged, creates files in /proc.
std::string InProcFileSystem(const TTempDir&) {
    return "/proc/log.dat";
}

class UnusableLogTest : public ::testing::TestWithParam<UnusableLogPlace> {
protected:
    ~UnusableLogTest() override {
        // Let the temporary directory remove its read-only subdirectory.
        ::chmod((Dir.Dir() + "read-only").c_str(), S_IRWXU);
    }

    TTempDir Dir;
};

TEST_P(UnusableLogTest, BenchRunsWithoutALogAndSaysWhy) {
    const std::string logPath = GetParam().LogPath(Dir);
    if (logPath.empty())
        GTEST_SKIP() << "this user can write into read-only directories";

    TBench bench;
    bench.FormCreate(logPath);

    EXPECT_FALSE(bench.LogOpen());
    ASSERT_TRUE(bench.LogError.has_value());
    EXPECT_EQ(bench.LogError->Action, "create");
    EXPECT_EQ(bench.LogError->File, "the bench log");
    EXPECT_EQ(bench.LogError->Path, logPath);
    EXPECT_FALSE(bench.LogError->Reason.empty()) << "the system says why";
    // The rest of the bench is set up as usual and runs to its end.
    ASSERT_NE(bench.Consist[0], nullptr);
    EXPECT_EQ(bench.SupplyLine.Voltage, 3000.0);
    bench.VehicleCounter = 1;
    bench.Controls.BStart = true;
    EXPECT_TRUE(bench.Start());
    bench.Close();
    EXPECT_EQ(bench.Consist[0], nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Places, UnusableLogTest,
    ::testing::Values(UnusableLogPlace{"MissingDirectory", InMissingDirectory},
                      UnusableLogPlace{"PathNamesADirectory", NamingADirectory},
                      UnusableLogPlace{"ReadOnlyDirectory", InReadOnlyDirectory},
                      UnusableLogPlace{"ProcFileSystem", InProcFileSystem}),
    [](const ::testing::TestParamInfo<UnusableLogPlace>& info) { return info.param.Name; });

// A disk that takes no byte: /dev/full fails every write with ENOSPC.
constexpr const char* FullDevice = "/dev/full";

// The bench log on a full disk: the window's ticks write every line out at once and see the
// first one fail; a headless caller's ticks leave the lines to the stream, so the failure shows
// when the stream writes its buffer out, at the latest at Close. Either way the bench says
// which write failed, why, and when.
TEST(FullDisk, AFailedLogWriteShowsWithItsReasonAtTheTickOrAtClose) {
    if (!std::filesystem::exists(FullDevice))
        GTEST_SKIP() << FullDevice << " is not there";
    struct Case {
        bool RefreshDisplay;
        double FailedAt; // s of simulated time
    };
    for (const Case c : {Case{true, 0.02}, Case{false, 0.1}}) {
        SCOPED_TRACE(c.RefreshDisplay ? "window ticks" : "headless ticks");
        TBench bench;
        bench.FormCreate(FullDevice);
        ASSERT_TRUE(bench.LogOpen()) << "a device opens like a file";
        ASSERT_EQ(bench.Load(SampleVehicleDir() + "e499.chk", "3").Result, TLoadResult::Loaded);
        ASSERT_TRUE(bench.Start());
        for (int tick = 0; tick < 5; ++tick)
            bench.Tick(c.RefreshDisplay);
        bench.Close();

        ASSERT_TRUE(bench.LogError.has_value());
        EXPECT_EQ(DescribeFileError(*bench.LogError),
                  "cannot write the bench log \"/dev/full\": No space left on device");
        EXPECT_NEAR(bench.LogErrorAt, c.FailedAt, 1e-9);
    }
}

// The driver's log goes where the bench is told; its failure to write out at Close outlives the
// driver that Close frees.
TEST(FullDisk, TheDriversLogFailureAtCloseIsKept) {
    if (!std::filesystem::exists(FullDevice))
        GTEST_SKIP() << FullDevice << " is not there";
    TTempDir dir;
    TBench bench;
    bench.FormCreate(dir.Dir() + "log.dat");
    bench.DriverLogEnabled = true;
    bench.DriverLogPath = FullDevice;
    ASSERT_EQ(bench.Load(SampleVehicleDir() + "e499.chk", "3").Result, TLoadResult::Loaded);
    ASSERT_TRUE(bench.Start());
    EXPECT_FALSE(bench.DriverLogError().has_value()) << "the header is still in the stream";
    bench.Tick(false);
    bench.Close();

    ASSERT_TRUE(bench.DriverLogError().has_value());
    EXPECT_EQ(DescribeFileError(*bench.DriverLogError()),
              "cannot write the driver log \"/dev/full\": No space left on device");
    EXPECT_FALSE(bench.LogError.has_value());
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "lokomotywa.dat"));
}

TEST(DriverLogPath, TheBenchsDriverWritesItsLogWhereTold) {
    TTempDir dir;
    TBench bench;
    bench.FormCreate(dir.Dir() + "log.dat");
    bench.DriverLogEnabled = true;
    bench.DriverLogPath = dir.Dir() + "driver.dat";
    ASSERT_EQ(bench.Load(SampleVehicleDir() + "e499.chk", "3").Result, TLoadResult::Loaded);
    ASSERT_TRUE(bench.Start());
    bench.Close();
    EXPECT_FALSE(bench.DriverLogError().has_value());
    std::ifstream log(dir.Dir() + "driver.dat", std::ios::binary);
    std::string header;
    ASSERT_TRUE(std::getline(log, header));
    EXPECT_EQ(header.rfind(" Time [s]", 0), 0u);
}

} // namespace
