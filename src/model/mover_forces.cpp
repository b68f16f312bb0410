// The force balance of one vehicle per tick: traction, brake force, wheel-rail adhesion with
// wheel slip and wheel lock, coupler forces (the links' springs and dampers), gradient and
// running resistance.
#include "mover.h"

#include <cmath>
#include <cstdlib>

namespace {

// The wheels have caught up with the rail when their speed is this close to rolling, rev/s.
constexpr double SlipEndRevs = 0.1;

// Below this speed, m/s, the wheels cannot lock.
constexpr double WheelLockSpeed = 0.001;

// Below this speed, m/s, the running resistance takes its lower starting constant.
constexpr double StartingResistanceSpeed = 0.01;

// The cylinder pressure acts only above this share of MaxBP.
constexpr double BrakeResponseShare = 0.05;

// The Oerlikon brake presses harder above this speed, km/h, by this factor.
constexpr double OerlikonHighSpeed = 50.0;
constexpr double OerlikonHighSpeedFactor = 1.5;

// A buffers-only neighbour farther away than this is forgotten by both vehicles, m.
constexpr double ForgetNeighbourGap = 200.0;

// Local brake force, kN, from the local brake handle at ratio LBP / 10.
double LocalBrakeForce(const TMoverParameters& v) {
    const double share = v.LocalBrakeShare();
    switch (v.LocalBrake) {
    case TLocalBrake::ManualBrake:
        return share * v.MBF;
    case TLocalBrake::PneumaticBrake:
        // Fed from the main reservoir only until it reaches the cylinder's maximum.
        return v.MainReservoirPress < v.MaxBP ? share * v.MBF / 2.0 : 0.0;
    case TLocalBrake::HydraulicBrake: // acts through BrakePress
    case TLocalBrake::NoLocalBrake:
        break;
    }
    return 0.0;
}

} // namespace

// Flattened: the brake, resistance and link forces of this file run in line, without a call
// each, once per vehicle and tick.
[[gnu::flatten]] void TMoverParameters::UpdateForces(double dt) {
    MainsTimer += dt;
    if (EngineType == TEngineType::ElectricSeriesMotor)
        CtrlStepTimer += dt;
    SpeedKmh = std::fabs(Velocity) * 3.6;
    WheelRevs = RollingRevs();

    // The line reaches the motors through the main switch, in the direction of the reverser
    // as seen from the occupied cab.
    if (Mains && std::abs(CabSide) < 2)
        MotorVoltage = ReverserPos * CurrentSupply.Voltage * (CabSide != 0 ? CabSide : 1);
    else
        MotorVoltage = 0.0;

    PullForce = PWR > 0.0 ? TractionForceOf(dt) : 0.0;
    BrakeForce = BrakeForceOf(CurrentCondition);

    // Traction or brakes beyond the static adhesion make the wheels slip or lock.
    const double adhesion = AdhesionOf(CurrentCondition.Friction);
    const double adhesionForce = adhesion * Mass * Gravity; // N
    if (MaxOf(BrakeForce, std::fabs(PullForce)) > adhesionForce)
        WheelSlip = true;
    if (WheelSlip) {
        // The rim force left over per axle turns the wheelsets against the sliding friction;
        // a vehicle without axles has no wheelset to turn.
        const double rimForcePerAxle =
            AxleCount > 0 ? (PullForce - SignOf(Velocity) * BrakeForce) / AxleCount : 0.0;
        // The direction in which the wheel surface slides over the rail.
        const std::int32_t slide = SignOf(Pi * WheelRevs * WheelDiameter - Velocity);
        WheelRevs = SpinWheels(WheelRevs, dt, rimForcePerAxle - slide * adhesion * Mass / 2.0);
        // A slipping or locked wheel transmits half of the static adhesion force.
        PullForce = SignOf(PullForce) * adhesionForce / 2.0;
        BrakeForce = MinOf(adhesionForce / 2.0, BrakeForce);
    }

    for (int end = 1; end <= 2; ++end) {
        TBuffCoupl& coupler = Couplers[end];
        if (NeighbourAt(end) != nullptr && !coupler.IsRigid()) {
            // A coupled neighbour that computed this link before this vehicle stored the
            // reaction here; only a link not yet computed in this step needs the computation.
            if (coupler.CouplerForce == 0.0)
                coupler.CouplerForce = CouplerForceOf(end, dt);
            PullForce += coupler.CouplerForce;
        } else {
            coupler.CouplerForce = 0.0;
        }
    }

    DragForce = ResistanceOf() + BrakeForce;
    // The weight's share along a falling track pulls toward +X.
    PullForce += Gravity * Mass * CurrentGeometry.Drop / CurrentGeometry.Length;
    // At rest the drag is left out; the motion step holds the vehicle while it exceeds the pull.
    NetForce = PullForce - SignOf(Velocity) * DragForce;
}

