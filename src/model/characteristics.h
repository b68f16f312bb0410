// A vehicle's characteristic curves: tractive effort, motor current and power on every
// resistor row and field-shunt step and with the relay automation, the adhesion limit, the
// running resistance of the vehicle and of a train, the balancing speeds on gradients and the
// brake force of every train-brake position, all against speed.
//
// Every figure comes from the model's own functions (the force step with its traction, the
// relay automation, the running resistance, the adhesion and the brake force, and the brake
// step's pressure updates) called on scratch copies of loaded vehicles held at fixed speeds;
// nothing is re-derived here. The vehicles handed in are never changed, and the thread's
// random generator is left as it was.
#pragma once

#include "consist.h"
#include "mover.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the curves are taken at.
struct TCurveSettings {
    double SupplyVoltage = 3000.0; // V, the line with no current drawn
    double TopSpeedKmh = 0.0;      // km/h, the last speed of the curves; 0: the vehicle's Vmax
    double SpeedStepKmh = 0.5;     // km/h between two points of a curve
    double DryFriction = 0.35;     // wheel-rail friction of dry rail
    double WetFriction = 0.2;      // wheel-rail friction of wet rail
    // Rising gradients of the balancing speeds, per mille (m of height per km).
    std::vector<double> GradientsPerMille{0.0, 5.0, 10.0, 20.0};
    // Further speeds, km/h, at which the relay automation's effort is taken (Probes).
    std::vector<double> ProbeSpeedsKmh;
};

// Protections that would act at a point of a curve. The curves apply none of them: each is
// marked where the force step would trip it or take its chance.
namespace CurveProtectionBit {
constexpr std::uint8_t OverloadRelay = 1;  // branch current above ImaxActive: the relay trips
constexpr std::uint8_t MotorOverspeed = 2; // motor above 1.1 nmax: the main switch may open
constexpr std::uint8_t MotorDamage = 4;    // above 2 ImaxActive, 1.11 nmax or 2 Volt a motor: the
                                           // motors may be damaged
constexpr std::uint8_t LineVoltage = 8;    // line outside half to twice the collector's MaxVoltage:
                                           // the main switch opens
} // namespace CurveProtectionBit

// What the relay automation does with a resistor row or field-shunt step at one speed, the
// controllers standing at their top (see RelayPointAt).
enum class TRelayRole : std::uint8_t {
    Held,        // it rests here while the train accelerates from rest
    Passed,      // it steps on from here at this speed
    SlowingOnly, // it stands here at this speed only when the train has slowed down on it
};

// One point of a traction curve, in the steady state of a fixed speed.
struct TTractionPoint {
    double SpeedKmh = 0.0;
    double ForceN = 0.0;        // N, tractive effort at the rims of all powered axles
    double MotorCurrentA = 0.0; // A, one motor branch
    double LineCurrentA = 0.0;  // A, all branches
    double LineVoltageV = 0.0;  // V, at the vehicle, after the line's drop
    double RimPowerW = 0.0;     // W, effort times speed
    TRelayRole Relay = TRelayRole::Held;
    std::uint8_t Protections = 0; // CurveProtectionBit
};

// The curve of one resistor row with one field-shunt step. For an engine of type Dumb a row
// stands for a main controller position, with no resistance or motors.
struct TTractionCurve {
    int Row = 0;           // RList row (for a Dumb engine, the main controller position)
    int ControllerPos = 0; // the main controller position that reaches the row
    int ShuntStep = 0;     // MotorParam row in effect
    double ResistanceOhm = 0.0;
    int ParallelGroups = 0;
    int SeriesMotors = 0;
    std::vector<TTractionPoint> Points;     // at TCharacteristics::SpeedsKmh
    std::optional<double> HeldFromKmh;      // the curve speeds over which the relay holds
    std::optional<double> HeldToKmh;        // it while the train accelerates from rest
    std::optional<double> OverloadBelowKmh; // the overload relay trips below this speed
};

