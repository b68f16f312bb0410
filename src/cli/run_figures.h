// The figures of a headless run, gathered tick by tick from the bench's readings, and the rules
// that end the run.
#pragma once

#include "bench.h"

#include <cstdint>
#include <optional>

// Why a run ended.
enum class TStopReason : std::uint8_t {
    OrdersDone,    // the driver worked through its order list and waits for orders
    TimeLimit,     // the simulated time limit was reached
    StoodAtTheEnd, // the consist stood still beyond the end of the test track for a while
    WriteFailed,   // an output could not be written: the run stopped at once
    Unstable,      // a reading of the bench was no finite number: the bench stopped the run
    EndRule,       // an end rule of the scenario held
};

// The words for a stop reason in the summary and in the JSON object.
const char* StopReasonText(TStopReason reason);

// A consist standing beyond the track's stop point this long is done.
constexpr double StandingAtTheEndSeconds = 10.0; // s

// Decides after each tick whether the run is over, counting ticks so that the time limit does
// not depend on the rounding of the accumulated clock.
class TStopRules {
public:
    // tickLimit: the number of ticks after which the run ends at the latest (at least 1); the
    // track tells where it asks for a stop and what counts as standing.
    TStopRules(std::int64_t tickLimit, const TTrack& track);

    // Called once after every tick with its readings. The first rule that holds ends the run:
    // the order list is done (the driver's current order is Wait_for_orders after there have
    // been orders), the consist has stood with its front beyond the stop point for
    // StandingAtTheEndSeconds, or the tick limit is reached.
    std::optional<TStopReason> AfterTick(const TBenchReadings& readings);

private:
    std::int64_t TickLimit;
    double StopPointX;       // m
    double StandingSpeedKmh; // km/h
    std::int64_t Ticks = 0;
    std::int64_t StandingTicks = 0; // consecutive ticks standing beyond the stop point
    bool HadOrders = false;
};

// The figures of a run as the summary and the JSON object give them.
struct TRunSummary {
    double SimulatedSeconds = 0.0;          // s
    std::int64_t Ticks = 0;                 // ticks run
    double DistanceM = 0.0;                 // m travelled by the leading vehicle, either way
    double TopSpeedKmh = 0.0;               // km/h, leading vehicle
    std::optional<double> TimeTo60Seconds;  // s, first time at 60 km/h or more
    std::optional<double> TimeTo100Seconds; // s, first time at 100 km/h or more
    double StopPositionM = 0.0;             // m, X of the leading vehicle at the end
    double StopPointX = 0.0;                // m, where the track asks for a stop
    bool Standing = false;                  // the leading vehicle ended at rest
    double EnergyKWh = 0.0;                 // kWh, traction energy of the leading vehicle
    double PeakCouplerForceN = 0.0;         // N, largest force of any coupler or buffer pair
    std::int32_t OverloadTrips = 0;         // overload relay trips on any vehicle
    double WheelSlipSeconds = 0.0;          // s during which any vehicle's wheels slipped
    std::int32_t Derailments = 0;           // vehicles that derailed
    std::int32_t CouplerBreaks = 0;         // couplings that broke
    TStopReason StopReason = TStopReason::TimeLimit;
    std::optional<TBlowUp> Instability; // for Unstable: where, when and why
};

// Watches the bench's readings through a run. Call Begin once after Start, then AfterTick
// after every sound tick; the readings of a tick that went unstable are not taken.
class TRunRecorder {
public:
    // Takes the state the run starts from, and the track's stop point and standstill speed.
    void Begin(const TBenchReadings& readings, const TTrack& track);

    // Takes this tick's speeds, distance, coupler forces and events.
    void AfterTick(const TBenchReadings& readings);

    // The figures so far, ending with the readings taken last; the caller adds the stop reason.
    TRunSummary Summary() const;

private:
    // The end of the last readings taken.
    void TakeEnd(const TBenchReadings& readings);

    double StopPointX = 0.0;       // m
    double StandingSpeedKmh = 0.0; // km/h
    double PeakCouplerForce = 0.0;
    double LastSimTime = 0.0;      // s
    double LastLeadingSpeed = 0.0; // km/h
    double LastEnergyKWh = 0.0;    // kWh
    double LastLeadingX = 0.0;
    double Distance = 0.0;
    double TopSpeed = 0.0;
    std::optional<double> TimeTo60;
    std::optional<double> TimeTo100;
    double WheelSlipTime = 0.0;
    std::int32_t OverloadTrips = 0;
    std::int32_t Derailments = 0;
    std::int32_t CouplerBreaks = 0;
    std::int64_t Ticks = 0;
};
