// The figures of a headless run, gathered tick by tick from the bench's readings, and the rules
// that end the run.
#include "run_figures.h"

#include <algorithm>
#include <cmath>

const char* StopReasonText(TStopReason reason) {
    switch (reason) {
    case TStopReason::OrdersDone:
        return "orders done";
    case TStopReason::TimeLimit:
        return "time limit";
    case TStopReason::StoodAtTheEnd:
        return "standing beyond the stop point";
    case TStopReason::WriteFailed:
        return "a failed write";
    case TStopReason::Unstable:
        return "numerical instability";
    case TStopReason::EndRule:
        return "an end rule of the scenario";
    }
    return "";
}

// A limit of 0 or less is raised to 1, since the rules are first asked after a tick has run.
TStopRules::TStopRules(std::int64_t tickLimit, const TTrack& track)
    : TickLimit(std::max<std::int64_t>(tickLimit, 1)), StopPointX(track.StopPointX()),
      StandingSpeedKmh(track.StandingSpeedKmh()) {}

std::optional<TStopReason> TStopRules::AfterTick(const TBenchReadings& readings) {
    ++Ticks;
    // Wait_for_orders ends the run only once HadOrders is set; without that flag a run whose first
    // tick still reads Wait_for_orders would end right there.
    if (readings.Driver.Order != OrderCode::Wait_for_orders)
        HadOrders = true;
    else if (HadOrders)
        return TStopReason::OrdersDone;

    if (readings.Leading.FrontX > StopPointX &&
        std::fabs(readings.Front().SpeedKmh) < StandingSpeedKmh)
        ++StandingTicks;
    else
        StandingTicks = 0;
    // The count times the tick length may come out a hair below 10 s, and the 1e-9 keeps such
    // rounding from costing one more tick: at 50 ticks a second the 500th standing tick in a row
    // ends the run.
    if (static_cast<double>(StandingTicks) * TBench::SecondsPerTick() >=
        StandingAtTheEndSeconds - 1e-9)
        return TStopReason::StoodAtTheEnd;

    if (Ticks >= TickLimit)
        return TStopReason::TimeLimit;
    return std::nullopt;
}

void TRunRecorder::TakeEnd(const TBenchReadings& readings) {
    LastSimTime = readings.SimTime;
    LastLeadingX = readings.Front().X;
    LastLeadingSpeed = readings.Front().SpeedKmh;
    LastEnergyKWh = readings.EnergyKWh;
}

// Sets the position that the first AfterTick measures from; without it a consist starting at X =
// 200 m would be credited with 200 m of travel.
void TRunRecorder::Begin(const TBenchReadings& readings, const TTrack& track) {
    TakeEnd(readings);
    StopPointX = track.StopPointX();
    StandingSpeedKmh = track.StandingSpeedKmh();
}

void TRunRecorder::AfterTick(const TBenchReadings& readings) {
    ++Ticks;
    const TVehicleReadings& leading = readings.Front();
    // Must come before TakeEnd, which overwrites LastLeadingX. Moving 3 m forward in one tick and
    // 1 m back in the next adds 4 m.
    Distance += std::fabs(leading.X - LastLeadingX);
    TakeEnd(readings);

    const double speed = std::fabs(leading.SpeedKmh);
    TopSpeed = std::max(TopSpeed, speed);
    if (!TimeTo60 && speed >= 60.0)
        TimeTo60 = readings.SimTime;
    if (!TimeTo100 && speed >= 100.0)
        TimeTo100 = readings.SimTime;

    // LastSlot is itself a vehicle, hence the inclusive bound; the forces are read at ends 1 and
    // 2, not from index 0.
    for (int k = 0; k <= readings.LastSlot; ++k) {
        const TVehicleReadings& v = readings.Vehicles[static_cast<std::size_t>(k)];
        for (int end = 1; end <= 2; ++end)
            PeakCouplerForce = std::max(PeakCouplerForce, std::fabs(v.CouplerForce[end]));
    }
    const TTickEvents& events = readings.Events;
    OverloadTrips += events.OverloadTrips;
    Derailments += events.Derailments;
    CouplerBreaks += events.CouplerBreaks;
    if (events.WheelSlip)
        WheelSlipTime += TBench::SecondsPerTick();
}

// StopReason and Instability keep their defaults here, so a caller that sets no reason reports
// TimeLimit.
TRunSummary TRunRecorder::Summary() const {
    TRunSummary summary;
    summary.SimulatedSeconds = LastSimTime;
    summary.Ticks = Ticks;
    summary.DistanceM = Distance;
    summary.TopSpeedKmh = TopSpeed;
    summary.TimeTo60Seconds = TimeTo60;
    summary.TimeTo100Seconds = TimeTo100;
    summary.StopPositionM = LastLeadingX;
    summary.StopPointX = StopPointX;
    summary.Standing = std::fabs(LastLeadingSpeed) < StandingSpeedKmh;
    summary.EnergyKWh = LastEnergyKWh;
    summary.PeakCouplerForceN = PeakCouplerForce;
    summary.OverloadTrips = OverloadTrips;
    summary.WheelSlipSeconds = WheelSlipTime;
    summary.Derailments = Derailments;
    summary.CouplerBreaks = CouplerBreaks;
    return summary;
}