// A resistor row with a field-shunt step.
struct TRelayStep {
    int Row = 0;
    int ShuntStep = 0;
    bool operator==(const TRelayStep& other) const {
        return Row == other.Row && ShuntStep == other.ShuntStep;
    }
};

// Where the relay automation rests at one speed and the effort there.
struct TRelayPoint {
    TRelayStep Step;
    int ControllerPos = 0;
    std::vector<TRelayStep> Passed; // the steps it went through on the way, in order
    TTractionPoint Point;
};

struct TAdhesionPoint {
    double SpeedKmh = 0.0;
    double DryN = 0.0; // N, the largest rim force before the wheels slip, dry rail
    double WetN = 0.0; // likewise, wet rail
};

struct TResistancePoint {
    double SpeedKmh = 0.0;
    double VehicleN = 0.0; // N, the running resistance of the vehicle alone
    double TrainN = 0.0;   // N, of the vehicle and its coaches
};

// The speed at which the full effort of the relay automation falls to the running resistance
// and the gradient.
struct TBalancingSpeed {
    double GradientPerMille = 0.0;
    bool Starts = false; // the effort at rest exceeds the standing resistance and the gradient
    std::optional<double> SpeedKmh; // empty: not balanced below SearchedToKmh
    double SearchedToKmh = 0.0;
    TRelayStep Step; // the relay's step at the balancing speed
};

struct TBrakePoint {
    double SpeedKmh = 0.0;
    double VehicleN = 0.0;     // N, the brake force of the vehicle
    double TrainN = 0.0;       // N, of the vehicle and its coaches
    bool VehicleLocks = false; // the vehicle's blocks lock its wheels on dry rail
    bool CoachLocks = false;   // a coach's blocks lock its wheels on dry rail
};

// The brake force of one train-brake position once pipe and cylinders have settled.
struct TBrakeCurve {
    int Position = 0;
    double PipePressMPa = 0.0;       // the settled pipe
    double VehicleCylinderMPa = 0.0; // the vehicle's settled cylinder
    double CoachCylinderMPa = 0.0;   // a coach's settled cylinder (0 without coaches)
    std::vector<TBrakePoint> Points; // at TCharacteristics::SpeedsKmh
};

// The limits of the vehicle the protections are judged by.
struct TTractionLimits {
    double OverloadCurrentA = 0.0;           // ImaxActive
    double RelayCurrentA = 0.0;              // IminActive: the automatic relay steps on below it
    std::optional<double> MotorOverspeedKmh; // the speed at which the motors reach 1.1 nmax
};

struct TCharacteristics {
    std::string TypeName;
    std::string CoachTypeName; // empty without coaches
    int CoachCount = 0;
    double VehicleMassKg = 0.0;
    double TrainMassKg = 0.0;
    TCurveSettings Settings; // with the top speed resolved
    bool HasTraction = false;
    bool SeriesMotor = false; // the traction is the series-motor circuit with its relays
    TTractionLimits Limits;

    std::vector<double> SpeedsKmh; // km/h, 0 to the top speed
    std::vector<TTractionCurve> Traction;
    std::vector<TRelayPoint> Relay; // the relay automation's step and effort at every speed

    TRelayPoint Starting; // the relay automation at rest: the starting tractive effort
    // The field-shunt step the relay leaves in effect when both controllers go back to 0 at
    // once from the weakest field (0 when none stays on), and the effort at rest on every
    // field-shunt step, indexed by the step: the next start runs on the step left on.
    int ShuntStepLeftOn = 0;
    std::vector<TRelayPoint> StartingOnShuntStep;
    std::vector<TRelayPoint> Probes; // at Settings.ProbeSpeedsKmh, in that order

    std::vector<TAdhesionPoint> Adhesion;
    std::vector<TResistancePoint> Resistance;
    std::vector<TBalancingSpeed> VehicleBalancing; // the vehicle alone
    std::vector<TBalancingSpeed> TrainBalancing;   // with its coaches (empty without)
    std::vector<TBrakeCurve> Brakes;
};

