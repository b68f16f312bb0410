// The readings of a tick, taken from the consist and the driver once the tick has run.
#include "bench.h"

namespace {

constexpr double KmhPerMs = 3.6;

TTractionReadings TractionOf(const TMoverParameters& v) {
    return {v.PWR > 0.0, v.MotorCurrent, v.TotalCurrent, v.TractionForce,
            v.MCP,       v.SCP,          v.MCAP,         v.SCAP};
}

} // namespace

void TBench::TakeReadings(bool countEvents) {
    Readings.SimTime = SimTime;
    Readings.EnergyKWh = EnergyKWh;
    Readings.LastSlot = VehicleCounter;

    TTickEvents events;
    for (int k = 0; k <= VehicleCounter; ++k) {
        // Every counted slot holds a vehicle once the consist is loaded; one that does not
        // reads as at rest.
        if (!Consist[k])
            continue;
        const TMoverParameters& v = *Consist[k];
        const auto slot = static_cast<std::size_t>(k);
        TVehicleReadings& now = Readings.Vehicles[slot];
        const bool wasTripped = now.OverloadTripped;
        const bool wasDerailed = now.Derailed;
        const bool wasCoupledBehind = now.CoupledBehind;

        now.X = Consist.Positions[slot].X;
        now.SpeedKmh = v.Velocity * KmhPerMs;
        now.ForceStepSpeedKmh = v.SpeedKmh;
        now.PipePress = v.PipePress;
        now.BrakePress = v.BrakePress;
        now.CouplerForce = Consist.ForceStepCouplerForces[slot];
        now.Traction = TractionOf(v);
        now.OverloadTripped = v.OverloadTripped;
        now.Derailed = (v.DmgFlag & DamageBit::Derailed) != 0;
        now.WheelSlip = v.WheelSlip;
        now.CoupledBehind = k < VehicleCounter && v.Couplers[2].CouplerFlag != 0;

        if (!countEvents)
            continue;
        events.WheelSlip = events.WheelSlip || now.WheelSlip;
        events.OverloadTrips += now.OverloadTripped && !wasTripped ? 1 : 0;
        events.Derailments += now.Derailed && !wasDerailed ? 1 : 0;
        // A coupling breaks when the link behind a vehicle loses all its connections.
        events.CouplerBreaks += wasCoupledBehind && !now.CoupledBehind ? 1 : 0;
    }
    Readings.Events = events;

    const TMoverParameters& leading = *Consist[0];
    TLeadingReadings& front = Readings.Leading;
    front.FrontX = Consist.Positions[0].X + leading.Dim.L / 2.0;
    front.Acceleration = leading.Acceleration;
    front.BrakeForce = leading.BrakeForce;
    front.ShoeForce = leading.ShoeForce;
    front.MainReservoirPress = leading.MainReservoirPress;
    front.dpLocalValve = leading.dpLocalValve;
    front.dpBrake = leading.dpBrake;
    front.dpMainValve = leading.dpMainValve;
    front.dpPipe = leading.dpPipe;
    front.WheelRevs = leading.WheelRevs;
    front.MotorPower = leading.MotorPower;
    // The gap from the places the vehicles hold, those of the start of the tick.
    const TMoverParameters* second = VehicleCounter >= 1 ? Consist[1].get() : nullptr;
    front.GapBehind =
        second ? EndDistance(leading.Loc, second->Loc, leading.Dim, second->Dim) : 0.0;
    front.BCP = leading.BCP;
    front.LBP = leading.LBP;
    front.Ammeter1 = leading.DisplayedCurrent(1);
    front.Ammeter2 = leading.DisplayedCurrent(2);
    front.ReverserPos = leading.ReverserPos;
    front.Mains = leading.Mains;
    front.SandOn = leading.SandOn;
    front.Command = leading.CommandSlot.Command;
    front.CommandValue1 = leading.CommandSlot.CVal1;

    TDriverReadings& driver = Readings.Driver;
    driver.Present = Driver != nullptr;
    if (Driver) {
        driver.AutoDrive = Driver->AutoDrive;
        driver.Order = Driver->CurrentOrder();
        driver.OrderIndex = Driver->OrderIndex;
        driver.VelDesired = Driver->VelDesired;
        driver.AccDesired = Driver->AccDesired;
    }
}
