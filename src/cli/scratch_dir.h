// A folder of its own under the system's temporary folder for the bench logs of runs whose logs
// nobody keeps (a suite, a comparison), removed with what it holds.
#pragma once

#include <string>

class TScratchDir {
public:
    // Makes "<prefix><random number>" under the temporary folder; Path stays empty when no
    // such folder could be made.
    explicit TScratchDir(const std::string& prefix);
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path; // empty when none could be made
};
