// The motion step of one vehicle: integration of speed and distance, random derailment,
// rigid groups moved as one body, and the slower subsystems run once per tick.
#include "mover.h"

#include <cmath>
#include <string>

namespace {

// A severe tip-over track tests with this many times the lateral acceleration.
constexpr double SevereTipOverFactor = 3.0;

// A curve tighter than this radius counts, m; below it the track is straight.
constexpr double StraightTrackRadius = 0.01;

// A derailed vehicle slower than this stops, km/h.
constexpr double DerailedStopSpeed = 1.0;

// Sand used per powered axle while the sander runs, SandCap units per second.
constexpr double SandPerAxle = 0.2;

bool IsDerailed(const TMoverParameters& v) {
    return HasFlags(v.DmgFlag, DamageBit::Derailed);
}

// The vehicle leaves the rails; the consequences follow the first time only, directly on this
// vehicle (the main switch opens without a control operation or a command).
void Derail(TMoverParameters& v) {
    if (ChangeFlags(v.DmgFlag, DamageBit::Derailed)) {
        v.EventFlag = true;
        v.Mains = false;
    }
}

// The neighbour at an end when the coupler of this vehicle's end is rigid (Articulated or
// Bare), otherwise nullptr.
TMoverParameters* RigidNeighbour(const TMoverParameters& v, int end) {
    return v.Couplers[end].IsRigid() ? v.NeighbourAt(end) : nullptr;
}

// True when a rigid coupler joins the vehicle to a neighbour at either end.
bool InRigidGroup(const TMoverParameters& v) {
    return RigidNeighbour(v, 1) != nullptr || RigidNeighbour(v, 2) != nullptr;
}

// True when the walk of a rigid group in this direction goes through the end: direction 0
// explores both ends, 1 and 2 only that end.
bool WalksThrough(int direction, int end) {
    return direction == 0 || direction == end;
}

// A field summed over the rigid group. Coupled vehicles face the same way, so from a
// neighbour reached through end 1 the walk goes on through its end 1 only, and likewise for
// end 2; it thus never comes back to a vehicle it has passed.
double GroupSum(const TMoverParameters& v, int direction, double TMoverParameters::*field) {
    double sum = v.*field;
    for (int end = 1; end <= 2; ++end) {
        if (!WalksThrough(direction, end))
            continue;
        if (const TMoverParameters* neighbour = RigidNeighbour(v, end))
            sum += GroupSum(*neighbour, end, field);
    }
    return sum;
}

} // namespace

// One world step of the vehicle, stage by stage. The order of the stages is part of the model:
// every random draw (the derailed deceleration, the tip-over, gauge and coupler chance tests)
// is taken in the same order in every run with the same seed. Flattened: the stages of this
// file run in line, without a call each, once per vehicle and tick.
[[gnu::flatten]] double TMoverParameters::AdvanceMotion(double dt, const TTrackGeometry& geometry,
                                                        const TTrackCondition& condition,
                                                        const TSupplyLine& supply,
                                                        const TPosition& position,
                                                        TOrientation& orientation) {
    TakeTrackSupplyAndPlace(geometry, condition, supply, position, orientation);

    // A vehicle already moved this step by a rigid neighbour only returns the shared distance.
    if (StepDistance == 0.0) {
        IntegrateMotion(dt, geometry, condition);
        HandleImpactsAndClearCouplerForces(dt);
        // A vehicle on its own has no member to hand its motion to.
        if (InRigidGroup(*this))
            ShareMotion(0, Acceleration, LateralAcc, Velocity, StepDistance);
    }
    const double moved = BookStepDistance();

    // The slower subsystems, once per tick after the vehicle has moved.
    CommandStep(dt);
    SeriesMotorRelayStep();
    BrakeStep(dt);
    SanderStep(dt);
    return moved;
}

void TMoverParameters::TakeTrackSupplyAndPlace(const TTrackGeometry& geometry,
                                               const TTrackCondition& condition,
                                               const TSupplyLine& supply, const TPosition& position,
                                               TOrientation& orientation) {
    // A derailed vehicle keeps the track and supply it left.
    if (!IsDerailed(*this)) {
        CurrentGeometry = geometry;
        CurrentCondition = condition;
        // The line sags with the vehicle's own current.
        CurrentSupply.Voltage = SaggedSupplyVoltage(supply.Voltage, MotorCurrent);
    }
    Loc = position;
    Rot = orientation;
    orientation = TOrientation{};
}

void TMoverParameters::IntegrateMotion(double dt, const TTrackGeometry& geometry,
                                       const TTrackCondition& condition) {
    const double vOld = Velocity;
    const double aOld = Acceleration;
    // The acceleration is the mean of the previous one and the group's force over its mass;
    // speed and distance take the Adams-Bashforth weights 3/2 and -1/2. A derailed vehicle
    // ploughs to a stop with a random share of gravity instead (one draw, taken before this
    // step's derailment tests).
    // A vehicle on its own is its whole group: the walks would sum its own force and mass.
    const bool grouped = InRigidGroup(*this);
    const double groupForce = grouped ? GroupForce(0) : NetForce; // N
    const double groupMass = grouped ? GroupMass(0) : Mass;       // kg
    Acceleration = (aOld + groupForce / groupMass) / 2.0;
    if (IsDerailed(*this))
        Acceleration = -SignOf(Velocity) * Gravity * RandomDraw();

    // Lateral acceleration from the cant (gravity across the wheelsets) and the curve; a
    // vehicle without a known gauge feels no cant.
    LateralAcc = Tw > 0.0 ? Gravity * geometry.Cant / Tw : 0.0;
    if (std::fabs(geometry.Radius) > StraightTrackRadius)
        LateralAcc += Velocity * Velocity / geometry.Radius;

    // Decided on this step's lateral acceleration, before the speed is advanced.
    DecideDerailment(condition);

    Velocity += (3.0 * Acceleration - aOld) * dt / 2.0;
    StopAtRest(vOld);
    StepDistance = (3.0 * Velocity - vOld) * dt / 2.0;
}

