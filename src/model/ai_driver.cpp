// The automatic driver: its order list, the commands it takes as orders, its temperament, the
// driver log, and the per-tick driving through the vehicle's controls.
#include "ai_driver.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The first line of the driver log: column titles at fixed character positions.
const char* const LogHeader =
    " Time [s]                Velocity [m/s]         Acceleration [m/ss]     TractionForce [kN]"
    "       FrictionForce [kN]      BrakeForce [kN]         BrakePress [MPa]        PipePress "
    "[MPa]      MotorCurrent [A]    MCP SCP BCP LBP DmgFlag Command CVal1 CVal2";

const char* const LogLineEnd = "\r\n";

// The driver measures the distance to a speed point from its vehicle's end to a 1 m marker.
const TDimension UnitDimension{1.0, 1.0, 1.0};

constexpr double ShuntingSpeedCap = 30.0; // km/h, highest speed while shunting
constexpr double KmhPerMs = 3.6;

// Whether a speed command carries only finite numbers, so that no speed or place the driver
// regulates to can be NaN or infinite.
bool HasFiniteValues(const TCommand& command) {
    return std::isfinite(command.CVal1) && std::isfinite(command.CVal2) &&
           std::isfinite(command.Location.X) && std::isfinite(command.Location.Y) &&
           std::isfinite(command.Location.Z);
}

} // namespace

TDriverMargins DriverMargins(std::uint8_t order, std::uint8_t category) {
    constexpr std::uint8_t RailCategory = 1;
    switch (order) {
    case OrderCode::Shunt:
        return {1.0, 3.0, 5.0};
    case OrderCode::Obey_train:
        return category == RailCategory ? TDriverMargins{30.0, 50.0, 20.0}
                                        : TDriverMargins{5.0, 10.0, 20.0};
    default:
        return {-0.01, 2.0, 1.0};
    }
}

std::int32_t StepReverser(std::int32_t Dir, TVehicleSlot* VehicleRef) {
    if (Dir != -1 && Dir != 1)
        return Dir;
    TMoverParameters* vehicle = VehicleRef != nullptr ? VehicleRef->get() : nullptr;
    if (vehicle == nullptr)
        return 0;
    const bool stepped = Dir < 0 ? vehicle->DirectionBackward() : vehicle->DirectionForward();
    return stepped ? Dir : 0;
}

// ---------------------------------------------------------------------------------------------
// Construction, speed setting, order list.

void TController::Create(const TPosition& LocInitial, const TOrientation& RotInitial, bool AI,
                         TVehicleSlot* VehicleRef, TTrainSlot* TrainRef, bool InitAggressive) {
    Position = LocInitial;
    Orientation = RotInitial;
    LogClock = 0.0;
    LogTime = 0.0;
    Aggressive = InitAggressive;
    // The temperament is first set without a vehicle and with order 0: 0.4 s and 0.5 m/s².
    Vehicle = nullptr;
    Orders = {};
    OrderIndex = 0;
    ApplyTemperament();
    AccDesired = AccNormal;
    VelDesired = 0.0;
    ReactionClock = 0.0;
    OverloadAlarm = false;
    PointDistance = 1.0;
    SpeedPoint = TPosition{};
    VelOrdered = 0.0;
    VelAtPoint = 120.0;
    AutoDrive = AI;
    Vehicle = VehicleRef;

    // The consist learns which cab is occupied; a vehicle without one cannot be driven.
    TMoverParameters* v = DrivenVehicle();
    const std::int32_t cabSide = v != nullptr ? v->CabSide : 0;
    if (cabSide == -1)
        v->ActivateCab("CabActivisation", 1.0);
    else if (cabSide == 1)
        v->ActivateCab("CabActivisation", 2.0);
    else
        AutoDrive = false;

    VehicleName = v != nullptr ? v->Name : std::string();
    Train = TrainRef;
    FullPower = false;
    FullBrake = false;
    Heading = 1;
    OrderedHeading = 0;
    TroubleCount = 0;
    LogPeriod = 1.0;
    LogError.reset();
    if (LogEnabled && v != nullptr)
        OpenLog();
}

void CreateTestTrainDriver(TController& driver, TTrainSlot& train, TVehicleSlot* slot,
                           const TPosition& place, const TOrientation& orientation) {
    train = std::make_unique<TTrainParameters>();
    train->Create(TestTrainName, TestTrainVmax);
    driver.Create(place, orientation, false, slot, &train, true);
}

