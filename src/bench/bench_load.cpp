// Loading the consist, one vehicle per press of "Load": create, load, prepare, place behind the
// vehicle ahead and couple.
#include "bench.h"

bool TBench::ParseCouplingFlags(const std::string& text, std::uint8_t& flags) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == text.size())
        return false;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > 2147483648LL)
            return false; // beyond a 32-bit integer
    }
    if (!negative && magnitude > 2147483647LL)
        return false;
    flags = static_cast<std::uint8_t>(negative ? -magnitude : magnitude);
    return true;
}

std::string TBench::NotAnIntegerMessage(const std::string& text) {
    return "'" + text + "' is not a valid integer value";
}

std::string TBench::DescribeLoadFailure(const std::string& path, const TLoadReport& report) {
    if (report.Result == TLoadResult::InputError)
        return report.Message;
    return path + ": line " + std::to_string(report.Load.LinesRead) + ": status " +
           std::to_string(report.Load.Status) + ": " + report.Message;
}

TVehicleFileCheck TBench::CheckVehicleFile(const std::string& path) {
    return ::CheckVehicleFile(path, SecondsPerTick());
}

TLoadReport TBench::Load(const std::string& chosenPath, const std::string& couplingFlagsText) {
    const int k = VehicleCounter;
    if (Closed)
        return {TLoadResult::Failed, "the bench is closed", {}, {}};
    if (k >= SlotCount)
        return {TLoadResult::Failed, "the consist takes no more vehicles", {}, {}};
    if (!Controls.Button1)
        return {TLoadResult::Failed, "Load is locked after Start and after a failed load", {}, {}};

    std::uint8_t flags = 0;
    if (!ParseCouplingFlags(couplingFlagsText, flags))
        return {TLoadResult::NotAnInteger, NotAnIntegerMessage(couplingFlagsText), {}, {}};
    CouplingFlags = flags;

    if (k > 0)
        Consist[k] = std::make_unique<TMoverParameters>();
    TMoverParameters& vehicle = *Consist[k];
    const auto slot = static_cast<std::size_t>(k);
    TLoadReport report;
    TVehicleLoadOptions options;
    options.Position = Consist.Positions[slot];
    options.Orientation = Consist.Orientations[slot];
    report.Load = LoadVehicleFile(vehicle, chosenPath, k, options);
    const TVehicleLoad& load = report.Load;
    if (load.InputError) {
        // The file stops at a table entry that is no number. Nothing is counted and Load stays
        // open, so the operator can mend the file and load it again; a half-read leading
        // vehicle is replaced, so that the next load does not mix two files.
        if (k == 0)
            Consist[0] = std::make_unique<TMoverParameters>();
        LoadOK = false;
        report.Result = TLoadResult::InputError;
        report.Message = load.InputError->what();
        return report;
    }

    bool coupled = true;
    if (load.Succeeded()) {
        if (k == 0) {
            Labels.Label1 = vehicle.TypeName;
            Labels.Label1Hint.clear();
            // An automatic relay that is always on shows as checked; the check raises the box's
            // action, which such a relay refuses. An optional relay is the operator's to switch.
            if (vehicle.AutoRelayType == TAutoRelayType::Yes) {
                Controls.CheckBox1Checked = true;
                Operate(TOperatorControl::CheckBox1);
            } else if (vehicle.AutoRelayType == TAutoRelayType::Optional) {
                Controls.CheckBox1 = true;
            }
        } else {
            Labels.Label1 += " " + vehicle.TypeName;
            coupled = Consist.CoupleBehind(k, CouplingFlags);
        }
    }

    LoadOK = load.Succeeded() && coupled;
    if (LoadOK) {
        Controls.BStart = true;
        ++VehicleCounter;
        if (k == SlotCount - 1)
            Controls.Button1 = false;
        Labels.Label49 = "ilosc pojazdow " + std::to_string(VehicleCounter);
        report.Result = TLoadResult::Loaded;
        report.TypeName = vehicle.TypeName;
        return report;
    }

    // The status code and the lines read by the last load, explained in the tooltip.
    Labels.Label1 = std::to_string(load.Status) + " " + std::to_string(load.LinesRead);
    if (!load.Loaded)
        Labels.Label1Hint = LoadStatusMeaning(load.Status);
    else if (!load.Prepared)
        Labels.Label1Hint = InconsistentVehicleMeaning();
    else
        Labels.Label1Hint =
            "the vehicle cannot be coupled with flags " + std::to_string(CouplingFlags) +
            ": a mechanical coupling needs touching ends with the same coupler type";
    Controls.Button1 = false;
    report.Result = TLoadResult::Failed;
    report.Message = Labels.Label1Hint;
    return report;
}
