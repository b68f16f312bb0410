// Driver controls of one vehicle: main and secondary controller, reverser, main switch, train
// and local brake, sander, anti-slip brake, brake release, overload reset and automatic relay.
// Each returns whether it acted; a refusal changes nothing. Controls the consist must follow
// hand their new state on through PassToCoupled, toward the side of the occupied cab.
#include "mover.h"

#include <cstdint>

namespace {

constexpr std::uint8_t LocalBrakeTop = 10; // highest local brake position

// Whether a train brake controller position acts electro-pneumatically along the consist.
bool IsElectroPneumatic(const TMoverParameters& v, int position) {
    return decltype(v.BrakePosTable)::Contains(position) &&
           v.BrakePosTable[position].BrakeMode == TBrakeSystem::ElectroPneumatic;
}

// Hands a control's new state on toward the side of the occupied cab.
bool Pass(TMoverParameters& v, const char* command, double value) {
    return v.PassToCoupled(command, value, v.CabSide);
}

// Hands both controller positions on; when the consist took them the controller step counts
// as made and the step timer the relay automation waits on starts again.
bool PassControllerPositions(TMoverParameters& v) {
    Pass(v, "MainCtrl", v.MCP);
    const bool taken = Pass(v, "ScndCtrl", v.SCP);
    if (taken)
        v.CtrlStepTimer = 0.0;
    return taken;
}

// The brake state of a pneumatic position: its effect travels along the brake pipe, so only
// the applying bit follows the controller, and not while the brake is cut out.
void SetPneumaticBrakeState(TMoverParameters& v, std::uint8_t state) {
    if ((v.BrakeState & BrakeStateBit::CutOut) == 0)
        v.BrakeState = state;
}

// The brake state of an electro-pneumatic position, handed on to the consist at once.
void SetElectroPneumaticBrakeState(TMoverParameters& v) {
    v.BrakeState = v.BCP > 0 ? BrakeStateBit::Applying : 0;
    Pass(v, "BrakeCtrl", v.BCP);
}

} // namespace

bool TMoverParameters::MainCtrlUp(std::uint8_t Rate) {
    if (MCPN == 0 || CabSide == 0)
        return false;
    bool stepped = false;
    if (MCP < MCPN) {
        if (Rate == 1) {
            ++MCP;
            stepped = true;
        } else if (Rate > 1) {
            switch (EngineType) {
            case TEngineType::NoEngine:
            case TEngineType::Dumb:
                // Rate single steps, each handed on by itself.
                stepped = MainCtrlUp(1) && MainCtrlUp(static_cast<std::uint8_t>(Rate - 1));
                break;
            case TEngineType::ElectricSeriesMotor:
                // Up through the resistance positions to the next one without resistance.
                while (StartingResistanceAt(MCP) > 0.0 && MainCtrlUp(1))
                    stepped = true;
                break;
            default:
                break;
            }
        }
    } else if (CoupledCtrl && SCP < SCPN) {
        // At the top of the main controller the coupled secondary controller follows.
        ++SCP;
        stepped = true;
    }
    return stepped && PassControllerPositions(*this);
}

bool TMoverParameters::MainCtrlDown(std::uint8_t Rate) {
    if (MCPN == 0 || CabSide == 0 || MCP == 0)
        return false;
    bool stepped = false;
    if (CoupledCtrl && SCP > 0) {
        // The coupled secondary controller runs down first.
        --SCP;
        stepped = true;
    } else if (Rate == 1) {
        --MCP;
        if (EngineType == TEngineType::ElectricSeriesMotor && MCP == 0)
            MCAP = 0; // the relay falls back with the controller at 0
        stepped = true;
    } else if (Rate > 1) {
        switch (EngineType) {
        case TEngineType::NoEngine:
        case TEngineType::Dumb:
            stepped = MainCtrlDown(1) && MainCtrlDown(static_cast<std::uint8_t>(Rate - 1));
            break;
        case TEngineType::ElectricSeriesMotor:
            // Down to the next lower position without resistance, or to 0.
            if (StartingResistanceAt(MCP) == 0.0)
                MainCtrlDown(1);
            while (StartingResistanceAt(MCP) > 0.0 && MainCtrlDown(1)) {
            }
            stepped = true;
            break;
        default:
            break;
        }
    }
    return stepped && PassControllerPositions(*this);
}

bool TMoverParameters::ScndCtrlUp(std::uint8_t Rate) {
    // A secondary controller coupled to the main one moves only with it.
    if (SCPN == 0 || CabSide == 0 || CoupledCtrl || SCP >= SCPN)
        return false;
    if (Rate == 1)
        ++SCP;
    else if (Rate > 1)
        SCP = SCPN;
    return PassControllerPositions(*this);
}

