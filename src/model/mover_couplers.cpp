// Coupling; impacts and coupler breakage (the links' forces are part of the force step,
// mover_forces.cpp).
#include "mover.h"

#include <cmath>

bool TMoverParameters::CoupleTo(int end, TVehicleSlot* neighbourSlot, std::uint8_t flags) {
    TBuffCoupl& coupler = Couplers[end];
    const TMoverParameters* neighbour = neighbourSlot ? neighbourSlot->get() : nullptr;
    // Ends touch (1 mm tolerance) and carry the same kind of coupler.
    const bool mechanicallyPossible =
        neighbour != nullptr && EndDistance(Loc, neighbour->Loc, Dim, neighbour->Dim) <= 0.001 &&
        coupler.CouplerType != TCouplerType::NoCoupler &&
        neighbour->Couplers[OtherEnd(end)].CouplerType == coupler.CouplerType;
    if (!mechanicallyPossible && (flags & CouplerBit::Mechanical) != 0)
        return false;
    coupler.NeighbourSlot = neighbourSlot;
    coupler.CouplerFlag = flags;
    return true;
}

namespace {

// An impact's impulse is spread over the step plus this contact time, s, to give its force.
constexpr double ImpactContactTime = 0.01;

} // namespace

double Collide(double& vBehind, double& vAhead, bool onlyApproaching, double mBehind, double mAhead,
               double beta) {
    if (onlyApproaching && vBehind < vAhead)
        return 0.0;
    const double totalMass = mBehind + mAhead;
    const double uBehind = ((mBehind - mAhead) * vBehind + 2.0 * mAhead * vAhead) / totalMass;
    const double uAhead = ((mAhead - mBehind) * vAhead + 2.0 * mBehind * vBehind) / totalMass;
    // The share beta of the kinetic energy is lost; beyond 1 there is no energy left to keep.
    const double keptSpeed = std::sqrt(MaxOf(0.0, 1.0 - beta));
    vBehind = keptSpeed * uBehind;
    vAhead = keptSpeed * uAhead;
    return (uAhead - uBehind) * mBehind * (1.0 - beta);
}

void TMoverParameters::HandleImpact(int end, double dt) {
    TBuffCoupl& c = Couplers[end];
    TMoverParameters* const b = NeighbourAt(end);
    if (b == nullptr)
        return;
    TBuffCoupl& d = b->Couplers[OtherEnd(end)];

    const bool wasUncoupled = c.CouplerFlag == 0;
    const double vA = Velocity;
    const double vB = b->Velocity;
    const double beta = (d.beta + c.beta) / 2.0;

    // A coupled pair always collides; touching buffers only while the two approach.
    const double impulse = end == 1
                               ? Collide(Velocity, b->Velocity, wasUncoupled, Mass, b->Mass, beta)
                               : Collide(b->Velocity, Velocity, wasUncoupled, b->Mass, Mass, beta);
    const double force = impulse / (dt + ImpactContactTime);

    // The jump in speed shows in both accelerations of this step.
    Acceleration += (Velocity - vA) / dt;
    b->Acceleration += (b->Velocity - vB) / dt;

    // A coupler jerked beyond its stretch by a force over its rating breaks with the chance
    // rating / force per handled impact; the pair then stays as buffers-only neighbours.
    if (c.EndGap > 0.0 && !wasUncoupled && OverLimitChance(std::fabs(force), c.FmaxC + 1.0, 1.0)) {
        if (ChangeFlags(DmgFlag, DamageBit::CouplerBroken))
            EventFlag = true;
        if ((c.CouplerFlag & CouplerBit::BrakePipe) != 0)
            EmergencyBrake = true;
        c.CouplerFlag = 0;
        d.CouplerFlag = 0;
    }
}
