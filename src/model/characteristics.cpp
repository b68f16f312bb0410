// A vehicle's characteristic curves from the model's own force, relay and brake functions on
// scratch copies of loaded vehicles held at fixed speeds.
#include "characteristics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

namespace {

constexpr double KmhPerMs = 3.6;

// Halvings of the current interval (3000 A down to well below a nanoampere) and of a speed
// interval.
constexpr int CurrentBisections = 64;
constexpr int SpeedBisections = 40;

// The balancing speeds are looked for up to this share of the curves' top speed.
constexpr double BalancingSearchShare = 1.5;

// The brake step is run at the bench's tick, released and then at the position, for this
// long each: the cylinders need 10 s, the slowest driver's valve step some 8 s.
constexpr double BrakeTick = 0.02;        // s
constexpr double BrakeSettleTime = 300.0; // s

bool IsSeriesMotor(const TMoverParameters& v) {
    return v.EngineType == TEngineType::ElectricSeriesMotor;
}

// The highest field-shunt step the relay can put in effect (as the relay automation bounds it).
int LastShuntStep(const TMoverParameters& v) {
    return std::min<int>(v.SCPN, decltype(v.MotorParam)::LastIndex);
}

// A copy of a loaded vehicle alone on level track, ready for the force step: no neighbours and
// no command, main switch closed and rested, reverser forward in cab 1, nothing tripped,
// slipping, sanding or braking, the automatic relay on when the vehicle has one. The limits
// of the motor protections are lifted so that the force step neither trips them nor draws for
// their chance tests; the curves mark where they would act (Protections) instead.
TMoverParameters Scratch(const TMoverParameters& vehicle) {
    TMoverParameters s = vehicle;
    for (int end = 1; end <= 2; ++end) {
        TBuffCoupl& coupler = s.Couplers[end];
        coupler.NeighbourSlot = nullptr;
        coupler.CouplerFlag = 0;
        coupler.CouplerForce = 0.0;
        coupler.ImpactPending = false;
    }
    s.CommandSlot = TCommand{};
    s.Mains = true;
    s.MainsTimer = s.SCDelay + 1.0; // rested: the compressor may cut in
    s.ReverserPos = 1;
    s.CabSide = 1;
    s.OverloadTripped = false;
    s.StartDelayPending = false;
    s.DynamicBraking = false;
    s.WheelSlip = false;
    s.SandOn = false;
    s.EmergencyBrake = false;
    s.BrakePress = 0.0;
    s.BrakeState = 0;
    s.BCP = 0;
    s.LBP = 0;
    s.DmgFlag = static_cast<std::uint8_t>(s.DmgFlag & ~DamageBit::MotorDamaged);
    s.AutoRelayOn = vehicle.AutoRelayType != TAutoRelayType::NoAutoRelay;
    s.CurrentGeometry = TTrackGeometry{};
    s.CurrentGeometry.Length = 1.0;
    s.nmax = std::numeric_limits<double>::infinity();
    s.Volt = std::numeric_limits<double>::infinity();
    s.ImaxActive = std::numeric_limits<std::int32_t>::max();
    return s;
}

// Holds the vehicle at a speed as the force step sees it: rolling wheels, no slip.
void SetSpeed(TMoverParameters& s, double speedKmh) {
    s.Velocity = speedKmh / KmhPerMs;
    s.SpeedKmh = std::fabs(s.Velocity) * KmhPerMs;
    s.WheelSlip = false;
    s.WheelRevs = s.RollingRevs();
}

// Puts the relay's steps in effect, with the controllers where they reach them. A Dumb engine
// has no relay: its "row" is the main controller position, its field step the secondary one.
void PlaceOnStep(TMoverParameters& s, TRelayStep step) {
    if (IsSeriesMotor(s)) {
        s.MCAP = static_cast<std::uint8_t>(step.Row);
        s.SCAP = static_cast<std::uint8_t>(step.ShuntStep);
        s.MCP = s.RList[step.Row].ControllerPos;
        s.SCP = s.SCAP;
    } else {
        s.MCP = static_cast<std::uint8_t>(step.Row);
        s.SCP = static_cast<std::uint8_t>(step.ShuntStep);
    }
}

TRelayStep StepOf(const TMoverParameters& s) {
    return IsSeriesMotor(s) ? TRelayStep{s.MCAP, s.SCAP} : TRelayStep{s.MCP, s.SCP};
}

// The steady branch current of the series motors (see TractionPointAt), left in MotorCurrent.
double SteadyCurrent(TMoverParameters& s, double supplyVoltage) {
    const double n = s.TransRatio * s.WheelRevs; // the motor speed the traction step takes
    const auto excess = [&](double current) {
        return current - s.CurrentOf(n, SaggedSupplyVoltage(supplyVoltage, current));
    };
    double low = 0.0;
    double high = LineDropCurrent; // the line has nothing left: no motoring current
    if (excess(low) < 0.0) {
        for (int k = 0; k < CurrentBisections; ++k) {
            const double middle = (low + high) / 2.0;
            (excess(middle) < 0.0 ? low : high) = middle;
        }
    } else {
        high = low;
    }
    const double current = (low + high) / 2.0;
    return s.CurrentOf(n, SaggedSupplyVoltage(supplyVoltage, current));
}

// Where the force step of the vehicle as loaded would act on the point's figures.
std::uint8_t ProtectionsAt(const TMoverParameters& vehicle, const TMoverParameters& probe,
                           double lineVoltage) {
    std::uint8_t bits = 0;
    const double current = std::fabs(probe.MotorCurrent);
    const double revs = std::fabs(probe.MotorRevs);
    const double seriesMotors = probe.RList[probe.MCAP].SeriesMotors;
    if (current > vehicle.ImaxActive)
        bits |= CurveProtectionBit::OverloadRelay;
    if (current > 0.0) {
        if (revs > 1.1 * vehicle.nmax)
            bits |= CurveProtectionBit::MotorOverspeed;
        const bool damaging =
            current > 2.0 * vehicle.ImaxActive || revs > 1.11 * vehicle.nmax ||
            (seriesMotors != 0.0 && std::fabs(lineVoltage / seriesMotors) > 2.0 * vehicle.Volt) ||
            (HasFlags(vehicle.DmgFlag, DamageBit::MotorDamaged) && current > vehicle.ImaxLo / 10.0);
        if (damaging)
            bits |= CurveProtectionBit::MotorDamage;
    }
    const double rated = vehicle.EnginePowerSource.MaxVoltage;
    if (lineVoltage < rated / 2.0 || lineVoltage > 2.0 * rated)
        bits |= CurveProtectionBit::LineVoltage;
    return bits;
}

// The steady state of the scratch vehicle on the steps and at the speed it holds: the branch
// current solved against the line's drop, then the traction step on a copy (the step may open
// the main switch, which the scratch keeps closed).
TTractionPoint Evaluate(TMoverParameters& s, const TMoverParameters& vehicle, double supplyVoltage,
                        double speedKmh) {
    const bool series = IsSeriesMotor(s);
    const double current = series ? SteadyCurrent(s, supplyVoltage) : 0.0;
    const double lineVoltage = SaggedSupplyVoltage(supplyVoltage, current);

    TMoverParameters probe = s;
    probe.CurrentSupply.Voltage = lineVoltage;
    // The line reaches the motors as the force step hands it on: through the reverser, as
    // seen from the occupied cab.
    probe.MotorVoltage = probe.ReverserPos * lineVoltage * probe.CabSide;
    TTractionPoint point;
    point.SpeedKmh = speedKmh;
    point.ForceN = probe.TractionForceOf(0.0);
    point.LineVoltageV = lineVoltage;
    point.RimPowerW = point.ForceN * std::fabs(s.Velocity);
    if (series) {
        point.MotorCurrentA = probe.MotorCurrent;
        point.LineCurrentA = probe.TotalCurrent;
        point.Protections = ProtectionsAt(vehicle, probe, lineVoltage);
    }
    return point;
}

// The relay's timed steps on the steady current of each step it stands on, until it stays or
// comes back to a step it has stood on; every step stood on is added to path once.
void RunRelay(TMoverParameters& s, double supplyVoltage, std::vector<TRelayStep>& path) {
    std::vector<TRelayStep> seen;
    for (;;) {
        const TRelayStep here = StepOf(s);
        if (std::find(seen.begin(), seen.end(), here) != seen.end())
            return;
        seen.push_back(here);
        if (path.empty() || !(path.back() == here))
            path.push_back(here);
        SteadyCurrent(s, supplyVoltage);
        s.CtrlStepTimer = s.SCDelay + 1.0; // a timed step is due
        if (!s.AutoRelayStep())
            return;
    }
}

// The rows and field-shunt steps that carry current, each a curve.
std::vector<TRelayStep> CurveSteps(const TMoverParameters& v) {
    std::vector<TRelayStep> steps;
    if (IsSeriesMotor(v)) {
        for (int row = 1; row <= v.RListSize && decltype(v.RList)::Contains(row); ++row) {
            const TResistorStep& r = v.RList[row];
            if (r.ParallelGroups == 0 || r.SeriesMotors == 0)
                continue;
            steps.push_back({row, 0});
            // Where the relay hands over to the field shunts.
            const bool shuntStage = (r.R == 0.0 && !v.CoupledCtrl) || row == v.RListSize;
            if (shuntStage)
                for (int step = 1; step <= LastShuntStep(v); ++step)
                    steps.push_back({row, step});
        }
    } else if (v.EngineType == TEngineType::Dumb && v.PWR > 0.1) {
        for (int position = 1; position <= v.MCPN; ++position)
            steps.push_back({position, 0});
        for (int step = 1; step <= v.SCPN; ++step)
            steps.push_back({v.MCPN, step});
    }
    return steps;
}

TRelayRole RoleOf(TRelayStep step, const TRelayPoint& relay) {
    if (step == relay.Step)
        return TRelayRole::Held;
    if (std::find(relay.Passed.begin(), relay.Passed.end(), step) != relay.Passed.end())
        return TRelayRole::Passed;
    return TRelayRole::SlowingOnly;
}

std::vector<double> SpeedGrid(double top, double step) {
    std::vector<double> speeds;
    for (int k = 0;; ++k) {
        const double v = k * step;
        if (v > top + 1e-9)
            break;
        speeds.push_back(v);
    }
    if (speeds.empty() || speeds.back() < top - 1e-9)
        speeds.push_back(top);
    return speeds;
}

// The lowest speed at which the branch current has fallen to the overload current, when it is
// above it at rest; the top speed when it stays above it throughout.
std::optional<double> OverloadBelow(const TMoverParameters& vehicle, TRelayStep step, double top,
                                    double supplyVoltage) {
    const auto over = [&](double v) {
        return std::fabs(TractionPointAt(vehicle, step, v, supplyVoltage).MotorCurrentA) >
               vehicle.ImaxActive;
    };
    if (!over(0.0))
        return std::nullopt;
    if (over(top))
        return top;
    double low = 0.0;
    double high = top;
    for (int k = 0; k < SpeedBisections; ++k) {
        const double middle = (low + high) / 2.0;
        (over(middle) ? low : high) = middle;
    }
    return high;
}

// The speed where effort falls to resistance and gradient, searched along the relay
// automation's effort at the search speeds and refined by halving between two of them.
TBalancingSpeed Balance(const TMoverParameters& vehicle, const TMoverParameters* coach,
                        int coachCount, double gradientPerMille,
                        const std::vector<TRelayPoint>& relay, double supplyVoltage) {
    const double mass = vehicle.Mass + (coach != nullptr ? coachCount * coach->Mass : 0.0);
    const auto drag = [&](double v) {
        double resistance = ResistanceAt(vehicle, v);
        if (coach != nullptr)
            resistance += coachCount * ResistanceAt(*coach, v);
        return resistance + Gravity * mass * gradientPerMille / 1000.0;
    };
    TBalancingSpeed balance;
    balance.GradientPerMille = gradientPerMille;
    balance.SearchedToKmh = relay.empty() ? 0.0 : relay.back().Point.SpeedKmh;
    if (relay.empty() || relay.front().Point.ForceN <= drag(0.0))
        return balance;
    balance.Starts = true;
    for (std::size_t k = 1; k < relay.size(); ++k) {
        if (relay[k].Point.ForceN - drag(relay[k].Point.SpeedKmh) > 0.0)
            continue;
        // Between two speeds the effort may fall through the drag only along a curve: a relay
        // step only raises it.
        double low = relay[k - 1].Point.SpeedKmh;
        double high = relay[k].Point.SpeedKmh;
        for (int i = 0; i < SpeedBisections; ++i) {
            const double middle = (low + high) / 2.0;
            const bool pulls =
                RelayPointAt(vehicle, middle, supplyVoltage).Point.ForceN - drag(middle) > 0.0;
            (pulls ? low : high) = middle;
        }
        balance.SpeedKmh = high;
        balance.Step = RelayPointAt(vehicle, high, supplyVoltage).Step;
        return balance;
    }
    return balance;
}

// One pass of the brake step's pressure updates, in the order the motion step runs them; a
// held pipe is set before it (the driver's valve ahead holds the train's pipe there).
void BrakeTickOf(TMoverParameters& s, std::optional<double> heldPipe) {
    if (heldPipe)
        s.PipePress = *heldPipe;
    s.RefreshMainReservoirPress();
    s.UpdateCompressor(BrakeTick);
    s.UpdateBrakeCylinder(BrakeTick);
    s.UpdateBrakePipe(BrakeTick);
    s.MainsTimer += BrakeTick;
}

void RunBrake(TMoverParameters& s, std::optional<double> heldPipe) {
    const int ticks = static_cast<int>(BrakeSettleTime / BrakeTick);
    for (int k = 0; k < ticks; ++k)
        BrakeTickOf(s, heldPipe);
}

} // namespace