bool TMoverParameters::ScndCtrlDown(std::uint8_t Rate) {
    if (SCPN == 0 || CabSide == 0 || CoupledCtrl || SCP == 0)
        return false;
    if (Rate == 1)
        --SCP;
    else if (Rate > 1)
        SCP = 0;
    return PassControllerPositions(*this);
}

bool TMoverParameters::DirectionForward() {
    if (MCPN == 0 || ReverserPos >= 1 || MCP != 0)
        return false;
    ++ReverserPos;
    Pass(*this, "Direction", ReverserPos);
    return true;
}

bool TMoverParameters::DirectionBackward() {
    if (MCPN == 0 || ReverserPos <= -1 || MCP != 0)
        return false;
    --ReverserPos;
    Pass(*this, "Direction", ReverserPos);
    return true;
}

bool TMoverParameters::SwitchMain(bool State) {
    if (State == Mains || MCPN == 0)
        return false;
    // Closing needs the controllers at 0, the switch rested since it last moved and the
    // vehicle on the rails.
    if (State &&
        (MCP != 0 || SCP != 0 || !(MainsTimer > SCDelay) || (DmgFlag & DamageBit::Derailed) != 0))
        return false;
    Mains = State;
    MainsTimer = 0.0;
    // Passed after the change: closing reaches the consist, opening is refused by the pass.
    Pass(*this, "MainSwitch", State ? 1.0 : 0.0);
    if (!State)
        ChangeFlags(SoundEvents, SoundBit::Switch);
    return true;
}

bool TMoverParameters::BrakeLevelUp() {
    if (BCPN == 0 || BCP >= BCPN)
        return false;
    ++BCP;
    if (IsElectroPneumatic(*this, BCP))
        SetElectroPneumaticBrakeState(*this);
    else
        SetPneumaticBrakeState(*this, BrakeStateBit::Applying);
    return true;
}

bool TMoverParameters::BrakeLevelDown() {
    if (BCPN == 0)
        return false;
    // Below running (-1) only on an Oerlikon controller.
    const int lowest = BrakeType == TBrakeType::Oerlikon ? -1 : 0;
    if (BCP <= lowest)
        return false;
    --BCP;
    if (EmergencyBrake) {
        EmergencyBrake = false;
        Pass(*this, "Emergency_brake", 0.0);
    }
    if (IsElectroPneumatic(*this, BCP))
        SetElectroPneumaticBrakeState(*this);
    else
        SetPneumaticBrakeState(*this, 0);
    return true;
}

bool TMoverParameters::LocalBrakeUp(std::uint8_t Rate) {
    if (LBP >= LocalBrakeTop)
        return false;
    for (int step = 0; step < Rate && LBP < LocalBrakeTop; ++step)
        ++LBP;
    return true;
}

bool TMoverParameters::LocalBrakeDown() {
    if (LBP == 0)
        return false;
    --LBP;
    return true;
}

bool TMoverParameters::SandSwitch() {
    if (SandCap <= 0)
        return false;
    // The switch is worked also when the sander stays off for lack of sand.
    if (SandOn)
        SandOn = false;
    else if (SandLevel > 0.0)
        SandOn = true;
    return true;
}

bool TMoverParameters::AntiSlipBrake() {
    if (ASBType != TASBType::Manual)
        return false;
    // A short puff into the cylinder, 8 % of the maximum, while the brake is below 20 %.
    if (BrakePress < 0.2 * MaxBP)
        BrakePress += 0.08 * MaxBP;
    return true;
}

bool TMoverParameters::AntiSlipButton() {
    const bool sanded = SandSwitch();
    const bool braked = AntiSlipBrake();
    return sanded || braked;
}

bool TMoverParameters::BrakeRelease() {
    if (BCPN == 0 || (BrakeState & BrakeStateBit::CutOut) != 0)
        return false;
    return ChangeFlags(BrakeState, BrakeStateBit::ReleaseRequested);
}

bool TMoverParameters::ResetOverload() {
    if (EngineType != TEngineType::ElectricSeriesMotor || !OverloadTripped || MCAP != 0 || !Mains)
        return false;
    OverloadTripped = false;
    ChangeFlags(SoundEvents, SoundBit::Switch);
    ChangeFlags(SoundEvents, SoundBit::Relay);
    return true;
}

bool TMoverParameters::AutoRelayToggle() {
    // Only an optional relay can be switched; one that is always on, or none, cannot.
    if (AutoRelayType != TAutoRelayType::Optional)
        return false;
    AutoRelayOn = !AutoRelayOn;
    Pass(*this, "AutoRelaySwitch", AutoRelayOn ? 1.0 : 0.0);
    return true;
}
