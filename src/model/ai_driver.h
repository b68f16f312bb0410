// The automatic driver: a driver in one vehicle who works it only through its controls, follows
// an order list and speed commands, and optionally logs the vehicle's state.
#pragma once

#include "mctools.h"
#include "mover.h"
#include "mtable.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

// Order codes of the driver's order list.
namespace OrderCode {
constexpr std::uint8_t Wait_for_orders = 0;  // nothing; the list does not advance past it
constexpr std::uint8_t Prepare_engine = 1;   // main switch and reverser, then the next order
constexpr std::uint8_t Shunt = 2;            // drive at shunting margins, at most 30 km/h
constexpr std::uint8_t Change_direction = 3; // stop and turn the reverser, then the next order
constexpr std::uint8_t Obey_train = 4;       // drive at train margins
constexpr std::uint8_t Engine_off = 5;       // safe stop, reverser neutral, main switch open
constexpr std::uint8_t Loop_orders = 6;      // jump back in the list
} // namespace OrderCode

// Distances and speed margin the driver keeps for an order and a vehicle category.
struct TDriverMargins {
    double StopDistance = 0.0;        // m, d0: within it the driver is at the speed point
    double BrakingDistanceUnit = 0.0; // m, d1: braking distance per 10 km/h (plus one)
    double SpeedMargin = 0.0;         // km/h, m: how far above the point's speed it may run
};

TDriverMargins DriverMargins(std::uint8_t order, std::uint8_t category);

// Steps the reverser of the vehicle in the slot one position toward Dir (-1 backward, +1
// forward). Returns Dir when the step was made and 0 when it was refused or the slot is empty;
// any other Dir is returned unchanged without touching the vehicle.
std::int32_t StepReverser(std::int32_t Dir, TVehicleSlot* VehicleRef);

class TController;

// The name and top speed of the train record the bench hands its driver.
constexpr const char* TestTrainName = "Testowy Express";
constexpr double TestTrainVmax = 100.0; // km/h

// Creates the test train's record and a passive, lively driver on the vehicle held in slot, at
// the given place, as the bench does at Start.
void CreateTestTrainDriver(TController& driver, TTrainSlot& train, TVehicleSlot* slot,
                           const TPosition& place, const TOrientation& orientation);

// The order list of a test run, as "AI" gives it to a driver whose engine is off: prepare the
// engine, obey the train, then switch the engine off; velOrdered km/h to begin with and 120 km/h
// at the (not yet given) speed point.
void OrderTestRun(TController& driver, double velOrdered);

class TController {
public:
    // --- place and temperament (Create; Position at every decision pass) -----------------------
    TPosition Position;         // the driver's place, m: the vehicle's Loc at the last pass
    TOrientation Orientation;   // kept from Create, not used further
    bool Aggressive = false;    // lively driving under Obey_train; cleared by piling troubles
    double ReactionDelay = 0.4; // s, time between two decision passes (ApplyTemperament)

    // --- log clock (the log step of UpdateDriver) ----------------------------------------------
    double LogClock = 0.0;  // s since the last log line
    double LogTime = 0.0;   // s, value of the log's time column
    double LogPeriod = 1.0; // s, 1.0 while standing, 0.2 while moving

    // --- decision timing and alarms (UpdateDriver) ---------------------------------------------
    double ReactionClock = 0.0; // s since the last decision pass
    bool OverloadAlarm = false; // a reset of the overload relay failed in this tick's pass
    bool AutoDrive = false;     // the driver is in control; while false it only logs

    // --- what is driven (Create) ---------------------------------------------------------------
    TVehicleSlot* Vehicle = nullptr; // holder of the driven vehicle; not owned
    TTrainSlot* Train = nullptr;     // holder of the train record; not owned

    // --- speed regulation (ApplyTemperament, SetVelocity, the decision pass) -------------------
    double AccNormal = 0.5;     // m/s², normal acceleration: 0.9 lively, 0.5 otherwise
    double AccDesired = 0.5;    // m/s², acceleration aimed at now; negative = braking
    double VelDesired = 0.0;    // km/h, speed regulated to now
    double VelOrdered = 0.0;    // km/h, ordered speed; negative = as fast as allowed
    double VelAtPoint = 120.0;  // km/h, speed to have at SpeedPoint; negative = none
    double PointDistance = 1.0; // m, from the vehicle's end to SpeedPoint
    TPosition SpeedPoint;       // m, place given with the last speed command

