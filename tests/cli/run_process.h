// Runs the quorind-run executable from a test, in a directory of the test's choice, and keeps
// what it printed.
#pragma once

#include "chk_fixture.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TProcessResult {
    int ExitStatus = -1; // the exit status; -1 when the program did not exit normally
    std::string Out;     // standard output
    std::string Err;     // standard error
};

// Runs quorind-run with the arguments, its current directory set to workingDir, and standard
// input, output and error redirected (so standard error is no terminal).
TProcessResult RunQuorindRun(const std::vector<std::string>& arguments,
                             const std::string& workingDir);

// As RunQuorindRun, with a copy of quorind-run at program (beside a module of the test's choice).
TProcessResult RunProgramCopy(const std::string& program, const std::vector<std::string>& arguments,
                              const std::string& workingDir);

// quorind-run (or a copy at program) started as RunQuorindRun starts it, running while the test
// looks on.
class TRunningQuorindRun {
public:
    TRunningQuorindRun(const std::vector<std::string>& arguments, const std::string& workingDir,
                       const std::string& program = QUORIND_RUN_EXE);
    // Ends a run that is still going, at once.
    ~TRunningQuorindRun();
    TRunningQuorindRun(const TRunningQuorindRun&) = delete;
    TRunningQuorindRun& operator=(const TRunningQuorindRun&) = delete;

    // The program has not ended yet.
    bool Running();
    // Sends it the signal.
    void Signal(int signal);
    // Waits for its end.
    TProcessResult Finish();

private:
    TTempDir Capture;  // standard output and error, apart from the run's directory
    int Child = -1;    // its process id, -1 once it has been waited for
    int EndStatus = 0; // as waitpid gave it, once it has ended
};

// As RunQuorindRun, with standard error on a pseudo-terminal: Err is what the terminal got.
TProcessResult RunQuorindRunOnTerminal(const std::vector<std::string>& arguments,
                                       const std::string& workingDir);

// Takes the display and Qt's platform choice from the runner started within its lifetime, as
// on a machine without a display.
class TNoDisplay {
public:
    TNoDisplay();
    ~TNoDisplay();
    TNoDisplay(const TNoDisplay&) = delete;
    TNoDisplay& operator=(const TNoDisplay&) = delete;

private:
    std::vector<std::pair<bool, std::string>> Saved;
};

// The width and height of a PNG image from its header; zeros when it is none.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes);