void OrderTestRun(TController& driver, double velOrdered) {
    driver.PutOrder(OrderCode::Prepare_engine);
    driver.NextOrder();
    driver.PutOrder(OrderCode::Obey_train);
    driver.NextOrder();
    driver.PutOrder(OrderCode::Engine_off);
    driver.FirstOrder();
    driver.SetVelocity(velOrdered, 120.0);
}

void TController::SetVelocity(double NewVel, double NewVelAtPoint) {
    FullPower = false;
    FullBrake = false;
    VelOrdered = NewVel;
    VelAtPoint = NewVelAtPoint;
}

void TController::NextOrder() {
    if (CurrentOrder() == OrderCode::Wait_for_orders)
        return; // a list ends at its first 0
    OrderIndex =
        OrderIndex >= decltype(Orders)::LastIndex ? 0 : static_cast<std::uint8_t>(OrderIndex + 1);
}

void TController::FirstOrder() {
    OrderIndex = 0;
}

void TController::PutOrder(std::uint8_t Code) {
    Orders[OrderIndex] = Code;
}

std::uint8_t TController::CurrentOrder() const {
    return Orders[OrderIndex];
}

bool TController::TakeOrder() {
    TMoverParameters* v = DrivenVehicle();
    if (v == nullptr)
        return false;
    TCommand& command = v->CommandSlot;
    // Compared as a view, which looks at the length before the characters.
    const std::string_view text = command.Command;
    const std::uint8_t current = CurrentOrder();
    std::uint8_t next = current;

    if (text == "Wait_for_orders") {
        next = OrderCode::Wait_for_orders;
    } else if (text == "Prepare_engine") {
        if (command.CVal1 == 1.0)
            next = OrderCode::Prepare_engine;
        else if (command.CVal1 == 0.0)
            next = OrderCode::Engine_off;
        else
            return false;
    } else if (text == "Change_direction") {
        const double heading = std::trunc(command.CVal1);
        if (!(heading >= -1.0 && heading <= 1.0))
            return false; // also refuses NaN
        OrderedHeading = static_cast<std::int32_t>(heading);
        if (OrderedHeading == 0) {
            // "The other way": once, when the order is taken, the wanted heading turns against
            // the way the reverser stands (against the previous wish while it is neutral), so
            // the order ends after one reversal instead of swinging the reverser for ever.
            Heading = v->ReverserPos != 0 ? -v->ReverserPos : -Heading;
        }
        next = OrderCode::Change_direction;
    } else if (text == "Obey_train") {
        next = OrderCode::Obey_train;
    } else if (text == "Shunt") {
        next = OrderCode::Shunt;
    } else if (text == "SetVelocity" || text == "ShuntVelocity") {
        if (!HasFiniteValues(command))
            return false;
        SpeedPoint = command.Location;
        SetVelocity(command.CVal1, command.CVal2);
        if (text == "SetVelocity")
            next = current == OrderCode::Shunt ? OrderCode::Obey_train : current;
        else
            next = current == OrderCode::Obey_train || current == OrderCode::Wait_for_orders
                       ? OrderCode::Shunt
                       : current;
    } else if (text == "Jump_to_order") {
        if (command.CVal1 == -1.0)
            NextOrder();
        else if (command.CVal1 >= 0.0 && command.CVal1 <= decltype(Orders)::LastIndex)
            OrderIndex = static_cast<std::uint8_t>(command.CVal1);
        next = CurrentOrder();
    } else {
        return false;
    }
    // Only the text goes: values and place stay for whoever reads the slot.
    command.Command.clear();
    Orders[OrderIndex] = next;
    return true;
}

void TController::ApplyTemperament() {
    if (Aggressive && CurrentOrder() == OrderCode::Obey_train) {
        ReactionDelay = 0.2;
        AccNormal = 0.9;
    } else {
        ReactionDelay = 0.4;
        AccNormal = 0.5;
    }
    // On the first notches the driver waits for the line contactor's start delay.
    const TMoverParameters* v = DrivenVehicle();
    if (v != nullptr && v->MCP < 3)
        ReactionDelay += v->IniCDelay;
}

// ---------------------------------------------------------------------------------------------
// Driver log.

std::string TController::LogFilePath() const {
    return LogPath.empty() ? VehicleName + ".dat" : LogPath;
}

void TController::OpenLog() {
    if (DriverLog.is_open())
        DriverLog.close();
    const std::string path = LogFilePath();
    errno = 0;
    DriverLog.open(path, std::ios::binary | std::ios::trunc);
    if (!DriverLog.is_open()) {
        LogError = FileErrorNow("create", "the driver log", path);
        return;
    }
    DriverLog << LogHeader << LogLineEnd;
}

