// Tests of the quorind-run executable: the default run of the sample consist and its golden
// log, the reports, the options, the exit statuses and the progress line.
#include "run.h"
#include "run_process.h"

#include "bench.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t LogLineBytes = 123; // five numbers of 24 characters, a blank, CR LF

// 64-bit FNV-1a of the bytes.
std::uint64_t Fnv1a64(const std::string& bytes) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Column (0-based) of a bench log line, as written.
std::string LogColumn(const std::string& log, std::size_t line, int column) {
    return log.substr(line * LogLineBytes + static_cast<std::size_t>(column) * 24, 23);
}

// The sample consist as the runner builds it without files.
std::vector<std::string> SampleConsist() {
    std::vector<std::string> files = {SampleVehicleDir() + SampleLocomotiveFile};
    files.insert(files.end(), SampleCoachCount, SampleVehicleDir() + SampleCoachFile);
    return files;
}

// --- the default run ----------------------------------------------------------------------------

// One run of quorind-run without files or options (but the JSON summary), shared by the tests
// that judge it: a full run is the slowest thing in the suite.
class DefaultRun : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Dir = std::make_unique<TTempDir>();
        Result = RunQuorindRun({"--json", "summary.json"}, Dir->Dir());
        Log = FileBytes(Dir->Dir() + "log.dat");
        Summary = nlohmann::json::parse(FileBytes(Dir->Dir() + "summary.json"), nullptr, false);
    }
    static void TearDownTestSuite() { Dir.reset(); }

    void SetUp() override {
        ASSERT_EQ(Result.ExitStatus, RunDone) << Result.Err;
        ASSERT_TRUE(Summary.is_object());
    }

    static std::int64_t Ticks() { return Summary["ticks"].get<std::int64_t>(); }

    static std::unique_ptr<TTempDir> Dir;
    static TProcessResult Result;
    static std::string Log;
    static nlohmann::json Summary;
};

std::unique_ptr<TTempDir> DefaultRun::Dir;
TProcessResult DefaultRun::Result;
std::string DefaultRun::Log;
nlohmann::json DefaultRun::Summary;

// The default run's bench log for the default seed: 12567 lines, the leading vehicle standing
// 4.88 m short of the stop point (its front beyond it) from about 241 s on. This hash changes
// only with a commit that says why the physics (the model, the driver, the bench or the sample
// vehicle files) changed.
TEST_F(DefaultRun, LogHasTheGoldenHash) {
    EXPECT_EQ(Fnv1a64(Log), 0x9ea5e4bdb6a481c5ULL)
        << "FNV-1a 64 of log.dat, " << Log.size() << " bytes";
}

TEST_F(DefaultRun, LogHasOneLinePerTick) {
    ASSERT_EQ(Log.size(), static_cast<std::size_t>(Ticks()) * LogLineBytes);
    for (std::size_t line = 0; line < static_cast<std::size_t>(Ticks()); ++line)
        ASSERT_EQ(Log.substr(line * LogLineBytes + 120, 3), " \r\n") << "line " << line + 1;
    EXPECT_EQ(LogColumn(Log, 0, 0), " 2.00000000000000E-0002");
}

// The sample train runs the test track at close to 100 km/h, stops at the stop point at
// 3600 m and the run ends by itself once it has stood there, with nothing tripped or broken.
// The default run's outcome is judged here, from its summary; the bench's test of the same run
// looks along the consist (tests/bench/sample_train_run_test.cpp), the window's session at
// what the window shows (tests/gui/session_test.cpp).
TEST_F(DefaultRun, EndsAtRestAtTheEndOfTheTrackWithoutTrouble) {
    EXPECT_TRUE(Summary["standing"].get<bool>());
    EXPECT_LT(Summary["simulated_s"].get<double>(), 900.0) << "the run did not end by itself";
    EXPECT_EQ(Summary["stop_reason"], "standing beyond the stop point");
    EXPECT_GE(Summary["stop_position_m"].get<double>(), 3550.0);
    EXPECT_LE(Summary["stop_position_m"].get<double>(), 3615.0);
    EXPECT_GE(Summary["top_speed_kmh"].get<double>(), 95.0);
    EXPECT_EQ(Summary["derailments"], 0);
    EXPECT_EQ(Summary["coupler_breaks"], 0);
    EXPECT_EQ(Summary["overload_trips"], 0);
    EXPECT_EQ(Summary["vehicles"], 6);
    EXPECT_EQ(Summary["seed"], DefaultRandomSeed);
}

