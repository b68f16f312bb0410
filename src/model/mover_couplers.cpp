// Coupling and consist geometry; buffer and coupler forces, impacts and coupler breakage.
#include "mover.h"

#include <cmath>

int OtherEnd(int end) {
    return end == 1 ? 2 : 1;
}

double EndSign(int end) {
    if (end == 1)
        return -1.0;
    if (end == 2)
        return 1.0;
    return 0.0;
}

double EndDistance(const TPosition& locA, const TPosition& locB, const TDimension& dimA,
                   const TDimension& dimB) {
    const double dx = locB.X - locA.X;
    const double dy = locA.Y - locB.Y;
    return std::sqrt(dx * dx + dy * dy) - dimB.L / 2.0 - dimA.L / 2.0;
}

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

// A buffers-only neighbour farther away than this is forgotten by both vehicles, m.
constexpr double ForgetNeighbourGap = 200.0;

// An impact's impulse is spread over the step plus this contact time, s, to give its force.
constexpr double ImpactContactTime = 0.01;

} // namespace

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
