// Commands between coupled vehicles: the one command slot of a vehicle, the passing of named
// commands to control-coupled neighbours, and the table of commands a vehicle executes,
// loading and unloading included.
#include "mover.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr double StandstillSpeed = 0.1; // m/s, below which the emergency brake may be released
constexpr double LoadingReach = 3.0;    // m beyond the vehicle's length to the loading point

constexpr std::string_view LoadPrefix = "Load=";
constexpr std::string_view UnloadPrefix = "UnLoad=";

// True when the value truncated toward zero lies in [low, high]. The test is made on reals,
// so NaN and values far outside every table fail it instead of being converted.
bool TruncatedWithin(double value, double low, double high) {
    const double truncated = std::trunc(value);
    return truncated >= low && truncated <= high;
}

// The value truncated toward zero and held to the 32-bit range; NaN gives 0.
std::int32_t SaturatedInt(double value) {
    if (std::isnan(value))
        return 0;
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, lowest, highest)));
}

std::int32_t SaturatedSum(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// The load kind named by a "Load=" or "UnLoad=" command: everything after its first "=".
std::string LoadKindOf(const std::string& command) {
    return command.substr(command.find('=') + 1);
}

// A transfer needs the vehicle standing with its centre less than its length plus 3 m from
// the loading point held in the command slot.
bool StandsAtLoadingPoint(const TMoverParameters& v) {
    return v.Velocity == 0.0 &&
           EndDistance(v.Loc, v.CommandSlot.Location, v.Dim, v.Dim) < LoadingReach;
}

// The load at which a vehicle counts as full, in LoadQuantity units.
double LoadLimit(const TMoverParameters& v) {
    return v.MaxLoad * (1.0 + v.OverLoadFactor);
}

} // namespace

bool IsLoadTransfer(const std::string& command) {
    return StartsWith(command, LoadPrefix) || StartsWith(command, UnloadPrefix);
}

void TMoverParameters::StoreCommand(const std::string& Command, double CVal1, double CVal2,
                                    const TPosition& Location) {
    CommandSlot = TCommand{Command, CVal1, CVal2, Location};
}

bool TMoverParameters::QueueInternalCommand(const std::string& Command, double CVal1,
                                            double CVal2) {
    if (CommandSlot.Command == Command && CommandSlot.CVal1 == CVal1 && CommandSlot.CVal2 == CVal2)
        return false;
    CommandSlot.Command = Command;
    CommandSlot.CVal1 = CVal1;
    CommandSlot.CVal2 = CVal2;
    LoadTimer = 0.0; // a new transfer counts its time from now
    return true;
}

bool TMoverParameters::ExecuteQueuedCommand() {
    if (CommandSlot.Command.empty())
        return false;
    // Executed from a copy: a transfer counts the slot's CVal1 down while it runs.
    const TCommand command = CommandSlot;
    const bool finished = ExecuteCommand(command.Command, command.CVal1, command.CVal2);
    if (finished)
        CommandSlot = TCommand{};
    return finished;
}

bool TMoverParameters::ExecuteCommand(const std::string& Command, double CVal1, double CVal2) {
    // Compared as views, which look at the lengths before the characters.
    const std::string_view name = Command;
    if (name == "MainCtrl") {
        if (TruncatedWithin(CVal1, 0.0, MCPN))
            MCP = static_cast<std::uint8_t>(CVal1);
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "ScndCtrl") {
        if (TruncatedWithin(CVal1, 0.0, SCPN))
            SCP = static_cast<std::uint8_t>(CVal1);
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "BrakeCtrl") {
        // A position this vehicle's controller does not have is kept and retried.
        if (!TruncatedWithin(CVal1, -1.0, BCPN))
            return false;
        BCP = static_cast<std::int32_t>(CVal1);
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "MainSwitch") {
        Mains = CVal1 == 1.0;
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "Direction") {
        ReverserPos = SaturatedInt(CVal1);
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "CabActivisation") {
        // Only a powered vehicle has a cab to occupy; wagons hand the command on.
        if (PWR > 0.01) {
            const double cab = std::trunc(CVal1);
            CabSide = cab == 1.0 ? -1 : cab == 2.0 ? 1 : 0;
        }
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "AutoRelaySwitch") {
        AutoRelayOn = CVal1 == 1.0 && AutoRelayType == TAutoRelayType::Optional;
        return PassToCoupled(Command, CVal1, CVal2);
    }
    if (name == "SetDamage") {
        // Damage bits live in 8 bits; a wider mask would be reported as a change that never
        // happens, so it is kept in the slot like any other change that cannot be made.
        if (!TruncatedWithin(CVal1, -255.0, 255.0))
            return false;
        const std::int32_t bits = static_cast<std::int32_t>(CVal1);
        if (CVal2 == 1.0)
            return ChangeFlags(DmgFlag, bits);
        if (CVal2 == -1.0)
            return ChangeFlags(DmgFlag, -bits);
        return false;
    }
    if (name == "Emergency_brake")
        return EmergencyBrakeSwitch(std::trunc(CVal1) == 1.0);
    if (StartsWith(name, LoadPrefix)) {
        const std::string kind = LoadKindOf(Command);
        bool finished = true; // a transfer that cannot start is dropped
        if (StandsAtLoadingPoint(*this) && MaxLoad > 0 && LoadAmount < LoadLimit(*this) &&
            LoadAccepted.find(kind) != std::string::npos)
            finished = LoadStep(kind, MinOf(CVal2, LoadSpeed));
        if (finished)
            LoadAction = 0;
        return finished;
    }
    if (StartsWith(name, UnloadPrefix)) {
        const std::string kind = LoadKindOf(Command);
        bool finished = true;
        if (StandsAtLoadingPoint(*this) && LoadAmount > 0 && kind == LoadKind)
            finished = LoadStep(kind, -MinOf(CVal2, UnLoadSpeed));
        if (finished)
            LoadAction = 0;
        return finished;
    }
    // Not a vehicle command: an order for the automatic driver, which takes it from the slot.
    return false;
}

