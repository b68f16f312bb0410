// One vehicle of the model: the record of its parameters and state, the component records and
// enumerations it is built from, and the operations of construction and loading.
#pragma once

#include "mctools.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------------------------------------
// Enumerations. Value 0 stands for none or an unrecognised word; the other enumerators are
// spelled as the words of the characteristics file.

enum class TEngineType : std::uint8_t {
    NoEngine,
    Dumb,
    WheelsDriven,
    ElectricSeriesMotor,
    DieselEngine,
    SteamEngine
};

enum class TPowerSource : std::uint8_t {
    NotDefined,
    Internal,
    Transducer,
    Generator,
    Accu,
    CurrentCollector,
    PowerCable,
    Heater
};

enum class TPowerType : std::uint8_t { NoPower, BioPower, MechPower, ElectricPower, SteamPower };

enum class TBrakeSystem : std::uint8_t { NoBrakeSystem, Pneumatic, ElectroPneumatic };

enum class TBrakeType : std::uint8_t { OtherBrakeType, WeLu, Knorr, Oerlikon };

enum class TLocalBrake : std::uint8_t { NoLocalBrake, ManualBrake, PneumaticBrake, HydraulicBrake };

enum class TCouplerType : std::uint8_t { NoCoupler, Articulated, Bare, Chain, Screw, Automatic };

enum class TAutoRelayType : std::uint8_t { NoAutoRelay, Yes, Optional };

enum class TDynamicBrakeType : std::uint8_t { NoDynamicBrake, Switch, Reversal, Automatic };

enum class TRVentType : std::uint8_t { NoVent, Yes, Automatic };

enum class TASBType : std::uint8_t { NoASB, Manual, Automatic };

// ---------------------------------------------------------------------------------------------
// Bits of the vehicle's flag sets and of the track's flags, and physical constants.

namespace DamageBit { // DmgFlag
constexpr std::uint8_t RunningGear = 4;
constexpr std::uint8_t CouplerBroken = 8;
constexpr std::uint8_t MotorDamaged = 32;
constexpr std::uint8_t Derailed = 128;
} // namespace DamageBit

namespace CouplerBit { // CouplerFlag
constexpr std::uint8_t Mechanical = 1;
constexpr std::uint8_t BrakePipe = 2; // the brake pipes are joined
constexpr std::uint8_t Control = 4;   // control commands pass
} // namespace CouplerBit

namespace BrakeStateBit { // BrakeState
constexpr std::uint8_t Applying = 1;
constexpr std::uint8_t CutOut = 2;
constexpr std::uint8_t ReleaseRequested = 4;
} // namespace BrakeStateBit

namespace SoundBit { // SoundEvents
constexpr std::uint8_t Relay = 1;
constexpr std::uint8_t Switch = 16;
} // namespace SoundBit

namespace TrackBit {                      // TTrackCondition::TrackFlags
constexpr std::uint8_t SevereTipOver = 4; // tip-over tested with three times the lateral acc.
constexpr std::uint8_t Derailing = 128;   // every vehicle on this track derails
} // namespace TrackBit

constexpr double Gravity = 9.81; // m/s²

// The traction line sags with the current of one motor branch: by one part in LineDropCurrent
// of the supply per ampere, so beyond LineDropCurrent amperes nothing is left (it never
// reverses). The motion step feeds the next force step's motors with this voltage, V.
constexpr double LineDropCurrent = 3000.0; // A
inline double SaggedSupplyVoltage(double supplyVoltage, double branchCurrent) {
    // Without a current the line does not sag (the factor below would be exactly 1), and a
    // hauled vehicle without motors is spared the quotient.
    if (branchCurrent == 0.0)
        return MaxOf(0.0, supplyVoltage);
    return MaxOf(0.0, (1.0 - std::fabs(branchCurrent) / LineDropCurrent) * supplyVoltage);
}

// Whether a command is a loading or unloading order ("Load=" or "UnLoad=" and the kind).
bool IsLoadTransfer(const std::string& command);

// ---------------------------------------------------------------------------------------------
// Places, track and supply.

struct TPosition {
    double X = 0.0; // m, along the track, growing toward a vehicle's end 1
    double Y = 0.0; // m, across the track
    double Z = 0.0; // m, height; carried along, not used
};

struct TOrientation {
    double Rx = 0.0; // rotation about X; stored and handed on, not used by the model
    double Ry = 0.0; // rotation about Y, as Rx
    double Rz = 0.0; // rotation about Z, as Rx
};

struct TDimension {
    double W = 0.0; // m, width
    double L = 0.0; // m, length over buffers
    double H = 0.0; // m, height
};

// The shape of the track under a vehicle, handed to every motion step.
struct TTrackGeometry {
    double Radius = 0.0; // m, signed; |Radius| <= 0.01 is straight track
    double Length = 0.0; // m, length over which Drop is measured (never 0)
    double Drop = 0.0;   // m, height lost over Length toward +X; negative on a rising track
    double Cant = 0.0;   // m, superelevation of the outer rail
};

