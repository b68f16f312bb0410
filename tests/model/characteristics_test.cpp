// The characteristic curves against the model run by itself: the traction of a resistor row
// as the motion step settles it tick after tick, the relay automation's choice of row, the
// balancing speeds, the settled brake of every position in a standing train, the field-shunt
// step left on after a shut-off, and the random generator left alone.
#include "characteristics.h"
#include "chk_fixture.h"
#include "consist_fixture.h"
#include "mctools.h"
#include "mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr double Supply = 3000.0; // V
constexpr double Tick = 0.02;     // s, the bench's tick
constexpr int CoachCount = 5;

// A sample file loaded and prepared as the bench loads a vehicle.
std::unique_ptr<TMoverParameters> LoadSample(const std::string& fileName, int slot) {
    auto vehicle = std::make_unique<TMoverParameters>();
    const TVehicleLoad load = LoadVehicleFile(*vehicle, SampleVehicleDir() + fileName, slot);
    if (!load.Succeeded())
        throw std::runtime_error(fileName + " does not load");
    return vehicle;
}

// The steady state of a resistor row and field-shunt step as the model reaches it by itself:
// the vehicle held at the speed, the force step and the motion step taken tick after tick (the
// motion step sags the line by the current of the force step before it), until the current no
// longer changes. The overload relay is set out of reach and the rail holds any force: the
// first tick, on a line not yet sagged, may carry far more than the settled current, which
// would trip the relay or spin the wheels.
struct TTicked {
    double ForceN = 0.0;
    double CurrentA = 0.0;
    bool Settled = false;
};

TTicked TickedSteadyState(const TMoverParameters& loaded, int row, int shunt, double speedKmh,
                          double supply = Supply) {
    TMoverParameters v = loaded;
    v.Mains = true;
    v.ReverserPos = 1;
    v.StartDelayPending = false;
    v.ImaxActive = 1000000;
    v.MCP = v.RList[row].ControllerPos;
    v.MCAP = static_cast<std::uint8_t>(row);
    v.SCP = static_cast<std::uint8_t>(shunt);
    v.SCAP = static_cast<std::uint8_t>(shunt);
    const TTrackGeometry geometry{0.0, 1000.0, 0.0, 0.0};
    const TTrackCondition condition{1.435, 100.0, 3, 0, 0, 120.0};
    const TSupplyLine line{supply, 0.0, 0.0, 0.0};
    // The track and the line stand at the vehicle before the first tick, with no current
    // drawn yet.
    v.CurrentGeometry = geometry;
    v.CurrentCondition = condition;
    v.CurrentSupply = line;
    TPosition position;
    TOrientation orientation;
    TTicked ticked;
    double previous = -1.0;
    for (int k = 0; k < 2000; ++k) {
        v.Velocity = speedKmh / 3.6;
        v.UpdateForces(Tick);
        if (std::fabs(v.MotorCurrent - previous) < 1e-9) {
            ticked.Settled = true;
            break;
        }
        previous = v.MotorCurrent;
        v.AdvanceMotion(Tick, geometry, condition, line, position, orientation);
    }
    ticked.ForceN = v.TractionForce;
    ticked.CurrentA = v.MotorCurrent;
    return ticked;
}

// The running resistance of a vehicle at a speed, by the model on a copy.
double Resistance(const TMoverParameters& loaded, double speedKmh) {
    TMoverParameters v = loaded;
    v.Velocity = speedKmh / 3.6;
    return v.ResistanceOf();
}

class SampleCurves : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Loco = LoadSample("e499.chk", 0);
        Coach = LoadSample("coach_bm238.chk", 1);
        TCurveSettings settings;
        settings.ProbeSpeedsKmh = {66.5, 100.0};
        Curves = std::make_unique<TCharacteristics>(
            ComputeCharacteristics(*Loco, Coach.get(), CoachCount, settings));
    }
    static void TearDownTestSuite() {
        Curves.reset();
        Coach.reset();
        Loco.reset();
    }

    static const TTractionCurve& CurveOf(int row, int shunt) {
        for (const TTractionCurve& curve : Curves->Traction)
            if (curve.Row == row && curve.ShuntStep == shunt)
                return curve;
        throw std::runtime_error("no curve for row " + std::to_string(row));
    }
    static std::size_t SpeedIndex(double speedKmh) {
        for (std::size_t k = 0; k < Curves->SpeedsKmh.size(); ++k)
            if (std::fabs(Curves->SpeedsKmh[k] - speedKmh) < 1e-9)
                return k;
        throw std::runtime_error("no point at " + std::to_string(speedKmh) + " km/h");
    }
    static double TrainResistance(double speedKmh) {
        return Resistance(*Loco, speedKmh) + CoachCount * Resistance(*Coach, speedKmh);
    }

    static std::unique_ptr<TMoverParameters> Loco;
    static std::unique_ptr<TMoverParameters> Coach;
    static std::unique_ptr<TCharacteristics> Curves;
};

