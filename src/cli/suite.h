// A suite: every scenario of a folder run in turn, with the scorecard of their expectations.
#pragma once

#include "run.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

class TProgressBar;

struct TSuiteSettings {
    std::string Dir;       // the folder; empty: StandardScenarioDir()
    std::string LocoFile;  // in place of every scenario's leading vehicle
    std::string CoachFile; // in place of every scenario's hauled vehicles
    std::string JsonPath;  // the scorecard as JSON; empty: none
};

// The scenarios of a folder (empty: StandardScenarioDir()), every "*.toml" in name order; none,
// with the reason in error, when the folder cannot be read or holds none.
std::optional<std::vector<std::string>> ScenarioFiles(const std::string& folder,
                                                      std::string& error);

// Runs every "*.toml" of the folder in name order, each with its bench log in a temporary
// folder that is removed afterwards, and prints the scorecard on out. Exit status: RunDone when
// every expectation that counts passed, RunExpectationFailed when one failed, RunFailed when a
// scenario could not be run (the others still are) or the folder holds none. The progress bar,
// when given, shows which scenario runs and how far it has come.
int RunSuite(const TSuiteSettings& settings, std::ostream& out, std::ostream& err,
             const TStopSignal* stopSignal, TProgressBar* progress = nullptr);
