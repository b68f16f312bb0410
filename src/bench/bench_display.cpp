// The display refresh of every tick: the texts of the labels that show the leading vehicle,
// the vehicles behind it, the last vehicle and the automatic driver, formatted from the
// tick's readings; and the energy meter.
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
    const TBenchReadings& r = Readings;
    const TVehicleReadings& leading = r.Front();
    const TLeadingReadings& front = r.Leading;
    const bool second = r.LastSlot >= 1;
    const TVehicleReadings& last = r.Last();

    // The current block shows the leading vehicle when it has power, otherwise the powered
    // vehicle with the highest slot; without power anywhere it keeps its texts.
    const auto showCurrentBlock = [this](const TTractionReadings& t, const std::string& name) {
        Labels.Label2 = name + "=" + R(t.MotorCurrent) + " A";
        Labels.Label3 = R(t.TractionForce / 1000.0) + " kN";
        Labels.Label13 = I(t.MCP);
        Labels.Label18 = I(t.SCP);
        Labels.Label20 = I(t.MCAP);
        Labels.Label21 = I(t.SCAP);
    };
    if (leading.Traction.Powered) {
        showCurrentBlock(leading.Traction, "I0");
    } else {
        for (int k = 1; k <= r.LastSlot; ++k) {
            const TTractionReadings& t = r.Vehicles[static_cast<std::size_t>(k)].Traction;
            if (t.Powered)
                showCurrentBlock(t, "I" + I(k));
        }
    }

    Labels.Label4 = R(leading.X) + " m";
    Labels.Label5 = R(SpeedometerKmh(leading)) + " km/h";
    Labels.Label6 = R(front.Acceleration) + " m/ss";
    Labels.Label9 = R(front.BrakeForce / 1000.0) + " kN";
    Labels.Label10 = R(front.MainReservoirPress) + " MPa";
    Labels.Label11 = R(leading.PipePress) + " MPa";
    Labels.Label12 = R(leading.BrakePress) + " MPa";
    Labels.Label14 = I(front.BCP);
    Labels.Label15 = I(front.LBP);
    Labels.Label16 = I(front.Ammeter1);
    Labels.Label17 = I(front.Ammeter2);
    Labels.Label19 = leading.WheelSlip ? "Poslizg!" : " ";
    Labels.Label22 = R(r.Vehicles[1].X) + " m";
    if (second) {
        Labels.Label23 = R(SpeedometerKmh(r.Vehicles[1])) + " km/h";
        Labels.Label24 = R(front.GapBehind) + " m";
    }
    Labels.Label25 = R(front.WheelRevs) + " 1/s";
    Labels.Label28 = R(r.Vehicles[2].X) + " m";
    if (r.LastSlot >= 2)
        Labels.Label29 = R(SpeedometerKmh(r.Vehicles[2])) + " km/h";
    Labels.Label30 = R(front.dpLocalValve / dt) + " MPa/s";
    Labels.Label31 = R(front.dpBrake / dt) + " MPa/s";
    Labels.Label32 = R(front.dpMainValve / dt) + " MPa/s";
    Labels.Label33 = R(front.dpPipe / dt) + " MPa/s";
    if (second)
        Labels.Label34 = R(last.PipePress) + " MPa";
    Labels.Label35 = R(r.Vehicles[3].X) + " m";
    if (second) {
        Labels.Label36 = R(SpeedometerKmh(last)) + " km/h";
        Labels.Label37 = R(last.CouplerForce[1] / 1000.0) + " kN";
        Labels.Label38 = R(last.BrakePress) + " MPa";
    }
    Labels.Label39 = R(front.MotorPower / 1000.0) + " kW";
    Labels.Label40 = FormatInt3(static_cast<std::int32_t>(r.EnergyKWh)) + " kWh";
    Labels.Label41Visible = front.SandOn;
    if (r.Driver.Present) {
        Labels.Label42 = R(r.Driver.AccDesired) + " m/ss";
        Labels.Label43 = R(r.Driver.VelDesired) + " km/h";
    }
    if (second)
        Labels.Label44 = R(last.X) + " m";
    Labels.Label45 = I(front.ReverserPos);
    if (r.Driver.Present) {
        Labels.Label46 = I(r.Driver.Order);
        Labels.Label47 = I(r.Driver.OrderIndex);
    }
    Labels.Label48 = I(front.Mains ? 1 : 0);
    Labels.Label51 = front.Command;
    Labels.Label52 = R(front.CommandValue1);
    Labels.lczas = R(r.SimTime) + " s";
}
