// Tests of the headless validator on small inline characteristics files, and of the quorind-run
// executable on the sample files and on bad command lines.
#include "check.h"

#include "chk_fixture.h"
#include "mover.h"
#include "run_process.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// The smallest file that loads: one "Param." and one "Dimensions:" line.
const std::string MinimalChk = "Param. Category=train M=40000 Vmax=80\n"
                               "Dimensions: L=14 H=4 W=3\n";

// The validator's line for one path, and whether it passed.
struct TCheckResult {
    bool Passed = false;
    std::string Output;
};

TCheckResult Check(const std::string& path) {
    std::ostringstream out;
    TCheckResult result;
    result.Passed = CheckChkFile(path, out);
    result.Output = out.str();
    return result;
}

std::string StatusLine(const std::string& path, std::int32_t lines, std::int32_t status) {
    return path + ": line " + std::to_string(lines) + ": status " + std::to_string(status) + ": " +
           LoadStatusMeaning(status) + "\n";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(CheckChkFile, ReportsOkWithTheTypeNameOfTheFile) {
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", MinimalChk);
    const TCheckResult result = Check(path);
    EXPECT_TRUE(result.Passed);
    EXPECT_EQ(result.Output, "OK " + path + " loco1\n");
}

TEST(CheckChkFile, ReportsAMissingFileAsStatusMinus8AtLine0) {
    const TTempDir dir;
    const std::string path = dir.Dir() + "absent.chk";
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output, path + ": line 0: status -8: the file cannot be opened\n");
}

// The path is split as the bench splits a chosen path: the type name ends at the first ".chk"
// of the file part, and without ".chk" there is no type name and nothing to open.
TEST(CheckChkFile, FollowsTheBenchRulesForTheTypeName) {
    const TTempDir dir;
    const std::string noExtension = dir.Write("loco1.txt", MinimalChk);
    const std::string upperCase = dir.Write("loco1.CHK", MinimalChk);
    dir.Write("a.chk", MinimalChk);
    const std::string doubled = dir.Write("a.chk.chk", "not a characteristics file\x1a");

    EXPECT_EQ(Check(noExtension).Output, noExtension + ": line 0: status -8: the file cannot be "
                                                       "opened\n");
    EXPECT_EQ(Check(upperCase).Output, upperCase + ": line 0: status -8: the file cannot be "
                                                   "opened\n");
    const TCheckResult viaFirstExtension = Check(doubled);
    EXPECT_TRUE(viaFirstExtension.Passed);
    EXPECT_EQ(viaFirstExtension.Output, "OK " + doubled + " a\n");
}

struct TRefusalCase {
    std::string Name;
    std::string Text;
    std::int32_t Status;
    std::int32_t Lines;
};

std::ostream& operator<<(std::ostream& out, const TRefusalCase& c) {
    return out << c.Name;
}

class CheckLoaderRefusal : public testing::TestWithParam<TRefusalCase> {};

TEST_P(CheckLoaderRefusal, PrintsStatusLinesReadAndMeaning) {
    const TRefusalCase& c = GetParam();
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", c.Text);
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output, StatusLine(path, c.Lines, c.Status));
}

INSTANTIATE_TEST_SUITE_P(
    StatusCodes, CheckLoaderRefusal,
    testing::Values(
        TRefusalCase{"CommentsOnly", "// one\n// two\n// three\n", 0, 3},
        TRefusalCase{"MalformedMass", "Param. Category=train M=80t Vmax=80\nDimensions: L=14\n", 3,
                     1},
        TRefusalCase{"NoDimensions", "Param. Category=train M=40000 Vmax=80\n\n", -1, 2},
        TRefusalCase{"NoParam", "// dimensions only\nDimensions: L=14 H=4 W=3\n", -4, 2},
        TRefusalCase{"UnknownCategory", "Param. Category=bus M=40000 Vmax=80\n" + MinimalChk, -7,
                     1},
        TRefusalCase{"UnsupportedEngine", MinimalChk + "Engine: EngineType=DieselEngine\n", -13, 3},
        TRefusalCase{"ZeroMass", "Param. Category=train M=0 Vmax=80\nDimensions: L=14 H=4 W=3\n",
                     -666, 2}),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return info.param.Name; });

struct TInputErrorCase {
    std::string Name;
    std::string Text;
    std::int32_t Line; // physical line of the file holding the token
    std::string Token;
};

std::ostream& operator<<(std::ostream& out, const TInputErrorCase& c) {
    return out << c.Name;
}

class CheckInputError : public testing::TestWithParam<TInputErrorCase> {};

TEST_P(CheckInputError, NamesTheTokenAndItsLine) {
    const TInputErrorCase& c = GetParam();
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", c.Text);
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output,
              path + ": line " + std::to_string(c.Line) + ": '" + c.Token + "' is not a number\n");
}