// The state of the track under a vehicle, handed to every motion step.
struct TTrackCondition {
    double Gauge = 0.0;          // m
    double Friction = 0.0;       // wheel-rail friction coefficient, the base of adhesion
    std::uint8_t Categories = 0; // vehicle categories the way carries: 1 rail, 2 road, 4 water
    std::uint8_t Spare = 0;      // copied, never read by the model
    std::uint8_t TrackFlags = 0; // 4: tip-over test with three times the lateral acceleration;
                                 // 128: a vehicle on this track derails
    double SpeedLimit = 0.0;     // km/h, read by the automatic driver only
};

// The traction supply line. Only Voltage is read; the other reals are carried unchanged.
struct TSupplyLine {
    double Voltage = 0.0;   // V
    double Reserved1 = 0.0; // carried, never read
    double Reserved2 = 0.0; // carried, never read (Create sets -1)
    double Reserved3 = 0.0; // carried, never read
};

// A named command, copied by value.
struct TCommand {
    std::string Command; // command name; empty = no command
    double CVal1 = 0.0;  // first value: the new position, state or amount
    double CVal2 = 0.0;  // second value; for passed commands the direction of travel:
                         // negative toward end 1, positive toward end 2
    TPosition Location;  // where the command applies (loading point, speed-change point)
};

// ---------------------------------------------------------------------------------------------
// Component records of a vehicle.

// One power source. Of the kind-dependent fields only those of SourceType are meaningful.
struct TPowerParameters {
    double MaxVoltage = 0.0;                            // V
    double MaxCurrent = 0.0;                            // A
    double IntR = 0.0;                                  // Ω, internal resistance
    TPowerSource SourceType = TPowerSource::NotDefined; // the kind; selects the fields below
    // the 8-bit field of the kind
    TPowerType PowerType = TPowerType::NoPower;          // NotDefined
    TEngineType GeneratorEngine = TEngineType::NoEngine; // Generator
    std::uint8_t CollectorsNo = 0;                       // CurrentCollector
    TPowerType PowerTrans = TPowerType::NoPower;         // PowerCable
    // the real of the kind
    double TransducerInputV = 0.0; // Transducer, V
    double Cap = 0.0;              // Accu, capacity (file unit)
    double MinH = 0.0;             // CurrentCollector, m, lowest working height
    double SteamPress = 0.0;       // PowerCable, MPa
    // the third field of the kind
    double MaxH = 0.0;                                      // CurrentCollector, m
    TPowerSource RechargeSource = TPowerSource::NotDefined; // Accu
    double CSW = 0.0; // CurrentCollector, collector shoe width, m
};

// One train-brake controller position.
struct TBrakePosRow {
    double PipePressTarget = 0.0; // MPa; -1 leaves the pipe pressure alone
    double CylPressTarget = 0.0;  // MPa; -1 leaves the cylinder pressure alone
    double FillRate = 0.0;        // speed factor of the pressure change
    TBrakeSystem BrakeMode = TBrakeSystem::NoBrakeSystem; // the brake acting in this position
};

// One step of the main controller relay.
struct TResistorStep {
    std::uint8_t ControllerPos = 0;  // main controller position at which this step is reached
    double R = 0.0;                  // Ω, starting resistance
    std::uint8_t ParallelGroups = 0; // motor groups in parallel
    std::uint8_t SeriesMotors = 0;   // motors in series in one group
    std::uint8_t AutoSwitch = 0;     // non-zero: the automatic relay may pass this step
};

// One secondary (field-shunt) controller step: the torque and back-EMF characteristics.
struct TMotorParam {
    double ForceFlux = 0.0;       // N·m/A, torque per ampere once the field is saturated
    double ForceSatCurrent = 0.0; // A, saturation current of the torque characteristic
    double EmfFlux = 0.0;         // V per rev/s, back EMF of one motor once saturated
    double EmfSatCurrent = 0.0;   // A, saturation current of the back EMF
    std::uint8_t AutoSwitch = 0;  // non-zero: the automatic relay may pass this step
};

class TMoverParameters;
struct TChkReadLog;

// The holder through which a neighbour is reached (the bench's consist slot). A coupler keeps
// a pointer to the holder, never to the vehicle, and looks the neighbour up at each use.
using TVehicleSlot = std::unique_ptr<TMoverParameters>;

