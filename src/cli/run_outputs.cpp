// The files a headless run writes, kept apart from the user's files until the run is complete.
#include "run_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Symbolic links followed at most, as the system follows them.
constexpr int MostLinksFollowed = 40;
// Temporary names tried at most in one directory.
constexpr int MostTemporaryNames = 100;

// The place the path names: absolute, with "." and ".." and every symbolic link resolved; a
// link to nothing yet resolves to the file that writing through it would create.
fs::path ResolvedPath(const std::string& path) {
    std::error_code error;
    // With no absolute form to be had, the path is only tidied as text, so "a/../b" still becomes
    // "b".
    fs::path place = fs::absolute(path, error);
    if (error)
        return fs::path(path).lexically_normal();
    // weakly_canonical resolves the part of the path that exists and leaves a dangling link in
    // place, so such links are followed by hand. With /w/out.csv linking to data/new.csv, not
    // there yet, the first pass stops at /w/out.csv, the second starts from /w/data/new.csv and
    // returns it.
    for (int hop = 0; hop < MostLinksFollowed; ++hop) {
        fs::path resolved = fs::weakly_canonical(place, error);
        if (error)
            return place.lexically_normal();
        // A trailing slash leaves an empty file name. Dropping it makes "/w/new/" and "/w/new"
        // compare equal.
        if (!resolved.has_filename())
            resolved = resolved.parent_path();
        if (!fs::is_symlink(fs::symlink_status(resolved, error)))
            return resolved;
        const fs::path target = fs::read_symlink(resolved, error);
        if (error)
            return resolved;
        // A relative link counts from the directory that holds it, not from the current one.
        place = target.is_absolute() ? target : resolved.parent_path() / target;
    }
    return place.lexically_normal();
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::string SystemReason(int code) {
    return std::strerror(code);
}

} // namespace

// Comparing the files themselves catches hard links, which no comparison of paths can. The
// resolved paths decide when one of the files is missing or the comparison fails.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error)) {
        const bool same = fs::equivalent(a, b, error);
        if (!error)
            return same;
    }
    return ResolvedPath(a) == ResolvedPath(b);
}

std::optional<std::string> PathClash(const std::vector<TNamedPath>& outputs,
                                     const std::vector<std::string>& inputs, bool sampleInputs) {
    for (const TNamedPath& output : outputs) {
        for (const std::string& input : inputs) {
            if (!SameFile(output.Path, input))
                continue;
            // The output's own path is shown only when it is spelled differently from the input's,
            // so that the user can see why the two are one file.
            const std::string named = output.Path == input
                                          ? output.Option + " names"
                                          : output.Option + " " + Quoted(output.Path) + " names";
            return named + " the vehicle file " + Quoted(input) +
                   (sampleInputs ? " of the sample consist" : "") +
                   "; an output never overwrites an input";
        }
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // Starting at i + 1 compares each pair once and no output with itself.
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const TNamedPath& a = outputs[i];
            const TNamedPath& b = outputs[j];
            if (!SameFile(a.Path, b.Path))
                continue;
            const std::string named =
                a.Path == b.Path ? a.Option + " and " + b.Option + " both name " + Quoted(a.Path)
                                 : a.Option + " " + Quoted(a.Path) + " and " + b.Option + " " +
                                       Quoted(b.Path) + " name the same file";
            return named + "; give each output a file of its own";
        }
    }
    return std::nullopt;
}

TOutputFile::TOutputFile(std::string file, std::string path)
    : Words(std::move(file)), Given(std::move(path)) {}

TOutputFile::~TOutputFile() {
    Discard();
}

bool TOutputFile::Prepare() {
    // With the link resolved here, Commit's rename replaces the file a symbolic link leads to and
    // leaves the link in place.
    const fs::path target = ResolvedPath(Given);
    Target = target.string();
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    // Given is checked as well as the status, because ResolvedPath drops a trailing slash: "logs/"
    // is refused even where no such directory exists.
    if (fs::is_directory(status) || !fs::path(Given).has_filename()) {
        Error = {"create", Words, Given, SystemReason(EISDIR)};
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe takes the bytes as they come; there is nothing to rename onto it.
        IsStraight = true;
        // Temporary stays empty on this way out, which keeps Discard from removing the device or
        // pipe.
        Writing = Given;
        return true;
    }
    if (fs::exists(status)) {
        errno = 0;
        // A rename asks for rights on the directory, not on the file it replaces, so without this
        // check a read-only file would be replaced.
        if (access(Target.c_str(), W_OK) != 0) {
            Error = FileErrorNow("create", Words, Given);
            return false;
        }
        Replaces = true;
        // The temporary file is created with default rights, so the old ones are kept for Commit
        // to restore.
        Mode = static_cast<mode_t>(status.permissions() & fs::perms::mask);
    }

    // Hidden, next to the place, so that the rename stays within one file system.
    const std::string stem = (target.parent_path() / ("." + target.filename().string())).string() +
                             "." + std::to_string(getpid()) + "-";
    std::string candidate;
    for (int n = 0; n < MostTemporaryNames; ++n) {
        // For /w/out.csv in process 4711 the first name tried is /w/.out.csv.4711-0.tmp, the next
        // ends in -1.tmp.
        candidate = stem + std::to_string(n) + ".tmp";
        errno = 0;
        // O_EXCL refuses a name already taken, so a file left by another run is never overwritten.
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Only the name is reserved here; the writer opens it again through WritePath.
            close(fd);
            Temporary = candidate;
            Writing = candidate;
            return true;
        }
        // Only a taken name is worth another number; a directory without write permission would
        // refuse them all.
        if (errno != EEXIST)
            break;
    }
    // A file that is there and may be written, but not replaced: say which name failed.
    if (Replaces)
        Error = FileErrorNow("create", "the temporary file " + Quoted(candidate) + " for " + Words,
                             Given);
    else
        Error = FileErrorNow("create", Words, Given);
    return false;
}