void TController::LogStep(const TMoverParameters& v, double dt) {
    if (LogClock <= LogPeriod) {
        LogClock += dt;
        return;
    }
    // The tick that writes a line does not add its own dt.
    LogTime += LogClock;
    if (DriverLog.is_open()) {
        const TCommand& command = v.CommandSlot;
        std::string line;
        for (const double value :
             {LogTime, v.Velocity, v.Acceleration, v.TractionForce, v.FrictionForce, v.BrakeForce,
              v.BrakePress, v.PipePress, v.MotorCurrent})
            line += FormatLogReal(value) + " ";
        line += std::to_string(v.MCP) + "   " + std::to_string(v.SCP) + "   " +
                std::to_string(v.BCP) + "   " + std::to_string(v.LBP) + "    " +
                std::to_string(v.DmgFlag) + "    " + command.Command + " " +
                FormatLogReal(command.CVal1) + " " + FormatLogReal(command.CVal2) + LogLineEnd;
        errno = 0;
        DriverLog << line;
        if (!DriverLog) {
            LogError = FileErrorNow("write", "the driver log", LogFilePath());
            DriverLog.close();
        }
    }
    LogPeriod = std::fabs(v.Velocity) <= 0.1 ? 1.0 : 0.2;
    LogClock = 0.0;
}

void TController::CloseLog() {
    if (!DriverLog.is_open())
        return;
    errno = 0;
    DriverLog.flush();
    if (!DriverLog && !LogError)
        LogError = FileErrorNow("write", "the driver log", LogFilePath());
    DriverLog.close();
}

// ---------------------------------------------------------------------------------------------
// Driving.

TMoverParameters* TController::DrivenVehicle() const {
    return Vehicle != nullptr ? Vehicle->get() : nullptr;
}

bool TController::UpdateDriver(double dt) {
    OverloadAlarm = false;
    TMoverParameters* v = DrivenVehicle();
    if (v == nullptr)
        return false; // an empty slot: nothing to log or drive
    if (LogEnabled)
        LogStep(*v, dt);
    if (!AutoDrive)
        return false;
    if (ReactionClock <= ReactionDelay) {
        ReactionClock += dt; // still reacting; the tick of a pass does not add its dt
        return true;
    }
    DecisionPass(*v);
    return true;
}

void TController::DecisionPass(TMoverParameters& v) {
    Position = v.Loc;
    PointDistance = EndDistance(Position, SpeedPoint, v.Dim, UnitDimension);
    // What the vehicle does not know (or has not finished) may be an order for the driver.
    if (!v.CommandSlot.Command.empty() && !v.ExecuteQueuedCommand())
        TakeOrder();

    const std::uint8_t order = CurrentOrder();
    const TDriverMargins margins = DriverMargins(order, v.Category);
    switch (order) {
    case OrderCode::Prepare_engine:
        if (StartUp()) {
            ApplyTemperament();
            NextOrder();
        }
        return;
    case OrderCode::Engine_off:
        if (ShutDown())
            NextOrder();
        return;
    case OrderCode::Loop_orders:
        OrderIndex = OrderIndex > 1 ? 1 : static_cast<std::uint8_t>(OrderIndex + 1);
        return;
    case OrderCode::Shunt:
        VelOrdered = MinOf(VelOrdered, ShuntingSpeedCap); // negative (no limit) stays
        break;
    case OrderCode::Change_direction:
        ApplyTemperament();
        ChangeDirection(v);
        break;
    case OrderCode::Obey_train:
        ApplyTemperament();
        break;
    default:
        return;
    }

    // With the reverser in neutral only the standing train is looked after, and the clock is
    // not reset, so the next tick makes another pass.
    if (v.ReverserPos != 0) {
        SetTargetSpeed(v);
        const double acceleration = SignOf(v.Velocity) * v.Acceleration; // along the motion
        FollowSpeedPoint(v, margins);
        ReactionClock = 0.0;
        HandleOverload(v);
        FillOerlikonPipe(v);
        RegulateTraction(v, acceleration);
        Brake(v, acceleration);
        HandleWheelSlip(v);
    }
    HoldStandingTrain(v);
}