// Buffers, coupler and link of one vehicle end. Every record of a vehicle starts all zero;
// Create sets the defaults.
struct TBuffCoupl {
    double kB = 0.0;    // N/m, buffer spring stiffness
    double kC = 0.0;    // N/m, coupler spring stiffness
    double beta = 0.0;  // damping factor; also the share of energy lost in an impact
    double DmaxB = 0.0; // m, buffer travel beyond which an impact is handled
    double FmaxB = 0.0; // N, buffer force rating
    double DmaxC = 0.0; // m, coupler stretch beyond which a jerk is handled
    double FmaxC = 0.0; // N, coupler force rating; sets the breaking threshold
    TCouplerType CouplerType = TCouplerType::NoCoupler; // a mechanical link needs equal types
    std::uint8_t CouplerFlag = 0;          // 1 mechanical, 2 brake pipe, 4 control; 0 = not coupled
    TVehicleSlot* NeighbourSlot = nullptr; // holder of the neighbour; nullptr = nothing here
    double CouplerForce = 0.0;  // N, force on this vehicle from this end, positive toward +X
    double EndGap = 0.0;        // m, gap to the facing end; negative with buffers compressed
    bool ImpactPending = false; // buffers or coupler went beyond their travel

    // Rigid couplers (Articulated, Bare) carry no spring force: their vehicles move as one body.
    bool IsRigid() const {
        return CouplerType == TCouplerType::Articulated || CouplerType == TCouplerType::Bare;
    }

    // The neighbour at this end, or nullptr when there is none or its slot is empty.
    TMoverParameters* Neighbour() const { return NeighbourSlot ? NeighbourSlot->get() : nullptr; }
};

// The loader's one input error: a table token that is not a number.
class TChkInputError : public std::runtime_error {
public:
    TChkInputError(const std::string& fileName, std::int32_t line, const std::string& token);

    std::string FileName; // the characteristics file
    std::int32_t Line;    // 1-based line of the file holding the token
    std::string Token;    // the offending token
};

// ---------------------------------------------------------------------------------------------
// One rail (or road, or water) vehicle.
class TMoverParameters {
public:
    // --- identity and power sources (written by Create, then LoadChkFile) ----------------------
    std::string FileName;      // path of the characteristics file last opened
    std::uint8_t Category = 0; // 1 rail ("train"), 2 road ("auto"), 4 water ("ship")
    std::string TypeName;      // the characteristics file name without ".chk"
    TEngineType EngineType = TEngineType::NoEngine; // none, Dumb or ElectricSeriesMotor
    TPowerParameters EnginePowerSource;             // its MaxVoltage bounds the supply voltage
    TPowerParameters SystemPowerSource;     // Internal with an engine source; not used further
    TPowerParameters HeatingPowerSource;    // train heating; loaded, not used by the model
    TPowerParameters AlterHeatPowerSource;  // alternative heating source, as above
    TPowerParameters LightPowerSource;      // lighting; loaded, not used by the model
    TPowerParameters AlterLightPowerSource; // alternative lighting source, as above

    // --- general parameters, body and running gear (written by LoadChkFile) --------------------
    // Create sets WheelDiameter to 1 m before the file is read.
    double Vmax = 0.0;                 // m/s, maximum speed
    double Mass = 0.0;                 // kg
    double PWR = 0.0;                  // kW, rated power; positive marks a powered vehicle
    double HeatingP = 0.0;             // heating power demand (file unit), not used by the model
    double LightP = 0.0;               // lighting power demand (file unit), not used by the model
    TDimension Dim;                    // m
    double Cx = 0.0;                   // air drag coefficient
    double WheelDiameter = 0.0;        // m
    double Tw = 0.0;                   // m, gauge of the wheelsets
    double AIM = 0.0;                  // kg·m², one axle; rim torque / AIM is taken as rev/s²
    std::string AxleArrangement;       // for example "Bo'Bo'"
    std::uint8_t PoweredAxleCount = 0; // from the letters of AxleArrangement (B = 2)
    std::uint8_t AxleCount = 0;        // powered axles plus the digits of AxleArrangement
    std::uint8_t BearingType = 0;      // 0 plain bearings, 1 roller bearings
    double Ad = 0.0;                   // value of "Ad=" (file unit), not used by the model
    double Bd = 0.0;                   // value of "Bd=" (file unit), not used by the model

    // --- brake equipment (written by LoadChkFile) ----------------------------------------------
    // Create sets BCM to 1 before the file is read.
    std::uint8_t NBpA = 0;                                  // brake shoes per axle
    std::int32_t SandCap = 0;                               // sand capacity (file unit)
    TBrakeSystem BrakeSystem = TBrakeSystem::NoBrakeSystem; // none: no train-brake controller
    TBrakeType BrakeType = TBrakeType::OtherBrakeType;      // Oerlikon: position -1, ×1.5 at speed
    TLocalBrake LocalBrake = TLocalBrake::NoLocalBrake;     // the independent brake
    TIndexedArray<TBrakePosRow, -1, 10> BrakePosTable;      // by train-brake controller position
    TASBType ASBType = TASBType::NoASB;                     // anti-slip brake; only Manual acts
    double MBF = 0.0;                                       // kN, maximum force of the local brake
    double MaxBP = 0.0;                                     // MPa, maximum brake cylinder pressure
    double BrakeForceFactor = 0.0;                          // kN/MPa, 1000 · π · BCR² · BCM
    double HiPP = 0.0;                  // MPa, brake pipe pressure with the brakes released
    double LoPP = 0.0;                  // MPa, brake pipe pressure at full service braking
    double PipePressSpan = 0.0;         // MPa, HiPP - LoPP
    double BrakeCylVolume = 0.0;        // m³, π · BCR² · BCD; also the auxiliary reservoir's
    double Vv = 0.0;                    // m³, main reservoir volume; 0 = no main reservoir
    std::int32_t BCN = 0;               // number of brake cylinders
    double BCR = 0.0;                   // m, brake cylinder radius
    double BCD = 0.0;                   // m, brake cylinder stroke
    double BCM = 0.0;                   // brake rigging multiplier
    double MinCP = 0.0;                 // MPa, compressor cut-in pressure
    double MaxCP = 0.0;                 // MPa, compressor cut-out pressure
    double CompressorSpeed = 0.0;       // MPa × 10 × m³ of air per s, delivered at MaxCP
    TIndexedArray<double, 1, 4> BDelay; // s, brake application and release delays

