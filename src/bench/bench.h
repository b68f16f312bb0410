// The bench: the consist it owns, the test track and supply, the simulated clock and the bench
// log, with the operations that the window's handlers and the headless runner drive.
#pragma once

#include "mover.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

// Which of the run controls accept input. A front end copies these to its own controls; the
// fields bear the names of the window's controls.
struct TBenchControls {
    bool Button1 = true;   // "Load": until the consist is full, a Load fails, or Start
    bool Edit1 = true;     // the coupling-flags box: until Start
    bool BStart = false;   // "Start": from the first successful Load until Start
    bool Button15 = false; // "AI": from Start on
    bool Button14 = false; // "V=30": from Start on
};

class TBench {
public:
    static constexpr int SlotCount = 31; // slot 0 is the leading vehicle, 1..30 follow it
    static constexpr const char* DefaultLogPath = "log.dat";

    TBench() = default;
    // Couplers keep pointers into Consist, so the bench never moves and is never copied.
    TBench(const TBench&) = delete;
    TBench& operator=(const TBench&) = delete;
    TBench(TBench&&) = delete;
    TBench& operator=(TBench&&) = delete;
    ~TBench() = default;

    // Sets up an empty bench: timer off, no vehicle counted, the bench log created empty at
    // logPath (an existing file is truncated), the clock at 0 s, a vehicle object in the
    // all-zero state in slot 0 (its Create comes with the first Load), the test track and the
    // supply line, all positions and orientations at 0, the run controls as before any Load.
    // When the log cannot be created the bench runs without it and LogError says why.
    void FormCreate(const std::string& logPath = DefaultLogPath);

    // Starts the run: the counter becomes the slot of the last vehicle, Load and the coupling
    // flags are locked, the timer runs, Start is locked and the driver buttons are unlocked.
    // Refused (false, nothing changed) while Start is not enabled, that is before any
    // successful Load, after Start and after Close.
    bool Start();

    // Ends the run: timer off, bench log closed, every vehicle freed, slot 0 first and then
    // slots 1..30 in ascending order. Only the first call acts.
    void Close();

    bool LogOpen() const { return LogFile.is_open(); }

    // --- the consist and its places (FormCreate; Load places, the tick moves X) ---------------
    std::array<TVehicleSlot, SlotCount> Consist; // owning; never moved, couplers point at slots
    std::int32_t VehicleCounter = 0; // before Start: vehicles loaded, the slot the next Load
                                     // fills; from Start on: the slot of the last vehicle
    std::array<TPosition, SlotCount> Positions;       // m, the bench's location of each slot
    std::array<TOrientation, SlotCount> Orientations; // handed to the model, never set
    TPosition CommandPoint; // m, location attached to the test track's speed commands

    // --- the test track and the supply (FormCreate; the tick sets Radius) --------------------
    TTrackGeometry TrackGeometry;
    TTrackCondition TrackCondition;
    TSupplyLine SupplyLine;

    // --- run state (FormCreate, Load, Start, the tick, the display) --------------------------
    double SimTime = 0.0;           // s, simulated time
    bool LoadOK = false;            // outcome of the last Load
    std::uint8_t CouplingFlags = 0; // 1 mechanical, 2 brake pipe, 4 control; read at each Load
    double EnergyKWh = 0.0;         // kWh, traction energy drawn by the leading vehicle
    bool TimerOn = false;           // the 20 ms tick is running
    TBenchControls Controls;        // which run controls accept input
    bool Closed = false;            // Close has run
    std::string LogError; // empty while the bench log is fine; otherwise what failed, and where

private:
    std::ofstream LogFile; // the bench log: one line per tick, each ending with CR LF
};