void TController::ChangeDirection(TMoverParameters& v) {
    if (OrderedHeading != 0)
        Heading = OrderedHeading;
    if (StepReverser(Heading, Vehicle) != 0) {
        VelOrdered = 0.0; // stop while the reverser is being turned
        return;
    }
    if (v.MCP == 0) {
        // Refused with the controller at 0: the reverser stands at the wanted end (or the
        // vehicle has no reverser to turn).
        NextOrder();
        return;
    }
    // Refused because the main controller is not at 0: the reversal is not done yet. Stop, and
    // take the power off step by step so that the reverser is free at a later pass.
    VelOrdered = 0.0;
    if (!v.ScndCtrlDown(2))
        v.MainCtrlDown(2);
}

void TController::SetTargetSpeed(const TMoverParameters& v) {
    const double vehicleLimit = KmhPerMs * v.Vmax;
    VelDesired = VelOrdered < 0.0 ? vehicleLimit : MinOf(vehicleLimit, VelOrdered);
    if (v.CurrentCondition.SpeedLimit >= 0.0)
        VelDesired = MinOf(v.CurrentCondition.SpeedLimit, VelDesired);
    const TTrainParameters* train = Train != nullptr ? Train->get() : nullptr;
    if (train != nullptr && train->LimitFactor() > 0.0)
        VelDesired = MinOf(train->TrainVmax, VelDesired);
}

void TController::FollowSpeedPoint(const TMoverParameters& v, const TDriverMargins& margins) {
    const double speed = v.SpeedKmh;
    if (!(VelAtPoint >= 0.0 && PointDistance >= 0.0 && speed >= VelAtPoint)) {
        AccDesired = AccNormal; // no speed point, or slower than wanted there
        return;
    }
    if (speed > 0.0) {
        const double farDistance = (speed / 10.0 + 1.0) * margins.BrakingDistanceUnit;
        if (speed < VelAtPoint + margins.SpeedMargin && PointDistance > farDistance) {
            AccDesired = AccNormal / 2.0; // near the point's speed but still far from it
            VelDesired = MinOf(VelDesired, VelAtPoint + margins.SpeedMargin);
        } else if (PointDistance > margins.StopDistance && PointDistance > 0.0) {
            // The constant deceleration that reaches VelAtPoint at the point, m/s², from
            // speeds in km/h (25.92 = 2 × 3.6²). At a distance of exactly 0 (possible where
            // the stop distance is below 0) that would be infinite: the driver is at the point.
            AccDesired = (VelAtPoint * VelAtPoint - speed * speed) / (25.92 * PointDistance);
        } else {
            VelDesired = MinOf(VelDesired, VelAtPoint); // at the point
        }
    } else if (PointDistance > 1.2 * margins.BrakingDistanceUnit) {
        AccDesired = AccNormal / 2.0; // standing short of the point: creep up to it
    } else {
        VelDesired = 0.0; // standing at the point: stay
    }
}

void TController::CountTrouble() {
    ++TroubleCount;
    if (TroubleCount > 4)
        Aggressive = false;
    if (TroubleCount > 8)
        ApplyTemperament();
}

void TController::HandleOverload(TMoverParameters& v) {
    if (v.EngineType != TEngineType::ElectricSeriesMotor || !v.OverloadTripped)
        return;
    if (v.ScndCtrlDown(1) || v.MainCtrlDown(2) || v.MainCtrlDown(1))
        return; // the relay is reset once both controllers are at 0
    if (!v.ResetOverload()) {
        OverloadAlarm = true;
        return;
    }
    CountTrouble();
}

void TController::FillOerlikonPipe(TMoverParameters& v) {
    if (v.BrakeSystem != TBrakeSystem::Pneumatic || v.BrakeType != TBrakeType::Oerlikon)
        return;
    if (v.BCP < 0)
        v.BrakeLevelUp(); // back from the filling position to running
    // With a pipe more than 0.01 MPa below its release pressure, now and then the driver
    // refills it faster through the filling position.
    if (v.BCP == 0 && AccDesired > 0.0 && DriverOverLimitChance(v.HiPP - v.PipePress, 0.01, 1.0))
        v.BrakeLevelDown();
}

void TController::RegulateTraction(TMoverParameters& v, double acceleration) {
    const double speed = v.SpeedKmh;
    const bool moreWanted =
        speed < 0.7 * VelDesired - 2.0 || (speed < 0.94 * VelDesired - 1.0 && acceleration < 0.0);
    bool increase = false;
    if (moreWanted) {
        if (AccDesired > 0.0)
            increase = acceleration < AccDesired;
        else // braking much harder than wanted; the divisor is at least 1 (delays are >= 0)
            increase = AccDesired * 3.0 / (1.0 + v.BrakeDelay(false) / 10.0) > acceleration;
    }
    if (increase)
        IncreaseTraction(v);
    else
        LeaveResistancePositions(v);
}

