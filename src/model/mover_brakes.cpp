// The air brake of one vehicle: compressor and main reservoir, brake pipe joined to the
// coupled neighbours, auxiliary reservoir and brake cylinders. Pressures in MPa; air
// quantities as pressure × 10 × volume.
#include "mover.h"

namespace {

// A table pressure of -1 means the position leaves that pressure alone.
constexpr double LeaveAlone = -1.0;

// A pneumatic cylinder moves toward its target at a rate that reaches it in this time, s.
constexpr double CylinderFillTime = 10.0;

// The emergency valve vents the pipe exponentially at this rate, 1/s (time constant 0.1 s).
constexpr double EmergencyVentRate = 10.0;

// The motors switch to dynamic braking above this share of MaxBP and back below the lower one.
constexpr double DynamicBrakeOnShare = 0.2;
constexpr double DynamicBrakeOffShare = 0.1;

// Air quantity per MPa and unit of volume.
constexpr double AirPerPressVolume = 10.0;

} // namespace

double TMoverParameters::PipeBrakeShare() const {
    if (!(PipePressSpan > 0.0))
        return 0.0;
    return (HiPP - MaxOf(LoPP, MinOf(HiPP, PipePress))) / PipePressSpan;
}

double TMoverParameters::AuxReservoirPress() const {
    if (!(BrakeCylVolume > 0.0))
        return 0.0;
    return AuxReservoirAir / (AirPerPressVolume * BrakeCylVolume);
}

void TMoverParameters::RaiseBrakePress(double target, double dp) {
    if (BrakePress + dp >= target)
        BrakePress = target;
    else
        BrakePress += dp;
    if (DynamicBrakeType != TDynamicBrakeType::Switch && BrakePress > DynamicBrakeOnShare * MaxBP)
        DynamicBraking = true;
}

void TMoverParameters::LowerBrakePress(double target, double dp) {
    if (BrakePress - dp <= target)
        BrakePress = target;
    else
        BrakePress -= dp;
    if (DynamicBrakeType != TDynamicBrakeType::Switch && BrakePress < DynamicBrakeOffShare * MaxBP)
        DynamicBraking = false;
}

double TMoverParameters::BrakeDelay(bool applying) const {
    const int pair = BrakeDelaySet != 0 ? 1 : 0;
    return BDelay[1 + (applying ? 1 : 0) + 2 * pair];
}

double TMoverParameters::BrakeDelayDivisor() const {
    return BrakeDelay((BrakeState & BrakeStateBit::Applying) != 0) + 1.0;
}

void TMoverParameters::RefreshMainReservoirPress() {
    if (Vv > 0.0) {
        MainReservoirPress = MainReservoirAir / (AirPerPressVolume * Vv);
    } else {
        MainReservoirPress = 0.0;
        CompressorRunning = false;
    }
}

void TMoverParameters::UpdateCompressor(double dt) {
    if (!(Vv > 0.0))
        return;
    // Hysteresis: cut in below MinCP once the main switch has been closed for SCDelay, cut out
    // above MaxCP or when the main switch opens.
    if (!CompressorRunning && MainReservoirPress < MinCP && Mains && MainsTimer > SCDelay) {
        CompressorRunning = true;
        MainsTimer = 0.0;
    }
    if (MainReservoirPress > MaxCP || !Mains)
        CompressorRunning = false;
    // The delivery falls linearly with the reservoir pressure: twice CompressorSpeed into an
    // empty reservoir, CompressorSpeed at MaxCP. Without a cut-out pressure there is no such
    // line and the compressor delivers nothing.
    if (CompressorRunning && MaxCP > 0.0)
        MainReservoirAir += dt * CompressorSpeed * (2.0 * MaxCP - MainReservoirPress) / MaxCP;
}

