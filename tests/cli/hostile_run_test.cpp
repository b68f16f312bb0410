// Hostile command lines of quorind-run: each one ends with its exit status and its message, and
// leaves the files of its directory as they were, byte for byte.
#include "run.h"
#include "run_process.h"

#include "bench.h"
#include "chk_fixture.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string MinimalChk = "Param. Category=train M=40000 Vmax=80\n"
                               "Dimensions: L=14 H=4 W=3\n";

// The files every run's directory holds before the run: earlier outputs the user keeps, a
// vehicle file that loads and one that does not, links to them, a directory and a pipe.
void WriteEarlierFiles(const TTempDir& dir) {
    dir.Write("log.dat", "an earlier bench log\r\n");
    dir.Write("run.csv", "time_s,x_m\n0.02,0\n");
    dir.Write("summary.json", "{\"earlier\": \"summary\"}\n");
    dir.Write("lokomotywa.dat", "an earlier driver log\r\n");
    dir.Write("v.chk", MinimalChk);
    dir.Write("mass.chk", "Param. Category=train M=80t Vmax=80\nDimensions: L=14\n");
    fs::create_symlink("summary.json", dir.Dir() + "link.json");
    fs::create_symlink("v.chk", dir.Dir() + "link.chk");
    fs::create_hard_link(dir.Dir() + "v.chk", dir.Dir() + "hard.chk");
    fs::create_symlink("fresh.csv", dir.Dir() + "dangling.csv"); // fresh.csv is not there
    fs::create_directory(dir.Dir() + "taken");
    if (mkfifo((dir.Dir() + "pipe.json").c_str(), 0644) != 0)
        throw std::runtime_error("cannot make a pipe");
}

// The driver's log is a directory: no log can be created there.
void DriverLogOnADirectory(const TTempDir& dir) {
    fs::remove(dir.Dir() + "lokomotywa.dat");
    fs::create_directory(dir.Dir() + "lokomotywa.dat");
}

// The driver's log leads to a disk that is full.
void DriverLogOnAFullDisk(const TTempDir& dir) {
    fs::remove(dir.Dir() + "lokomotywa.dat");
    fs::create_symlink("/dev/full", dir.Dir() + "lokomotywa.dat");
}

// What a directory holds: every entry below it with its kind and its bytes or link target.
using TSnapshot = std::map<std::string, std::string>;

TSnapshot Snapshot(const std::string& dir) {
    TSnapshot snapshot;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().lexically_relative(dir).string();
        if (entry.is_symlink())
            snapshot[name] = "symlink to " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            snapshot[name] = "directory";
        else if (entry.is_regular_file())
            snapshot[name] = "file: " + FileBytes(entry.path().string());
        else if (entry.is_fifo())
            snapshot[name] = "pipe";
        else
            snapshot[name] = "neither file, directory nor pipe";
    }
    return snapshot;
}

struct THostileCase {
    std::string Name;
    std::vector<std::string> Arguments; // "DIR/" stands for the run's directory, "SAMPLE/" for
                                        // the sample vehicles' directory
    int ExitStatus;
    std::string Message; // the whole of standard error, "DIR/" and "SAMPLE/" replaced; '*'
                         // matches any text
    // For a run that stopped on a failed write: its summary's "ended by" line, which goes to
    // standard output all the same. Empty: standard output stays empty.
    std::string EndedBy = {};
    // Readies the run's directory after the earlier files are written; null: nothing more.
    void (*Prepare)(const TTempDir& dir) = nullptr;
    // Sent to the run once it is ticking (it has written into a file of its own); 0: none.
    int Signal = 0;
};

constexpr const char* FullDevice = "/dev/full";

std::ostream& operator<<(std::ostream& out, const THostileCase& c) {
    return out << c.Name;
}

std::string Replaced(std::string text, const std::string& mark, const std::string& by) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
        text.replace(at, mark.size(), by);
    return text;
}