std::unique_ptr<TMoverParameters> SampleCurves::Loco;
std::unique_ptr<TMoverParameters> SampleCurves::Coach;
std::unique_ptr<TCharacteristics> SampleCurves::Curves;

} // namespace

// A few points of the curves against the model settling the same row by itself.
TEST_F(SampleCurves, TractionPointsEqualTheModelSettledTickByTick) {
    struct TCase {
        int Row;
        int Shunt;
        double SpeedKmh;
    };
    const TCase cases[] = {{3, 0, 0.0},   {3, 0, 2.0},   {4, 0, 5.0},    {9, 0, 15.0},
                           {12, 0, 30.0}, {16, 1, 45.0}, {16, 3, 66.5},  {16, 3, 120.0},
                           {2, 0, 0.0},   {16, 0, 60.0}, {10, 0, 100.0}, {16, 2, 80.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.Row) + " field " + std::to_string(c.Shunt) + " at " +
                     std::to_string(c.SpeedKmh) + " km/h");
        const TTicked ticked = TickedSteadyState(*Loco, c.Row, c.Shunt, c.SpeedKmh);
        ASSERT_TRUE(ticked.Settled);
        const TTractionPoint point = TractionPointAt(*Loco, {c.Row, c.Shunt}, c.SpeedKmh, Supply);
        EXPECT_NEAR(point.ForceN, ticked.ForceN, 1e-6 * std::fabs(ticked.ForceN) + 1e-6);
        EXPECT_NEAR(point.MotorCurrentA, ticked.CurrentA, 1e-6);
        EXPECT_NEAR(point.LineVoltageV, SaggedSupplyVoltage(Supply, ticked.CurrentA), 1e-5);
        EXPECT_NEAR(point.RimPowerW, point.ForceN * c.SpeedKmh / 3.6, 1e-6 * point.ForceN);
        // The same point on the curve, where the curve has it.
        if (std::fmod(c.SpeedKmh, Curves->Settings.SpeedStepKmh) == 0.0) {
            const TTractionPoint& onCurve = CurveOf(c.Row, c.Shunt).Points[SpeedIndex(c.SpeedKmh)];
            EXPECT_DOUBLE_EQ(onCurve.ForceN, point.ForceN);
        }
    }
}

// At another supply voltage too: the line's drop is solved for that voltage.
TEST_F(SampleCurves, TractionPointsFollowTheSupplyVoltage) {
    for (const double supply : {2400.0, 3600.0}) {
        const TTicked ticked = TickedSteadyState(*Loco, 16, 3, 66.5, supply);
        ASSERT_TRUE(ticked.Settled);
        const TTractionPoint point = TractionPointAt(*Loco, {16, 3}, 66.5, supply);
        EXPECT_NEAR(point.ForceN, ticked.ForceN, 1e-6 * ticked.ForceN);
        EXPECT_NEAR(point.MotorCurrentA, ticked.CurrentA, 1e-6);
    }
    EXPECT_GT(TractionPointAt(*Loco, {16, 3}, 66.5, 3600.0).ForceN,
              TractionPointAt(*Loco, {16, 3}, 66.5, 2400.0).ForceN);
}

