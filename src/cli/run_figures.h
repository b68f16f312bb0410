// The figures of a headless run, gathered tick by tick from the bench, and the rules that end
// the run.
#pragma once

#include "bench.h"

#include <array>
#include <cstdint>
#include <optional>

// Why a run ended.
enum class TStopReason : std::uint8_t {
    OrdersDone,   // the driver worked through its order list and waits for orders
    TimeLimit,    // the simulated time limit was reached
    StoodAtTheEnd // the consist stood still beyond the end of the test track for a while
};

// The words for a stop reason in the summary and in the JSON object.
const char* StopReasonText(TStopReason reason);

// The end of the test track: the point where the track's last speed command asks for a stop.
constexpr double TrackStopPointX = 3600.0; // m
// Below this speed the consist counts as standing (the test track's own standstill test).
constexpr double StandingSpeedKmh = 0.01; // km/h
// A consist standing beyond the stop point this long is done.
constexpr double StandingAtTheEndSeconds = 10.0; // s

// Decides after each tick whether the run is over, counting ticks so that the time limit does
// not depend on the rounding of the accumulated clock.
class TStopRules {
public:
    // tickLimit: the number of ticks after which the run ends at the latest (at least 1).
    explicit TStopRules(std::int64_t tickLimit);

    // The ticks that a limit of the given simulated seconds allows: the first tick count whose
    // time reaches the limit.
    static std::int64_t TicksFor(double seconds);

    // Called once after every tick with the driver's current order, the position of the front
    // of the consist (m, the leading vehicle's end 1) and the leading vehicle's speed (km/h).
    // The first rule that holds ends the run: the order list is done (the current order is
    // Wait_for_orders after there have been orders), the consist has stood with its front
    // beyond the stop point for StandingAtTheEndSeconds, or the tick limit is reached.
    std::optional<TStopReason> AfterTick(std::uint8_t currentOrder, double frontX,
                                         double leadingSpeedKmh);

private:
    std::int64_t TickLimit;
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
    bool Standing = false;                  // the leading vehicle ended at rest
    double EnergyKWh = 0.0;                 // kWh, traction energy of the leading vehicle
    double PeakCouplerForceN = 0.0;         // N, largest force of any coupler or buffer pair
    std::int32_t OverloadTrips = 0;         // overload relay trips on any vehicle
    double WheelSlipSeconds = 0.0;          // s during which any vehicle's wheels slipped
    std::int32_t Derailments = 0;           // vehicles that derailed
    std::int32_t CouplerBreaks = 0;         // couplings that broke
    TStopReason StopReason = TStopReason::TimeLimit;
};

// Watches the bench through a run. Call Begin once after Start, then AfterTick after every
// tick.
class TRunRecorder {
public:
    // Takes the state the run starts from: the leading vehicle's place, the protections, the
    // damage and the couplings as Load left them.
    void Begin(const TBench& bench);

    // Takes this tick's speeds, distance, coupler forces, protections, wheel slip and damage.
    void AfterTick(const TBench& bench);

    // The figures so far; the caller adds the stop reason.
    TRunSummary Summary(const TBench& bench) const;

private:
    double PeakCouplerForce = 0.0;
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
    // Per slot, what the last tick left: to count rising edges.
    std::array<bool, TBench::SlotCount> WasTripped{};
    std::array<bool, TBench::SlotCount> WasDerailed{};
    std::array<bool, TBench::SlotCount> WasCoupledBehind{};
};

// The speed of a vehicle at the end of the tick, km/h, signed: negative while it moves toward
// -X. (The vehicle's SpeedKmh is the one its force step found at the start of the tick.)
double SignedSpeedKmhNow(const TMoverParameters& vehicle);