INSTANTIATE_TEST_SUITE_P(TableTokens, CheckInputError,
                         testing::Values(TInputErrorCase{"BrakePositionRow",
                                                         "// brake table\n" + MinimalChk +
                                                             "Cntrl. BrakeSystem=Pneumatic BCPN=1\n"
                                                             "-1 0.5 -1 2.0 Pneumatic\n"
                                                             "0 0.5 -1 fast Pneumatic\n"
                                                             "1 0.45 -1 1.5 Pneumatic\n",
                                                         6, "fast"},
                                         TInputErrorCase{"ResistorRow",
                                                         MinimalChk + "RList: Size=1\n"
                                                                      "0 0 0 0\n"
                                                                      "1 2,5 1 4\n",
                                                         5, "2,5"}),
                         [](const testing::TestParamInfo<TInputErrorCase>& info) {
                             return info.param.Name;
                         });

// A Bo'Bo' series-motor locomotive whose first resistor row connects groups x motors.
std::string BoBoLocomotive(int groups, int motors) {
    return MinimalChk +
           "Wheels: D=1.25 Tw=1.435 Axle=Bo'Bo' Ad=3\n"
           "Cntrl. MCPN=1 AutoRelay=Yes\n"
           "Engine: EngineType=ElectricSeriesMotor nmax=1200\n"
           "RList: Size=1\n"
           "0 5.0 0 0 0\n"
           "1 5.0 " +
           std::to_string(groups) + " " + std::to_string(motors) + " 1\n";
}

TEST(CheckChkFile, ReportsAVehicleThatPrepareVehicleRefusesAsInconsistent) {
    const std::vector<std::pair<std::string, std::int32_t>> inconsistent = {
        {BoBoLocomotive(1, 2), 6},                       // 2 motors for 4 powered axles
        {MinimalChk + "Brake: BrakeType=Oerlikon\n", 3}, // brake type, no brake system
    };
    for (const auto& [text, lines] : inconsistent) {
        SCOPED_TRACE(text);
        const TTempDir dir;
        const std::string path = dir.Write("loco1.chk", text);
        const TCheckResult result = Check(path);
        EXPECT_FALSE(result.Passed);
        EXPECT_TRUE(StartsWith(result.Output,
                               path + ": line " + std::to_string(lines) +
                                   ": status 0: the file loads but the vehicle is inconsistent ("))
            << result.Output;
        EXPECT_EQ(result.Output.substr(result.Output.size() - 2), ")\n");
    }
}

TEST(CheckChkFile, AcceptsABoBoLocomotiveWithOneMotorPerPoweredAxle) {
    const TTempDir dir;
    const std::string path = dir.Write("loco1.chk", BoBoLocomotive(2, 2));
    EXPECT_EQ(Check(path).Output, "OK " + path + " loco1\n");
}

TEST(CheckChkFiles, ChecksEveryFileInOrderAndFailsWhenAnyFails) {
    const TTempDir dir;
    const std::string good = dir.Write("good.chk", MinimalChk);
    const std::string missing = dir.Dir() + "missing.chk";

    std::ostringstream allGood;
    EXPECT_EQ(CheckChkFiles({good, good}, allGood), CheckAllLoaded);
    EXPECT_EQ(allGood.str(), "OK " + good + " good\nOK " + good + " good\n");

    std::ostringstream oneBad;
    EXPECT_EQ(CheckChkFiles({good, missing, good}, oneBad), CheckSomeFailed);
    EXPECT_EQ(oneBad.str(),
              "OK " + good + " good\n" + StatusLine(missing, 0, -8) + "OK " + good + " good\n");
}

// Whatever a path holds, the validator writes exactly one line about it and returns.
void ExpectOneLineAbout(const std::string& path, const TCheckResult& result) {
    ASSERT_FALSE(result.Output.empty());
    EXPECT_EQ(result.Output.find('\n'), result.Output.size() - 1) << result.Output;
    if (result.Passed)
        EXPECT_TRUE(StartsWith(result.Output, "OK " + path + " ")) << result.Output;
    else
        EXPECT_TRUE(StartsWith(result.Output, path + ": line ")) << result.Output;
}

TEST(CheckChkFile, ReportsADirectoryNamedLikeAFileWithoutCrashing) {
    const TTempDir dir;
    const std::string path = dir.Dir() + "folder.chk";
    std::filesystem::create_directory(path);
    const TCheckResult result = Check(path);
    EXPECT_FALSE(result.Passed);
    EXPECT_EQ(result.Output, path + ": line 0: status -8: " + LoadStatusMeaning(-8) + "\n");
}

