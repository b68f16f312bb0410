// Start-up, Start and Close of the bench: its initial state, the bench log and the release of
// the consist.
#include "bench.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// The path as the operator should read it in a message: absolute where it can be made so.
std::string ShownPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

} // namespace

void TBench::FormCreate(const std::string& logPath) {
    TimerOn = false;
    VehicleCounter = 0;

    // Binary mode so that the CR LF line ends reach the file byte for byte.
    if (LogFile.is_open())
        LogFile.close();
    LogFile.clear();
    LogError.reset();
    LogErrorAt = 0.0;
    DriverLogErrorAtClose.reset();
    ShownLogPath.clear();
    if (!logPath.empty()) {
        errno = 0;
        LogFile.open(logPath, std::ios::out | std::ios::binary | std::ios::trunc);
        ShownLogPath = ShownPath(logPath);
        if (!LogFile.is_open())
            LogError = FileErrorNow("create", "the bench log", ShownLogPath);
    }

    SimTime = 0.0;
    Consist[0] = std::make_unique<TMoverParameters>();
    for (int slot = 1; slot < SlotCount; ++slot)
        Consist[slot].reset();

    CurrentTrack->Reset(TrackGeometry, TrackCondition, SupplyLine);
    SlotRecords.fill(TTrackRecords{TrackGeometry, TrackCondition, SupplyLine});

    Consist.Positions.fill(TPosition{});
    Consist.Orientations.fill(TOrientation{});
    Consist.ForceStepCouplerForces.fill({});
    Readings = TBenchReadings{};
    BlowUp.reset();
    EnergyKWh = 0.0;
    LoadOK = false;
    CouplingFlags = 0;
    Controls = TBenchControls{};
    Labels = TBenchLabels{};
    Closed = false;
}

bool TBench::Start() {
    if (Closed || !Controls.BStart)
        return false;
    --VehicleCounter;
    Controls.Button1 = false;
    Controls.Edit1 = false;
    TimerOn = true;
    // The driver takes the leading vehicle, passive until "AI"; the record of the test train
    // limits it to 100 km/h.
    Driver = std::make_unique<TController>();
    Driver->LogEnabled = DriverLogEnabled;
    Driver->LogPath = DriverLogPath;
    CreateTestTrainDriver(*Driver, Timetable, &Consist[0], Consist.Positions[0],
                          Consist.Orientations[0]);
    Controls.BStart = false;
    Controls.Button14 = true;
    Controls.Button15 = true;
    // The state the run starts from, against which the first tick counts its events.
    TakeReadings(false);
    StopIfUnstable();
    return true;
}

const std::optional<TFileError>& TBench::DriverLogError() const {
    return Driver ? Driver->LogError : DriverLogErrorAtClose;
}

void TBench::Close() {
    if (Closed)
        return;
    TimerOn = false;
    if (LogFile.is_open()) {
        // What the stream still holds goes out now; a failure here is a failed write too.
        errno = 0;
        LogFile.flush();
        NoteLogFailure();
        LogFile.close();
        NoteLogFailure();
    }
    if (Driver) {
        Driver->CloseLog();
        DriverLogErrorAtClose = Driver->LogError;
        Driver.reset();
    }
    // Ascending order: the leading vehicle first, then the vehicles behind it.
    for (TVehicleSlot& slot : Consist.Vehicles)
        slot.reset();
    Closed = true;
}
