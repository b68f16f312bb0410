// A folder of its own under the system's temporary folder, for files a command needs while it
// runs and removes afterwards.
#pragma once

#include <string>

class TScratchDir {
public:
    // Makes the folder, named by the prefix and a random number; Path stays empty when none
    // could be made.
    explicit TScratchDir(const std::string& prefix);
    // Removes the folder with what it holds.
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    std::string Path;
};
