// The relay automation of a series-motor vehicle: moves the starting-resistor step and the
// field-shunt step in effect toward the driver's controllers, one timed step at a time.
#include "mover.h"

#include <cmath>
#include <cstdint>

namespace {

// The highest field-shunt step in effect: the secondary controller's top, within the motor
// table (a file without a motor table may declare more steps than the table holds).
int LastShuntStep(const TMoverParameters& v) {
    return v.SCPN < decltype(v.MotorParam)::LastIndex ? v.SCPN : decltype(v.MotorParam)::LastIndex;
}

// One field-shunt step toward SCP. Following relays take every step; an automatic relay
// weakens the field further only once the current has fallen below the step-up current.
bool StepShunt(TMoverParameters& v) {
    const bool automatic = v.AutoRelayOn && v.MotorParam[v.SCAP].AutoSwitch != 0;
    const bool currentLow = std::fabs(v.MotorCurrent) < v.IminActive;
    if (v.SCAP > v.SCP) {
        --v.SCAP;
        return true;
    }
    if (v.SCP > v.SCAP && v.SCAP < LastShuntStep(v) && (!automatic || currentLow)) {
        ++v.SCAP;
        return true;
    }
    return false;
}

// One starting-resistor step toward MCP. Following relays take every step; an automatic relay
// steps up only once the current has fallen below the step-up current, also through further
// rows that belong to the handle position already reached.
bool StepResistor(TMoverParameters& v) {
    const int k = v.MCAP;
    const TResistorStep& row = v.RList[k];
    const bool automatic = v.AutoRelayOn && row.AutoSwitch != 0;
    const bool lastRow = k >= v.RListSize;
    if (row.ControllerPos > v.MCP) {
        if (k == 0)
            return false;
        --v.MCAP;
        return true;
    }
    bool wantsUp = row.ControllerPos < v.MCP;
    if (automatic) {
        const bool samePositionFollows =
            row.ControllerPos == v.MCP && !lastRow && v.RList[k + 1].ControllerPos == v.MCP;
        wantsUp = (wantsUp || samePositionFollows) && std::fabs(v.MotorCurrent) < v.IminActive;
    }
    // A list that ends below the controller's top stays on its last row.
    if (!wantsUp || lastRow)
        return false;
    ++v.MCAP;
    return true;
}

} // namespace

bool TMoverParameters::AutoRelayStep() {
    if (!Mains)
        return false;
    bool changed = false;

    // The line contactor closes once the controller has stood at 1 for the start delay.
    if (StartDelayPending && MCP == 1 && MCAP == 1 && CtrlStepTimer > IniCDelay) {
        StartDelayPending = false;
        ChangeFlags(SoundEvents, SoundBit::Switch);
        ChangeFlags(SoundEvents, SoundBit::Relay);
    }

    if (CtrlStepTimer > SCDelay && !StartDelayPending) {
        // At 0 the contactor is armed to wait again at the next start.
        if (MCP == 0)
            StartDelayPending = true;
        // Once no starting resistance is left (or the list has run out) the field shunts take
        // over, as long as any shunting is asked for or still in effect. Coupled controllers
        // run through the whole list first.
        const int k = MCAP;
        const bool noResistanceLeft = RList[k].R == 0.0 && !CoupledCtrl;
        const bool shuntStage = (noResistanceLeft || k == RListSize) && (SCAP > 0 || SCP > 0);
        changed = shuntStage ? StepShunt(*this) : StepResistor(*this);
    } else if (MCP > 1 && MCAP > 0 && StartDelayPending) {
        // Notching up before the line contactor has closed drops the circuit.
        MCAP = 0;
        changed = true;
    } else if (MCP == 1 && MCAP == 0) {
        // The first row is engaged at once; the timer keeps running for the start delay.
        if (RListSize >= 1)
            MCAP = 1;
    } else if (MCP == 0 && MCAP > 0) {
        --MCAP;
        changed = true;
    }

    if (changed)
        CtrlStepTimer = 0.0;
    return changed;
}
