// The headless validator of characteristics files.
#include "check.h"

#include "bench.h"

namespace {

std::string StatusLine(const std::string& path, const TVehicleLoad& load,
                       const std::string& meaning) {
    return path + ": line " + std::to_string(load.LinesRead) + ": status " +
           std::to_string(load.Status) + ": " + meaning;
}

} // namespace

// The tests go from the most specific cause to the least: a bad token is named with its own line
// before the load status is looked at, and consistency counts only once the file has loaded.
// CheckChkFile takes an empty result as success.
std::string LoadFailureLine(const std::string& path, const TVehicleLoad& load) {
    if (load.InputError)
        return path + ": line " + std::to_string(load.InputError->Line) + ": '" +
               load.InputError->Token + "' is not a number";
    if (!load.Loaded)
        return StatusLine(path, load, LoadStatusMeaning(load.Status));
    if (!load.Prepared)
        return StatusLine(path, load, InconsistentVehicleMeaning());
    return {};
}

// Warnings are written before the outcome and only counted here; they leave Passed alone, and
// CheckChkFiles decides whether they matter.
TCheckOutcome CheckChkFile(const std::string& path, std::ostream& out) {
    const TVehicleFileCheck check = TBench::CheckVehicleFile(path);
    for (const TCheckWarning& warning : check.Warnings) {
        out << path;
        // A warning whose line is 0 belongs to no single line, so the number is left out.
        if (warning.Line > 0)
            out << ": line " << warning.Line;
        out << ": warning: " << warning.Text << '\n';
    }

    TCheckOutcome outcome;
    outcome.Warnings = check.Warnings.size();
    const TVehicleLoad& load = check.Load;
    // Handled ahead of LoadFailureLine, which would give the status and its meaning but not the
    // file tried or the system's reason.
    if (!load.InputError && load.Status == LoadStatus::CannotOpen) {
        // The file read, quoted, and why the system would not open it.
        out << StatusLine(path, load,
                          LoadStatusMeaning(load.Status) + ": \"" + check.FileRead + "\"" +
                              (check.CannotOpenWhy.empty() ? "" : ": " + check.CannotOpenWhy))
            << '\n';
    } else if (const std::string failure = LoadFailureLine(path, load); !failure.empty()) {
        out << failure << '\n';
    } else {
        out << "OK " << path << ' ' << load.TypeName << '\n';
        outcome.Passed = true;
    }
    return outcome;
}

int CheckChkFiles(const std::vector<std::string>& paths, std::ostream& out, bool strict) {
    bool allPassed = true;
    for (const std::string& path : paths) {
        const TCheckOutcome outcome = CheckChkFile(path, out);
        // The file is checked before the results are combined, so one failure does not stop the
        // later files from being reported. An empty list of paths counts as passed.
        allPassed = allPassed && outcome.Passed && !(strict && outcome.Warnings > 0);
    }
    return allPassed ? CheckAllLoaded : CheckSomeFailed;
}
