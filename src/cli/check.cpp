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

bool CheckChkFile(const std::string& path, std::ostream& out) {
    const TVehicleLoad load = TBench::LoadOnItsOwn(path);
    if (load.InputError) {
        out << path << ": line " << load.InputError->Line << ": '" << load.InputError->Token
            << "' is not a number\n";
        return false;
    }
    if (!load.Loaded) {
        ReportStatus(out, path, load, LoadStatusMeaning(load.Status));
        return false;
    }
    if (!load.Prepared) {
        ReportStatus(out, path, load, InconsistentVehicleMeaning());
        return false;
    }
    out << "OK " << path << ' ' << load.TypeName << '\n';
    return true;
}

int CheckChkFiles(const std::vector<std::string>& paths, std::ostream& out) {
    bool allLoaded = true;
    for (const std::string& path : paths)
        allLoaded = CheckChkFile(path, out) && allLoaded;
    return allLoaded ? CheckAllLoaded : CheckSomeFailed;
}
