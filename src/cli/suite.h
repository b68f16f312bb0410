// A suite: every scenario of a folder run in turn, with the scorecard of their expectations.
#pragma once

#include "run.h"

#include <ostream>
#include <string>

struct TSuiteSettings {
    std::string Dir;       // the folder; empty: StandardScenarioDir()
    std::string LocoFile;  // in place of every scenario's leading vehicle
    std::string CoachFile; // in place of every scenario's hauled vehicles
    std::string JsonPath;  // the scorecard as JSON; empty: none
};

// Runs every "*.toml" of the folder in name order, each with its bench log in a temporary
// folder that is removed afterwards, and prints the scorecard on out. Exit status: RunDone when
// every expectation that counts passed, RunExpectationFailed when one failed, RunFailed when a
// scenario could not be run (the others still are) or the folder holds none.
int RunSuite(const TSuiteSettings& settings, std::ostream& out, std::ostream& err,
             const TStopSignal* stopSignal);