    // --- controllers and traction tables (written by LoadChkFile) ------------------------------
    // Create sets TransRatio to 1 before the file is read.
    std::uint8_t BCPN = 0; // highest train-brake controller position
    std::uint8_t MCPN = 0; // highest main controller position
    std::uint8_t SCPN = 0; // highest secondary (field shunt) controller position
    TIndexedArray<TResistorStep, 0, 64> RList;   // one row per main controller relay step
    std::int32_t RListSize = 0;                  // highest valid row of RList
    TIndexedArray<TMotorParam, 0, 8> MotorParam; // one row per secondary controller step
    std::uint8_t TransMotorTeeth = 0;            // teeth of the motor pinion
    std::uint8_t TransWheelTeeth = 0;            // teeth of the wheel gear
    double TransRatio = 0.0;                     // motor revolutions per wheel revolution
    double Volt = 0.0;                           // V, rated voltage
    double WindingRes = 0.0;                     // Ω, one motor winding
    double CircuitRes = 0.0;                     // Ω, the rest of the motor circuit
    std::int32_t IminLo = 0;                     // A, relay step-up current, low setting
    std::int32_t IminHi = 0;                     // A, high setting, not used by the model
    std::int32_t ImaxLo = 0;                     // A, overload current, low setting
    std::int32_t ImaxHi = 0;                     // A, high setting, not used by the model
    double nmax = 0.0;                           // rev/s, maximum motor speed
    double IniCDelay = 0.0;                      // s, delay before the first relay step
    double SCDelay = 0.0;                        // s, delay between relay steps
    TAutoRelayType AutoRelayType = TAutoRelayType::NoAutoRelay; // Yes always on; Optional switched
    bool CoupledCtrl = false; // main and secondary controller are coupled
    // Every type but Switch engages with the cylinder pressure; NoDynamicBrake then only cuts
    // the motor current.
    TDynamicBrakeType DynamicBrakeType = TDynamicBrakeType::NoDynamicBrake;
    TRVentType RVentType = TRVentType::NoVent; // ventilator: Yes always, Automatic by current
    double RVentnmax = 0.0;                    // rev/s, maximum ventilator speed
    double RVentCutOff = 0.0; // Ω, starting resistance above which the ventilator runs
    double Ftmax = 0.0;       // N, maximum tractive force of a Dumb engine

    // --- loading (written by LoadChkFile) ------------------------------------------------------
    std::int32_t MaxLoad = 0;    // in LoadQuantity units
    std::string LoadAccepted;    // the kinds of load taken, searched by substring
    std::string LoadQuantity;    // unit of the load
    double OverLoadFactor = 0.0; // loading goes on up to MaxLoad × (1 + OverLoadFactor)
    double LoadSpeed = 0.0;      // loading rate, units per second
    double UnLoadSpeed = 0.0;    // unloading rate, units per second

    // --- placement and couplers (Create, the bench, CoupleTo, UpdateForces, AdvanceMotion) -----
    // Loc and Rot: Create, the bench's Load (Loc) and TakeTrackSupplyAndPlace. Couplers: Create
    // and LoadChkFile (figures and type), CoupleTo (slot and flags), UpdateForces with
    // CouplerForceOf (force, gap, impact mark, a forgotten or automatically coupled neighbour),
    // HandleImpact (flags of a broken coupler) and HandleImpactsAndClearCouplerForces (forces
    // cleared).
    TPosition Loc;                            // location of the vehicle's centre
    TOrientation Rot;                         // from Create or the last motion step; not used
    std::string Name;                         // given to Create; names the automatic driver's log
    TIndexedArray<TBuffCoupl, 1, 2> Couplers; // end 1 faces +X, end 2 faces -X