// Here beside the force step that asks it for every link, so that the step runs it inline.
// The link is a spring and damper on the present state, so the step length is not needed.
double TMoverParameters::CouplerForceOf(int end, double /*dt*/) {
    TBuffCoupl& c = Couplers[end];
    // The neighbour has already computed this link in this step and stored the reaction here.
    if (c.CouplerForce != 0.0)
        return c.CouplerForce;
    c.ImpactPending = false;

    TMoverParameters* const b = NeighbourAt(end);
    if (b == nullptr)
        return 0.0;
    TBuffCoupl& d = b->Couplers[OtherEnd(end)];

    c.EndGap = EndDistance(Loc, b->Loc, Dim, b->Dim);
    if (c.CouplerFlag == 0 && c.EndGap > 0.0) {
        // Buffers apart and nothing to pull: no force; far apart, the two forget each other.
        if (c.EndGap > ForgetNeighbourGap) {
            d.NeighbourSlot = nullptr;
            c.NeighbourSlot = nullptr;
        }
        return 0.0;
    }

    // A coupled link damps with the mean of both sides; touching buffers alone with this side's.
    const bool coupled = c.CouplerFlag != 0;
    const double beta = coupled ? (c.beta + d.beta) / 2.0 : c.beta;
    const double fmax = coupled ? (c.FmaxC + c.FmaxB + d.FmaxC + d.FmaxB) / 2.0 : c.FmaxC + c.FmaxB;
    const double relativeSpeed = Velocity - b->Velocity;
    const double sign = EndSign(end);

    // The spring acts on the gap with the mean stiffness of both sides: a stretched coupler
    // pulls this vehicle toward the neighbour, compressed buffers push it away. The damper
    // always opposes the relative motion; the travel limits are the sums of both sides'. A
    // coupled link has no slack, and at gap 0 it carries no force at all.
    double force = 0.0;
    if (c.EndGap > 0.0) {
        force = sign * (-(c.kC + d.kC) * c.EndGap / 2.0) - fmax * relativeSpeed * beta;
        if (c.EndGap > c.DmaxC + d.DmaxC)
            c.ImpactPending = true;
    } else if (c.EndGap < 0.0) {
        force = sign * (-(c.kB + d.kB) * c.EndGap / 2.0) - fmax * relativeSpeed * beta;
        if (-c.EndGap > c.DmaxB + d.DmaxB) {
            c.ImpactPending = true;
            // An automatic coupler engages when driven in; only this side's flag is set.
            if (c.CouplerType == TCouplerType::Automatic && c.CouplerFlag == 0)
                c.CouplerFlag = CouplerBit::Mechanical;
        }
    }

    // A coupled link acts on both vehicles from this one computation.
    if (c.CouplerFlag != 0)
        d.CouplerForce = -force;
    return force;
}

double TMoverParameters::AdhesionOf(double friction) const {
    // Twice the friction coefficient at standstill, tending to it at high speed.
    double adhesion = (100.0 + SpeedKmh) * friction / (50.0 + SpeedKmh);
    if (SandOn)
        adhesion *= 1.8;
    return adhesion;
}

