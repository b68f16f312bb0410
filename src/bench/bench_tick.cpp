// One tick of the bench: the track under the train, the step of the consist, the automatic
// driver, the track's speed commands, the readings, the display and the bench log.
#include "bench.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

constexpr const char* SpeedCommand = "SetVelocity";

// The end of a bench log line: a blank and CR LF.
constexpr const char LogLineEnd[] = " \r\n";

} // namespace

void TBench::Tick(bool refreshDisplay) {
    // Ticks run from Start to Close only: before Start the consist is not complete, after
    // Close it is gone.
    if (!TimerOn)
        return;
    const double dt = SecondsPerTick();
    SimTime += dt;
    if (CurrentTrack->RecordsPerVehicle()) {
        // Every vehicle gets the records of the place where it stood at the end of the last
        // tick.
        for (int slot = 0; slot <= VehicleCounter; ++slot) {
            TTrackRecords& under = SlotRecords[static_cast<std::size_t>(slot)];
            CurrentTrack->Survey(Consist.Positions[static_cast<std::size_t>(slot)].X,
                                 under.Geometry, under.Condition, under.Supply);
        }
        Consist.Step(dt, VehicleCounter, SlotRecords.data());
        TrackGeometry = SlotRecords[0].Geometry;
        TrackCondition = SlotRecords[0].Condition;
        SupplyLine = SlotRecords[0].Supply;
    } else {
        // One set of track records serves the whole consist, taken where the leading vehicle
        // stood at the end of the last tick.
        CurrentTrack->Survey(Consist.Positions[0].X, TrackGeometry, TrackCondition, SupplyLine);
        Consist.Step(dt, VehicleCounter, TrackGeometry, TrackCondition, SupplyLine);
    }

    if (Driver)
        Driver->UpdateDriver(dt);
    StoreSpeedCommands();

    AdvanceEnergyMeter();
    TakeReadings(true);
    // Numbers that ran away are neither shown nor logged: the labels and the log end with the
    // last sound tick.
    if (StopIfUnstable())
        return;
    if (refreshDisplay)
        RefreshDisplay();
    WriteLogLine();
    // The window keeps its log current line by line for whoever reads it while the bench runs.
    // A caller that reads no labels reads the log after Close, so the stream's own buffering
    // spares it a system call per tick; a failed write shows either way, when the stream
    // writes its buffer out.
    if (refreshDisplay && LogFile.is_open()) {
        errno = 0;
        LogFile.flush();
        NoteLogFailure();
    }
}

bool TBench::StopIfUnstable() {
    const std::optional<TNonFiniteReading> bad = FirstNonFinite(Readings);
    if (!bad)
        return false;
    TimerOn = false;
    TBlowUp blowUp;
    blowUp.Slot = bad->Slot;
    if (bad->Slot != TNonFiniteReading::NoVehicle && Consist[bad->Slot])
        blowUp.TypeName = Consist[bad->Slot]->TypeName;
    blowUp.Quantity = bad->Quantity;
    blowUp.SimTime = SimTime;
    blowUp.Step = SecondsPerTick();
    blowUp.Cause = LikelyBlowUpCause(Consist, VehicleCounter, bad->Slot, blowUp.Step);
    BlowUp = std::move(blowUp);
    return true;
}

void TBench::StoreSpeedCommands() {
    TMoverParameters& leading = *Consist[0];
    const TTrainOnTrack train{Consist.Positions[0], leading.SpeedKmh,
                              Driver && Driver->CurrentOrder() == OrderCode::Obey_train};
    const TSpeedCommands commands = CurrentTrack->CommandsFor(train);
    for (std::size_t i = 0; i < commands.Count; ++i) {
        const TSpeedCommand& command = commands.Items[i];
        leading.StoreCommand(SpeedCommand, command.VelOrdered, command.VelAtPoint,
                             command.Location);
    }
}

// A failed write of the bench log is reported once, with the reason errno holds; the stream is
// made usable again so that the next tick tries anew.
void TBench::NoteLogFailure() {
    if (!LogFile && !LogError) {
        LogError = FileErrorNow("write", "the bench log", ShownLogPath);
        LogErrorAt = SimTime;
    }
    LogFile.clear();
}

void TBench::WriteLogLine() {
    if (!LogFile.is_open())
        return;
    const TLeadingReadings& leading = Readings.Leading;
    const double columns[] = {Readings.SimTime, leading.ShoeForce, leading.dpMainValve,
                              leading.Acceleration, Readings.Front().CouplerForce[2]};
    // Built in place, without a heap string per tick: every number has LogRealWidth
    // characters, so the line has LogLineBytes.
    static_assert(LogLineBytes == std::size(columns) * (LogRealWidth + 1) + sizeof LogLineEnd - 1,
                  "a log line holds its numbers, a blank after each, and the line end");
    char line[LogLineBytes];
    char* next = line;
    const auto append = [&next](const char* text, std::size_t size) {
        std::memcpy(next, text, size);
        next += size;
    };
    for (const double value : columns) {
        append(LogRealText(value).data(), LogRealWidth);
        append(" ", 1);
    }
    append(LogLineEnd, sizeof LogLineEnd - 1);
    // The stream writes its buffer out now and then; errno tells why that failed.
    errno = 0;
    LogFile.write(line, static_cast<std::streamsize>(sizeof line));
    NoteLogFailure();
}