// At rest the relay passes every row whose current stays below the relay current and rests on
// the first that reaches it; the starting effort is the model's effort on that row.
TEST_F(SampleCurves, StartingEffortIsOnTheFirstRowThatReachesTheRelayCurrent) {
    int firstReaching = 0;
    for (int row = 1; row <= Loco->RListSize; ++row) {
        if (TickedSteadyState(*Loco, row, 0, 0.0).CurrentA >= Loco->IminActive) {
            firstReaching = row;
            break;
        }
    }
    ASSERT_GT(firstReaching, 0);
    const TRelayPoint& start = Curves->Starting;
    EXPECT_EQ(start.Step.Row, firstReaching);
    EXPECT_EQ(start.Step.ShuntStep, 0);
    EXPECT_EQ(start.Point.SpeedKmh, 0.0);
    ASSERT_EQ(start.Passed.size(), static_cast<std::size_t>(firstReaching - 1));
    for (int row = 1; row < firstReaching; ++row)
        EXPECT_EQ(start.Passed[static_cast<std::size_t>(row - 1)].Row, row);
    const TTicked ticked = TickedSteadyState(*Loco, firstReaching, 0, 0.0);
    EXPECT_NEAR(start.Point.ForceN, ticked.ForceN, 1e-6 * ticked.ForceN);
    EXPECT_EQ(CurveOf(firstReaching, 0).HeldFromKmh, 0.0);
}

// Along the speeds the relay passes only steps carrying less than the relay current and rests
// on one that carries at least that much, or on the last step.
TEST_F(SampleCurves, RelayRestsWhereTheCurrentReachesTheRelayCurrent) {
    ASSERT_EQ(Curves->Relay.size(), Curves->SpeedsKmh.size());
    const int lastShunt = Loco->SCPN;
    for (std::size_t k = 0; k < Curves->Relay.size(); k += 7) {
        const TRelayPoint& relay = Curves->Relay[k];
        const double v = Curves->SpeedsKmh[k];
        SCOPED_TRACE("at " + std::to_string(v) + " km/h");
        for (const TRelayStep& passed : relay.Passed)
            EXPECT_LT(TickedSteadyState(*Loco, passed.Row, passed.ShuntStep, v).CurrentA,
                      Loco->IminActive);
        const bool last = relay.Step.Row == Loco->RListSize && relay.Step.ShuntStep == lastShunt;
        if (!last) {
            EXPECT_GE(relay.Point.MotorCurrentA, Loco->IminActive);
        }
        EXPECT_EQ(CurveOf(relay.Step.Row, relay.Step.ShuntStep).Points[k].Relay, TRelayRole::Held);
    }
    // The continuous rating point lies on the weakest field step of the running notch.
    ASSERT_EQ(Curves->Probes.size(), 2u);
    EXPECT_EQ(Curves->Probes[0].Step.Row, Loco->RListSize);
    EXPECT_EQ(Curves->Probes[0].Step.ShuntStep, lastShunt);
    EXPECT_NEAR(Curves->Probes[0].Point.ForceN,
                TickedSteadyState(*Loco, Loco->RListSize, lastShunt, 66.5).ForceN, 1e-3);
}

// Below the speed at which the relay reaches a row, the row carries more current than the relay
// would ever step on to it with; the overload speed is where the current equals ImaxActive.
TEST_F(SampleCurves, RowsHeldOnlyWhenSlowingMarkTheOverloadRelay) {
    const TTractionCurve& running = CurveOf(Loco->RListSize, 0);
    ASSERT_TRUE(running.OverloadBelowKmh.has_value());
    ASSERT_TRUE(running.HeldFromKmh.has_value());
    EXPECT_LT(*running.OverloadBelowKmh, *running.HeldFromKmh);
    const TTicked atOverload =
        TickedSteadyState(*Loco, Loco->RListSize, 0, *running.OverloadBelowKmh);
    ASSERT_TRUE(atOverload.Settled);
    EXPECT_NEAR(atOverload.CurrentA, Loco->ImaxActive, 0.01);
    const TTractionPoint& atRest = running.Points.front();
    EXPECT_EQ(atRest.Relay, TRelayRole::SlowingOnly);
    EXPECT_NE(atRest.Protections & CurveProtectionBit::OverloadRelay, 0);
    const TTractionPoint& held = running.Points[SpeedIndex(*running.HeldFromKmh)];
    EXPECT_EQ(held.Protections & CurveProtectionBit::OverloadRelay, 0);
}