    // --- events, motion and forces (UpdateForces, AdvanceMotion's integration stage) -----------
    // Forces, SpeedKmh, WheelRevs and WheelSlip: UpdateForces and what it calls (TractionForceOf
    // and CurrentOf also set MotorPower). Velocity, Acceleration, LateralAcc, StepDistance:
    // Create, IntegrateMotion with StopAtRest, HandleImpact and ShareMotion; BookStepDistance
    // adds to OdometerKm and clears StepDistance. SandOn: SandSwitch and SanderStep; SandLevel:
    // PrepareVehicle and SanderStep. EventFlag and SoundEvents: Derail, HandleImpact, the motor
    // protections, the relays (AutoRelayStep, SeriesMotorRelayStep, ResetOverload) and
    // SwitchMain.
    bool EventFlag = false;       // protection trip, damage, derailment, coupler break
    std::uint8_t SoundEvents = 0; // switch, contactor and relay operations
    double OdometerKm = 0.0;      // km
    double Velocity = 0.0;        // m/s, signed, positive toward end 1
    double SpeedKmh = 0.0;        // km/h, absolute
    double Acceleration = 0.0;    // m/s²
    double LateralAcc = 0.0;      // m/s²
    double WheelRevs = 0.0;       // rev/s
    double MotorPower = 0.0;      // W
    double StepDistance = 0.0;    // m, distance of the current motion step
    double BrakeForce = 0.0;      // N
    double FrictionForce = 0.0;   // N, running resistance
    double PullForce = 0.0;       // N, traction, coupler and grade forces
    double DragForce = 0.0;       // N, FrictionForce + BrakeForce
    double NetForce = 0.0;        // N, resulting force along the track
    double ShoeForce = 0.0;       // N, friction force at one brake shoe
    bool WheelSlip = false;       // wheels slipping or locked
    bool SandOn = false;          // sander running
    double SandLevel = 0.0;       // sand left, in SandCap units

    // --- brake state (written by BrakeStep and the brake controls) -----------------------------
    // PrepareVehicle sets the starting air and pipe pressure; BrakeStep's updates
    // (RefreshMainReservoirPress, UpdateCompressor, UpdateBrakeCylinder, UpdateBrakePipe) then
    // write the pressures, the air and the valve changes, and AntiSlipBrake also raises
    // BrakePress. BCP, LBP, BrakeState, EmergencyBrake: the brake controls and ExecuteCommand
    // (PrepareVehicle sets LBP; HandleImpact applies the emergency brake when a coupler with the
    // pipe breaks). DynamicBraking: RaiseBrakePress and LowerBrakePress. BrakeDelaySet is written
    // by no function of the model and stays 0. DmgFlag: Derail, HandleImpact, CurrentOf and the
    // SetDamage command.
    double dpBrake = 0.0;          // MPa, brake cylinder pressure change in the last step
    double dpPipe = 0.0;           // MPa, pipe pressure change from neighbours in the last step
    double dpMainValve = 0.0;      // MPa, pipe pressure change from the driver's or emergency valve
    double dpLocalValve = 0.0;     // MPa, local valve pressure change
    double BrakePress = 0.0;       // MPa, brake cylinder pressure
    double PipePress = 0.0;        // MPa, brake pipe pressure
    double AuxReservoirAir = 0.0;  // air in the auxiliary reservoir (MPa × 10 × volume)
    double MainReservoirAir = 0.0; // air in the main reservoir (MPa × 10 × volume)
    double MainReservoirPress = 0.0; // MPa
    bool CompressorRunning = false;  // cuts in below MinCP, out above MaxCP
    std::int32_t BCP = 0;            // train-brake controller position, -1..BCPN
    std::uint8_t LBP = 0;            // local brake position, 0..10
    std::uint8_t BrakeState = 0;     // 1 applying, 2 cut out, 4 release requested
    bool EmergencyBrake = false;     // emergency valve open: the pipe vents
    std::uint8_t BrakeDelaySet = 0;  // selects the pair of BDelay values in use
    bool DynamicBraking = false;     // motors switched to dynamic braking
    std::uint8_t DmgFlag = 0;        // 4 running gear, 8 coupler broken, 32 motor, 128 derailed

    // --- command slot, controls and track copies (commands, controls, TakeTrackSupplyAndPlace) ---
    // CommandSlot: StoreCommand, QueueInternalCommand, ExecuteQueuedCommand and LoadStep. Mains,
    // MCP, SCP, ReverserPos: the driver controls and ExecuteCommand (Derail and the protections
    // open Mains); CabSide: Create and ExecuteCommand. MainsTimer: counted by UpdateForces,
    // restarted by SwitchMain and UpdateCompressor. The track and supply copies: Create, then
    // TakeTrackSupplyAndPlace.
    TCommand CommandSlot;             // the one incoming command
    bool Mains = false;               // main switch closed
    std::uint8_t MCP = 0;             // main controller position, 0..MCPN
    std::uint8_t SCP = 0;             // secondary controller position, 0..SCPN
    std::int32_t ReverserPos = 0;     // -1 backward, 0 neutral, +1 forward
    std::int32_t CabSide = 0;         // active cab: -1, 0 (none) or +1
    double MainsTimer = 0.0;          // s since the main switch last changed
    TTrackGeometry CurrentGeometry;   // copy of the last geometry passed to the motion step
    TTrackCondition CurrentCondition; // copy of the last condition passed to the motion step
    TSupplyLine CurrentSupply;        // the supply line as the vehicle sees it

