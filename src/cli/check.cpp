// The headless validator of characteristics files.
#include "check.h"

#include "bench.h"
#include "check_warnings.h"
#include "chk_read_log.h"
#include "consist.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

void ReportStatus(std::ostream& out, const std::string& path, const TVehicleLoad& load,
                  const std::string& meaning) {
    out << path << ": line " << load.LinesRead << ": status " << load.Status << ": " << meaning
        << '\n';
}

// The loader opens the directory of the path with the type name and ".chk", the type name
// being the file name up to its first ".chk": say so when that is another file.
void AddFileReadWarning(std::vector<TCheckWarning>& warnings, const std::string& path,
                        const TMoverParameters& vehicle) {
    if (vehicle.FileName == path)
        return;
    const std::string why = vehicle.TypeName.empty()
                                ? "the file name holds no lower-case \".chk\", so the type name "
                                  "is empty"
                                : "the type name is the file name up to its first \".chk\"";
    warnings.push_back({0, 0, "the file read is \"" + vehicle.FileName + "\": " + why});
}

void Append(std::vector<TCheckWarning>& warnings, std::vector<TCheckWarning> more) {
    warnings.insert(warnings.end(), std::make_move_iterator(more.begin()),
                    std::make_move_iterator(more.end()));
}

} // namespace

TCheckOutcome CheckChkFile(const std::string& path, std::ostream& out) {
    // Loaded as the bench loads its leading vehicle, with a record of the keys on the side.
    auto vehicle = std::make_unique<TMoverParameters>();
    TChkReadLog log;
    TVehicleLoadOptions options;
    options.ReadLog = &log;
    const TVehicleLoad load = LoadVehicleFile(*vehicle, path, 0, options);

    std::vector<TCheckWarning> warnings;
    AddFileReadWarning(warnings, path, *vehicle);
    Append(warnings, KeyReadWarnings(log));
    if (load.Loaded) {
        Append(warnings, ValueWarnings(log));
        Append(warnings, LinkWarnings(*vehicle, log, TBench::SecondsPerTick()));
    }
    // In the order of the file: by line, and along each line.
    std::stable_sort(warnings.begin(), warnings.end(),
                     [](const TCheckWarning& a, const TCheckWarning& b) {
                         return a.Line != b.Line ? a.Line < b.Line : a.Column < b.Column;
                     });
    for (const TCheckWarning& warning : warnings) {
        out << path;
        if (warning.Line > 0)
            out << ": line " << warning.Line;
        out << ": warning: " << warning.Text << '\n';
    }

    TCheckOutcome outcome;
    outcome.Warnings = warnings.size();
    if (load.InputError) {
        out << path << ": line " << load.InputError->Line << ": '" << load.InputError->Token
            << "' is not a number\n";
    } else if (load.Status == LoadStatus::CannotOpen) {
        // The file read, quoted, and why the system would not open it.
        const std::string why = WhyCannotOpen(vehicle->FileName);
        ReportStatus(out, path, load,
                     LoadStatusMeaning(load.Status) + ": \"" + vehicle->FileName + "\"" +
                         (why.empty() ? "" : ": " + why));
    } else if (!load.Loaded) {
        ReportStatus(out, path, load, LoadStatusMeaning(load.Status));
    } else if (!load.Prepared) {
        ReportStatus(out, path, load, InconsistentVehicleMeaning());
    } else {
        out << "OK " << path << ' ' << vehicle->TypeName << '\n';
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
