// The headless validator of characteristics files.
#include "check.h"

#include "bench.h"

namespace {

void ReportStatus(std::ostream& out, const std::string& path, const TVehicleLoad& load,
                  const std::string& meaning) {
    out << path << ": line " << load.LinesRead << ": status " << load.Status << ": " << meaning
        << '\n';
}

} // namespace

TCheckOutcome CheckChkFile(const std::string& path, std::ostream& out) {
    const TVehicleFileCheck check = TBench::CheckVehicleFile(path);
    for (const TCheckWarning& warning : check.Warnings) {
        out << path;
        if (warning.Line > 0)
            out << ": line " << warning.Line;
        out << ": warning: " << warning.Text << '\n';
    }

    TCheckOutcome outcome;
    outcome.Warnings = check.Warnings.size();
    const TVehicleLoad& load = check.Load;
    if (load.InputError) {
        out << path << ": line " << load.InputError->Line << ": '" << load.InputError->Token
            << "' is not a number\n";
    } else if (load.Status == LoadStatus::CannotOpen) {
        // The file read, quoted, and why the system would not open it.
        ReportStatus(out, path, load,
                     LoadStatusMeaning(load.Status) + ": \"" + check.FileRead + "\"" +
                         (check.CannotOpenWhy.empty() ? "" : ": " + check.CannotOpenWhy));
    } else if (!load.Loaded) {
        ReportStatus(out, path, load, LoadStatusMeaning(load.Status));
    } else if (!load.Prepared) {
        ReportStatus(out, path, load, InconsistentVehicleMeaning());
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
        allPassed = allPassed && outcome.Passed && !(strict && outcome.Warnings > 0);
    }
    return allPassed ? CheckAllLoaded : CheckSomeFailed;
}
