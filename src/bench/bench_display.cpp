// The display refresh of every tick: the texts of the labels that show the leading vehicle,
// the vehicles behind it, the last vehicle and the automatic driver, and the energy meter.
#include "bench.h"

namespace {

// R(x): a real in the display's auto format of 8 characters or more.
std::string R(double x) {
    return FormatRealAuto(0, x);
}

// I(n): an integer in decimal without blanks.
std::string I(std::int32_t n) {
    return std::to_string(n);
}

} // namespace

void TBench::AdvanceEnergyMeter() {
    // Traction power of the leading vehicle, W, over the tick, into kWh.
    EnergyKWh += Consist[0]->MotorPower * SecondsPerTick() / 3600000.0;
}

void TBench::RefreshDisplay() {
    const double dt = SecondsPerTick();
    const TMoverParameters& leading = *Consist[0];
    const TMoverParameters* second = VehicleCounter >= 1 ? Consist[1].get() : nullptr;
    const TMoverParameters& last = *Consist[static_cast<std::size_t>(VehicleCounter)];

    // The current block shows the leading vehicle when it has power, otherwise the powered
    // vehicle with the highest slot; without power anywhere it keeps its texts.
    const auto showCurrentBlock = [this](const TMoverParameters& v, const std::string& name) {
        Labels.Label2 = name + "=" + R(v.MotorCurrent) + " A";
        Labels.Label3 = R(v.TractionForce / 1000.0) + " kN";
        Labels.Label13 = I(v.MCP);
        Labels.Label18 = I(v.SCP);
        Labels.Label20 = I(v.MCAP);
        Labels.Label21 = I(v.SCAP);
    };
    if (leading.PWR > 0.0) {
        showCurrentBlock(leading, "I0");
    } else {
        for (int k = 1; k <= VehicleCounter; ++k)
            if (Consist[static_cast<std::size_t>(k)]->PWR > 0.0)
                showCurrentBlock(*Consist[static_cast<std::size_t>(k)], "I" + I(k));
    }

    Labels.Label4 = R(Positions[0].X) + " m";
    Labels.Label5 = R(leading.SignedSpeedKmh()) + " km/h";
    Labels.Label6 = R(leading.Acceleration) + " m/ss";
    Labels.Label9 = R(leading.BrakeForce / 1000.0) + " kN";
    Labels.Label10 = R(leading.MainReservoirPress) + " MPa";
    Labels.Label11 = R(leading.PipePress) + " MPa";
    Labels.Label12 = R(leading.BrakePress) + " MPa";
    Labels.Label14 = I(leading.BCP);
    Labels.Label15 = I(leading.LBP);
    Labels.Label16 = I(leading.DisplayedCurrent(1));
    Labels.Label17 = I(leading.DisplayedCurrent(2));
    Labels.Label19 = leading.WheelSlip ? "Poslizg!" : " ";
    Labels.Label22 = R(Positions[1].X) + " m";
    if (second) {
        Labels.Label23 = R(second->SignedSpeedKmh()) + " km/h";
        // The gap from the places the vehicles hold, those of the start of the tick.
        Labels.Label24 = R(EndDistance(leading.Loc, second->Loc, leading.Dim, second->Dim)) + " m";
    }
    Labels.Label25 = R(leading.WheelRevs) + " 1/s";
    Labels.Label28 = R(Positions[2].X) + " m";
    if (VehicleCounter >= 2)
        Labels.Label29 = R(Consist[2]->SignedSpeedKmh()) + " km/h";
    Labels.Label30 = R(leading.dpLocalValve / dt) + " MPa/s";
    Labels.Label31 = R(leading.dpBrake / dt) + " MPa/s";
    Labels.Label32 = R(leading.dpMainValve / dt) + " MPa/s";
    Labels.Label33 = R(leading.dpPipe / dt) + " MPa/s";
    if (second)
        Labels.Label34 = R(last.PipePress) + " MPa";
    Labels.Label35 = R(Positions[3].X) + " m";
    if (second) {
        Labels.Label36 = R(last.SignedSpeedKmh()) + " km/h";
        Labels.Label37 =
            R(ForceStepCouplerForces[static_cast<std::size_t>(VehicleCounter)][1] / 1000.0) + " kN";
        Labels.Label38 = R(last.BrakePress) + " MPa";
    }
    Labels.Label39 = R(leading.MotorPower / 1000.0) + " kW";
    Labels.Label40 = FormatInt3(static_cast<std::int32_t>(EnergyKWh)) + " kWh";
    Labels.Label41Visible = leading.SandOn;
    if (Driver) {
        Labels.Label42 = R(Driver->AccDesired) + " m/ss";
        Labels.Label43 = R(Driver->VelDesired) + " km/h";
    }
    if (second)
        Labels.Label44 = R(Positions[static_cast<std::size_t>(VehicleCounter)].X) + " m";
    Labels.Label45 = I(leading.ReverserPos);
    if (Driver) {
        Labels.Label46 = I(Driver->CurrentOrder());
        Labels.Label47 = I(Driver->OrderIndex);
    }
    Labels.Label48 = I(leading.Mains ? 1 : 0);
    Labels.Label51 = leading.CommandSlot.Command;
    Labels.Label52 = R(leading.CommandSlot.CVal1);
    Labels.lczas = R(SimTime) + " s";
}
