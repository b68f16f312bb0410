// The headless validator of characteristics files.
#include "check.h"

#include "bench.h"
#include "chk_path.h"
#include "mover.h"

#include <memory>

namespace {

void ReportStatus(std::ostream& out, const std::string& path, std::int32_t status,
                  const std::string& meaning) {
    out << path << ": line " << LineCount << ": status " << status << ": " << meaning << '\n';
}

} // namespace

bool CheckChkFile(const std::string& path, std::ostream& out) {
    const TChkPath parts = SplitChkPath(path);
    const TPosition position{};
    const TOrientation orientation{};
    auto vehicle = std::make_unique<TMoverParameters>();
    // Created as the bench creates its leading vehicle.
    vehicle->Create(position, orientation, 0.0, parts.TypeName, TBench::LeadingVehicleName, 0, "",
                    TBench::LeadingCabSide);
    try {
        if (!vehicle->LoadChkFile(parts.Directory)) {
            ReportStatus(out, path, ConversionError, LoadStatusMeaning(ConversionError));
            return false;
        }
    } catch (const TChkInputError& error) {
        out << path << ": line " << error.Line << ": '" << error.Token << "' is not a number\n";
        return false;
    }
    if (!vehicle->PrepareVehicle(true)) {
        ReportStatus(out, path, ConversionError, InconsistentVehicleMeaning());
        return false;
    }
    out << "OK " << path << ' ' << vehicle->TypeName << '\n';
    return true;
}

int CheckChkFiles(const std::vector<std::string>& paths, std::ostream& out) {
    bool allLoaded = true;
    for (const std::string& path : paths)
        allLoaded = CheckChkFile(path, out) && allLoaded;
    return allLoaded ? CheckAllLoaded : CheckSomeFailed;
}
