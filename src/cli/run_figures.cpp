// The figures of a headless run, gathered tick by tick from the bench, and the rules that end
// the run.
#include "run_figures.h"

#include <algorithm>
#include <cmath>

namespace {

// DmgFlag bit of a derailed vehicle.
constexpr std::uint8_t DerailedBit = 128;

constexpr double KmhPerMs = 3.6;

// Rigid couplers carry no force of their own: their vehicles move as one body.
bool IsRigid(TCouplerType type) {
    return type == TCouplerType::Articulated || type == TCouplerType::Bare;
}

// The force step asks the link for a force only at an end with a neighbour and a coupler that
// is not rigid; otherwise the end carries none.
double ForceStepAt(TMoverParameters& vehicle, int end) {
    if (vehicle.NeighbourAt(end) == nullptr || IsRigid(vehicle.Couplers[end].CouplerType))
        return 0.0;
    return vehicle.CouplerForceOf(end, TBench::SecondsPerTick());
}

// What the link function reads of a vehicle: its place, its length, its speed and the coupler
// record of the end.
void CopyLinkState(const TMoverParameters& from, int end, TMoverParameters& to) {
    to.Loc = from.Loc;
    to.Dim = from.Dim;
    to.Velocity = from.Velocity;
    to.Couplers[end] = from.Couplers[end];
}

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

TRunRecorder::TRunRecorder()
    : ScratchFront(std::make_unique<TMoverParameters>()),
      ScratchRear(std::make_unique<TMoverParameters>()) {}

void TRunRecorder::LinkForces(const TBench& bench, int k, double& onFront, double& onRear) {
    const auto rearSlot = static_cast<std::size_t>(k);
    const TMoverParameters& front = *bench.Consist[rearSlot - 1];
    const TMoverParameters& rear = *bench.Consist[rearSlot];
    TMoverParameters& scratchFront = *ScratchFront;
    TMoverParameters& scratchRear = *ScratchRear;
    CopyLinkState(front, 2, scratchFront);
    CopyLinkState(rear, 1, scratchRear);
    // The scratch pair faces each other only where the bench's two vehicles do.
    scratchFront.Couplers[2].NeighbourSlot =
        front.Couplers[2].NeighbourSlot == &bench.Consist[rearSlot] ? &ScratchRear : nullptr;
    scratchRear.Couplers[1].NeighbourSlot =
        rear.Couplers[1].NeighbourSlot == &bench.Consist[rearSlot - 1] ? &ScratchFront : nullptr;
    // In the force step's order: the vehicle ahead computes the link first and a coupled link
    // leaves the reaction in the vehicle behind, which then takes it.
    onFront = ForceStepAt(scratchFront, 2);
    onRear = ForceStepAt(scratchRear, 1);
}

void TRunRecorder::Begin(const TBench& bench) {
    LastLeadingX = bench.Positions[0].X;
    for (int k = 0; k <= bench.VehicleCounter; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const TMoverParameters& v = *bench.Consist[slot];
        WasTripped[slot] = v.OverloadTripped;
        WasDerailed[slot] = HasFlags(v.DmgFlag, DerailedBit);
        WasCoupledBehind[slot] = IsCoupledBehind(bench, k);
    }
}

void TRunRecorder::BeforeTick(const TBench& bench) {
    LeadingEnd2Force = 0.0;
    for (int k = 1; k <= bench.VehicleCounter; ++k) {
        double onFront = 0.0;
        double onRear = 0.0;
        LinkForces(bench, k, onFront, onRear);
        if (k == 1)
            LeadingEnd2Force = onFront;
        PeakCouplerForce = std::max({PeakCouplerForce, std::fabs(onFront), std::fabs(onRear)});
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

        if (v.OverloadTripped && !WasTripped[slot])
            ++OverloadTrips;
        WasTripped[slot] = v.OverloadTripped;

        const bool derailed = HasFlags(v.DmgFlag, DerailedBit);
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
