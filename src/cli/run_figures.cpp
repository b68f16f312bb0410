// The figures of a headless run, gathered tick by tick from the bench, and the rules that end
// the run.
#include "run_figures.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double KmhPerMs = 3.6;

// The link behind the vehicle of slot k holds some connection.
bool IsCoupledBehind(const TBench& bench, int k) {
    return k < bench.VehicleCounter &&
           bench.Consist[static_cast<std::size_t>(k)]->Couplers[2].CouplerFlag != 0;
}

} // namespace

const char* StopReasonText(TStopReason reason) {
    switch (reason) {
    case TStopReason::OrdersDone:
        return "orders done";
    case TStopReason::TimeLimit:
        return "time limit";
    case TStopReason::StoodAtTheEnd:
        return "standing beyond the stop point";
    }
    return "";
}

TStopRules::TStopRules(std::int64_t tickLimit) : TickLimit(std::max<std::int64_t>(tickLimit, 1)) {}

std::int64_t TStopRules::TicksFor(double seconds) {
    // A hair below the exact quotient, so that 900 s gives 45000 ticks and not 45001 when the
    // division rounds up.
    return static_cast<std::int64_t>(std::ceil(seconds / TBench::SecondsPerTick() - 1e-9));
}

std::optional<TStopReason> TStopRules::AfterTick(std::uint8_t currentOrder, double frontX,
                                                 double leadingSpeedKmh) {
    ++Ticks;
    if (currentOrder != OrderCode::Wait_for_orders)
        HadOrders = true;
    else if (HadOrders)
        return TStopReason::OrdersDone;

    if (frontX > TrackStopPointX && leadingSpeedKmh < StandingSpeedKmh)
        ++StandingTicks;
    else
        StandingTicks = 0;
    if (static_cast<double>(StandingTicks) * TBench::SecondsPerTick() >=
        StandingAtTheEndSeconds - 1e-9)
        return TStopReason::StoodAtTheEnd;

    if (Ticks >= TickLimit)
        return TStopReason::TimeLimit;
    return std::nullopt;
}

double SignedSpeedKmhNow(const TMoverParameters& vehicle) {
    return vehicle.Velocity * KmhPerMs;
}

void TRunRecorder::Begin(const TBench& bench) {
    LastLeadingX = bench.Positions[0].X;
    for (int k = 0; k <= bench.VehicleCounter; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const TMoverParameters& v = *bench.Consist[slot];
        WasTripped[slot] = v.OverloadTripped;
        WasDerailed[slot] = HasFlags(v.DmgFlag, DamageBit::Derailed);
        WasCoupledBehind[slot] = IsCoupledBehind(bench, k);
    }
}

void TRunRecorder::AfterTick(const TBench& bench) {
    const double dt = TBench::SecondsPerTick();
    const TMoverParameters& leading = *bench.Consist[0];
    ++Ticks;

    const double x = bench.Positions[0].X;
    Distance += std::fabs(x - LastLeadingX);
    LastLeadingX = x;

    const double speed = std::fabs(SignedSpeedKmhNow(leading));
    TopSpeed = std::max(TopSpeed, speed);
    if (!TimeTo60 && speed >= 60.0)
        TimeTo60 = bench.SimTime;
    if (!TimeTo100 && speed >= 100.0)
        TimeTo100 = bench.SimTime;

    bool anySlip = false;
    for (int k = 0; k <= bench.VehicleCounter; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const TMoverParameters& v = *bench.Consist[slot];
        anySlip = anySlip || v.WheelSlip;
        for (int end = 1; end <= 2; ++end)
            PeakCouplerForce =
                std::max(PeakCouplerForce, std::fabs(bench.ForceStepCouplerForces[slot][end]));

        if (v.OverloadTripped && !WasTripped[slot])
            ++OverloadTrips;
        WasTripped[slot] = v.OverloadTripped;

        const bool derailed = HasFlags(v.DmgFlag, DamageBit::Derailed);
        if (derailed && !WasDerailed[slot])
            ++Derailments;
        WasDerailed[slot] = derailed;

        // A coupling breaks when the link behind a vehicle loses all its connections.
        const bool coupledBehind = IsCoupledBehind(bench, k);
        if (WasCoupledBehind[slot] && !coupledBehind)
            ++CouplerBreaks;
        WasCoupledBehind[slot] = coupledBehind;
    }
    if (anySlip)
        WheelSlipTime += dt;
}

TRunSummary TRunRecorder::Summary(const TBench& bench) const {
    TRunSummary summary;
    const TMoverParameters& leading = *bench.Consist[0];
    summary.SimulatedSeconds = bench.SimTime;
    summary.Ticks = Ticks;
    summary.DistanceM = Distance;
    summary.TopSpeedKmh = TopSpeed;
    summary.TimeTo60Seconds = TimeTo60;
    summary.TimeTo100Seconds = TimeTo100;
    summary.StopPositionM = bench.Positions[0].X;
    summary.Standing = std::fabs(SignedSpeedKmhNow(leading)) < StandingSpeedKmh;
    summary.EnergyKWh = bench.EnergyKWh;
    summary.PeakCouplerForceN = PeakCouplerForce;
    summary.OverloadTrips = OverloadTrips;
    summary.WheelSlipSeconds = WheelSlipTime;
    summary.Derailments = Derailments;
    summary.CouplerBreaks = CouplerBreaks;
    return summary;
}
