// A consist in line: vehicles loaded from their files into fixed slots, placed one behind the
// other and coupled, and the one step that advances the whole consist by a tick.
#pragma once

#include "mctools.h"
#include "mover.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// The records of the track under one vehicle: what its motion step is handed.
struct TTrackRecords {
    TTrackGeometry Geometry;
    TTrackCondition Condition;
    TSupplyLine Supply;
};

// The leading vehicle's name and occupied cab; the vehicles behind it are named by their slot
// and have no cab occupied.
constexpr const char* LeadingVehicleName = "lokomotywa";
constexpr std::int32_t LeadingCabSide = 1;

// What became of loading one characteristics file into a vehicle.
struct TVehicleLoad {
    std::string TypeName;                     // the type the vehicle was created as
    bool Loaded = false;                      // LoadChkFile read the whole file
    bool Prepared = false;                    // PrepareVehicle found it consistent (if run)
    std::int32_t Status = 0;                  // ConversionError after the load
    std::int32_t LinesRead = 0;               // LineCount after the load
    std::optional<TChkInputError> InputError; // a table entry that is no number stopped it

    bool Succeeded() const { return Loaded && Prepared && !InputError; }
};

// How a vehicle is created and how far its load goes. The bench creates every vehicle empty at
// its slot's place and prepares it; the loader's own tests look at the vehicle as the file left
// it, and a wagon may be created with a load on board.
struct TVehicleLoadOptions {
    enum class TDepth : std::uint8_t {
        ReadAndPrepare, // LoadChkFile, then PrepareVehicle with charged brakes
        ReadOnly,       // LoadChkFile only
    };
    TDepth Depth = TDepth::ReadAndPrepare;
    TPosition Position;             // m, the place the vehicle is created at
    TOrientation Orientation;       // handed to Create
    std::int32_t LoadAmount = 0;    // in the file's LoadQuantity units, on board from the start
    std::string LoadKind;           // kind of that load; empty for none
    TChkReadLog* ReadLog = nullptr; // when given, receives every key the loader found
};

// Loads the file at path into the vehicle, which is in the all-zero state, as the vehicle of
// the given slot: Create with the type name of the path (its part before ".chk"), the slot's
// name and cab and the options' place and load; then LoadChkFile from the path's directory
// and, when the whole file was read and the options ask for it, PrepareVehicle with charged
// brakes.
TVehicleLoad LoadVehicleFile(TMoverParameters& vehicle, const std::string& path, int slot,
                             const TVehicleLoadOptions& options = {});

// Vehicles in fixed slots, slot 0 leading and each further one behind the one before, with the
// place of each slot on the track. Couplers hold pointers to the slots, so a consist is never
// moved or copied.
class TConsist {
public:
    static constexpr int Capacity = 31;

    TConsist() = default;
    TConsist(const TConsist&) = delete;
    TConsist& operator=(const TConsist&) = delete;
    TConsist(TConsist&&) = delete;
    TConsist& operator=(TConsist&&) = delete;
    ~TConsist() = default;

    TVehicleSlot& operator[](int slot) { return Vehicles[static_cast<std::size_t>(slot)]; }
    const TVehicleSlot& operator[](int slot) const {
        return Vehicles[static_cast<std::size_t>(slot)];
    }

    // Puts the vehicle of the slot directly behind the one ahead of it, touching end to end,
    // and couples the vehicle ahead's end 2 to its end 1 with the flags (1 mechanical, 2 brake
    // pipe, 4 control). False when either coupling is refused; the place is taken either way.
    bool CoupleBehind(int slot, std::uint8_t flags);

    // One tick of the vehicles in slots 0..lastSlot on one shared track: the forces of every
    // vehicle from the state at the end of the last tick, the coupler forces of that force step
    // kept (the motion step clears the vehicles' own), then the motion of every vehicle, each
    // moved along X by the distance it returns. Slot order throughout, leading vehicle first.
    void Step(double dt, int lastSlot, const TTrackGeometry& geometry,
              const TTrackCondition& condition, const TSupplyLine& supply);
    // The same tick with a set of records per vehicle: records[slot] for slots 0..lastSlot.
    void Step(double dt, int lastSlot, const TTrackRecords* records);

    std::array<TVehicleSlot, Capacity> Vehicles;     // owning; never moved
    std::array<TPosition, Capacity> Positions;       // m, the place of each slot on the track
    std::array<TOrientation, Capacity> Orientations; // handed to the motion step, never set
    // N, per slot and end (1, 2): the coupler forces of the last Step's force step.
    std::array<TIndexedArray<double, 1, 2>, Capacity> ForceStepCouplerForces{};

private:
    // The force step of slots 0..count-1 and the coupler forces it leaves.
    void ForceStep(double dt, std::size_t count);
};