double TMoverParameters::RollingRevs() {
    // Wheels of no size have no rolling speed.
    const double rolling = WheelDiameter > 0.0 ? Velocity / (Pi * WheelDiameter) : 0.0;
    if (WheelSlip && std::fabs(rolling - WheelRevs) < SlipEndRevs)
        WheelSlip = false;
    return WheelSlip ? WheelRevs : rolling;
}

double TMoverParameters::SpinWheels(double n, double dt, double F) const {
    // A standing wheel is not turned backwards.
    if (n == 0.0 && SignOf(Velocity) * F < 0.0)
        return 0.0;
    // Angular acceleration of one axle from the rim force F, rev/s²; an axle without a known
    // moment of inertia keeps its speed.
    const double spinUp = AIM > 0.0 ? F * WheelDiameter / (2.0 * AIM) : 0.0;
    const double spun = n + spinUp * dt;
    if (spun * n > 0.0)
        return spun;
    // A decelerating torque stops the wheel instead of reversing it.
    if (spinUp * n < 0.0)
        return 0.0;
    return spun;
}

double TMoverParameters::ResistanceOf() {
    const double damage = HasFlags(DmgFlag, DamageBit::RunningGear) ? 8.0 : 0.0;
    const double frontalArea = Dim.W * Dim.H; // m²
    // Speed-dependent rolling and bearing term, per tonne: plain bearings 0.05, roller 0.015,
    // more with damaged running gear, half as much again with traction gear.
    double speedTerm = BearingType == 1 ? 0.015 : 0.05;
    speedTerm += damage / 200.0;
    if (PoweredAxleCount > 0)
        speedTerm *= 1.5;
    // The constant term, per tonne; at a standstill the lower starting constant applies.
    const double constantTerm =
        std::fabs(Velocity) > StartingResistanceSpeed ? damage / 2.0 + 2.5 : damage / 4.0 + 2.0;
    const double v2 = Velocity * Velocity;
    FrictionForce =
        (speedTerm * v2 / 10.0 + constantTerm) * Gravity * Mass / 1000.0 + Cx * frontalArea * v2;
    return FrictionForce;
}

double TMoverParameters::BrakeForceOf(const TTrackCondition& condition) {
    // The axles that carry brake shoes.
    const int brakedAxles = PoweredAxleCount > 0 ? PoweredAxleCount : AxleCount;
    const int shoes = NBpA * brakedAxles;

    // Force pressing one shoe, kN: the local brake, plus the cylinders once they respond.
    double K = LocalBrakeForce(*this);
    const double responsePress = BrakeResponseShare * MaxBP;
    if (BrakePress > responsePress) {
        const double speedFactor = BrakeType == TBrakeType::Oerlikon && SpeedKmh > OerlikonHighSpeed
                                       ? OerlikonHighSpeedFactor
                                       : 1.0;
        K += BrakePress * BrakeForceFactor * speedFactor;
        // From the force of all cylinders to the force on one shoe; without shoes the
        // cylinders press on nothing.
        K = shoes > 0 ? K * BCN / shoes : 0.0;
    }

    // Friction coefficient of a cast-iron shoe at shoe force K (kN) and speed (km/h): 0.6 at
    // standstill with a light shoe force, falling with speed and with the force.
    const double shoeFriction =
        60.0 * (0.16 * K + 100.0) / ((0.8 * K + 100.0) * (3.0 * SpeedKmh + 100.0));
    ShoeForce = shoeFriction * K * 1000.0;

    // The shoes of one axle lock its wheels when they grip harder than the rail carries the
    // axle; a standing wheel does not lock.
    if (std::fabs(Velocity) > WheelLockSpeed &&
        NBpA * ShoeForce > AdhesionOf(condition.Friction) * Mass * Gravity / AxleCount)
        WheelSlip = true;

    // The hand brake alone acts on one axle.
    if (LocalBrake == TLocalBrake::ManualBrake && BrakePress < responsePress)
        return NBpA * ShoeForce;
    return ShoeForce * shoes;
}