void TMoverParameters::DecideDerailment(const TTrackCondition& condition) {
    // Tip-over beyond the ratio of gauge to height (half the gauge over a centre of gravity at
    // half the height); the test needs both to be known.
    const double tipOverFactor =
        HasFlags(condition.TrackFlags, TrackBit::SevereTipOver) ? SevereTipOverFactor : 1.0;
    // The ratio is never negative, so only a positive lateral acceleration can exceed it: on
    // straight track without cant neither quotient is worked out.
    const bool tipOverKnown = Tw > 0.0 && Dim.H > 0.0;
    if ((tipOverKnown && LateralAcc > 0.0 &&
         OverLimitChance(LateralAcc / Gravity * tipOverFactor, Tw / Dim.H, 1.0)) ||
        HasFlags(condition.TrackFlags, TrackBit::Derailing))
        Derail(*this);
    // A rail vehicle on a gauge more than a tenth off its own.
    if (Category == 1 && OverLimitChance(std::fabs(condition.Gauge - Tw), Tw / 10.0, 1.0))
        Derail(*this);
    // A way that does not carry this kind of vehicle. The categories are those of the kept
    // track copy: a vehicle derailed before this step tests the way it left.
    if (!HasFlags(CurrentCondition.Categories, Category))
        Derail(*this);
}

void TMoverParameters::StopAtRest(double vOld) {
    // SpeedKmh is the force step's, taken before this step's integration.
    if (IsDerailed(*this) && SpeedKmh < DerailedStopSpeed) {
        Velocity = 0.0;
        Acceleration = 0.0;
    }
    // Held at rest while resistance and brakes exceed the pull, and stopped rather than
    // reversed under braking.
    if (Velocity * vOld <= 0.0 && std::fabs(DragForce) > std::fabs(PullForce)) {
        Velocity = 0.0;
        Acceleration = 0.0;
    }
}

void TMoverParameters::HandleImpactsAndClearCouplerForces(double dt) {
    for (int end = 1; end <= 2; ++end) {
        if (Couplers[end].ImpactPending)
            HandleImpact(end, dt);
    }
    // The next force step computes every elastic link afresh; a force left here would be taken
    // for the reaction a neighbour stored.
    Couplers[1].CouplerForce = 0.0;
    Couplers[2].CouplerForce = 0.0;
}

double TMoverParameters::BookStepDistance() {
    const double moved = StepDistance;
    OdometerKm += StepDistance / 1000.0;
    // Cleared so that the next step integrates again unless a rigid neighbour moves it first.
    StepDistance = 0.0;
    return moved;
}

void TMoverParameters::CommandStep(double dt) {
    // Most slots are free most of the time: nothing to count or execute.
    if (CommandSlot.Command.empty())
        return;
    // A running transfer counts its time in LoadTimer.
    if (IsLoadTransfer(CommandSlot.Command))
        LoadTimer += dt;
    ExecuteQueuedCommand();
}

void TMoverParameters::SeriesMotorRelayStep() {
    if (EngineType == TEngineType::ElectricSeriesMotor && AutoRelayStep())
        ChangeFlags(SoundEvents, SoundBit::Switch);
}

void TMoverParameters::SanderStep(double dt) {
    if (SandOn && SandLevel > 0.0)
        SandLevel -= PoweredAxleCount * SandPerAxle * dt;
    // An empty sander switches itself off.
    if (SandOn && SandLevel <= 0.0) {
        SandOn = false;
        SandLevel = 0.0;
    }
}

double TMoverParameters::GroupForce(int direction) const {
    return GroupSum(*this, direction, &TMoverParameters::NetForce);
}

double TMoverParameters::GroupMass(int direction) const {
    return GroupSum(*this, direction, &TMoverParameters::Mass);
}

void TMoverParameters::ShareMotion(int direction, double acceleration, double lateralAcc,
                                   double velocity, double stepDistance) {
    for (int end = 1; end <= 2; ++end) {
        if (!WalksThrough(direction, end))
            continue;
        TMoverParameters* neighbour = RigidNeighbour(*this, end);
        // Members that have already moved in this step keep their own motion.
        if (neighbour == nullptr || neighbour->StepDistance != 0.0)
            continue;
        neighbour->Acceleration = acceleration;
        neighbour->LateralAcc = lateralAcc;
        neighbour->Velocity = velocity;
        neighbour->StepDistance = stepDistance;
        neighbour->ShareMotion(end, acceleration, lateralAcc, velocity, stepDistance);
    }
}
