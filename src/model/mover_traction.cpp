// Traction of one vehicle: the force of a simple engine, and the DC series-motor circuit with
// its current, torque, protections, resistor ventilator and the bench's ammeter readings.
#include "mover.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Rows of the tables that nothing was loaded into: no motor groups, no resistance, no flux.
const TResistorStep NoResistorStep{};
const TMotorParam NoMotorParam{};

// The resistor row in effect. A position beyond the table has no motors connected.
const TResistorStep& ResistorRowInEffect(const TMoverParameters& v) {
    return decltype(v.RList)::Contains(v.MCAP) ? v.RList[v.MCAP] : NoResistorStep;
}

// The motor characteristic in effect. A file may declare more field-shunt steps than the table
// can hold when it has no motor table; such a step has no characteristic.
const TMotorParam& MotorParamInEffect(const TMoverParameters& v) {
    return decltype(v.MotorParam)::Contains(v.SCAP) ? v.MotorParam[v.SCAP] : NoMotorParam;
}

// Opens the main switch for a protection; an opening that happened is an event.
void ProtectiveSwitchOff(TMoverParameters& v) {
    if (v.SwitchMain(false))
        v.EventFlag = true;
}

// The current of one motor branch fed with U (V) through the total resistance Rt (Ω) while the
// motors turn at n (rev/s). The series field saturates, so the back electromotive force is
//     E = Ns · EmfFlux · n · I / (I + s · EmfSatCurrent),    s = sign of U,
// proportional to I at small currents and tending to Ns · EmfFlux · n once the iron is
// saturated. U = Rt · I + E multiplied out by (I + s · EmfSatCurrent) is the quadratic
//     Rt · I² + (a + b - U) · I - U · s · EmfSatCurrent = 0,
// with a = s · EmfSatCurrent · Rt and b = Ns · EmfFlux · n. Its two roots have opposite signs;
// the one with the sign of U is the motoring current.
double MotoringCurrent(double U, double Rt, double Ns, const TMotorParam& mp, double n) {
    const double s = SignOf(U);
    const double a = s * mp.EmfSatCurrent * Rt;
    const double b = Ns * mp.EmfFlux * n;
    // Non-negative for every non-negative saturation current; a negative one from a file may
    // leave no real root, and the root term is then left out.
    const double discriminant = (a + b - U) * (a + b - U) + 4.0 * U * a;
    const double root = discriminant > 0.0 ? std::sqrt(discriminant) : 0.0;
    return U > 0.0 ? (U - a - b + root) / (2.0 * Rt) : (U - a - b - root) / (2.0 * Rt);
}

// The integer part (toward zero) of a current magnitude, A, held within the integer range.
std::int32_t WholeAmperes(double current) {
    const double magnitude = std::fabs(current);
    constexpr double largest = std::numeric_limits<std::int32_t>::max();
    return magnitude < largest ? static_cast<std::int32_t>(magnitude)
                               : std::numeric_limits<std::int32_t>::max();
}

} // namespace

double TMoverParameters::TractionForceOf(double dt) {
    // With the reverser in neutral nothing is connected: every traction field keeps the value
    // of the last step in which the reverser was set.
    if (ReverserPos == 0)
        return PWR > 0.1 ? TractionForce : 0.0;

    if (EngineType == TEngineType::Dumb) {
        // The force follows the share of the controller travel, within the power limit
        // P / v and the force limit Ftmax.
        const double ratio = (MCP + SCP) / (MCPN + SCPN + 0.01);
        if (Mains && CabSide != 0) {
            const double force =
                SpeedKmh > 0.0 ? MinOf(1000.0 * PWR / std::fabs(Velocity), Ftmax) : Ftmax;
            TractionForce = ReverserPos * force * ratio * CabSide;
        } else {
            TractionForce = 0.0;
        }
        MotorPower = 1000.0 * PWR * ratio;
    } else if (EngineType == TEngineType::ElectricSeriesMotor) {
        MotorRevs = TransRatio * WheelRevs;
        MotorTorque = TorqueOf(CurrentOf(MotorRevs, MotorVoltage));
        if (std::fabs(MotorCurrent) > ImaxActive)
            TripOverload();
        // The line voltage must lie within half and twice the rated voltage of the collector;
        // outside it the main switch opens. The voltage's sign only gives the direction.
        const double lineVoltage = std::fabs(MotorVoltage);
        const double ratedVoltage = EnginePowerSource.MaxVoltage;
        if (lineVoltage < ratedVoltage / 2.0 || lineVoltage > 2.0 * ratedVoltage)
            ProtectiveSwitchOff(*this);

        const TResistorStep& row = ResistorRowInEffect(*this);
        TotalCurrent = row.ParallelGroups * MotorCurrent;
        WheelTorque = MotorTorque * TransRatio;
        // The torque at the wheel rim of radius D / 2; wheels of no size pass no force.
        AxleForce = WheelDiameter > 0.0 ? 2.0 * WheelTorque / WheelDiameter : 0.0;
        TractionForce = PoweredAxleCount * AxleForce;

        // The resistor ventilator, rev/s, runs up toward its target at 0.8 of the gap per
        // second.
        switch (RVentType) {
        case TRVentType::Yes:
            FanRevs += (RVentnmax - FanRevs) * 0.8 * dt;
            break;
        case TRVentType::Automatic: {
            // Runs in proportion to the current while a large starting resistance heats up;
            // without an overload current (or without motor groups) it has no speed to aim at.
            const std::int64_t fullCurrent =
                static_cast<std::int64_t>(row.ParallelGroups) * ImaxActive;
            if (std::fabs(MotorCurrent) > 50.0 && row.R > RVentCutOff && fullCurrent != 0) {
                const double target =
                    RVentnmax * std::fabs(MotorCurrent) / static_cast<double>(fullCurrent);
                FanRevs += (target - FanRevs) * 0.8 * dt;
            } else {
                FanRevs *= 1.0 - 0.8 * dt;
                if (FanRevs < 0.1)
                    FanRevs = 0.0;
            }
            break;
        }
        case TRVentType::NoVent:
            break;
        }
    }
    return PWR > 0.1 ? TractionForce : 0.0;
}