TTractionPoint TractionPointAt(const TMoverParameters& vehicle, TRelayStep step, double speedKmh,
                               double supplyVoltage) {
    TMoverParameters s = Scratch(vehicle);
    PlaceOnStep(s, step);
    SetSpeed(s, speedKmh);
    return Evaluate(s, vehicle, supplyVoltage, speedKmh);
}

TRelayPoint RelayPointAt(const TMoverParameters& vehicle, double speedKmh, double supplyVoltage,
                         int shuntStepLeftOn) {
    TMoverParameters s = Scratch(vehicle);
    SetSpeed(s, speedKmh);
    TRelayPoint relay;
    if (IsSeriesMotor(s)) {
        s.MCP = s.MCPN;
        s.SCP = 0;
        s.MCAP = s.RListSize >= 1 ? 1 : 0;
        s.SCAP = static_cast<std::uint8_t>(std::clamp(shuntStepLeftOn, 0, LastShuntStep(s)));
        std::vector<TRelayStep> path;
        RunRelay(s, supplyVoltage, path);
        s.SCP = s.SCPN;
        RunRelay(s, supplyVoltage, path);
        relay.Step = StepOf(s);
        relay.Passed.assign(path.begin(), path.end() - 1);
        relay.ControllerPos = s.RList[s.MCAP].ControllerPos;
    } else {
        PlaceOnStep(s, {s.MCPN, s.SCPN});
        relay.Step = StepOf(s);
        relay.ControllerPos = s.MCPN;
    }
    relay.Point = Evaluate(s, vehicle, supplyVoltage, speedKmh);
    return relay;
}

