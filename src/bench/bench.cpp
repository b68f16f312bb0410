// Start-up, Start and Close of the bench: its initial state, the bench log and the release of
// the consist.
#include "bench.h"

#include <cerrno>
#include <cstring>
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
    errno = 0;
    LogFile.open(logPath, std::ios::out | std::ios::binary | std::ios::trunc);
    if (LogFile.is_open()) {
        LogError.clear();
    } else {
        const int reason = errno;
        LogError = "Cannot create the bench log \"" + ShownPath(logPath) +
                   "\": " + (reason != 0 ? std::strerror(reason) : "the file cannot be opened") +
                   ". The bench runs without a log.";
    }

    SimTime = 0.0;
    Consist[0] = std::make_unique<TMoverParameters>();
    for (int slot = 1; slot < SlotCount; ++slot)
        Consist[static_cast<std::size_t>(slot)].reset();

    // Level straight track, 10 km long; standard gauge for rail and road vehicles, friction
    // 0.35, no special flags, 120 km/h; a 3000 V supply line.
    TrackGeometry = TTrackGeometry{0.0, 10000.0, 0.0, 0.0};
    TrackCondition = TTrackCondition{1.435, 0.35, 3, 25, 0, 120.0};
    SupplyLine = TSupplyLine{3000.0, 0.0, 0.0, 0.0};

    Positions.fill(TPosition{});
    Orientations.fill(TOrientation{});
    CommandPoint = TPosition{};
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
    Timetable = std::make_unique<TTrainParameters>();
    Timetable->Create("Testowy Express", 100.0);
    Driver = std::make_unique<TController>();
    Driver->Create(Positions[0], Orientations[0], false, &Consist[0], &Timetable, true);
    Controls.BStart = false;
    Controls.Button14 = true;
    Controls.Button15 = true;
    return true;
}

void TBench::Close() {
    if (Closed)
        return;
    TimerOn = false;
    if (LogFile.is_open())
        LogFile.close();
    if (Driver) {
        Driver->CloseLog();
        Driver.reset();
    }
    // Ascending order: the leading vehicle first, then the vehicles behind it.
    for (TVehicleSlot& slot : Consist)
        slot.reset();
    Closed = true;
}