// The curves of a vehicle (loaded and prepared, as the bench loads one) and, when coach is
// given, of a train of the vehicle and coachCount such coaches behind it.
TCharacteristics ComputeCharacteristics(const TMoverParameters& vehicle,
                                        const TMoverParameters* coach, int coachCount,
                                        const TCurveSettings& settings);

// --- the single evaluations the curves are made of ----------------------------------------------

// The steady state on a resistor row and field-shunt step at a fixed speed on level track,
// fed from supplyVoltage. The motion step feeds the motors with the line sagged by the
// branch current of the step before, so in the steady state the branch current I solves
//     I = CurrentOf(n, SaggedSupplyVoltage(supplyVoltage, I)),
// solved here by bisection (the right side falls as I rises, so the root is unique); the
// force step then gives the effort at that voltage. The relay role is left Held.
TTractionPoint TractionPointAt(const TMoverParameters& vehicle, TRelayStep step, double speedKmh,
                               double supplyVoltage);

// The relay automation at a fixed speed: the contactor closed on row 1 with shuntStepLeftOn
// in effect and the main controller at its top, the relay's timed step taken (the model's
// AutoRelayStep on the steady current of each step) until it stays; then the secondary
// controller at its top and the same again. This is where the relay rests when the train
// accelerates from rest slowly enough for the current to settle between steps.
TRelayPoint RelayPointAt(const TMoverParameters& vehicle, double speedKmh, double supplyVoltage,
                         int shuntStepLeftOn = 0);

// The running resistance at a speed, N (the model's standing resistance at 0).
double ResistanceAt(const TMoverParameters& vehicle, double speedKmh);

// The largest force before the wheels slip at a speed and wheel-rail friction, N.
double AdhesionLimitAt(const TMoverParameters& vehicle, double speedKmh, double friction);

// The brake step run on a scratch copy: released at running for 300 s, then 300 s at the
// position, so pipe and cylinder settle. With heldPipeMPa the pipe is held at that pressure
// throughout the application (a coach behind a driver's valve), and at releasePipeMPa while
// released; otherwise the vehicle's own valve moves it.
struct TSettledBrake {
    double PipePressMPa = 0.0;
    double CylinderMPa = 0.0;
};
TSettledBrake SettleBrake(const TMoverParameters& vehicle, int position,
                          std::optional<double> heldPipeMPa = std::nullopt,
                          double releasePipeMPa = 0.0);

// The brake force at a speed with the cylinder at cylinderMPa, N; locks tells whether the
// blocks lock the wheels at that friction.
double BrakeForceAt(const TMoverParameters& vehicle, double cylinderMPa, double speedKmh,
                    double friction, bool* locks = nullptr);

// --- loading ------------------------------------------------------------------------------------

struct TCurveRequest {
    std::string VehiclePath;
    std::string CoachPath; // empty: the vehicle alone
    int CoachCount = 0;
    TCurveSettings Settings;
};

// A file that did not load or whose vehicle the bench would refuse.
struct TCurveLoadFailure {
    std::string Path;
    TVehicleLoad Load;
};

struct TCurveOutcome {
    std::optional<TCharacteristics> Curves;
    std::optional<TCurveLoadFailure> Failure;
};

// Loads the files as the bench loads a vehicle (LoadVehicleFile, prepared with charged brakes)
// and computes the curves; the random generator's state is kept across the whole of it.
TCurveOutcome LoadAndComputeCharacteristics(const TCurveRequest& request);

// --- the curves as plain series -----------------------------------------------------------------

enum class TCurveKind : std::uint8_t { Traction, Relay, Adhesion, Resistance, Brake };

// One curve for a plot or a table: force against speed.
struct TCurveSeries {
    std::string Name; // for a legend: "row 3", "row 16 field 3", "relay", "adhesion 0.35" ...
    TCurveKind Kind = TCurveKind::Traction;
    std::vector<std::pair<double, double>> Points; // (km/h, kN)
};

// Every curve of the characteristics: each traction curve, the relay automation, the two
// adhesion limits, the resistance of the vehicle (and of the train), and each brake position
// of the vehicle (and of the train).
std::vector<TCurveSeries> CurveSeries(const TCharacteristics& curves);