    // --- electrical state and load state (TractionForceOf, AutoRelayStep, commands) ------------
    // MotorRevs, MotorTorque, WheelTorque, AxleForce, TractionForce, TotalCurrent, FanRevs:
    // TractionForceOf; MotorCurrent and OnResistors: CurrentOf; MotorVoltage: UpdateForces;
    // IminActive, ImaxActive: LoadChkFile. MCAP, SCAP, StartDelayPending: AutoRelayStep (MCAP also
    // MainCtrlDown); CtrlStepTimer: UpdateForces, AutoRelayStep and the controller controls.
    // AutoRelayOn: PrepareVehicle, AutoRelayToggle, ExecuteCommand; OverloadTripped: TripOverload
    // and ResetOverload. LoadAmount, LoadKind, LoadAction: Create, PrepareVehicle, ExecuteCommand
    // and LoadStep; LoadTimer: CommandStep, QueueInternalCommand and LoadStep.
    double MotorRevs = 0.0;         // rev/s
    double MotorCurrent = 0.0;      // A, one motor branch, signed
    double TotalCurrent = 0.0;      // A, all branches
    double MotorTorque = 0.0;       // N·m, one motor
    double WheelTorque = 0.0;       // N·m, one motor's torque at the wheel, × TransRatio
    double AxleForce = 0.0;         // N, per powered axle
    double TractionForce = 0.0;     // N
    std::int32_t IminActive = 0;    // A, relay step-up current in use
    std::int32_t ImaxActive = 0;    // A, overload current in use
    double MotorVoltage = 0.0;      // V, signed
    std::uint8_t MCAP = 0;          // main controller position in effect (RList row in force)
    std::uint8_t SCAP = 0;          // secondary position in effect (MotorParam row in force)
    bool StartDelayPending = false; // the first relay step waits for IniCDelay
    double CtrlStepTimer = 0.0;     // s since the last controller or relay step
    bool AutoRelayOn = false;       // automatic relay switched on
    bool OverloadTripped = false;   // overload relay open: no motor current until reset
    bool OnResistors = false;       // current flows through starting resistance
    double FanRevs = 0.0;           // rev/s, resistor ventilator
    std::int32_t LoadAmount = 0;    // in LoadQuantity units
    std::string LoadKind;           // kind of the current load
    std::int32_t LoadAction = 0;    // +1 loading, -1 unloading, 0 none
    double LoadTimer = 0.0;         // s accumulated for the running load step

    // --- construction (mover_construction.cpp) -------------------------------------------------

    // Sets the defaults and the given identity on a vehicle in the all-zero state.
    void Create(const TPosition& APosition, const TOrientation& AOrientation, double ASpeedKmh,
                const std::string& ATypeName, const std::string& AName, std::int32_t ALoad,
                const std::string& ALoadKind, std::int32_t ACabSide);

    // --- loading (mover_loading.cpp) -----------------------------------------------------------

    // Reads Dir + TypeName + ".chk" into a freshly created vehicle. True when the whole file was
    // read without error; the status is left in ConversionError and the lines read in
    // LineCount. Throws TChkInputError for a table token that is not a number. A given log is
    // emptied and then receives every key found, in the order read; the load is the same
    // without it.
    bool LoadChkFile(const std::string& Dir, TChkReadLog* log = nullptr);

    // Checks the loaded vehicle for consistency and sets its starting brake, sand and relay
    // state; the state is set also when the result is false.
    bool PrepareVehicle(bool BrakesCharged);

    // --- coupling (mover_couplers.cpp) ---------------------------------------------------------

    // Attaches this vehicle's end (1 or 2) to the vehicle held in neighbourSlot with the
    // connection bits flags. A mechanical link (bit 1) needs touching ends with equal non-zero
    // coupler types; without bit 1 any distance will do. Changes only this vehicle.
    bool CoupleTo(int end, TVehicleSlot* neighbourSlot, std::uint8_t flags);

    // The neighbour at an end, or nullptr when nothing (or an empty slot) is there.
    TMoverParameters* NeighbourAt(int end) const { return Couplers[end].Neighbour(); }

    // --- buffer and coupler forces (mover_forces.cpp), impacts (mover_couplers.cpp) -----------

    // Force on this vehicle from the elastic link at an end, N, positive toward +X. The first
    // vehicle of a coupled pair computes the link and stores the reaction in the second.
    double CouplerForceOf(int end, double dt);

    // A marked impact at an end: a partly elastic collision that may break the coupler.
    void HandleImpact(int end, double dt);

    // --- air brake (mover_brakes.cpp) ----------------------------------------------------------