    // --- orders (the order list operations, TakeOrder) -----------------------------------------
    TIndexedArray<std::uint8_t, 0, 16> Orders; // order codes (OrderCode), all 0 at first
    std::uint8_t OrderIndex = 0;               // index of the current order, 0..16

    // --- log file (Create, the log step, CloseLog) ---------------------------------------------
    bool LogEnabled = false; // keep the log; a setting, read by Create and every tick
    std::string LogPath;     // where the log goes, a setting read by Create; empty:
                             // VehicleName + ".dat" in the current directory
    std::ofstream DriverLog; // the log, CR LF line ends
    std::string VehicleName; // the driven vehicle's Name, copied by Create

    // --- outcome of the last control moves and direction (the decision pass) -------------------
    bool FullPower = false;          // accelerating, neither controller could step up
    bool FullBrake = false;          // decelerating, no further braking step was possible
    std::int32_t Heading = 1;        // reverser direction wanted, +1 or -1
    std::int32_t OrderedHeading = 0; // direction of the last "Change_direction": -1, 0 or +1
    std::int32_t TroubleCount = 0;   // overload-relay resets and wheel-slip passes

    // --- log failure (Create, the log step) ----------------------------------------------------
    std::optional<TFileError> LogError; // why the log could not be created or written

    // Takes over the vehicle held in VehicleRef with the train record held in TrainRef. With
    // AI the driver is in control, unless the vehicle has no occupied cab. Tells the consist
    // which cab is occupied and, when LogEnabled, creates the log with its header.
    void Create(const TPosition& LocInitial, const TOrientation& RotInitial, bool AI,
                TVehicleSlot* VehicleRef, TTrainSlot* TrainRef, bool InitAggressive);

    // One tick of dt seconds: the log line when due, then, while AutoDrive, a decision pass
    // once ReactionDelay has passed. Returns AutoDrive (false also without a vehicle).
    bool UpdateDriver(double dt);

    // Sets the ordered speed and the speed wanted at the speed point (km/h; negative = none).
    void SetVelocity(double NewVel, double NewVelAtPoint);

    // The order list. NextOrder advances (wrapping after 16) unless the current order is 0;
    // PutOrder replaces the current order.
    void NextOrder();
    void FirstOrder();
    void PutOrder(std::uint8_t Code);
    std::uint8_t CurrentOrder() const;

    // Writes out what the log still holds and closes it; a failed write shows in LogError.
    void CloseLog();

    // Turns the command in the vehicle's slot into the current order and empties the slot's
    // text. False, with slot and orders unchanged, when the command is not one the driver
    // takes or its values are out of range.
    bool TakeOrder();

    // Reaction delay and normal acceleration from the temperament, the current order and, with
    // the first notches, the line contactor's start delay.
    void ApplyTemperament();

    // One step of preparing the engine: reverser toward Heading, main switch closed, Heading
    // toward a free end. True when the vehicle is ready to drive.
    bool StartUp();

    // One step of switching the engine off: train brake released, local brake applied,
    // controllers and reverser to 0, then the main switch opened. True once off and standing.
    bool ShutDown();

private:
    TMoverParameters* DrivenVehicle() const;
    std::string LogFilePath() const;
    void OpenLog();
    void LogStep(const TMoverParameters& v, double dt);
    void DecisionPass(TMoverParameters& v);
    void ChangeDirection(TMoverParameters& v);
    void SetTargetSpeed(const TMoverParameters& v);
    void FollowSpeedPoint(const TMoverParameters& v, const TDriverMargins& margins);
    void HandleOverload(TMoverParameters& v);
    void FillOerlikonPipe(TMoverParameters& v);
    void RegulateTraction(TMoverParameters& v, double acceleration);
    void IncreaseTraction(TMoverParameters& v);
    void LeaveResistancePositions(TMoverParameters& v) const;
    void Brake(TMoverParameters& v, double acceleration);
    void HandleWheelSlip(TMoverParameters& v);
    void HoldStandingTrain(TMoverParameters& v) const;
    void CountTrouble();
};
