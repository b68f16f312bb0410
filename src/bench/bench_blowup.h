// A run that went numerically unstable: the first reading of a tick that is no finite number,
// which vehicle and quantity it was, when, and the likely cause found in the consist. The bench
// stops at it; every front end phrases it in its own words from these parts.
#pragma once

#include "bench_readings.h"
#include "consist.h"

#include <cstdint>
#include <optional>
#include <string>

// One real of the readings, as the bench names it to the operator.
enum class TReadingQuantity : std::uint8_t {
    SimulatedTime, // the bench's clock, no vehicle's
    // every vehicle
    CouplerForceEnd1,
    CouplerForceEnd2,
    TractionForce,
    MotorCurrent,
    TotalCurrent,
    Speed,
    ForceStepSpeed,
    Position,
    BrakePipePressure,
    BrakeCylinderPressure,
    // the leading vehicle
    Acceleration,
    BrakeForce,
    ShoeForce,
    MotorPower,
    WheelRevs,
    FrontPosition,
    GapBehind,
    MainReservoirPressure,
    LocalValveChange,
    BrakeCylinderChange,
    MainValveChange,
    PipeChange,
    CommandValue,
    EnergyDrawn,
    DriverSpeed,
    DriverAcceleration,
};

// The quantity in words, for a sentence: "speed", "coupler force at end 2", "brake pipe
// pressure".
const char* QuantityWords(TReadingQuantity quantity);

// The first real of the readings that is no finite number.
struct TNonFiniteReading {
    static constexpr int NoVehicle = -1;
    int Slot = NoVehicle; // the vehicle whose reading it is; NoVehicle for the bench's clock
    TReadingQuantity Quantity = TReadingQuantity::SimulatedTime;
};

// Looks at every real of the readings, vehicles 0..LastSlot, in a fixed order: the bench's
// clock, then slot by slot the forces of the force step, the motion and the air, with the
// leading vehicle's further readings and its driver's after its own. Empty while all are
// finite. Called once a tick: a handful of tests per vehicle.
std::optional<TNonFiniteReading> FirstNonFinite(const TBenchReadings& readings);

// What most likely made the numbers run away.
enum class TBlowUpCauseKind : std::uint8_t {
    // A link's springs or damper are beyond what the explicit step can follow for the vehicles
    // it joins: the step is stable only while (k dt² + c dt) / m < 3, with k the spring, c the
    // damping and m the reduced mass of the link (about the lighter vehicle's mass).
    StiffLink,
    // A figure of the vehicle's file so large (1e150 or more) that the model's products of it
    // overflow.
    ValueOutOfRange,
    // A link's damping factor beta is below 0, so the damper feeds energy in.
    NegativeDamping,
    // The vehicle weighs less than 1 t: M= takes kilograms, and a mass typed in tonnes makes
    // every force far too strong for it.
    LightVehicle,
};

// Vehicles lighter than this, kg, are named as a likely cause of a blow-up.
constexpr double LightVehicleMassKg = 1000.0;
// A file figure of this magnitude or more is out of the model's range: its square overflows.
constexpr double OutOfRangeMagnitude = 1e150;
// The explicit step of the consist is stable while (k dt² + c dt) / m stays below this.
constexpr double StableStepLimit = 3.0;

struct TBlowUpCause {
    TBlowUpCauseKind Kind = TBlowUpCauseKind::LightVehicle;
    int Slot = 0;         // the vehicle it concerns: for a link, the lighter of the two
    std::string TypeName; // its type
    double MassKg = 0.0;  // its mass
    int End = 0;          // StiffLink, NegativeDamping: the end of that vehicle the link is at
    // StiffLink: the parts of the link that are too strong for the step, 0 for the others:
    // each spring and the damper that is too strong on its own or, when only together they
    // are (Together), the stiffer spring and the damper.
    double CouplerStiffness = 0.0; // N/m, the link's coupler spring
    double BufferStiffness = 0.0;  // N/m, its buffer springs
    double Damping = 0.0;          // N s/m, its damper
    bool Together = false;
    double Step = 0.0;  // s, the time step
    double Beta = 0.0;  // NegativeDamping: the link's damping factor
    std::string Key;    // ValueOutOfRange: the file's key, as "HiPP" or "kC"
    double Value = 0.0; // ValueOutOfRange: its figure in the file's units
};

// The first reading of the run that was no finite number, and what most likely caused it.
struct TBlowUp {
    int Slot = TNonFiniteReading::NoVehicle; // the vehicle, or NoVehicle for the bench's clock
    std::string TypeName;                    // its type; empty for NoVehicle
    TReadingQuantity Quantity = TReadingQuantity::SimulatedTime;
    double SimTime = 0.0; // s, the simulated time of the tick
    double Step = 0.0;    // s, the tick's time step
    std::optional<TBlowUpCause> Cause;
};

// The likely cause of a blow-up found in the vehicle of the given slot (a vehicle slot, or
// NoVehicle), else anywhere in the consist's slots 0..lastSlot, at time step dt: first a figure
// of the file out of range, then a link too stiff or too damped for the step, a negative
// damping factor, and a vehicle below 1 t. Empty when none of these holds.
std::optional<TBlowUpCause> LikelyBlowUpCause(const TConsist& consist, int lastSlot, int slot,
                                              double dt);

// What went wrong, for a sentence: "in the vehicle in slot 0 (toy), the coupler force at end 2
// is no longer a finite number".
std::string DescribeBlowUp(const TBlowUp& blowUp);

// Its likely cause, for a sentence ("a coupler of 1e+08 N/m is too stiff for a vehicle of 82 kg
// at 0.02 s; ..."); empty when none is known.
std::string DescribeBlowUpCause(const TBlowUp& blowUp);