// The summary goes to standard output; standard error, not being a terminal, gets no progress.
TEST_F(DefaultRun, PrintsTheSummaryAndNoProgressOffATerminal) {
    EXPECT_EQ(Result.Err, "");
    const std::vector<std::string> lines = Split(Result.Out, '\n');
    ASSERT_EQ(lines.size(), 16u) << Result.Out;
    EXPECT_EQ(lines[0], "consist               e499 + 5 x coach_bm238 (6 vehicles, flags 3)");
    char simulated[64];
    std::snprintf(simulated, sizeof simulated, "%.2f s (%lld ticks)",
                  static_cast<double>(Ticks()) * 0.02, static_cast<long long>(Ticks()));
    EXPECT_EQ(lines[4], std::string("simulated time        ") + simulated);
    EXPECT_EQ(lines[15], "coupler breaks        0");
}

// The window ticks the bench with its display: the same consist, flags and seed give the same
// bench log byte for byte.
TEST_F(DefaultRun, LogEqualsTheLogOfTheWindowsTicks) {
    const TTempDir dir;
    SetRandomSeed(DefaultRandomSeed);
    TBench bench;
    bench.FormCreate(dir.Dir() + "log.dat");
    for (const std::string& file : SampleConsist())
        ASSERT_EQ(bench.Load(file, "3").Result, TLoadResult::Loaded) << file;
    ASSERT_TRUE(bench.Start());
    bench.AIButton();
    for (std::int64_t tick = 0; tick < Ticks(); ++tick)
        bench.Tick(true);
    bench.Close();
    const std::string windowLog = FileBytes(dir.Dir() + "log.dat");
    ASSERT_EQ(windowLog.size(), Log.size());
    EXPECT_TRUE(windowLog == Log) << "the logs differ";
}

// --- short runs ---------------------------------------------------------------------------------

// A run of quorind-run in a fresh directory, which the test can read afterwards.
struct TShortRun {
    explicit TShortRun(const std::vector<std::string>& arguments)
        : Result(RunQuorindRun(arguments, Dir.Dir())) {}

    std::string File(const std::string& name) const { return FileBytes(Dir.Dir() + name); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Dir.Dir() + name); }
    nlohmann::json Json(const std::string& name) const {
        return nlohmann::json::parse(File(name), nullptr, false);
    }

    TTempDir Dir;
    TProcessResult Result;
};

TEST(QuorindRunReports, TheTimeLimitEndsARunAfterItsTicks) {
    const TShortRun run({"--seconds", "1"});
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    EXPECT_NE(run.Result.Out.find("ended by              time limit\n"), std::string::npos);
    EXPECT_NE(run.Result.Out.find("simulated time        1.00 s (50 ticks)\n"), std::string::npos);
    const std::string log = run.File("log.dat");
    ASSERT_EQ(log.size(), 50 * LogLineBytes);
    EXPECT_EQ(LogColumn(log, 49, 0), " 1.00000000000000E+0000");
}

// One CSV row per tick: the time and the coupler force are those of the bench log, and the
// vehicles behind stand where Load put them (touching end to end: 15.74 m and 26.4 m long).
TEST(QuorindRunReports, CsvHasAHeaderAndARowPerTickAgreeingWithTheLog) {
    const TShortRun run({"--seconds", "1", "--csv", "run.csv"});
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const std::vector<std::string> rows = Split(run.File("run.csv"), '\n');
    ASSERT_EQ(rows.size(), 51u);
    const std::vector<std::string> header = Split(rows[0], ',');
    ASSERT_EQ(header.size(), 23u + 2u * 5u);
    EXPECT_EQ(header[0], "time_s");
    EXPECT_EQ(header[6], "coupler_force_n");
    EXPECT_EQ(header[23], "x1_m");
    EXPECT_EQ(header.back(), "speed5_kmh");

    const std::string log = run.File("log.dat");
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const std::vector<std::string> cells = Split(rows[row], ',');
        ASSERT_EQ(cells.size(), header.size()) << rows[row];
        EXPECT_EQ(FormatLogReal(std::stod(cells[0])), LogColumn(log, row - 1, 0));
        EXPECT_EQ(FormatLogReal(std::stod(cells[6])), LogColumn(log, row - 1, 4));
    }
    const std::vector<std::string> first = Split(rows[1], ',');
    EXPECT_EQ(first[0], "0.02");
    EXPECT_EQ(first[1], "0");
    EXPECT_EQ(first[23], "-21.07");
    EXPECT_EQ(first[19], "1") << "the driver prepares the engine";
}

