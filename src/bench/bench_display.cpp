// The display refresh of every tick: the texts of the labels that show the leading vehicle,
// the vehicles behind it, the last vehicle and the automatic driver, formatted from the
// tick's readings; and the energy meter.
#include "bench.h"

#include <string_view>

namespace {

// Appends a real in the display's auto format of 8 characters or more, and its unit. Labels
// keep their storage from tick to tick, so this takes no heap once the texts have settled.
void AppendReal(std::string& label, double x, std::string_view unit) {
    const TRealAutoText text = RealAutoText(0, x);
    label.append(text.Chars.data(), text.Length).append(unit);
}

// Writes the label anew: the real and its unit.
void ShowReal(std::string& label, double x, std::string_view unit) {
    label.clear();
    AppendReal(label, x, unit);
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
        Labels.Label2.assign(name).append("=");
        AppendReal(Labels.Label2, t.MotorCurrent, " A");
        ShowReal(Labels.Label3, t.TractionForce / 1000.0, " kN");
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

    ShowReal(Labels.Label4, leading.X, " m");
    ShowReal(Labels.Label5, SpeedometerKmh(leading), " km/h");
    ShowReal(Labels.Label6, front.Acceleration, " m/ss");
    ShowReal(Labels.Label9, front.BrakeForce / 1000.0, " kN");
    ShowReal(Labels.Label10, front.MainReservoirPress, " MPa");
    ShowReal(Labels.Label11, leading.PipePress, " MPa");
    ShowReal(Labels.Label12, leading.BrakePress, " MPa");
    Labels.Label14 = I(front.BCP);
    Labels.Label15 = I(front.LBP);
    Labels.Label16 = I(front.Ammeter1);
    Labels.Label17 = I(front.Ammeter2);
    Labels.Label19 = leading.WheelSlip ? "Poslizg!" : " ";
    ShowReal(Labels.Label22, r.Vehicles[1].X, " m");
    if (second) {
        ShowReal(Labels.Label23, SpeedometerKmh(r.Vehicles[1]), " km/h");
        ShowReal(Labels.Label24, front.GapBehind, " m");
    }
    ShowReal(Labels.Label25, front.WheelRevs, " 1/s");
    ShowReal(Labels.Label28, r.Vehicles[2].X, " m");
    if (r.LastSlot >= 2)
        ShowReal(Labels.Label29, SpeedometerKmh(r.Vehicles[2]), " km/h");
    ShowReal(Labels.Label30, front.dpLocalValve / dt, " MPa/s");
    ShowReal(Labels.Label31, front.dpBrake / dt, " MPa/s");
    ShowReal(Labels.Label32, front.dpMainValve / dt, " MPa/s");
    ShowReal(Labels.Label33, front.dpPipe / dt, " MPa/s");
    if (second)
        ShowReal(Labels.Label34, last.PipePress, " MPa");
    ShowReal(Labels.Label35, r.Vehicles[3].X, " m");
    if (second) {
        ShowReal(Labels.Label36, SpeedometerKmh(last), " km/h");
        ShowReal(Labels.Label37, last.CouplerForce[1] / 1000.0, " kN");
        ShowReal(Labels.Label38, last.BrakePress, " MPa");
    }
    ShowReal(Labels.Label39, front.MotorPower / 1000.0, " kW");
    Labels.Label40 = FormatInt3(static_cast<std::int32_t>(r.EnergyKWh)) + " kWh";
    Labels.Label41Visible = front.SandOn;
    if (r.Driver.Present) {
        ShowReal(Labels.Label42, r.Driver.AccDesired, " m/ss");
        ShowReal(Labels.Label43, r.Driver.VelDesired, " km/h");
    }
    if (second)
        ShowReal(Labels.Label44, last.X, " m");
    Labels.Label45 = I(front.ReverserPos);
    if (r.Driver.Present) {
        Labels.Label46 = I(r.Driver.Order);
        Labels.Label47 = I(r.Driver.OrderIndex);
    }
    Labels.Label48 = I(front.Mains ? 1 : 0);
    Labels.Label51 = front.Command;
    ShowReal(Labels.Label52, front.CommandValue1, "");
    ShowReal(Labels.lczas, r.SimTime, " s");
}
