// Runs the quorind-run executable from a test, in a directory of the test's choice, and keeps
// what it printed.
#pragma once

#include <string>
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

// As RunQuorindRun, with standard error on a pseudo-terminal: Err is what the terminal got.
TProcessResult RunQuorindRunOnTerminal(const std::vector<std::string>& arguments,
                                       const std::string& workingDir);