// A passed command moves away from the sender: CVal2 travels unchanged, each vehicle hands it
// on through its end on the same side, and a vehicle's end 1 meets the neighbour's end 2.
//
// Why the recursion ends: the bench couples vehicle k-1 at end 2 to vehicle k and vehicle k at
// end 1 to vehicle k-1, and the dynamics only ever remove links or add the mechanical bit.
// Toward end 2 every hop therefore goes from slot k to slot k+1, toward end 1 from k to k-1,
// so a command makes at most 30 hops in a consist of 31, whatever the flags. Other linkages,
// even a ring, are stopped by the slots: a vehicle on the call chain holds the command in its
// slot until its execution returns, so a vehicle reached again finds the identical command
// (for values that compare equal) and sends nothing further.
bool TMoverParameters::PassToCoupled(const std::string& Command, double CVal1, double CVal2) {
    const std::int32_t direction = SignOf(CVal2); // 0 also for NaN: no direction, no pass
    if (direction == 0 || !Mains)
        return false;
    const int end = direction < 0 ? 1 : 2;
    TMoverParameters* neighbour = NeighbourAt(end);
    // No control lines, or a link to an empty slot: the end of the consist in this direction.
    if (!HasFlags(Couplers[end].CouplerFlag, CouplerBit::Control) || neighbour == nullptr)
        return true;
    if (!neighbour->QueueInternalCommand(Command, CVal1, CVal2))
        return true; // the neighbour holds this very command already
    return neighbour->ExecuteQueuedCommand();
}

bool TMoverParameters::ActivateCab(const std::string& Command, double CVal1) {
    if (!CommandSlot.Command.empty() &&
        (CommandSlot.Command == Command || CommandSlot.CVal1 == CVal1))
        return false;
    for (int end = 1; end <= 2; ++end) {
        TMoverParameters* neighbour = NeighbourAt(end);
        if (HasFlags(Couplers[end].CouplerFlag, CouplerBit::Control) && neighbour != nullptr &&
            neighbour->QueueInternalCommand(Command, CVal1, EndSign(end)))
            neighbour->ExecuteQueuedCommand();
    }
    return true;
}

bool TMoverParameters::LoadStep(const std::string& Kind, double Rate) {
    if (Kind.empty())
        return false;
    // The amount moved since the command was queued or since the last transfer; an
    // overloaded vehicle takes and gives at half the rate.
    double transfer = std::fabs(Rate * LoadTimer);
    if (LoadAmount > MaxLoad)
        transfer /= 2.0;
    const std::int32_t amount = SaturatedInt(transfer);
    if (amount == 0)
        return false;
    LoadTimer = 0.0;
    // The slot's CVal1 counts down the amount still wanted.
    CommandSlot.CVal1 -= amount;
    if (Rate < 0.0) {
        LoadAction = -1;
        LoadAmount = std::max(SaturatedSum(LoadAmount, -amount), 0);
        if (LoadAmount == 0)
            LoadKind.clear();
        return LoadAmount == 0 || CommandSlot.CVal1 < 0.0;
    }
    LoadKind = Kind;
    LoadAction = 1;
    LoadAmount = SaturatedSum(LoadAmount, amount);
    return LoadAmount >= LoadLimit(*this) || CommandSlot.CVal1 < 0.0;
}

bool TMoverParameters::EmergencyBrakeSwitch(bool State) {
    if (BrakeSystem == TBrakeSystem::NoBrakeSystem || BCPN == 0)
        return false;
    if (State && !EmergencyBrake) {
        EmergencyBrake = true;
        return true;
    }
    // Released only at a standstill; applying it twice changes nothing and says so.
    if (!State && std::fabs(Velocity) < StandstillSpeed) {
        EmergencyBrake = false;
        return true;
    }
    return false;
}
