// The files a headless run writes, kept apart from the user's files until the run is complete:
// each one is written under a temporary name next to its place and renamed onto it at the end,
// so that a failed or interrupted run leaves every file as it was.
#pragma once

#include "mctools.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The two paths name the same file: where both exist, the same file (also through symbolic or
// hard links); otherwise the same place once the current directory, "." and "..", and symbolic
// links (also ones to a file not yet there) are resolved.
bool SameFile(const std::string& a, const std::string& b);

// A path named on the command line, with the option that names it.
struct TNamedPath {
    std::string Option; // "--log", "--driver-log", "--csv", "--json"
    std::string Path;   // as given; for --driver-log, where the driver writes
};

// The first path the run may not write, as the message for the user: an output that is one of
// the input files (the sample consist's when sampleInputs is set), or two outputs on one file.
// None when every output has a file of its own that no input is.
std::optional<std::string> PathClash(const std::vector<TNamedPath>& outputs,
                                     const std::vector<std::string>& inputs, bool sampleInputs);

// One output of a run.
class TOutputFile {
public:
    // file: the output in words ("the bench log"); path: as the user gave it.
    TOutputFile(std::string file, std::string path);
    // Removes the temporary file unless Commit has put it in place.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Finds the output's place and creates its temporary file there, empty, before anything is
    // written: the place must be a directory this process can write into, and a file already
    // there a regular file it may replace. A path to something else that exists, a device such
    // as /dev/null or a pipe, is written straight away and never removed. False, with the
    // reason in Error, when the place cannot take the output.
    bool Prepare();

    // Where the writer writes: the temporary file, or the path itself when written straight.
    const std::string& WritePath() const { return Writing; }
    // The output goes straight to a device or a pipe.
    bool Straight() const { return IsStraight; }
    const std::string& File() const { return Words; }
    const std::string& Path() const { return Given; }

    // Puts the complete output in its place: its bytes on the disk, the permissions of the
    // file it replaces, then the rename. False, with the reason in Error, when that fails; the
    // temporary file is then removed and the place keeps what it held.
    bool Commit();

    // Removes the temporary file; the place keeps what it held. Only the first call acts.
    void Discard();

    TFileError Error;

private:
    std::string Words;
    std::string Given;
    std::string Target;  // the resolved place, through symbolic links
    std::string Writing; // WritePath
    std::string Temporary;
    bool IsStraight = false;
    bool Replaces = false; // a regular file is there
    mode_t Mode = 0;       // its permission bits
};

// The outputs of one run, in the order they are prepared and put in place.
class TOutputSet {
public:
    TOutputFile& Add(const std::string& file, const std::string& path);

    // Prepares every output; on the first failure, removes what the others created and gives
    // the reason.
    bool Prepare(TFileError& error);
    // Puts every output in place, in order; on the first failure, removes the temporary files
    // left and gives the reason.
    bool Commit(TFileError& error);

    // What a run that failed did to the user's files, for its message; the output that
    // failed, when given, goes unmentioned.
    std::string LeftAsTheyWere(const TOutputFile* failed = nullptr) const;

private:
    std::vector<std::unique_ptr<TOutputFile>> Files;
    std::size_t Committed = 0; // the first outputs are in place
};

// Writes the whole text where the output is written; the error when that fails, with the
// path the user gave.
std::optional<TFileError> WriteWholeFile(const std::string& text, const TOutputFile& output);