double ResistanceAt(const TMoverParameters& vehicle, double speedKmh) {
    TMoverParameters s = Scratch(vehicle);
    SetSpeed(s, speedKmh);
    return s.ResistanceOf();
}

double AdhesionLimitAt(const TMoverParameters& vehicle, double speedKmh, double friction) {
    TMoverParameters s = Scratch(vehicle);
    SetSpeed(s, speedKmh);
    return s.AdhesionOf(friction) * s.Mass * Gravity;
}

TSettledBrake SettleBrake(const TMoverParameters& vehicle, int position,
                          std::optional<double> heldPipeMPa, double releasePipeMPa) {
    TMoverParameters s = Scratch(vehicle);
    s.BCP = 0;
    RunBrake(s, heldPipeMPa ? std::optional<double>(releasePipeMPa) : std::nullopt);
    s.BCP = position;
    s.BrakeState = position > 0 ? BrakeStateBit::Applying : 0;
    RunBrake(s, heldPipeMPa);
    return {s.PipePress, s.BrakePress};
}

double BrakeForceAt(const TMoverParameters& vehicle, double cylinderMPa, double speedKmh,
                    double friction, bool* locks) {
    TMoverParameters s = Scratch(vehicle);
    s.BrakePress = cylinderMPa;
    SetSpeed(s, speedKmh);
    TTrackCondition condition;
    condition.Friction = friction;
    const double force = s.BrakeForceOf(condition);
    if (locks != nullptr)
        *locks = s.WheelSlip;
    return force;
}