// At each balancing speed the train's effort meets its resistance and the gradient: it pulls
// harder just below and less just above.
TEST_F(SampleCurves, BalancingSpeedsAreWhereEffortMeetsResistanceAndGradient) {
    const double mass = Loco->Mass + CoachCount * Coach->Mass;
    ASSERT_EQ(Curves->TrainBalancing.size(), 4u);
    for (const TBalancingSpeed& balance : Curves->TrainBalancing) {
        SCOPED_TRACE(std::to_string(balance.GradientPerMille) + " per mille");
        ASSERT_TRUE(balance.Starts);
        ASSERT_TRUE(balance.SpeedKmh.has_value());
        const double v = *balance.SpeedKmh;
        const auto drag = [&](double speed) {
            return TrainResistance(speed) + Gravity * mass * balance.GradientPerMille / 1000.0;
        };
        const TTicked ticked =
            TickedSteadyState(*Loco, balance.Step.Row, balance.Step.ShuntStep, v);
        ASSERT_TRUE(ticked.Settled);
        EXPECT_NEAR(ticked.ForceN, drag(v), 1.0);
        EXPECT_GT(
            TickedSteadyState(*Loco, balance.Step.Row, balance.Step.ShuntStep, v - 1.0).ForceN,
            drag(v - 1.0));
        EXPECT_LT(
            TickedSteadyState(*Loco, balance.Step.Row, balance.Step.ShuntStep, v + 1.0).ForceN,
            drag(v + 1.0));
    }
    // Steeper is slower; the locomotive alone is faster than the train.
    for (std::size_t k = 1; k < Curves->TrainBalancing.size(); ++k)
        EXPECT_LT(*Curves->TrainBalancing[k].SpeedKmh, *Curves->TrainBalancing[k - 1].SpeedKmh);
    for (std::size_t k = 0; k < Curves->TrainBalancing.size(); ++k)
        EXPECT_GT(*Curves->VehicleBalancing[k].SpeedKmh, *Curves->TrainBalancing[k].SpeedKmh);
}

TEST_F(SampleCurves, ResistanceAndAdhesionAreTheModelsAtEverySpeed) {
    ASSERT_EQ(Curves->Resistance.size(), Curves->SpeedsKmh.size());
    ASSERT_EQ(Curves->Adhesion.size(), Curves->SpeedsKmh.size());
    for (std::size_t k = 0; k < Curves->SpeedsKmh.size(); k += 10) {
        const double v = Curves->SpeedsKmh[k];
        EXPECT_DOUBLE_EQ(Curves->Resistance[k].VehicleN, Resistance(*Loco, v));
        EXPECT_NEAR(Curves->Resistance[k].TrainN, TrainResistance(v), 1e-9);
        TMoverParameters probe = *Loco;
        probe.SpeedKmh = v;
        EXPECT_DOUBLE_EQ(Curves->Adhesion[k].DryN, probe.AdhesionOf(0.35) * Loco->Mass * Gravity);
        EXPECT_DOUBLE_EQ(Curves->Adhesion[k].WetN, probe.AdhesionOf(0.2) * Loco->Mass * Gravity);
        // The starting effort is well within the adhesion of dry rail.
        EXPECT_LT(Curves->Relay[k].Point.ForceN, Curves->Adhesion[k].DryN);
    }
}