double TMoverParameters::CurrentOf(double n, double U) {
    const TResistorStep& row = ResistorRowInEffect(*this);
    const TMotorParam& mp = MotorParamInEffect(*this);

    // While the line contactor waits for the start delay no current flows at all.
    OnResistors = row.R > 0.01 && !StartDelayPending;
    const double R = row.R + CircuitRes;
    const double Ns = row.SeriesMotors;

    double I = 0.0;
    if (row.ParallelGroups != 0 && !OverloadTripped && !StartDelayPending) {
        // Resistance of one branch: its motor windings in series with the starting resistance
        // and the rest of the circuit. A branch without any resistance is not a circuit the
        // model can solve and carries nothing.
        const double Rt = Ns * WindingRes + R;
        if (Rt > 0.0) {
            if (DynamicBraking) {
                // The motors work as generators into the resistors, driven by the wheels; the
                // current opposes the motion. Without dynamic braking they only stop pulling.
                if (DynamicBrakeType != TDynamicBrakeType::NoDynamicBrake)
                    I = -mp.EmfFlux * n / Rt;
            } else if (Mains) {
                I = MotoringCurrent(U, Rt, Ns, mp, n);
            }
        }
    }
    MotorCurrent = I;
    MotorPower = std::fabs(U) * std::fabs(I) * row.ParallelGroups * Ns;

    // Protections of a motor that carries current, in this order; each chance test draws a
    // random number only when it is reached.
    if (std::fabs(I) > 0.0) {
        if (OverLimitChance(std::fabs(n), 1.1 * nmax, 0.01))
            ProtectiveSwitchOff(*this);
        if (HasFlags(DmgFlag, DamageBit::MotorDamaged) &&
            OverLimitChance(std::fabs(I), ImaxLo / 10.0, 0.01))
            ProtectiveSwitchOff(*this);
        // The voltage across one motor is tested only when the branch holds motors.
        const bool damaged = OverLimitChance(std::fabs(I), 2.0 * ImaxActive, 0.01) ||
                             OverLimitChance(std::fabs(n), 1.11 * nmax, 0.01) ||
                             (Ns != 0.0 && OverLimitChance(std::fabs(U / Ns), 2.0 * Volt, 1.0));
        if (damaged && ChangeFlags(DmgFlag, DamageBit::MotorDamaged))
            EventFlag = true;
    }
    return I;
}

double TMoverParameters::TorqueOf(double I) const {
    // The series field saturates like the back EMF: the torque grows with I² at small currents
    // and with I once the iron is saturated. Without current there is no torque, also when the
    // saturation current is 0.
    const TMotorParam& mp = MotorParamInEffect(*this);
    const double magnitude = std::fabs(I);
    const double denominator = magnitude + mp.ForceSatCurrent;
    return denominator != 0.0 ? mp.ForceFlux * I * magnitude / denominator : 0.0;
}

void TMoverParameters::TripOverload() {
    if (OverloadTripped)
        return;
    OverloadTripped = true;
    EventFlag = true;
    ChangeFlags(SoundEvents, SoundBit::Switch);
    ChangeFlags(SoundEvents, SoundBit::Relay);
}

std::int32_t TMoverParameters::DisplayedCurrent(int group) const {
    if (PWR > 0.01)
        return ResistorRowInEffect(*this).ParallelGroups >= group ? WholeAmperes(MotorCurrent) : 0;
    // A vehicle without motors shows the current of a control-coupled motored neighbour; the
    // neighbour at end 2 wins when both qualify.
    std::int32_t shown = 0;
    for (int end = 1; end <= 2; ++end) {
        const TMoverParameters* neighbour = NeighbourAt(end);
        if (HasFlags(Couplers[end].CouplerFlag, CouplerBit::Control) && neighbour != nullptr &&
            neighbour->PWR > 0.01)
            shown = neighbour->DisplayedCurrent(group);
    }
    return shown;
}
