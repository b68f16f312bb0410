// The headless validator of characteristics files: loads each file exactly as the bench loads
// its leading vehicle, warns where the file may not hold what its author meant, and reports the
// outcome in one line per file.
#pragma once

#include "consist.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

// Exit statuses of a check run.
constexpr int CheckAllLoaded = 0;  // every file loaded and its vehicle is consistent
constexpr int CheckSomeFailed = 1; // at least one file failed (or warned, in a strict check)

// What the check of one file found.
struct TCheckOutcome {
    bool Passed = false;      // the file loaded and its vehicle is consistent
    std::size_t Warnings = 0; // warning lines written
};

// Loads the file at path into a fresh vehicle (directory and type name split as the bench
// splits a chosen path) and prepares it with charged brakes. Writes its warnings, one line
// each: first whether the file read is another than the path names, then the others in the
// order of the file's lines:
//   <path>: warning: the file read is "<file read>": <why>
//   <path>: line <line>: warning: <text>
// and then one line about the outcome:
//   OK <path> <TypeName>
//   <path>: line 0: status -8: the file cannot be opened: "<file read>": <why>
//   <path>: line <lines read>: status <code>: <meaning>            (the loader refused)
//   <path>: line <lines read>: status 0: the file loads but ...   (the vehicle is inconsistent)
//   <path>: line <line>: '<token>' is not a number                 (a bad table token)
// Passed for the first form only. The warnings about figures and links come only for a file
// that was read to its end; those about how keys were read, for any file.
TCheckOutcome CheckChkFile(const std::string& path, std::ostream& out);

// The line CheckChkFile writes for a load that failed, without its line end; empty when the
// load succeeded.
std::string LoadFailureLine(const std::string& path, const TVehicleLoad& load);

// Checks every path in order; CheckAllLoaded when all pass (and, when strict, none warned),
// CheckSomeFailed otherwise.
int CheckChkFiles(const std::vector<std::string>& paths, std::ostream& out, bool strict = false);