void TMoverParameters::UpdateBrakeCylinder(double dt) {
    dpLocalValve = 0.0;
    dpBrake = 0.0;
    if (!(MaxBP > 0.0) || (BrakeState & BrakeStateBit::CutOut) != 0)
        return;

    // The hydraulic local brake sets the cylinder pressure directly.
    if (LocalBrake == TLocalBrake::HydraulicBrake && BrakeState == 0)
        BrakePress = LocalBrakeShare() * MaxBP;

    const TBrakePosRow& row = BrakePosTable[BCP];
    if (row.BrakeMode == TBrakeSystem::ElectroPneumatic && Mains &&
        row.CylPressTarget != LeaveAlone) {
        // The electro-pneumatic valve fills the cylinder from the main reservoir toward the
        // position's pressure, never above what the reservoir holds.
        const double target = MinOf(row.CylPressTarget, MainReservoirPress);
        dpBrake = (target - BrakePress) * row.FillRate * dt / BrakeDelayDivisor();
        if (dpBrake > 0.0)
            MainReservoirAir -= AirPerPressVolume * dpBrake * BrakeCylVolume;
        BrakePress += dpBrake;
    }
    if (row.BrakeMode == TBrakeSystem::Pneumatic) {
        // The distributor follows the larger of the pipe's and the local brake's demand; a
        // requested release empties the cylinder whatever the pipe says.
        const double ratio = (BrakeState & BrakeStateBit::ReleaseRequested) != 0
                                 ? 0.0
                                 : MaxOf(PipeBrakeShare(), LocalBrakeShare());
        const double target = ratio * MaxBP;
        // Filling needs an auxiliary reservoir above half the maximum cylinder pressure (the
        // 0.1 keeps the quotient finite for a cylinder of no volume); the filling does not
        // draw the reservoir down.
        if (target > BrakePress &&
            MaxBP / 2.0 < AuxReservoirAir / (AirPerPressVolume * BrakeCylVolume + 0.1)) {
            dpBrake = ratio * MaxBP * dt / CylinderFillTime;
            RaiseBrakePress(target, dpBrake);
        }
        if (target < BrakePress) {
            dpBrake = (1.0 - ratio) * MaxBP * dt / CylinderFillTime;
            LowerBrakePress(target, dpBrake);
        }
    }
}

void TMoverParameters::UpdateBrakePipe(double dt) {
    dpMainValve = 0.0;
    if (HiPP > 0.0) {
        // The driver's valve moves the pipe toward the position's pressure, filling it from the
        // main reservoir and never above what the reservoir holds.
        if (BCPN > 0 && BrakePosTable[BCP].PipePressTarget != LeaveAlone) {
            const TBrakePosRow& row = BrakePosTable[BCP];
            const double target = MinOf(row.PipePressTarget, MainReservoirPress);
            dpMainValve = (target - PipePress) * row.FillRate * dt / BrakeDelayDivisor();
            if (dpMainValve > 0.0)
                MainReservoirAir -= AirPerPressVolume * dpMainValve * BrakeCylVolume;
            PipePress += dpMainValve;
        }
        if (EmergencyBrake) {
            dpMainValve = -EmergencyVentRate * PipePress * dt;
            PipePress += dpMainValve;
            if (PipePress < 0.0)
                PipePress = 0.0;
        }

        // The pipe equalises with the pipes joined at either end; a neighbour already updated
        // in this tick contributes its new pressure.
        dpPipe = 0.0;
        for (int end = 1; end <= 2; ++end) {
            const TMoverParameters* const neighbour = NeighbourAt(end);
            if ((Couplers[end].CouplerFlag & CouplerBit::BrakePipe) != 0 && neighbour != nullptr)
                dpPipe += (neighbour->PipePress - PipePress) * dt;
        }

        // The auxiliary reservoir is charged from the pipe, never discharged into it.
        double dpAux = 0.0;
        const double auxPress = AuxReservoirPress();
        if (auxPress < PipePress) {
            dpAux = (PipePress - auxPress) * dt;
            AuxReservoirAir += dpAux * AirPerPressVolume * BrakeCylVolume;
        }
        PipePress += dpPipe - dpAux;
        if (PipePress < 0.0)
            PipePress = 0.0;
    }
    if (MainReservoirAir < 0.0)
        MainReservoirAir = 0.0;
}

// Here beside its four stages, and flattened: the compiler runs them in line, without a call
// each, once per vehicle and tick.
[[gnu::flatten]] void TMoverParameters::BrakeStep(double dt) {
    // The reservoir pressure is refreshed once, from the air at the start of the step: the
    // compressor, the cylinder and the pipe all see that pressure while they change the air.
    RefreshMainReservoirPress();
    UpdateCompressor(dt);
    UpdateBrakeCylinder(dt);
    UpdateBrakePipe(dt);
}