// The sample train standing with the brake handle at each position until the last coach has
// settled: the curves' cylinders are those pressures, and the brake force at a speed is the
// model's for them.
TEST_F(SampleCurves, BrakeForcePerPositionIsTheSettledTrainsBrake) {
    TTestConsist train;
    TMoverParameters& loco = train.Add(SampleVehicleText("e499.chk"));
    for (int k = 0; k < CoachCount; ++k)
        train.Add(SampleVehicleText("coach_bm238.chk"));
    while (!(loco.MainsTimer > loco.SCDelay))
        train.Tick();
    ASSERT_TRUE(loco.SwitchMain(true));
    const auto settle = [&] {
        for (int k = 0; k < 300.0 / Tick; ++k)
            train.Tick();
    };
    settle();
    ASSERT_EQ(static_cast<int>(Curves->Brakes.size()), loco.BCPN + 2); // -1 to BCPN
    double previousForce = -1.0;
    for (const TBrakeCurve& brake : Curves->Brakes) {
        if (brake.Position < 1)
            continue;
        while (loco.BCP < brake.Position)
            ASSERT_TRUE(loco.BrakeLevelUp());
        settle();
        SCOPED_TRACE("position " + std::to_string(brake.Position));
        EXPECT_NEAR(brake.PipePressMPa, train[CoachCount].PipePress, 1e-6);
        EXPECT_NEAR(brake.VehicleCylinderMPa, loco.BrakePress, 1e-6);
        EXPECT_NEAR(brake.CoachCylinderMPa, train[CoachCount].BrakePress, 1e-6);
        for (const double v : {0.0, 30.0, 80.0, 120.0}) {
            TTrackCondition dry;
            dry.Friction = 0.35;
            TMoverParameters own = loco;
            TMoverParameters coach = train[1];
            for (TMoverParameters* vehicle : {&own, &coach}) {
                vehicle->Velocity = v / 3.6;
                vehicle->SpeedKmh = v;
            }
            const TBrakePoint& point = brake.Points[SpeedIndex(v)];
            EXPECT_NEAR(point.VehicleN, own.BrakeForceOf(dry), 1e-3);
            EXPECT_NEAR(point.TrainN, own.BrakeForceOf(dry) + CoachCount * coach.BrakeForceOf(dry),
                        1e-2);
        }
        EXPECT_GE(brake.Points.front().TrainN, previousForce);
        previousForce = brake.Points.front().TrainN;
    }
    // Running and the fast fill leave the brakes off.
    EXPECT_EQ(Curves->Brakes[0].Points.front().TrainN, 0.0);
    EXPECT_EQ(Curves->Brakes[1].Points.front().TrainN, 0.0);
}

// Both controllers thrown back to 0 at once from the weakest field: the relay leaves the field
// step that the model's own relay leaves on the running locomotive, and a start on a weakened
// field pulls less.
TEST_F(SampleCurves, FieldStepLeftOnAfterAShutOffIsTheModelsOwn) {
    TTestConsist train;
    TMoverParameters& loco = train.Add(SampleVehicleText("e499.chk"));
    while (!(loco.MainsTimer > loco.SCDelay))
        train.Tick();
    ASSERT_TRUE(loco.SwitchMain(true));
    // On the weakest field, as after a start; the reverser stays in neutral, so that the
    // standing locomotive draws no current on the running notch and only the relay acts.
    loco.MCP = loco.MCPN;
    loco.SCP = loco.SCPN;
    loco.MCAP = static_cast<std::uint8_t>(loco.RListSize);
    loco.SCAP = loco.SCPN;
    loco.StartDelayPending = false;
    for (int k = 0; k < 100; ++k)
        train.Tick();
    ASSERT_EQ(loco.SCAP, loco.SCPN);
    loco.ScndCtrlDown(2);
    while (loco.MCP > 0)
        loco.MainCtrlDown(1);
    for (int k = 0; k < 500; ++k)
        train.Tick();
    EXPECT_EQ(Curves->ShuntStepLeftOn, loco.SCAP);

    ASSERT_EQ(Curves->StartingOnShuntStep.size(), static_cast<std::size_t>(loco.SCPN + 1));
    EXPECT_DOUBLE_EQ(Curves->StartingOnShuntStep[0].Point.ForceN, Curves->Starting.Point.ForceN);
    for (std::size_t s = 1; s < Curves->StartingOnShuntStep.size(); ++s) {
        const TRelayPoint& start = Curves->StartingOnShuntStep[s];
        EXPECT_EQ(start.Step.ShuntStep, static_cast<int>(s));
        EXPECT_LT(start.Point.ForceN, Curves->StartingOnShuntStep[s - 1].Point.ForceN);
        EXPECT_NEAR(start.Point.ForceN,
                    TickedSteadyState(*Loco, start.Step.Row, start.Step.ShuntStep, 0.0).ForceN,
                    1e-6 * start.Point.ForceN);
    }
}

TEST_F(SampleCurves, SeriesHoldEveryCurveForPlotting) {
    const std::vector<TCurveSeries> series = CurveSeries(*Curves);
    std::size_t traction = 0;
    const TCurveSeries* relay = nullptr;
    for (const TCurveSeries& s : series) {
        if (s.Kind == TCurveKind::Traction)
            ++traction;
        if (s.Name == "relay")
            relay = &s;
        EXPECT_EQ(s.Points.size(), Curves->SpeedsKmh.size()) << s.Name;
    }
    EXPECT_EQ(traction, Curves->Traction.size());
    ASSERT_NE(relay, nullptr);
    for (std::size_t k = 0; k < relay->Points.size(); ++k) {
        EXPECT_EQ(relay->Points[k].first, Curves->SpeedsKmh[k]);
        EXPECT_DOUBLE_EQ(relay->Points[k].second, Curves->Relay[k].Point.ForceN / 1000.0);
    }
    // Two adhesion limits, the vehicle's and the train's resistance, and each brake position of
    // the vehicle and of the train.
    EXPECT_EQ(series.size(), traction + 1 + 2 + 2 + 2 * Curves->Brakes.size());
}

