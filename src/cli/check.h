// The headless validator of characteristics files: loads each file exactly as the bench loads
// its leading vehicle and reports the outcome in one line per file.
#pragma once

#include "consist.h"

#include <ostream>
#include <string>
#include <vector>

// Exit statuses of a check run.
constexpr int CheckAllLoaded = 0;  // every file loaded and its vehicle is consistent
constexpr int CheckSomeFailed = 1; // at least one file failed

// Loads the file at path into a fresh vehicle (directory and type name split as the bench
// splits a chosen path) and prepares it with charged brakes. Writes one line to out:
//   OK <path> <TypeName>
//   <path>: line <lines read>: status <code>: <meaning>            (the loader refused)
//   <path>: line <lines read>: status 0: the file loads but ...   (the vehicle is inconsistent)
//   <path>: line <line>: '<token>' is not a number                 (a bad table token)
//   <path>: line <lines read>: cannot be read: <reason>            (reading itself failed)
// True for the first form only.
bool CheckChkFile(const std::string& path, std::ostream& out);

// The line CheckChkFile writes for a load that failed, without its line end; empty when the
// load succeeded.
std::string LoadFailureLine(const std::string& path, const TVehicleLoad& load);

// Checks every path in order; CheckAllLoaded when all pass, CheckSomeFailed otherwise.
int CheckChkFiles(const std::vector<std::string>& paths, std::ostream& out);
