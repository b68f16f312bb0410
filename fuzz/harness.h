// The bodies of the fuzz targets, shared by the libFuzzer programs and by the regression test
// that replays every input that ever failed. Each body takes the raw bytes of one input, runs
// it through the loader or the bench, and says what went wrong in words; an exception that
// leaves a body, a sanitizer report or a failed assertion is a crash of the target.
#pragma once

#include "bench.h"
#include "consist.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// --- the characteristics loader ------------------------------------------------------------

struct TChkLoaderOutcome {
    TVehicleLoad Load;                  // what the loader reported
    std::optional<std::string> Finding; // what is wrong with that report; empty when fine
};

// Writes the bytes as a characteristics file into the harness's own temporary directory and
// loads it as the bench loads its leading vehicle (create, read, prepare). The report must
// explain itself: a failed load carries a status with a meaning or the input error's text.
TChkLoaderOutcome FuzzChkLoader(const std::uint8_t* data, std::size_t size);

// --- the full path: a fuzzed vehicle in a consist, driven by a fuzzed script ---------------

// An input is a characteristics file and a control script, split at the first byte 26 (which
// ends a characteristics file anyway): the file before it, the script after it. Without a byte
// 26 the whole input is the file and DefaultControlScript drives it.
//
// The script's first byte sets the scene:
//   bit 0     the fuzzed vehicle runs behind the sample locomotive instead of leading
//   bits 1-2  sample coaches behind them (0 to 3)
//   bits 3-5  the coupling flags typed at every Load (0 to 7)
//   bit 6     the display is refreshed at every tick, as the window does
//   bit 7     the bench keeps its log and the driver its own; without it the bench runs
//             without a log, as when the log cannot be created
// Every further byte is one step:
//   0x00-0x0F the operator control of that number (TOperatorControl)
//   0x10      "AI"        0x11 "V=30"
//   0x12      the "Autorelay" box checked        0x13 cleared
//   0x14-0x7F 1 to 108 ticks (the byte less 0x13)
//   0x80-0xFF 10 to 1280 ticks (ten times the byte less 0x7F)
// A run ends at the script's end, at MaxFullPathTicks, or when a check fails.
constexpr std::uint8_t ChkEndByte = 26;
constexpr int MaxFullPathTicks = 3000; // 60 s of simulated time
extern const std::string DefaultControlScript;

// What one tick left the bench in, as the full-path target judges it.
enum class TTickVerdict : std::uint8_t {
    Running,   // every reading is finite
    Stopped,   // the bench itself stopped the run, saying why
    NonFinite, // a reading is NaN or infinite and the bench runs on
};

struct TTickCheck {
    TTickVerdict Verdict = TTickVerdict::Running;
    std::string What; // Stopped: the bench's message; NonFinite: the reading and its value
};

// The first reading of the bench's record that is NaN or infinite, named and with its value
// ("Vehicles[2].PipePress = nan"); empty when all are finite.
std::optional<std::string> FirstNonFiniteReading(const TBenchReadings& readings);

// The check of every tick: the readings stay finite, or the bench has stopped the run with its
// message. This is the one place that knows how the bench reports such a stop.
TTickCheck CheckTick(const TBench& bench);

// How the full path takes a non-finite reading that the bench lets pass. As a finding, it fails
// the input. Ending the run there instead stands in for the bench's own stop, which the bench
// does not make yet, so that a short fuzz run looks past this known, open kind of finding for
// others; the reading is still reported in NonFinite.
enum class TNonFiniteReadings : std::uint8_t { Finding, EndRun };

struct TFullPathOutcome {
    bool Started = false;                 // every vehicle joined and the run started
    std::string LoadMessage;              // when not started: the bench's message for the Load
    int Ticks = 0;                        // ticks run
    double TopSpeedKmh = 0.0;             // km/h, the leading vehicle's highest speed, either way
    std::optional<std::string> Stopped;   // the bench stopped the run with this message
    std::optional<std::string> NonFinite; // with EndRun: the reading that ended the run
    std::optional<std::string> Finding;   // what is wrong; empty when fine
};

// Builds the scene the script's first byte asks for from the fuzzed file and the sample files,
// starts the bench and runs the script, checking the bench after Start and after every tick.
// A Load that fails must say why; the bench is closed at the end either way.
TFullPathOutcome FuzzFullPath(const std::uint8_t* data, std::size_t size,
                              TNonFiniteReadings nonFinite = TNonFiniteReadings::Finding);

// The harness's temporary directory: made on first use, one per process, removed with its
// files when the process ends. Ends with "/".
const std::string& FuzzDir();