TCharacteristics ComputeCharacteristics(const TMoverParameters& vehicle,
                                        const TMoverParameters* coach, int coachCount,
                                        const TCurveSettings& settings) {
    TCharacteristics c;
    if (coach == nullptr)
        coachCount = 0;
    c.TypeName = vehicle.TypeName;
    c.CoachTypeName = coachCount > 0 ? coach->TypeName : std::string();
    c.CoachCount = coachCount;
    c.VehicleMassKg = vehicle.Mass;
    c.TrainMassKg = vehicle.Mass + (coachCount > 0 ? coachCount * coach->Mass : 0.0);
    c.Settings = settings;
    double& top = c.Settings.TopSpeedKmh;
    if (!(top > 0.0))
        top = vehicle.Vmax > 0.0 ? vehicle.Vmax * KmhPerMs : 100.0;
    const double step = settings.SpeedStepKmh > 0.0 ? settings.SpeedStepKmh : 0.5;
    const double voltage = settings.SupplyVoltage;
    c.SpeedsKmh = SpeedGrid(top, step);

    const std::vector<TRelayStep> steps = CurveSteps(vehicle);
    c.HasTraction = !steps.empty();
    c.SeriesMotor = c.HasTraction && IsSeriesMotor(vehicle);
    if (c.SeriesMotor) {
        c.Limits.OverloadCurrentA = vehicle.ImaxActive;
        c.Limits.RelayCurrentA = vehicle.IminActive;
        if (vehicle.nmax > 0.0 && vehicle.TransRatio > 0.0 && vehicle.WheelDiameter > 0.0)
            c.Limits.MotorOverspeedKmh =
                1.1 * vehicle.nmax / vehicle.TransRatio * Pi * vehicle.WheelDiameter * KmhPerMs;
    }

    if (c.HasTraction) {
        // The relay automation along the search speeds, beyond the top speed for the balance.
        std::vector<TRelayPoint> search;
        for (const double v : SpeedGrid(BalancingSearchShare * top, step))
            search.push_back(RelayPointAt(vehicle, v, voltage));
        for (const TRelayPoint& relay : search)
            if (relay.Point.SpeedKmh <= top + 1e-9)
                c.Relay.push_back(relay);
        if (c.Relay.size() < c.SpeedsKmh.size()) // the top speed off the step
            c.Relay.push_back(RelayPointAt(vehicle, top, voltage));

        for (const TRelayStep& curveStep : steps) {
            TTractionCurve curve;
            curve.Row = curveStep.Row;
            curve.ShuntStep = curveStep.ShuntStep;
            if (c.SeriesMotor) {
                const TResistorStep& r = vehicle.RList[curveStep.Row];
                curve.ControllerPos = r.ControllerPos;
                curve.ResistanceOhm = r.R;
                curve.ParallelGroups = r.ParallelGroups;
                curve.SeriesMotors = r.SeriesMotors;
                curve.OverloadBelowKmh = OverloadBelow(vehicle, curveStep, top, voltage);
            } else {
                curve.ControllerPos = curveStep.Row;
            }
            for (std::size_t k = 0; k < c.SpeedsKmh.size(); ++k) {
                TTractionPoint point = TractionPointAt(vehicle, curveStep, c.SpeedsKmh[k], voltage);
                point.Relay = RoleOf(curveStep, c.Relay[k]);
                if (point.Relay == TRelayRole::Held) {
                    if (!curve.HeldFromKmh)
                        curve.HeldFromKmh = point.SpeedKmh;
                    curve.HeldToKmh = point.SpeedKmh;
                }
                curve.Points.push_back(point);
            }
            c.Traction.push_back(std::move(curve));
        }

        c.Starting = c.Relay.front();
        if (c.SeriesMotor) {
            // Both controllers back to 0 at once from the weakest field: the relay falls to
            // row 0 with the controller and takes its timed steps from there.
            TMoverParameters s = Scratch(vehicle);
            s.MCP = 0;
            s.MCAP = 0;
            s.SCP = 0;
            s.SCAP = static_cast<std::uint8_t>(LastShuntStep(s));
            s.MotorCurrent = 0.0;
            for (int k = 0; k <= 2 * (LastShuntStep(s) + 1); ++k) {
                s.CtrlStepTimer = s.SCDelay + 1.0;
                s.AutoRelayStep();
            }
            c.ShuntStepLeftOn = s.SCAP;
            for (int shunt = 0; shunt <= LastShuntStep(vehicle); ++shunt)
                c.StartingOnShuntStep.push_back(RelayPointAt(vehicle, 0.0, voltage, shunt));
        }
        for (const double v : settings.ProbeSpeedsKmh)
            c.Probes.push_back(RelayPointAt(vehicle, v, voltage));

        for (const double gradient : settings.GradientsPerMille) {
            c.VehicleBalancing.push_back(Balance(vehicle, nullptr, 0, gradient, search, voltage));
            if (coachCount > 0)
                c.TrainBalancing.push_back(
                    Balance(vehicle, coach, coachCount, gradient, search, voltage));
        }
    }

    for (const double v : c.SpeedsKmh) {
        c.Adhesion.push_back({v, AdhesionLimitAt(vehicle, v, settings.DryFriction),
                              AdhesionLimitAt(vehicle, v, settings.WetFriction)});
        const double own = ResistanceAt(vehicle, v);
        const double coaches = coachCount > 0 ? coachCount * ResistanceAt(*coach, v) : 0.0;
        c.Resistance.push_back({v, own, own + coaches});
    }

    if (vehicle.BCPN > 0) {
        const double releasePipe = SettleBrake(vehicle, 0).PipePressMPa;
        for (int position = decltype(vehicle.BrakePosTable)::FirstIndex; position <= vehicle.BCPN;
             ++position) {
            TBrakeCurve curve;
            curve.Position = position;
            const TSettledBrake own = SettleBrake(vehicle, position);
            curve.PipePressMPa = own.PipePressMPa;
            curve.VehicleCylinderMPa = own.CylinderMPa;
            if (coachCount > 0)
                curve.CoachCylinderMPa =
                    SettleBrake(*coach, coach->BCP, own.PipePressMPa, releasePipe).CylinderMPa;
            for (const double v : c.SpeedsKmh) {
                TBrakePoint point;
                point.SpeedKmh = v;
                point.VehicleN = BrakeForceAt(vehicle, own.CylinderMPa, v, settings.DryFriction,
                                              &point.VehicleLocks);
                point.TrainN = point.VehicleN;
                if (coachCount > 0)
                    point.TrainN +=
                        coachCount * BrakeForceAt(*coach, curve.CoachCylinderMPa, v,
                                                  settings.DryFriction, &point.CoachLocks);
                curve.Points.push_back(point);
            }
            c.Brakes.push_back(std::move(curve));
        }
    }
    return c;
}