TEST(QuorindRunReports, ManualRunLeavesTheTrainStandingWithAPassiveDriver) {
    const TShortRun run(
        {"--manual", "--seconds", "2", "--seed", "42", "--json", "run.json", "--csv", "run.csv"});
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const nlohmann::json json = run.Json("run.json");
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["driver"], "manual");
    EXPECT_EQ(json["seed"], 42);
    EXPECT_EQ(json["ticks"], 100);
    EXPECT_EQ(json["distance_m"], 0.0);
    EXPECT_EQ(json["standing"], true);
    EXPECT_TRUE(json["time_to_60_s"].is_null());
    EXPECT_EQ(json["stop_reason"], "time limit");
    const std::vector<std::string> rows = Split(run.File("run.csv"), '\n');
    ASSERT_EQ(rows.size(), 101u);
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const std::vector<std::string> cells = Split(rows[row], ',');
        EXPECT_EQ(cells[18], "0") << "mains, row " << row;
        EXPECT_EQ(cells[19], "0") << "order, row " << row;
    }
}

TEST(QuorindRunReports, FilesMakeTheConsistInOrder) {
    const std::string loco = SampleVehicleDir() + SampleLocomotiveFile;
    const std::string coach = SampleVehicleDir() + SampleCoachFile;
    const TShortRun run({coach, loco, "--seconds", "0.1", "--json", "run.json"});
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const nlohmann::json json = run.Json("run.json");
    EXPECT_EQ(json["vehicles"], 2);
    EXPECT_EQ(json["consist"], nlohmann::json({"coach_bm238", "e499"}));
    EXPECT_EQ(run.File("log.dat").size(), 5 * LogLineBytes);
}

TEST(QuorindRunReports, DriverLogOnlyWhenAskedFor) {
    const TShortRun with({"--seconds", "1", "--driver-log"});
    ASSERT_EQ(with.Result.ExitStatus, RunDone) << with.Result.Err;
    EXPECT_EQ(with.File("lokomotywa.dat").rfind(" Time [s]", 0), 0u);

    const TShortRun without({"--seconds", "1"});
    ASSERT_EQ(without.Result.ExitStatus, RunDone) << without.Result.Err;
    EXPECT_FALSE(without.Exists("lokomotywa.dat"));
}

TEST(QuorindRunReports, LogGoesWhereAsked) {
    const TShortRun run({"--seconds", "0.1", "--log", "other.dat"});
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    EXPECT_EQ(run.File("other.dat").size(), 5 * LogLineBytes);
    EXPECT_FALSE(run.Exists("log.dat"));
}

TEST(QuorindRunReports, ShowsProgressOnATerminalAndClearsIt) {
    const TTempDir dir;
    const TProcessResult run = RunQuorindRunOnTerminal({"--seconds", "1"}, dir.Dir());
    ASSERT_EQ(run.ExitStatus, RunDone) << run.Err;
    EXPECT_EQ(run.Err.rfind("\r[", 0), 0u) << testing::PrintToString(run.Err);
    EXPECT_NE(run.Err.find("%"), std::string::npos);
    EXPECT_NE(run.Err.find(" s "), std::string::npos);
    EXPECT_EQ(run.Err.substr(run.Err.size() - 4), "\r\033[K");
    EXPECT_NE(run.Out.find("ended by              time limit\n"), std::string::npos);
}

// --- a run that goes numerically unstable -------------------------------------------------------

// A locomotive whose mass was typed in tonnes, 82 kg, and a 40 t coach, on 100 MN/m couplers:
// the driver sets off and the explicit step runs away within two seconds.
const std::string StiffCouplers =
    "BuffCoupl. CType=Screw kC=100000 DmaxC=0.1 FmaxC=500 kB=200 DmaxB=0.1 FmaxB=1000\n";