void TController::IncreaseTraction(TMoverParameters& v) {
    if ((v.EngineType != TEngineType::Dumb && v.EngineType != TEngineType::ElectricSeriesMotor) ||
        v.OverloadTripped)
        return;
    if (v.BCP >= 1 && v.BrakeLevelDown())
        return;
    if (v.LocalBrakeDown())
        return;
    // Wait until the current has fallen after the last notch and the brakes are off.
    if (v.MotorCurrent > v.IminActive || v.BrakePress > 0.01 * v.MaxBP)
        return;
    if (v.MainCtrlUp(1))
        return;
    FullPower = !v.ScndCtrlUp(1);
}

void TController::LeaveResistancePositions(TMoverParameters& v) const {
    // Near the target the driver still notches on, so as not to stay on a resistance position.
    if (v.SpeedKmh < 0.85 * VelDesired && v.EngineType == TEngineType::ElectricSeriesMotor &&
        v.StartingResistanceAt(v.MCP) > 0.0 && !v.StartDelayPending &&
        v.MotorCurrent < v.ImaxActive && v.BrakePress < 0.01 * v.MaxBP)
        v.MainCtrlUp(1);
}

void TController::Brake(TMoverParameters& v, double acceleration) {
    const double speed = v.SpeedKmh;
    const bool lessWanted = speed > VelDesired ||
                            (speed > 0.98 * VelDesired && acceleration > 0.0) ||
                            (AccDesired < 0.0 && acceleration > AccDesired);
    if (!lessWanted)
        return;
    switch (v.EngineType) {
    case TEngineType::ElectricSeriesMotor:
        if (v.ScndCtrlDown(2) || v.MainCtrlDown(v.MCP > 2 ? 2 : 1))
            return;
        FullBrake = !v.BrakeLevelUp();
        break;
    case TEngineType::Dumb:
        if (v.ScndCtrlDown(2) || v.MainCtrlDown(2) || v.BrakeLevelUp())
            return;
        FullBrake = !v.LocalBrakeUp(2);
        break;
    default:
        break;
    }
}

void TController::HandleWheelSlip(TMoverParameters& v) {
    if (!v.WheelSlip)
        return;
    // Power off first; with no power left and full service braking, ease the brake.
    if (!v.ScndCtrlDown(1) && !v.MainCtrlDown(1) && v.BCP == static_cast<std::int32_t>(v.BCPN))
        v.BrakeLevelDown();
    v.AntiSlipButton();
    CountTrouble();
}

void TController::HoldStandingTrain(TMoverParameters& v) const {
    // A standing train is held by the local brake while the train brake is released step by
    // step.
    if (v.Velocity != 0.0 || (VelDesired != 0.0 && AccDesired != 0.0))
        return;
    if (v.BCP >= 1 && v.BrakeLevelDown())
        return;
    v.LocalBrakeUp(1);
}

bool TController::StartUp() {
    TMoverParameters* v = DrivenVehicle();
    if (v == nullptr)
        return false;
    ReactionClock = 0.0;
    ReactionDelay = 2.0;
    StepReverser(Heading, Vehicle);
    const bool ok = v->Mains || v->SwitchMain(true);
    // Head for a free end, end 1 (forward) when both are free; used from the next pass on.
    if (v->Couplers[2].CouplerFlag == 0)
        Heading = -1;
    if (v->Couplers[1].CouplerFlag == 0)
        Heading = 1;
    return ok && v->ReverserPos != 0;
}

bool TController::ShutDown() {
    TMoverParameters* v = DrivenVehicle();
    if (v == nullptr)
        return false;
    ReactionClock = 0.0;
    ReactionDelay = 2.0;
    bool done = false;
    if (v->ReverserPos == 0)
        done = v->Mains ? v->SwitchMain(false) : true;
    // The train brake is released step by step, then the local brake applied to the top; only
    // then power and reverser go to 0.
    if (v->BrakeLevelDown() || v->LocalBrakeUp(1))
        return done && v->SpeedKmh < 0.01;
    if (v->ReverserPos == 1 && !v->ScndCtrlDown(2) && !v->MainCtrlDown(2))
        v->DirectionBackward();
    if (v->ReverserPos == -1 && !v->ScndCtrlDown(2) && !v->MainCtrlDown(2))
        v->DirectionForward();
    return done && v->SpeedKmh < 0.01;
}