    double LocalBrakeShare() const { return LBP / 10.0; } // inline: every force step asks it
    double PipeBrakeShare() const;                        // 0 with a full pipe, 1 at or below LoPP
    double AuxReservoirPress() const;                     // MPa
    void RaiseBrakePress(double target, double dp);
    void LowerBrakePress(double target, double dp);
    // The brake delay of the BDelay pair in use (BrakeDelaySet; any non-zero value the second
    // pair), s: the first of the pair while the brake is not being applied, the second while it
    // is.
    double BrakeDelay(bool applying) const;
    double BrakeDelayDivisor() const; // the delay of the present brake state, + 1
    // MainReservoirPress from MainReservoirAir; without a main reservoir (Vv <= 0) the pressure
    // is 0 and the compressor stops. BrakeStep calls it before the three updates below.
    void RefreshMainReservoirPress();
    void UpdateCompressor(double dt);
    void UpdateBrakeCylinder(double dt);
    void UpdateBrakePipe(double dt);

    // --- traction and the series-motor circuit (mover_traction.cpp) ----------------------------

    // The engine force of this step, N, positive toward +X; 0 for a vehicle without power.
    double TractionForceOf(double dt);
    // Solves the current of one motor branch at motor speed n (rev/s) and voltage U (V), stores
    // it in MotorCurrent and runs the motor protections.
    double CurrentOf(double n, double U);
    double TorqueOf(double I) const; // torque of one motor at current I
    void TripOverload();             // opens the overload relay
    // The current shown on ammeter 1 or 2, A; a vehicle without motors shows the current of a
    // control-coupled motored neighbour.
    std::int32_t DisplayedCurrent(int group) const;

    // --- starting-resistor and field-shunt relays (mover_relays.cpp) ---------------------------

    // Moves the resistor and field-shunt steps in effect one step toward the controllers; true
    // when a timed step changed them.
    bool AutoRelayStep();

    // --- force balance (mover_forces.cpp) ------------------------------------------------------

    // Traction, brakes, adhesion, couplers, gradient and resistance of this tick into NetForce.
    void UpdateForces(double dt);
    double AdhesionOf(double friction) const; // adhesion coefficient at the current speed
    double RollingRevs();                     // new wheel speed, rev/s; may end a slip
    double SpinWheels(double n, double dt, double F) const; // wheel speed after dt of slipping
    double ResistanceOf();                                  // sets and returns FrictionForce, N
    double BrakeForceOf(const TTrackCondition& condition);  // total brake force, N

    // --- motion (mover_motion.cpp) -------------------------------------------------------------

    // One world step of the vehicle: takes the track, supply and place, integrates speed and
    // distance (deciding derailment on the way), handles impacts and clears the coupler forces,
    // moves rigid groups as one, then runs the queued command, the relays, the brake step and
    // the sander. Returns the distance moved, m, positive toward +X; clears the orientation
    // record.
    double AdvanceMotion(double dt, const TTrackGeometry& geometry,
                         const TTrackCondition& condition, const TSupplyLine& supply,
                         const TPosition& position, TOrientation& orientation);
    // Walks the rigid group (direction 0 both ends, 1 or 2 only that end) summing NetForce or
    // Mass, or handing the motion to the members that have not moved in this step.
    double GroupForce(int direction) const;
    double GroupMass(int direction) const;
    void ShareMotion(int direction, double acceleration, double lateralAcc, double velocity,
                     double stepDistance);

    // --- commands between coupled vehicles (mover_commands.cpp) --------------------------------

    void StoreCommand(const std::string& Command, double CVal1, double CVal2,
                      const TPosition& Location);
    bool QueueInternalCommand(const std::string& Command, double CVal1, double CVal2);
    bool ExecuteQueuedCommand();
    bool ExecuteCommand(const std::string& Command, double CVal1, double CVal2);
    bool PassToCoupled(const std::string& Command, double CVal1, double CVal2);
    bool ActivateCab(const std::string& Command, double CVal1);
    bool LoadStep(const std::string& Kind, double Rate);
    bool EmergencyBrakeSwitch(bool State);

    // --- driver controls (mover_controls.cpp) --------------------------------------------------

    // The signed speed, km/h: negative while the vehicle moves toward -X, 0 at standstill.
    double SignedSpeedKmh() const { return SignOf(Velocity) * SpeedKmh; }

    // Starting resistance of the relay step at a main controller position, Ω; 0 beyond the
    // resistor list, as for a position without resistance.
    double StartingResistanceAt(int position) const {
        return decltype(RList)::Contains(position) ? RList[position].R : 0.0;
    }