const std::string ToyLocomotiveChk = "Param. Category=train M=82 Vmax=100 PWR=2000\n"
                                     "Dimensions: L=16 H=4 W=3\n"
                                     "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=1\n" +
                                     StiffCouplers +
                                     "Cntrl. MCPN=5\n"
                                     "Engine: EngineType=Dumb Ftmax=200\n";
const std::string CoachChk = "Param. Category=train M=40000 Vmax=100\n"
                             "Dimensions: L=24 H=4 W=3\n"
                             "Wheels: D=0.9 Tw=1.435 Axle=2'2' Ad=1\n" +
                             StiffCouplers;

bool HoldsNanOrInf(const std::string& text) {
    for (const char* word : {"nan", "inf", "NaN", "Nan", "Inf", "INF", "NAN"})
        if (text.find(word) != std::string::npos)
            return true;
    return false;
}

TEST(QuorindRunUnstable, EndsWithItsOwnStatusTheMessageAndFiniteReports) {
    const TTempDir dir;
    dir.Write("toy.chk", ToyLocomotiveChk);
    dir.Write("coach.chk", CoachChk);
    const TProcessResult run = RunQuorindRun(
        {"toy.chk", "coach.chk", "--seconds", "60", "--json", "run.json", "--csv", "run.csv"},
        dir.Dir());
    EXPECT_EQ(run.ExitStatus, RunUnstable);

    const std::string jsonText = FileBytes(dir.Dir() + "run.json");
    const nlohmann::json json = nlohmann::json::parse(jsonText, nullptr, false);
    ASSERT_TRUE(json.is_object()) << jsonText;
    EXPECT_EQ(json["stop_reason"], "numerical instability");
    const nlohmann::json& instability = json["instability"];
    ASSERT_TRUE(instability.is_object()) << jsonText;
    EXPECT_EQ(instability["slot"], 0);
    EXPECT_EQ(instability["type"], "toy");
    const double stoppedAt = instability["time_s"].get<double>();
    const auto ticks = json["ticks"].get<std::int64_t>();
    EXPECT_GT(ticks, 0) << "the toy should set off before it goes";
    // The tick that went unstable follows the last one reported.
    EXPECT_NEAR(stoppedAt, static_cast<double>(ticks + 1) * 0.02, 1e-9);
    EXPECT_LT(stoppedAt, 60.0);
    for (const char* figure : {"simulated_s", "distance_m", "top_speed_kmh", "stop_position_m",
                               "energy_kwh", "peak_coupler_force_kn", "wheel_slip_s"})
        EXPECT_TRUE(json[figure].is_number()) << figure << " in " << jsonText;
    EXPECT_FALSE(HoldsNanOrInf(jsonText)) << jsonText;

    char at[32];
    std::snprintf(at, sizeof at, "%.2f", stoppedAt);
    EXPECT_EQ(run.Err, std::string("quorind-run: the run went numerically unstable at ") + at +
                           " s: in the vehicle in slot 0 (toy), the " +
                           instability["quantity"].get<std::string>() +
                           " is no longer a finite number; likely cause: a coupler of 1e+08 N/m "
                           "is too stiff for a vehicle of 82 kg at 0.02 s, and 82 kg is below "
                           "1 t (M= is in kilograms)\n");

    // The summary of the sound ticks goes to standard output as after any run.
    const std::vector<std::string> lines = Split(run.Out, '\n');
    ASSERT_EQ(lines.size(), 16u) << run.Out;
    EXPECT_EQ(lines[3], std::string("ended by              numerical instability at ") + at + " s");
    EXPECT_FALSE(HoldsNanOrInf(run.Out)) << run.Out;

    const std::string log = FileBytes(dir.Dir() + "log.dat");
    EXPECT_EQ(log.size(), static_cast<std::size_t>(ticks) * LogLineBytes);
    EXPECT_FALSE(HoldsNanOrInf(log));
    const std::string csv = FileBytes(dir.Dir() + "run.csv");
    EXPECT_EQ(Split(csv, '\n').size(), static_cast<std::size_t>(ticks) + 1);
    EXPECT_FALSE(HoldsNanOrInf(csv));
}

// The default run stays sound throughout.
TEST_F(DefaultRun, IsNumericallySound) {
    ASSERT_TRUE(Summary.contains("instability"));
    EXPECT_TRUE(Summary["instability"].is_null());
}

