// One tick of the bench over its test track: curve profile, forces and motion of the consist,
// the automatic driver, the track's speed commands, the display and the bench log.
#include "bench.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The curve profile of the test track by the leading vehicle's position: each threshold that
// X exceeds overwrites the radius, so the last one exceeded decides; up to 200 m the radius
// stays as it was.
struct TCurveStretch {
    double FromX;  // m, the stretch begins beyond this position
    double Radius; // m, signed; 0 is straight
};
constexpr TCurveStretch CurveProfile[] = {
    {200.0, 1000.0},  {1000.0, -500.0}, {1500.0, 0.0},
    {2000.0, 1500.0}, {2200.0, 3000.0}, {2400.0, 0.0},
};

constexpr const char* SpeedCommand = "SetVelocity";

// A bench log line: five numbers of 23 characters with a blank after each, then a blank and
// the line end.
constexpr const char LogLineEnd[] = " \r\n";
constexpr std::size_t LogLineLength = 5 * (23 + 1) + 3;

// A failed write of the bench log is reported once; the stream is made usable again so that
// the next tick tries anew.
void NoteLogFailure(std::ofstream& log, std::string& logError, double simTime) {
    if (!log && logError.empty())
        logError = "Writing the bench log failed at " + FormatRealAuto(0, simTime) +
                   " s; later lines may be missing.";
    log.clear();
}

} // namespace

void TBench::Tick(bool refreshDisplay) {
    // Ticks run from Start to Close only: before Start the consist is not complete, after
    // Close it is gone.
    if (!TimerOn)
        return;
    const double dt = SecondsPerTick();
    SimTime += dt;
    SetTrackRadius();

    // All forces come from the state at the end of the last tick, before any vehicle moves.
    for (int k = 0; k <= VehicleCounter; ++k)
        Consist[static_cast<std::size_t>(k)]->UpdateForces(dt);
    // The motion step clears the coupler forces; the display and the log show those of this
    // tick's force step.
    for (int k = 0; k <= VehicleCounter; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        for (int end = 1; end <= 2; ++end)
            ForceStepCouplerForces[slot][end] = Consist[slot]->Couplers[end].CouplerForce;
    }
    for (int k = 0; k <= VehicleCounter; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        Positions[slot].X += Consist[slot]->AdvanceMotion(
            dt, TrackGeometry, TrackCondition, SupplyLine, Positions[slot], Orientations[slot]);
    }

    if (Driver)
        Driver->UpdateDriver(dt);
    StoreSpeedCommands();

    AdvanceEnergyMeter();
    if (refreshDisplay)
        RefreshDisplay();
    WriteLogLine();
    // The window keeps its log current line by line for whoever reads it while the bench runs.
    // A caller that reads no labels reads the log after Close, so the stream's own buffering
    // spares it a system call per tick; a failed write shows either way, when the stream
    // writes its buffer out.
    if (refreshDisplay && LogFile.is_open()) {
        LogFile.flush();
        NoteLogFailure(LogFile, LogError, SimTime);
    }
}

void TBench::SetTrackRadius() {
    const double x = Positions[0].X;
    for (const TCurveStretch& stretch : CurveProfile)
        if (x > stretch.FromX)
            TrackGeometry.Radius = stretch.Radius;
}

void TBench::StoreSpeedCommands() {
    TMoverParameters& leading = *Consist[0];
    const TPosition& here = Positions[0];
    const double x = here.X;

    // 60 km/h from the start, with no limit announced for 500 m; the limit lifted at 500 m.
    CommandPoint.X = 500.0;
    CommandPoint.Y = 2.0;
    if (x > -1.0 && x < 5.0)
        leading.StoreCommand(SpeedCommand, 60.0, -1.0, CommandPoint);
    if (x > 499.0 && x < 505.0)
        leading.StoreCommand(SpeedCommand, -1.0, -1.0, here);

    // A stop at 3600 m announced from 2985 m on; beyond 3600 m, stop here.
    CommandPoint.X = 3600.0;
    if (x > 2985.0 && x < 3005.0)
        leading.StoreCommand(SpeedCommand, -1.0, 0.0, CommandPoint);
    if (x > 3600.0 && x < 3615.0)
        leading.StoreCommand(SpeedCommand, 0.0, 0.0, here);

    // Standing beyond 3430 m while still obeying the train, the stop is ordered again.
    if (x > 3430.0 && leading.SpeedKmh < 0.01 && Driver &&
        Driver->CurrentOrder() == OrderCode::Obey_train)
        leading.StoreCommand(SpeedCommand, 0.0, 0.0, here);
}

void TBench::WriteLogLine() {
    if (!LogFile.is_open())
        return;
    const TMoverParameters& leading = *Consist[0];
    const double columns[] = {SimTime, leading.ShoeForce, leading.dpMainValve, leading.Acceleration,
                              ForceStepCouplerForces[0][2]};
    // Built in place, without a heap string per tick. Every number has 23 characters, so the
    // line fits; the copy is bounded all the same.
    char line[LogLineLength];
    std::size_t length = 0;
    const auto append = [&line, &length](const char* text, std::size_t size) {
        const std::size_t fitting = std::min(size, sizeof line - length);
        std::memcpy(line + length, text, fitting);
        length += fitting;
    };
    for (const double value : columns) {
        const std::string number = FormatLogReal(value);
        append(number.data(), number.size());
        append(" ", 1);
    }
    append(LogLineEnd, sizeof LogLineEnd - 1);
    LogFile.write(line, static_cast<std::streamsize>(length));
    NoteLogFailure(LogFile, LogError, SimTime);
}