std::string InDir(const std::string& text, const std::string& dir) {
    return Replaced(Replaced(text, "DIR/", dir), "SAMPLE/", SampleVehicleDir());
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

// Waits until the run has written into a file that was not in the directory before: then it is
// ticking. False when it ends first, or after a minute.
bool WaitUntilTicking(TRunningQuorindRun& run, const std::string& dir, const TSnapshot& before) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (run.Running() && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
            const std::string name = entry.path().filename().string();
            if (before.count(name) == 0 && entry.is_regular_file(error) &&
                entry.file_size(error) > 0)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The run ends with its status and message and leaves the directory as it was: the earlier
// outputs keep their bytes, links and pipes stay what they are, and nothing new is left behind.
TEST_P(HostileCommandLine, EndsWithItsStatusAndLeavesEveryFileAsItWas) {
    const THostileCase& c = GetParam();
    bool onFullDisk = false;
    for (const std::string& argument : c.Arguments)
        onFullDisk = onFullDisk || argument == FullDevice;
    if ((onFullDisk || c.Prepare == DriverLogOnAFullDisk) && !fs::exists(FullDevice))
        GTEST_SKIP() << FullDevice << " is not there";
    const TTempDir dir;
    WriteEarlierFiles(dir);
    if (c.Prepare)
        c.Prepare(dir);
    // A reader on the pipe, so that a run that wrongly opens it does not wait for one.
    const int pipeReader = open((dir.Dir() + "pipe.json").c_str(), O_RDONLY | O_NONBLOCK);
    const TSnapshot before = Snapshot(dir.Dir());
    std::vector<std::string> arguments;
    for (const std::string& argument : c.Arguments)
        arguments.push_back(InDir(argument, dir.Dir()));

    TRunningQuorindRun running(arguments, dir.Dir());
    if (c.Signal != 0) {
        ASSERT_TRUE(WaitUntilTicking(running, dir.Dir(), before)) << "the run never wrote";
        running.Signal(c.Signal);
    }
    const TProcessResult run = running.Finish();
    if (pipeReader >= 0)
        close(pipeReader);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus);
    const std::string message = "quorind-run: " + InDir(c.Message, dir.Dir()) + "\n";
    EXPECT_TRUE(Matches(run.Err, message))
        << "standard error: " << run.Err << "expected: " << message;
    if (c.EndedBy.empty())
        EXPECT_EQ(run.Out, "");
    else
        EXPECT_NE(run.Out.find("\nended by              " + c.EndedBy + "\n"), std::string::npos)
            << run.Out;
    EXPECT_EQ(Snapshot(dir.Dir()), before);
}

const std::string SecondsRule = "is not a number of seconds: write it in decimal digits, with "
                                "one decimal point at most and no blanks";
const std::string SeedRule =
    "is not a seed: write it in decimal digits, without blanks, from 0 to 4294967295";
const std::string FlagsRule = "is not a valid integer value: write it in decimal digits, with a "
                              "leading minus at most and no blanks";
const std::string OwnFile = "; give each output a file of its own";
const std::string NoOverwrite = "; an output never overwrites an input";
const std::string NothingChanged = "; no output file was changed";
const std::string StoppedThere = "; the run stopped there, and no output file was changed";
const std::string DiskFull = ": No space left on device";

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileCommandLine,
    testing::Values(
        // A failed run keeps the summary that was there, whatever the path leads to.
        THostileCase{"FailedRunKeepsAnEarlierSummary",
                     {"mass.chk", "--json", "summary.json"},
                     RunFailed,
                     "mass.chk: line 1: status 3: " + LoadStatusMeaning(3)},
        THostileCase{"FailedRunKeepsTheFileASymlinkLeadsTo",
                     {"mass.chk", "--json", "link.json"},
                     RunFailed,
                     "mass.chk: line 1: status 3: " + LoadStatusMeaning(3)},
        THostileCase{"FailedRunLeavesAPipeAlone",
                     {"mass.chk", "--json", "pipe.json"},
                     RunFailed,
                     "mass.chk: line 1: status 3: " + LoadStatusMeaning(3)},
        THostileCase{"JsonOnTheVehicleFile",
                     {"--json", "v.chk", "v.chk"},
                     RunBadOptions,
                     "--json names the vehicle file \"v.chk\"" + NoOverwrite},
        // Two outputs on one file, or an output on an input, is a bad command line.
        THostileCase{"LogAndJsonOnOneFile",
                     {"v.chk", "--log", "x.dat", "--json", "x.dat"},
                     RunBadOptions,
                     "--log and --json both name \"x.dat\"" + OwnFile},
        THostileCase{"CsvAndJsonOnOneFile",
                     {"v.chk", "--csv", "run.csv", "--json", "run.csv"},
                     RunBadOptions,
                     "--csv and --json both name \"run.csv\"" + OwnFile},
        THostileCase{"LogAndCsvOnOneFile",
                     {"v.chk", "--log", "log.dat", "--csv", "log.dat"},
                     RunBadOptions,
                     "--log and --csv both name \"log.dat\"" + OwnFile},
        THostileCase{"LogOnTheDriversLog",
                     {"v.chk", "--log", "lokomotywa.dat", "--driver-log"},
                     RunBadOptions,
                     "--log and --driver-log both name \"lokomotywa.dat\"" + OwnFile},
        THostileCase{"CsvOnTheVehicleFile",
                     {"--csv", "v.chk", "v.chk"},
                     RunBadOptions,
                     "--csv names the vehicle file \"v.chk\"" + NoOverwrite},
        THostileCase{"LogOnTheVehicleFile",
                     {"--log", "v.chk", "v.chk"},
                     RunBadOptions,
                     "--log names the vehicle file \"v.chk\"" + NoOverwrite},
        THostileCase{"DotSlashNamesTheSameFile",
                     {"v.chk", "--log", "./out.dat", "--csv", "out.dat"},
                     RunBadOptions,
                     "--log \"./out.dat\" and --csv \"out.dat\" name the same file" + OwnFile},
        THostileCase{"AbsolutePathNamesTheSameFile",
                     {"v.chk", "--csv", "DIR/taken/../log.dat"},
                     RunBadOptions,
                     "--log \"log.dat\" and --csv \"DIR/taken/../log.dat\" name the same file" +
                         OwnFile},
        THostileCase{"SymlinkToTheVehicleFile",
                     {"v.chk", "--log", "link.chk"},
                     RunBadOptions,
                     "--log \"link.chk\" names the vehicle file \"v.chk\"" + NoOverwrite},
        THostileCase{"HardLinkToTheVehicleFile",
                     {"v.chk", "--log", "hard.chk"},
                     RunBadOptions,
                     "--log \"hard.chk\" names the vehicle file \"v.chk\"" + NoOverwrite},
        THostileCase{"SymlinkToAnotherOutput",
                     {"v.chk", "--csv", "link.json", "--json", "summary.json"},
                     RunBadOptions,
                     "--csv \"link.json\" and --json \"summary.json\" name the same file" +
                         OwnFile},
        THostileCase{"SymlinkToAnOutputNotYetThere",
                     {"v.chk", "--csv", "dangling.csv", "--json", "fresh.csv"},
                     RunBadOptions,
                     "--csv \"dangling.csv\" and --json \"fresh.csv\" name the same file" +
                         OwnFile},
        THostileCase{"LogOnTheSampleConsist",
                     {"--log", "SAMPLE/e499.chk"},
                     RunBadOptions,
                     "--log names the vehicle file \"SAMPLE/e499.chk\" of the sample consist" +
                         NoOverwrite},
        // No output is touched before the options and every input are found sound.
        THostileCase{"VehicleFileThatDoesNotLoad",
                     {"v.chk", "mass.chk", "--csv", "run.csv"},
                     RunFailed,
                     "mass.chk: line 1: status 3: " + LoadStatusMeaning(3)},
        THostileCase{"MissingVehicleFile",
                     {"v.chk", "missing.chk"},
                     RunFailed,
                     "missing.chk: line 0: status -8: the file cannot be opened"},
        THostileCase{"FlagsNotAnInteger",
                     {"v.chk", "--flags", "abc"},
                     RunBadOptions,
                     "--flags: 'abc' " + FlagsRule},
        THostileCase{"CsvInAMissingDirectory",
                     {"v.chk", "--csv", "missing/run.csv"},
                     RunFailed,
                     "cannot create the CSV file \"missing/run.csv\": No such file or directory"},
        THostileCase{"CsvOnADirectory",
                     {"v.chk", "--csv", "taken"},
                     RunFailed,
                     "cannot create the CSV file \"taken\": Is a directory"},
        THostileCase{"JsonInAMissingDirectory",
                     {"v.chk", "--json", "missing/run.json"},
                     RunFailed,
                     "cannot create the JSON file \"missing/run.json\": No such file or directory"},
        THostileCase{"DriverLogOnADirectory",
                     {"v.chk", "--seconds", "0.1", "--driver-log"},
                     RunFailed,
                     "cannot create the driver log \"lokomotywa.dat\": Is a directory",
                     "",
                     DriverLogOnADirectory},
        // A full disk: the run stops at the failed write, says what, where and why, and what
        // became of the files; its summary still goes to standard output.
        THostileCase{"CsvOnAFullDisk",
                     {"v.chk", "--seconds", "0.1", "--csv", "/dev/full"},
                     RunFailed,
                     "cannot write the CSV file \"/dev/full\" at 0.10 s of simulated time" +
                         DiskFull + NothingChanged,
                     "time limit"},
        THostileCase{"CsvOnAFullDiskStopsTheRunAtOnce",
                     {"v.chk", "--seconds", "60", "--csv", "/dev/full", "--json", "summary.json"},
                     RunFailed,
                     "cannot write the CSV file \"/dev/full\" at * s of simulated time" + DiskFull +
                         StoppedThere,
                     "a failed write"},
        THostileCase{"LogOnAFullDisk",
                     {"v.chk", "--seconds", "0.1", "--log", "/dev/full", "--csv", "run.csv"},
                     RunFailed,
                     "cannot write the bench log \"/dev/full\" at 0.10 s of simulated time" +
                         DiskFull + NothingChanged,
                     "time limit"},
        THostileCase{"LogOnAFullDiskStopsTheRunAtOnce",
                     {"v.chk", "--seconds", "60", "--log", "/dev/full"},
                     RunFailed,
                     "cannot write the bench log \"/dev/full\" at * s of simulated time" +
                         DiskFull + StoppedThere,
                     "a failed write"},
        THostileCase{"JsonOnAFullDisk",
                     {"v.chk", "--seconds", "0.1", "--json", "/dev/full"},
                     RunFailed,
                     "cannot write the JSON file \"/dev/full\"" + DiskFull + NothingChanged,
                     "time limit"},
        THostileCase{"JsonOnAFullDiskBesideADevice",
                     {"v.chk", "--seconds", "0.1", "--csv", "/dev/null", "--json", "/dev/full"},
                     RunFailed,
                     "cannot write the JSON file \"/dev/full\"" + DiskFull + NothingChanged +
                         " (devices and pipes keep what they got)",
                     "time limit"},
        THostileCase{"DriverLogOnAFullDisk",
                     {"v.chk", "--seconds", "0.1", "--driver-log"},
                     RunFailed,
                     "cannot write the driver log \"lokomotywa.dat\" at 0.10 s of simulated time" +
                         DiskFull + NothingChanged,
                     "time limit",
                     DriverLogOnAFullDisk},
        // SIGINT or SIGTERM: the run says it was interrupted, with a status of its own, and
        // leaves no half summary nor any other output.
        THostileCase{"InterruptedBySigint",
                     {"v.chk", "--manual", "--seconds", "400000", "--csv", "run.csv", "--json",
                      "summary.json"},
                     RunInterrupted(SIGINT),
                     "interrupted by SIGINT at * s of simulated time" + NothingChanged,
                     "",
                     nullptr,
                     SIGINT},
        THostileCase{
            "InterruptedBySigterm",
            {"v.chk", "--manual", "--seconds", "400000", "--json", "link.json", "--driver-log"},
            RunInterrupted(SIGTERM),
            "interrupted by SIGTERM at * s of simulated time" + NothingChanged,
            "",
            nullptr,
            SIGTERM},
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

// A run that completes puts each output in its place whole: through a symbolic link onto the
// file it leads to, with the permissions of the file it replaces, and no temporary file left.
TEST(FinishedRun, PutsEveryOutputInItsPlaceAndLeavesNoTemporaryFile) {
    const TTempDir dir;
    WriteEarlierFiles(dir);
    fs::permissions(dir.Dir() + "summary.json",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const TSnapshot before = Snapshot(dir.Dir());

    const TProcessResult run = RunQuorindRun(
        {"v.chk", "--seconds", "0.1", "--csv", "run.csv", "--json", "link.json", "--driver-log"},
        dir.Dir());
    ASSERT_EQ(run.ExitStatus, RunDone) << run.Err;

    TSnapshot after = Snapshot(dir.Dir());
    for (const char* name : {"log.dat", "run.csv", "summary.json", "lokomotywa.dat"}) {
        ASSERT_EQ(after.count(name), 1u) << name;
        EXPECT_NE(after[name], before.at(name)) << name << " was not written";
        after[name] = before.at(name);
    }
    EXPECT_EQ(after, before) << "only the outputs changed";
    EXPECT_EQ(FileBytes(dir.Dir() + "log.dat").size(), 5 * TBench::LogLineBytes);
    EXPECT_EQ(nlohmann::json::parse(FileBytes(dir.Dir() + "summary.json"))["ticks"], 5);
    EXPECT_EQ(FileBytes(dir.Dir() + "lokomotywa.dat").rfind(" Time [s]", 0), 0u);
    EXPECT_EQ(fs::status(dir.Dir() + "summary.json").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Devices and pipes are written straight, and stay what they are.
TEST(FinishedRun, WritesStraightToDevicesAndPipes) {
    const TTempDir dir;
    dir.Write("v.chk", MinimalChk);
    const std::string pipe = dir.Dir() + "pipe.json";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // The pipe holds the summary until the run has ended.
    const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const TProcessResult run = RunQuorindRun(
        {"v.chk", "--seconds", "0.1", "--log", "/dev/null", "--json", "pipe.json"}, dir.Dir());
    std::string json;
    char buffer[4096];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
        json.append(buffer, static_cast<std::size_t>(got));
    close(reader);

    ASSERT_EQ(run.ExitStatus, RunDone) << run.Err;
    EXPECT_EQ(nlohmann::json::parse(json, nullptr, false)["ticks"], 5) << json;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Snapshot(dir.Dir()),
              (TSnapshot{{"pipe.json", "pipe"}, {"v.chk", "file: " + MinimalChk}}));
}

} // namespace
