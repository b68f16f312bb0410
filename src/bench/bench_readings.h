// The readings of one tick: everything the bench shows, logs and reports about the consist and
// the driver, taken once at the end of the tick. The display, the bench log and every front end
// (the headless runner, charts, batches) read these instead of the model's fields.
#pragma once

#include "consist.h"
#include "mctools.h"

#include <array>
#include <cstdint>
#include <string>

// The traction block of one vehicle: what its ammeter, force gauge and step indicators show.
struct TTractionReadings {
    bool Powered = false;       // the vehicle has rated power of its own
    double MotorCurrent = 0.0;  // A, one motor branch, signed
    double TotalCurrent = 0.0;  // A, all branches
    double TractionForce = 0.0; // N
    std::int32_t MCP = 0;       // main controller position
    std::int32_t SCP = 0;       // secondary controller position
    std::int32_t MCAP = 0;      // main controller position in effect (resistor row)
    std::int32_t SCAP = 0;      // secondary position in effect (field-shunt row)
};

// One vehicle of the consist at the end of the tick.
struct TVehicleReadings {
    double X = 0.0;                 // m, the slot's place on the track after the tick's move
    double SpeedKmh = 0.0;          // km/h, signed (negative toward -X), at the end of the tick
    double ForceStepSpeedKmh = 0.0; // km/h, absolute, as the tick's force step found it
    double PipePress = 0.0;         // MPa, brake pipe
    double BrakePress = 0.0;        // MPa, brake cylinders
    TIndexedArray<double, 1, 2> CouplerForce{}; // N, per end, of the tick's force step
    TTractionReadings Traction;
    bool OverloadTripped = false; // the overload relay is open
    bool Derailed = false;        // the vehicle has left the rails
    bool WheelSlip = false;       // its wheels slip or are locked
    bool CoupledBehind = false;   // the link to the vehicle behind holds some connection
};

// The leading vehicle's further state, beyond what every vehicle reports.
struct TLeadingReadings {
    double FrontX = 0.0;             // m, the place of its end 1: the front of the consist
    double Acceleration = 0.0;       // m/s²
    double BrakeForce = 0.0;         // N
    double ShoeForce = 0.0;          // N, friction force at one brake shoe
    double MainReservoirPress = 0.0; // MPa
    double dpLocalValve = 0.0;       // MPa over the tick, local valve
    double dpBrake = 0.0;            // MPa over the tick, brake cylinders
    double dpMainValve = 0.0;        // MPa over the tick, brake pipe from the driver's valve
    double dpPipe = 0.0;             // MPa over the tick, brake pipe from the neighbours
    double WheelRevs = 0.0;          // rev/s
    double MotorPower = 0.0;         // W
    double GapBehind = 0.0;          // m, to the vehicle behind, from the places both held at the
                                     // start of the tick; 0 without one
    std::int32_t BCP = 0;            // train-brake position, -1..10
    std::int32_t LBP = 0;            // local brake position
    std::int32_t Ammeter1 = 0;       // A, ammeter of motor group 1
    std::int32_t Ammeter2 = 0;       // A, ammeter of motor group 2
    std::int32_t ReverserPos = 0;    // -1 backward, 0 neutral, +1 forward
    bool Mains = false;              // main switch closed
    bool SandOn = false;             // sander running
    std::string Command;             // the command in its slot; empty for none
    double CommandValue1 = 0.0;      // that command's first value
};

// The automatic driver of the leading vehicle.
struct TDriverReadings {
    bool Present = false;        // a driver exists (from Start on)
    bool AutoDrive = false;      // the driver is in control
    std::uint8_t Order = 0;      // its current order code
    std::uint8_t OrderIndex = 0; // the index of that order in the list
    double VelDesired = 0.0;     // km/h, the speed it regulates to
    double AccDesired = 0.0;     // m/s², the acceleration it aims at
};

// What happened anywhere in the consist during the tick, each counted on its rising edge.
struct TTickEvents {
    std::int32_t OverloadTrips = 0; // overload relays that opened
    std::int32_t Derailments = 0;   // vehicles that left the rails
    std::int32_t CouplerBreaks = 0; // links behind a vehicle that lost every connection
    bool WheelSlip = false;         // some vehicle's wheels slipped during the tick
};

// The speed a vehicle's speedometer shows, km/h: the force step's speed with the sign of the
// motion at the end of the tick.
inline double SpeedometerKmh(const TVehicleReadings& vehicle) {
    return SignOf(vehicle.SpeedKmh) * vehicle.ForceStepSpeedKmh;
}

struct TBenchReadings {
    double SimTime = 0.0;      // s, simulated time after the tick
    double EnergyKWh = 0.0;    // kWh, traction energy the leading vehicle has drawn
    std::int32_t LastSlot = 0; // the slot of the last vehicle; Vehicles beyond it stay at rest
    std::array<TVehicleReadings, TConsist::Capacity> Vehicles{};
    TLeadingReadings Leading;
    TDriverReadings Driver;
    TTickEvents Events;

    const TVehicleReadings& Front() const { return Vehicles[0]; }
    const TVehicleReadings& Last() const { return Vehicles[static_cast<std::size_t>(LastSlot)]; }
};
