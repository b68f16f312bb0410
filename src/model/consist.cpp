// A consist in line: loading a vehicle into its slot, coupling it behind the one ahead, and the
// step of the whole consist per tick.
#include "consist.h"

#include "chk_path.h"

// Turns characteristics files into coupled vehicles and moves them on a tick at a time. Slots must
// be loaded before they are coupled, because CoupleBehind works from the lengths of both vehicles
// and the place of the one ahead. Both Step overloads finish ForceStep for the whole range before
// the first AdvanceMotion, so no forces are worked out with a neighbour already moved in the same
// tick; they differ only in sharing one set of track records or taking one per slot.
TVehicleLoad LoadVehicleFile(TMoverParameters& vehicle, const std::string& path, int slot,
                             const TVehicleLoadOptions& options) {
    const TChkPath parts = SplitChkPath(path);
    vehicle.Create(options.Position, options.Orientation, 0.0, parts.TypeName,
                   slot == 0 ? LeadingVehicleName : std::to_string(slot), options.LoadAmount,
                   options.LoadKind, slot == 0 ? LeadingCabSide : 0);
    TVehicleLoad load;
    load.TypeName = vehicle.TypeName;
    try {
        load.Loaded = vehicle.LoadChkFile(parts.Directory, options.ReadLog);
    } catch (const TChkInputError& error) {
        load.InputError = error;
    }
    // Both thread-wide values are copied out however the load ended, also after a caught input
    // error, before a later load can change them.
    load.Status = ConversionError;
    load.LinesRead = LineCount;
    if (load.Loaded && options.Depth == TVehicleLoadOptions::TDepth::ReadAndPrepare)
        load.Prepared = vehicle.PrepareVehicle(true);
    return load;
}

bool TConsist::CoupleBehind(int slot, std::uint8_t flags) {
    TMoverParameters& ahead = *(*this)[slot - 1];
    TMoverParameters& vehicle = *(*this)[slot];
    TPosition& place = Positions[static_cast<std::size_t>(slot)];
    // Loc.X is the middle of a vehicle: with the one ahead at 0 and 20 m long and this one 10 m
    // long, X is 0 - 10 - 5 = -15.
    place.X = ahead.Loc.X - ahead.Dim.L / 2.0 - vehicle.Dim.L / 2.0;
    vehicle.Loc = place;
    // When the vehicle ahead refuses, the second CoupleTo is not tried.
    return ahead.CoupleTo(2, &(*this)[slot], flags) &&
           vehicle.CoupleTo(1, &(*this)[slot - 1], flags);
}

void TConsist::ForceStep(double dt, std::size_t count) {
    for (std::size_t slot = 0; slot < count; ++slot)
        Vehicles[slot]->UpdateForces(dt);
    for (std::size_t slot = 0; slot < count; ++slot)
        for (int end = 1; end <= 2; ++end)
            ForceStepCouplerForces[slot][end] = Vehicles[slot]->Couplers[end].CouplerForce;
}

void TConsist::Step(double dt, int lastSlot, const TTrackGeometry& geometry,
                    const TTrackCondition& condition, const TSupplyLine& supply) {
    // A lastSlot of -1 gives a count of 0, and the tick does nothing.
    const auto count = static_cast<std::size_t>(lastSlot + 1);
    ForceStep(dt, count);
    for (std::size_t slot = 0; slot < count; ++slot)
        Positions[slot].X += Vehicles[slot]->AdvanceMotion(dt, geometry, condition, supply,
                                                           Positions[slot], Orientations[slot]);
}

void TConsist::Step(double dt, int lastSlot, const TTrackRecords* records) {
    const auto count = static_cast<std::size_t>(lastSlot + 1);
    ForceStep(dt, count);
    for (std::size_t slot = 0; slot < count; ++slot) {
        const TTrackRecords& under = records[slot];
        Positions[slot].X += Vehicles[slot]->AdvanceMotion(
            dt, under.Geometry, under.Condition, under.Supply, Positions[slot], Orientations[slot]);
    }
}
