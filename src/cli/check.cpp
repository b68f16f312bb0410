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

bool CheckChkFile(const std::string& path, std::ostream& out) {
    const TVehicleLoad load = TBench::LoadOnItsOwn(path);
    const std::string failure = LoadFailureLine(path, load);
    if (!failure.empty()) {
        out << failure << '\n';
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
