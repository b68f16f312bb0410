// Hostile command lines of quorind-run: each one ends with its exit status and its message, and
// leaves the files of its directory as they were, byte for byte.
#include "run.h"
#include "run_process.h"

#include "chk_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string MinimalChk = "Param. Category=train M=40000 Vmax=80\n"
                               "Dimensions: L=14 H=4 W=3\n";

// The files every run's directory holds before the run: earlier outputs the user keeps and a
// vehicle file that loads.
void WriteEarlierFiles(const TTempDir& dir) {
    dir.Write("log.dat", "an earlier bench log\r\n");
    dir.Write("run.csv", "time_s,x_m\n0.02,0\n");
    dir.Write("summary.json", "{\"earlier\": \"summary\"}\n");
    dir.Write("lokomotywa.dat", "an earlier driver log\r\n");
    dir.Write("v.chk", MinimalChk);
    dir.Write("mass.chk", "Param. Category=train M=80t Vmax=80\nDimensions: L=14\n");
}

// What a directory holds: every entry below it with its kind and its bytes or link target.
using TSnapshot = std::map<std::string, std::string>;

TSnapshot Snapshot(const std::string& dir) {
    TSnapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_symlink())
            snapshot[name] = "symlink to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            snapshot[name] = "directory";
        else if (entry.is_regular_file())
            snapshot[name] = "file: " + FileBytes(entry.path().string());
        else
            snapshot[name] = "neither file nor directory";
    }
    return snapshot;
}

struct THostileCase {
    std::string Name;
    std::vector<std::string> Arguments; // "DIR/" stands for the run's directory
    int ExitStatus;
    std::string Message; // the whole of standard error, "DIR/" replaced; '*' matches any text
    // Readies the run's directory after the earlier files are written; null: nothing more.
    void (*Prepare)(const TTempDir& dir) = nullptr;
};

std::ostream& operator<<(std::ostream& out, const THostileCase& c) {
    return out << c.Name;
}

std::string InDir(std::string text, const std::string& dir) {
    for (std::size_t at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/"))
        text.replace(at, 4, dir);
    return text;
}

// The text matches the pattern, in which '*' stands for any text.
bool Matches(const std::string& text, const std::string& pattern) {
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos)
        return text == pattern;
    if (text.compare(0, star, pattern, 0, star) != 0)
        return false;
    const std::string rest = pattern.substr(star + 1);
    for (std::size_t at = star; at <= text.size(); ++at)
        if (Matches(text.substr(at), rest))
            return true;
    return false;
}

class HostileCommandLine : public testing::TestWithParam<THostileCase> {};

// The run ends with its status and message, prints no summary and leaves the directory as it
// was: the earlier outputs keep their bytes and nothing new is left behind.
TEST_P(HostileCommandLine, EndsWithItsStatusAndLeavesEveryFileAsItWas) {
    const THostileCase& c = GetParam();
    const TTempDir dir;
    WriteEarlierFiles(dir);
    if (c.Prepare)
        c.Prepare(dir);
    const TSnapshot before = Snapshot(dir.Dir());
    std::vector<std::string> arguments;
    for (const std::string& argument : c.Arguments)
        arguments.push_back(InDir(argument, dir.Dir()));

    const TProcessResult run = RunQuorindRun(arguments, dir.Dir());
    EXPECT_EQ(run.ExitStatus, c.ExitStatus);
    const std::string message = "quorind-run: " + InDir(c.Message, dir.Dir()) + "\n";
    EXPECT_TRUE(Matches(run.Err, message))
        << "standard error: " << run.Err << "expected: " << message;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(Snapshot(dir.Dir()), before);
}

const std::string SecondsRule = "is not a number of seconds: write it in decimal digits, with "
                                "one decimal point at most and no blanks";
const std::string SeedRule =
    "is not a seed: write it in decimal digits, without blanks, from 0 to 4294967295";
const std::string FlagsRule = "is not a valid integer value: write it in decimal digits, with a "
                              "leading minus at most and no blanks";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCommandLine,
    testing::Values(
        // An empty path names no file.
        THostileCase{
            "EmptyJsonPath", {"v.chk", "--json", ""}, RunBadOptions, "--json: must name a file"},
        THostileCase{
            "EmptyCsvPath", {"v.chk", "--csv", ""}, RunBadOptions, "--csv: must name a file"},
        THostileCase{
            "EmptyLogPath", {"v.chk", "--log", ""}, RunBadOptions, "--log: must name a file"},
        // Numbers are decimal, with no blank on either side.
        THostileCase{"HexadecimalSeconds",
                     {"v.chk", "--seconds", "0x10"},
                     RunBadOptions,
                     "--seconds: '0x10' " + SecondsRule},
        THostileCase{"SecondsWithALeadingBlank",
                     {"v.chk", "--seconds", " 5"},
                     RunBadOptions,
                     "--seconds: ' 5' " + SecondsRule},
        THostileCase{"SecondsWithATrailingBlank",
                     {"v.chk", "--seconds", "5 "},
                     RunBadOptions,
                     "--seconds: '5 ' " + SecondsRule},
        THostileCase{"SecondsWithAnExponent",
                     {"v.chk", "--seconds", "1e3"},
                     RunBadOptions,
                     "--seconds: '1e3' " + SecondsRule},
        THostileCase{"HexadecimalSeed",
                     {"v.chk", "--seed", "0x10"},
                     RunBadOptions,
                     "--seed: '0x10' " + SeedRule},
        THostileCase{"SeedWithALeadingBlank",
                     {"v.chk", "--seed", " 7"},
                     RunBadOptions,
                     "--seed: ' 7' " + SeedRule},
        THostileCase{"FlagsWithATrailingBlank",
                     {"v.chk", "--flags", "3 "},
                     RunBadOptions,
                     "--flags: '3 ' " + FlagsRule},
        THostileCase{"HexadecimalFlags",
                     {"v.chk", "--flags", "0x3"},
                     RunBadOptions,
                     "--flags: '0x3' " + FlagsRule},
        // A run whose bench log would take gigabytes says so before it starts.
        THostileCase{"RunTooLongForItsLog",
                     {"v.chk", "--seconds", "500000"},
                     RunBadOptions,
                     "--seconds: a run of 500000 s would write a bench log of 3.08 GB (123 "
                     "bytes a tick, 50 ticks a second); the longest run is 400000 s (2.46 GB)"}),
    [](const testing::TestParamInfo<THostileCase>& info) { return info.param.Name; });

} // namespace