TCurveOutcome LoadAndComputeCharacteristics(const TCurveRequest& request) {
    // Preparing a vehicle draws for its main reservoir; the run around keeps its draws.
    const TRandomStateKeeper keeper;
    TCurveOutcome outcome;
    const auto vehicle = std::make_unique<TMoverParameters>();
    const TVehicleLoad load = LoadVehicleFile(*vehicle, request.VehiclePath, 0);
    if (!load.Succeeded()) {
        outcome.Failure = TCurveLoadFailure{request.VehiclePath, load};
        return outcome;
    }
    std::unique_ptr<TMoverParameters> coach;
    if (!request.CoachPath.empty()) {
        coach = std::make_unique<TMoverParameters>();
        const TVehicleLoad coachLoad = LoadVehicleFile(*coach, request.CoachPath, 1);
        if (!coachLoad.Succeeded()) {
            outcome.Failure = TCurveLoadFailure{request.CoachPath, coachLoad};
            return outcome;
        }
    }
    outcome.Curves =
        ComputeCharacteristics(*vehicle, coach.get(), request.CoachCount, request.Settings);
    return outcome;
}

std::vector<TCurveSeries> CurveSeries(const TCharacteristics& curves) {
    std::vector<TCurveSeries> series;
    const auto kN = [](double newtons) { return newtons / 1000.0; };
    for (const TTractionCurve& curve : curves.Traction) {
        TCurveSeries s;
        s.Name = "row " + std::to_string(curve.Row);
        if (curve.ShuntStep > 0)
            s.Name += " field " + std::to_string(curve.ShuntStep);
        s.Kind = TCurveKind::Traction;
        for (const TTractionPoint& p : curve.Points)
            s.Points.emplace_back(p.SpeedKmh, kN(p.ForceN));
        series.push_back(std::move(s));
    }
    if (!curves.Relay.empty()) {
        TCurveSeries s{"relay", TCurveKind::Relay, {}};
        for (const TRelayPoint& r : curves.Relay)
            s.Points.emplace_back(r.Point.SpeedKmh, kN(r.Point.ForceN));
        series.push_back(std::move(s));
    }
    const auto friction = [](double mu) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", mu);
        return std::string(text);
    };
    TCurveSeries dry{"adhesion " + friction(curves.Settings.DryFriction), TCurveKind::Adhesion, {}};
    TCurveSeries wet{"adhesion " + friction(curves.Settings.WetFriction), TCurveKind::Adhesion, {}};
    for (const TAdhesionPoint& a : curves.Adhesion) {
        dry.Points.emplace_back(a.SpeedKmh, kN(a.DryN));
        wet.Points.emplace_back(a.SpeedKmh, kN(a.WetN));
    }
    series.push_back(std::move(dry));
    series.push_back(std::move(wet));
    TCurveSeries own{"resistance " + curves.TypeName, TCurveKind::Resistance, {}};
    TCurveSeries train{"resistance train", TCurveKind::Resistance, {}};
    for (const TResistancePoint& r : curves.Resistance) {
        own.Points.emplace_back(r.SpeedKmh, kN(r.VehicleN));
        train.Points.emplace_back(r.SpeedKmh, kN(r.TrainN));
    }
    series.push_back(std::move(own));
    if (curves.CoachCount > 0)
        series.push_back(std::move(train));
    for (const TBrakeCurve& brake : curves.Brakes) {
        TCurveSeries s{"brake " + std::to_string(brake.Position), TCurveKind::Brake, {}};
        TCurveSeries t{"brake " + std::to_string(brake.Position) + " train", TCurveKind::Brake, {}};
        for (const TBrakePoint& p : brake.Points) {
            s.Points.emplace_back(p.SpeedKmh, kN(p.VehicleN));
            t.Points.emplace_back(p.SpeedKmh, kN(p.TrainN));
        }
        series.push_back(std::move(s));
        if (curves.CoachCount > 0)
            series.push_back(std::move(t));
    }
    return series;
}