// --- failures -----------------------------------------------------------------------------------

const std::string MinimalChk = "Param. Category=train M=40000 Vmax=80\n"
                               "Dimensions: L=14 H=4 W=3\n";

struct TFailureCase {
    std::string Name;
    std::vector<std::string> Arguments; // "DIR/" stands for the run's directory
    int ExitStatus;
    std::string Message; // the whole of standard error, after "DIR/" is replaced
};

std::ostream& operator<<(std::ostream& out, const TFailureCase& c) {
    return out << c.Name;
}

class QuorindRunFailure : public testing::TestWithParam<TFailureCase> {};

std::string InDir(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/"))
        text.replace(at, 4, dir);
    return text;
}

// A failed run says what and where in one line, writes no summary and leaves no report.
TEST_P(QuorindRunFailure, SaysWhatFailedAndEndsWithItsStatus) {
    const TFailureCase& c = GetParam();
    const TTempDir dir;
    dir.Write("good.chk", MinimalChk);
    dir.Write("mass.chk", "Param. Category=train M=80t Vmax=80\nDimensions: L=14\n");
    dir.Write("token.chk", MinimalChk + "RList: Size=1\n0 0 0 0\n1 2,5 1 4\n");
    const std::string springs = " kC=100 DmaxC=0.1 FmaxC=500 kB=200 DmaxB=0.1 FmaxB=1000\n";
    dir.Write("chain.chk", MinimalChk + "BuffCoupl. CType=Chain" + springs);
    dir.Write("screw.chk", MinimalChk + "BuffCoupl. CType=Screw" + springs);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.Arguments)
        arguments.push_back(InDir(argument, dir.Dir()));
    arguments.insert(arguments.end(), {"--seconds", "0.1", "--json", "run.json"});

    const TProcessResult run = RunQuorindRun(arguments, dir.Dir());
    EXPECT_EQ(run.ExitStatus, c.ExitStatus);
    EXPECT_EQ(run.Err, "quorind-run: " + InDir(c.Message, dir.Dir()) + "\n");
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(FileBytes(dir.Dir() + "run.json"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuorindRunFailure,
    testing::Values(
        TFailureCase{"FlagsNotAnInteger",
                     {"--flags", "abc"},
                     RunBadOptions,
                     "--flags: 'abc' is not a valid integer value: write it in decimal digits, "
                     "with a leading minus at most and no blanks"},
        TFailureCase{"MissingFile",
                     {"DIR/good.chk", "DIR/missing.chk"},
                     RunFailed,
                     "DIR/missing.chk: line 0: status -8: the file cannot be opened"},
        TFailureCase{"MalformedNumber",
                     {"DIR/mass.chk"},
                     RunFailed,
                     "DIR/mass.chk: line 1: status 3: " + LoadStatusMeaning(3)},
        TFailureCase{"TableTokenNotANumber",
                     {"DIR/token.chk"},
                     RunFailed,
                     "DIR/token.chk: line 5: '2,5' is not a number"},
        TFailureCase{"CouplersThatDoNotMatch",
                     {"DIR/screw.chk", "DIR/chain.chk"},
                     RunFailed,
                     "DIR/chain.chk: line 3: status 0: the vehicle cannot be coupled with flags "
                     "3: a mechanical coupling needs touching ends with the same coupler type"},
        TFailureCase{"LogCannotBeCreated",
                     {"DIR/good.chk", "--log", "DIR/missing/log.dat"},
                     RunFailed,
                     "cannot create the bench log \"DIR/missing/log.dat\": No such file or "
                     "directory"},
        TFailureCase{"CsvCannotBeCreated",
                     {"DIR/good.chk", "--csv", "DIR/missing/run.csv"},
                     RunFailed,
                     "cannot create the CSV file \"DIR/missing/run.csv\": No such file or "
                     "directory"},
        TFailureCase{"PlotCannotBeCreated",
                     {"DIR/good.chk", "--plot", "DIR/missing/run.png"},
                     RunFailed,
                     "cannot create the charts file \"DIR/missing/run.png\": No such file or "
                     "directory"}),
    [](const testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

TEST(QuorindRunFailures, MoreVehiclesThanSlotsAreABadCommandLine) {
    const TTempDir dir;
    const std::string file = dir.Write("good.chk", MinimalChk);
    const std::vector<std::string> files(TBench::SlotCount + 1, file);
    const TProcessResult run = RunQuorindRun(files, dir.Dir());
    EXPECT_EQ(run.ExitStatus, RunBadOptions);
    EXPECT_EQ(run.Err, "quorind-run: the bench takes at most 31 vehicles, not 32\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "log.dat"));
}

TEST(QuorindRunFailures, APlotOfAnUnknownKindIsABadCommandLine) {
    for (const char* name : {"charts.txt", "charts", "charts.png.bak"}) {
        SCOPED_TRACE(name);
        const TTempDir dir;
        const TProcessResult run = RunQuorindRun({"--plot", name}, dir.Dir());
        EXPECT_EQ(run.ExitStatus, RunBadOptions);
        EXPECT_NE(run.Err.find("--plot: must end in .png, .svg or .pdf"), std::string::npos)
            << run.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "log.dat"));
        EXPECT_FALSE(std::filesystem::exists(dir.Dir() + name));
    }
    const TTempDir dir;
    const TProcessResult check =
        RunQuorindRun({"--check", "a.chk", "--plot", "charts.png"}, dir.Dir());
    EXPECT_EQ(check.ExitStatus, RunBadOptions);
}

TEST(QuorindRunFailures, AJsonFileThatCannotBeCreatedCostsNoRun) {
    const TTempDir dir;
    const TProcessResult run = RunQuorindRun({"--json", "missing/run.json"}, dir.Dir());
    EXPECT_EQ(run.ExitStatus, RunFailed);
    EXPECT_EQ(run.Err, "quorind-run: cannot create the JSON file \"missing/run.json\": No such "
                       "file or directory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() + "log.dat"));
}

// --- plots -------------------------------------------------------------------------------------

// 20 s of the default consist: enough for every panel to have a line.
const std::vector<std::string> ShortPlotRun = {"--seconds", "20", "--plot"};

std::vector<std::string> PlotArguments(const std::string& name) {
    std::vector<std::string> arguments = ShortPlotRun;
    arguments.push_back(name);
    return arguments;
}

TEST(QuorindRunPlots, PngIsAnImageOfTheChartsSizeWrittenWithoutADisplay) {
    const TNoDisplay noDisplay;
    const TShortRun run(PlotArguments("charts.png"));
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    EXPECT_EQ(run.Result.Err, "") << "the drawing keeps Qt's notices to itself";
    const std::string png = run.File("charts.png");
    EXPECT_GT(png.size(), 10000u);
    EXPECT_EQ(PngSize(png), std::make_pair(std::uint32_t{1200}, std::uint32_t{1500}));
}

TEST(QuorindRunPlots, SvgHoldsThePanelsTitlesAsText) {
    const TNoDisplay noDisplay;
    const TShortRun run(PlotArguments("charts.SVG"));
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const std::string svg = run.File("charts.SVG");
    EXPECT_EQ(svg.compare(0, 5, "<?xml"), 0);
    for (const char* title :
         {"Speed over the route", "Forces of the leading vehicle",
          "Pressures of the leading vehicle", "Motor current and controller steps",
          "Coupler forces along the train now, with the run's peaks"})
        EXPECT_NE(svg.find(std::string(">") + title + "<"), std::string::npos) << title;
}

TEST(QuorindRunPlots, PdfIsANonEmptyDocument) {
    const TNoDisplay noDisplay;
    const TShortRun run(PlotArguments("charts.pdf"));
    ASSERT_EQ(run.Result.ExitStatus, RunDone) << run.Result.Err;
    const std::string pdf = run.File("charts.pdf");
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    EXPECT_GT(pdf.size(), 10000u);
}

// The charts only read the readings: the bench log is the same with them as without.
TEST(QuorindRunPlots, LeaveTheBenchLogAsItIs) {
    const TShortRun plain({"--seconds", "20"});
    const TShortRun plotted(PlotArguments("charts.png"));
    ASSERT_EQ(plotted.Result.ExitStatus, RunDone) << plotted.Result.Err;
    EXPECT_FALSE(plain.File("log.dat").empty());
    EXPECT_TRUE(plain.File("log.dat") == plotted.File("log.dat"));
    EXPECT_EQ(plain.Result.Out, plotted.Result.Out);
}

} // namespace