// Files stitched from section markers, keys, numbers, line ends and random bytes, with a fixed
// seed: the loader and the validator must survive every one of them.
TEST(CheckChkFile, WritesOneLineForAnyBytes) {
    const std::vector<std::string> pieces = {"Param. ",
                                             "Load: ",
                                             "Dimensions: ",
                                             "Wheels: ",
                                             "Brake: ",
                                             "BuffCoupl. ",
                                             "Cntrl. ",
                                             "Light: ",
                                             "Power: ",
                                             "Engine: ",
                                             "MotorParamTable:",
                                             "Circuit: ",
                                             "RList: ",
                                             "Category=train ",
                                             "M=40000 ",
                                             "Vmax=80 ",
                                             "L=14 H=4 W=3 ",
                                             "D=1 Tw=1.435 Ad=1 ",
                                             "Axle=Bo'Bo' ",
                                             "BrakeSystem=Pneumatic ",
                                             "BrakeType=Oerlikon ",
                                             "BCPN=",
                                             "MCPN=",
                                             "SCPN=",
                                             "Size=",
                                             "EngineType=ElectricSeriesMotor ",
                                             "nmax=1000 ",
                                             "AutoRelay=Yes ",
                                             "MaxBP=0.4 ",
                                             "BCN=",
                                             "LoadAccepted=x ",
                                             "EnginePower=Generator ",
                                             "MaxVoltage=",
                                             "\n",
                                             "\r\n",
                                             "\r",
                                             "\t",
                                             " ",
                                             "-1",
                                             "0",
                                             "1",
                                             "9",
                                             "11",
                                             "65",
                                             "256",
                                             "1e400",
                                             "$FF",
                                             "x",
                                             ":",
                                             "=",
                                             "/",
                                             "\x1a",
                                             std::string(1, '\0'),
                                             "abc"};
    std::mt19937 generator(20240611);
    const TTempDir dir;
    for (int file = 0; file < 3000; ++file) {
        std::string text;
        const unsigned length = generator() % 60;
        for (unsigned i = 0; i < length; ++i)
            text += generator() % 8 == 0 ? std::string(1, static_cast<char>(generator()))
                                         : pieces[generator() % pieces.size()];
        const std::string path = dir.Write("fuzz.chk", text);
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectOneLineAbout(path, Check(path));
        if (HasFailure())
            break;
    }
}

// --- the executable ----------------------------------------------------------------------------

TProcessResult RunInTempDir(const std::vector<std::string>& arguments) {
    const TTempDir dir;
    return RunQuorindRun(arguments, dir.Dir());
}

std::vector<std::string> SampleFiles() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(SampleVehicleDir()))
        if (entry.path().extension() == ".chk")
            paths.push_back(entry.path().string());
    return paths;
}

TEST(QuorindRun, ChecksEverySampleFileAndExitsWithZero) {
    const std::vector<std::string> samples = SampleFiles();
    ASSERT_GE(samples.size(), 4u);
    std::vector<std::string> arguments = {"--check"};
    arguments.insert(arguments.end(), samples.begin(), samples.end());
    const TProcessResult run = RunInTempDir(arguments);
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    std::string expected;
    for (const std::string& path : samples)
        expected += "OK " + path + " " + std::filesystem::path(path).stem().string() + "\n";
    EXPECT_EQ(run.Out, expected);
    EXPECT_EQ(run.Err, "");
}

TEST(QuorindRun, ExitsWithOneWhenAFileFails) {
    const TTempDir dir;
    const std::string missing = dir.Dir() + "missing.chk";
    const TProcessResult run = RunInTempDir({"--check", missing});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Out, StatusLine(missing, 0, -8));
}

TEST(QuorindRun, ExitsWithTwoOnBadOptions) {
    const TProcessResult unknown = RunInTempDir({"--check", "x.chk", "--frobnicate"});
    EXPECT_EQ(unknown.ExitStatus, 2);
    EXPECT_NE(unknown.Err.find("--frobnicate"), std::string::npos) << unknown.Err;

    const TProcessResult noFiles = RunInTempDir({"--check"});
    EXPECT_EQ(noFiles.ExitStatus, 2);
    EXPECT_NE(noFiles.Err.find("--check"), std::string::npos) << noFiles.Err;

    // A check is no run: the options of a run do not go with it.
    const TProcessResult withRunOption = RunInTempDir({"--seconds", "5", "--check", "x.chk"});
    EXPECT_EQ(withRunOption.ExitStatus, 2);
    EXPECT_NE(withRunOption.Err.find("--seconds"), std::string::npos) << withRunOption.Err;
}

TEST(QuorindRun, HelpDescribesTheToolAndExitsWithZero) {
    const TProcessResult run = RunInTempDir({"--help"});
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(StartsWith(run.Out, "Quorind headless runner: ")) << run.Out;
    EXPECT_NE(run.Out.find("--check"), std::string::npos);
}

} // namespace
