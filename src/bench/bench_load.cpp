// Loading the consist, one vehicle per press of "Load": create, load, prepare, place behind the
// vehicle ahead and couple.
#include "bench.h"

#include "chk_path.h"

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

TLoadReport TBench::Load(const std::string& chosenPath, const std::string& couplingFlagsText) {
    const int k = VehicleCounter;
    if (Closed)
        return {TLoadResult::Failed, "the bench is closed"};
    if (k >= SlotCount)
        return {TLoadResult::Failed, "the consist takes no more vehicles"};
    if (!Controls.Button1)
        return {TLoadResult::Failed, "Load is locked after Start and after a failed load"};

    std::uint8_t flags = 0;
    if (!ParseCouplingFlags(couplingFlagsText, flags))
        return {TLoadResult::NotAnInteger,
                "'" + couplingFlagsText + "' is not a valid integer value"};
    CouplingFlags = flags;

    const auto slot = static_cast<std::size_t>(k);
    if (k > 0)
        Consist[slot] = std::make_unique<TMoverParameters>();
    TMoverParameters& vehicle = *Consist[slot];
    const TChkPath path = SplitChkPath(chosenPath);
    vehicle.Create(Positions[slot], Orientations[slot], 0.0, path.TypeName,
                   k == 0 ? LeadingVehicleName : std::to_string(k), 0, "",
                   k == 0 ? LeadingCabSide : 0);

    enum class TFailedStep { None, Loading, Preparing, Coupling } failed = TFailedStep::None;
    try {
        if (!vehicle.LoadChkFile(path.Directory))
            failed = TFailedStep::Loading;
        else if (!vehicle.PrepareVehicle(true))
            failed = TFailedStep::Preparing;
    } catch (const TChkInputError& error) {
        // The file stops at a table entry that is no number. Nothing is counted and Load stays
        // open, so the operator can mend the file and load it again; a half-read leading
        // vehicle is replaced, so that the next load does not mix two files.
        if (k == 0)
            Consist[0] = std::make_unique<TMoverParameters>();
        LoadOK = false;
        return {TLoadResult::InputError, error.what()};
    }

    if (failed == TFailedStep::None) {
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
            // Directly behind the vehicle ahead, touching end to end.
            const TMoverParameters& ahead = *Consist[slot - 1];
            Positions[slot].X = ahead.Loc.X - ahead.Dim.L / 2.0 - vehicle.Dim.L / 2.0;
            vehicle.Loc = Positions[slot];
            if (!Consist[slot - 1]->CoupleTo(2, &Consist[slot], CouplingFlags) ||
                !vehicle.CoupleTo(1, &Consist[slot - 1], CouplingFlags))
                failed = TFailedStep::Coupling;
        }
    }

    LoadOK = failed == TFailedStep::None;
    if (LoadOK) {
        Controls.BStart = true;
        ++VehicleCounter;
        if (k == SlotCount - 1)
            Controls.Button1 = false;
        Labels.Label49 = "ilosc pojazdow " + std::to_string(VehicleCounter);
        return {TLoadResult::Loaded, {}};
    }

    // The status code and the lines read by the last load, explained in the tooltip.
    Labels.Label1 = std::to_string(ConversionError) + " " + std::to_string(LineCount);
    switch (failed) {
    case TFailedStep::Loading:
        Labels.Label1Hint = LoadStatusMeaning(ConversionError);
        break;
    case TFailedStep::Preparing:
        Labels.Label1Hint = InconsistentVehicleMeaning();
        break;
    default:
        Labels.Label1Hint =
            "the vehicle cannot be coupled with flags " + std::to_string(CouplingFlags) +
            ": a mechanical coupling needs touching ends with the same coupler type";
        break;
    }
    Controls.Button1 = false;
    return {TLoadResult::Failed, Labels.Label1Hint};
}