    bool MainCtrlUp(std::uint8_t Rate);
    bool MainCtrlDown(std::uint8_t Rate);
    bool ScndCtrlUp(std::uint8_t Rate);
    bool ScndCtrlDown(std::uint8_t Rate);
    bool DirectionForward();
    bool DirectionBackward();
    bool SwitchMain(bool State);
    bool BrakeLevelUp();
    bool BrakeLevelDown();
    bool LocalBrakeUp(std::uint8_t Rate);
    bool LocalBrakeDown();
    bool SandSwitch();
    bool AntiSlipBrake();
    bool AntiSlipButton();
    bool BrakeRelease();
    bool ResetOverload();
    bool AutoRelayToggle();

private:
    // --- stages of the motion step (mover_motion.cpp), in the order AdvanceMotion runs them ---

    // Copies the track and supply (not on a derailed vehicle, which keeps those it left) and
    // the place; the orientation is kept in Rot and the caller's record cleared.
    void TakeTrackSupplyAndPlace(const TTrackGeometry& geometry, const TTrackCondition& condition,
                                 const TSupplyLine& supply, const TPosition& position,
                                 TOrientation& orientation);
    // Adams-Bashforth step of Acceleration (m/s²), Velocity (m/s) and StepDistance (m) from the
    // rigid group's force and mass; sets LateralAcc and calls DecideDerailment and StopAtRest.
    void IntegrateMotion(double dt, const TTrackGeometry& geometry,
                         const TTrackCondition& condition);
    // Tip-over, gauge and way tests on this step's LateralAcc; Derail acts on the first only.
    void DecideDerailment(const TTrackCondition& condition);
    // Stops a slow derailed vehicle, and holds one at or through standstill while its drag
    // exceeds the pull (vOld, m/s: the speed before the step).
    void StopAtRest(double vOld);
    // Handles the impacts marked at either end by the force step, then clears both coupler
    // forces for the next force step.
    void HandleImpactsAndClearCouplerForces(double dt);
    // Adds StepDistance to the odometer and clears it; returns it, m.
    double BookStepDistance();
    // Counts a running load transfer's time and runs the queued command.
    void CommandStep(double dt);
    // The relay automation of a series-motor vehicle; a timed step sounds the switch.
    void SeriesMotorRelayStep();
    // Main reservoir pressure, compressor, brake cylinder and brake pipe, in this order
    // (mover_brakes.cpp, beside them).
    void BrakeStep(double dt);
    // Uses sand while the sander runs; an empty sander switches itself off.
    void SanderStep(double dt);
};

// ---------------------------------------------------------------------------------------------
// End conventions and consist geometry, inline: every link's force in every step asks them.
// End 1 faces +X, end 2 faces -X; a vehicle's end 1 meets the neighbour's end 2.

// 2 for 1, 1 for 2.
inline int OtherEnd(int end) {
    return end == 1 ? 2 : 1;
}

// -1 for end 1, +1 for end 2, 0 for anything else.
inline double EndSign(int end) {
    if (end == 1)
        return -1.0;
    if (end == 2)
        return 1.0;
    return 0.0;
}

// Gap between two vehicles, m: the horizontal distance of their centres minus half of each
// length; negative when they overlap.
inline double EndDistance(const TPosition& locA, const TPosition& locB, const TDimension& dimA,
                          const TDimension& dimB) {
    const double dx = locB.X - locA.X;
    const double dy = locA.Y - locB.Y;
    return std::sqrt(dx * dx + dy * dy) - dimB.L / 2.0 - dimA.L / 2.0;
}

// The collision of an impact between the vehicle behind (-X side) and the one ahead: an
// elastic exchange of speeds that loses the share beta of the energy. Updates both speeds and
// returns the impulse; with onlyApproaching, separating vehicles are left alone (result 0).
double Collide(double& vBehind, double& vAhead, bool onlyApproaching, double mBehind, double mAhead,
               double beta);

// The words of the characteristics file to their enumerators (exact, case-sensitive); any
// other word gives the enumerator of value 0.
TEngineType ParseEngineType(const std::string& word);
TPowerSource ParsePowerSource(const std::string& word);
TPowerType ParsePowerType(const std::string& word);

// Status codes left in ConversionError by LoadChkFile (a positive code is the position of the
// first character of a required number that cannot be taken).
namespace LoadStatus {
constexpr std::int32_t Success = 0;
constexpr std::int32_t NoAxlesOrNoDimensions = -1;
constexpr std::int32_t MotorTableIndex = -2;
constexpr std::int32_t MotorTableWithoutSeriesMotor = -3;
constexpr std::int32_t ResistorListTooLongOrNoParam = -4;
constexpr std::int32_t BrakeCylindersMissing = -5;
constexpr std::int32_t UnknownCategory = -7;
constexpr std::int32_t CannotOpen = -8;
constexpr std::int32_t TableOutOfRange = -9;
constexpr std::int32_t UnsupportedEngine = -13;
constexpr std::int32_t InconsistentPowerOrMass = -666;
} // namespace LoadStatus

// The meaning of a loader status code in plain words, for messages and tooltips.
std::string LoadStatusMeaning(std::int32_t code);

// Why PrepareVehicle refuses a loaded vehicle, in plain words.
std::string InconsistentVehicleMeaning();