// The curves take no random number, and loading the files for them (which prepares the
// vehicles, drawing for their main reservoirs) leaves the generator as it was.
TEST(Characteristics, LeaveTheRandomGeneratorAsItWas) {
    const auto loco = LoadSample("e499.chk", 0);
    SetRandomSeed(77);
    RandomDraw();
    const std::uint64_t count = RandomDrawCount();
    ComputeCharacteristics(*loco, nullptr, 0, TCurveSettings{});
    EXPECT_EQ(RandomDrawCount(), count);

    TCurveRequest request;
    request.VehiclePath = SampleVehicleDir() + "e499.chk";
    request.CoachPath = SampleVehicleDir() + "coach_bm238.chk";
    request.CoachCount = 2;
    const TCurveOutcome outcome = LoadAndComputeCharacteristics(request);
    ASSERT_TRUE(outcome.Curves.has_value());
    EXPECT_EQ(RandomDrawCount(), count);
    const double next = RandomDraw();
    SetRandomSeed(77);
    RandomDraw();
    EXPECT_EQ(RandomDraw(), next);
}

TEST(Characteristics, LoadingNamesTheFileThatFails) {
    TTempDir dir;
    const std::string broken = dir.Write("broken.chk", "Param. Category=train M=1000\n");
    TCurveRequest request;
    request.VehiclePath = SampleVehicleDir() + "e499.chk";
    request.CoachPath = broken;
    request.CoachCount = 1;
    const TCurveOutcome outcome = LoadAndComputeCharacteristics(request);
    EXPECT_FALSE(outcome.Curves.has_value());
    ASSERT_TRUE(outcome.Failure.has_value());
    EXPECT_EQ(outcome.Failure->Path, broken);
    EXPECT_FALSE(outcome.Failure->Load.Succeeded());
}

// An engine of type Dumb has no relay: its full effort is the model's at the top positions.
TEST(Characteristics, DumbEngineAtFullPowerIsTheModelsForce) {
    const auto shunter = LoadSample("shunter.chk", 0);
    const TCharacteristics curves = ComputeCharacteristics(*shunter, nullptr, 0, TCurveSettings{});
    ASSERT_TRUE(curves.HasTraction);
    EXPECT_FALSE(curves.SeriesMotor);
    EXPECT_EQ(static_cast<int>(curves.Traction.size()), shunter->MCPN + shunter->SCPN);
    for (std::size_t k = 0; k < curves.SpeedsKmh.size(); k += 5) {
        TMoverParameters v = *shunter;
        v.Mains = true;
        v.ReverserPos = 1;
        v.MCP = v.MCPN;
        v.SCP = v.SCPN;
        v.Velocity = curves.SpeedsKmh[k] / 3.6;
        v.SpeedKmh = curves.SpeedsKmh[k];
        EXPECT_DOUBLE_EQ(curves.Relay[k].Point.ForceN, v.TractionForceOf(Tick));
        EXPECT_EQ(curves.Relay[k].Point.MotorCurrentA, 0.0);
    }
}

// A vehicle without an engine has resistance and brakes but no traction curves.
TEST(Characteristics, CoachHasNoTraction) {
    const auto coach = LoadSample("coach_bm238.chk", 1);
    const TCharacteristics curves = ComputeCharacteristics(*coach, nullptr, 0, TCurveSettings{});
    EXPECT_FALSE(curves.HasTraction);
    EXPECT_TRUE(curves.Traction.empty());
    EXPECT_TRUE(curves.Relay.empty());
    EXPECT_TRUE(curves.VehicleBalancing.empty());
    EXPECT_EQ(curves.Resistance.size(), curves.SpeedsKmh.size());
    EXPECT_NEAR(curves.SpeedsKmh.back(), coach->Vmax * 3.6, 1e-9);
}