// Call this after the writer has flushed or closed its stream: fsync covers only the bytes already
// handed to the system.
bool TOutputFile::Commit() {
    if (IsStraight)
        return true;
    if (Temporary.empty()) {
        Error = {"finish", Words, Given, "it was never prepared"};
        return false;
    }
    // The bytes reach the disk before the name does, so that a crash after the rename leaves
    // the whole file, not an empty one.
    errno = 0;
    const int fd = open(Temporary.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        // The error is recorded before close and Discard, which may change errno.
        Error = FileErrorNow("write", Words, Given);
        if (fd >= 0)
            close(fd);
        Discard();
        return false;
    }
    close(fd);
    if (Replaces)
        chmod(Temporary.c_str(), Mode); // a file that keeps fewer rights is no failure
    errno = 0;
    if (std::rename(Temporary.c_str(), Target.c_str()) != 0) {
        Error = FileErrorNow("finish", Words, Given);
        Discard();
        return false;
    }
    // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
    // remove.
    Temporary.clear();
    return true;
}

// An empty Temporary means there is nothing to remove: not prepared, written straight, already
// committed or already discarded.
void TOutputFile::Discard() {
    if (Temporary.empty())
        return;
    unlink(Temporary.c_str());
    Temporary.clear();
}

// The set holds pointers, so the returned reference stays valid when later outputs make the vector
// grow.
TOutputFile& TOutputSet::Add(const std::string& file, const std::string& path) {
    Files.push_back(std::make_unique<TOutputFile>(file, path));
    return *Files.back();
}

bool TOutputSet::Prepare(TFileError& error) {
    for (const std::unique_ptr<TOutputFile>& file : Files) {
        if (!file->Prepare()) {
            error = file->Error;
            for (const std::unique_ptr<TOutputFile>& other : Files)
                other->Discard();
            return false;
        }
    }
    return true;
}

bool TOutputSet::Commit(TFileError& error) {
    // Committed moves on only after a success and is kept for LeftAsTheyWere. If the second of
    // three outputs fails it stays at 1: the first is in place, and the Discard calls below leave
    // that one alone.
    for (; Committed < Files.size(); ++Committed) {
        if (!Files[Committed]->Commit()) {
            error = Files[Committed]->Error;
            for (const std::unique_ptr<TOutputFile>& file : Files)
                file->Discard();
            return false;
        }
    }
    return true;
}

std::string TOutputSet::LeftAsTheyWere(const TOutputFile* failed) const {
    bool straight = false;
    std::vector<std::string> written; // put in place before a later output failed
    for (std::size_t i = 0; i < Files.size(); ++i) {
        straight = straight || (Files[i]->Straight() && Files[i].get() != failed);
        if (i < Committed && !Files[i]->Straight())
            written.push_back(Quoted(Files[i]->Path()));
    }
    const std::string devices = straight ? " (devices and pipes keep what they got)" : "";
    if (written.empty())
        return "no output file was changed" + devices;
    std::string list;
    // Three names are joined as "a", "b" and "c", two as "a" and "b".
    for (std::size_t i = 0; i < written.size(); ++i)
        list += (i == 0 ? "" : i + 1 == written.size() ? " and " : ", ") + written[i];
    return list + (written.size() == 1 ? " was" : " were") +
           " already written; the other outputs are as they were" + devices;
}

std::optional<TFileError> WriteWholeFile(const std::string& text, const TOutputFile& output) {
    std::ofstream file;
    errno = 0;
    file.open(output.WritePath(), std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file.is_open())
        return FileErrorNow("create", output.File(), output.Path());
    errno = 0;
    file << text;
    // A short text may sit in the stream's buffer until now, so a full disk may show only after
    // the flush.
    file.flush();
    if (!file)
        return FileErrorNow("write", output.File(), output.Path());
    file.close();
    if (!file)
        return FileErrorNow("write", output.File(), output.Path());
    return std::nullopt;
}
