// Splitting of a chosen characteristics-file path into the directory the loader reads from and
// the vehicle type name, as the bench derives them for each Load.
#pragma once

#include <string>

// The parts of a chosen path; Directory + FilePart is the whole path.
struct TChkPath {
    std::string FilePart;  // the path after its last "/" or "\" (the whole path without one)
    std::string Directory; // everything up to and including that separator; may be empty
    std::string TypeName;  // FilePart before its first ".chk" (case-sensitive); empty without
};

// Splits a path at its last separator. Both "/" and "\" separate, so a path typed in the other
// platform's convention splits the same way.
TChkPath SplitChkPath(const std::string& path);
