// The soak: a long run of the full sample consist under random operator inputs, checked after
// every tick.
#include "soak.h"

#include "bench.h"
#include "harness.h"
#include "mctools.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <unistd.h>

#ifndef QUORIND_SAMPLE_DIR
#error "QUORIND_SAMPLE_DIR must name the directory of the sample characteristics files"
#endif

namespace {

constexpr const char* SoakLocomotive = "e499.chk";
constexpr const char* SoakCoach = "coach_bm238.chk";

// The run alternates phases of lengths drawn at random (TSoakSettings): the driver's, with
// "AI" pressed to hand it the train and "V=30" now and then; and the operator's, with "AI"
// pressed to take the train back and the operator driving by hand. The run starts with the
// driver's phase, as a headless run does: "AI" pressed with the main switch open gives the
// driver its order list (prepare the engine, obey the train, engine off), which it gets again
// at any later "AI" that finds the switch open.
//
// A consist that has lost a coupling or a vehicle from the rails stays braked: the broken
// pipe vents for good. It runs on for this long, and is then formed anew on a fresh bench.
constexpr double ReformAfterSeconds = 60.0;
constexpr double V30PressChance = 1.0 / 15000.0; // per tick, in the driver's phases
// Per tick in the operator's phases: a control drawn uniformly, whatever the run needs.
constexpr double StrayPressChance = 1.0 / 500.0;
constexpr int OperatorControlCount = 16; // the enumerators of TOperatorControl

// The operator drives by hand in runs: brakes off, reverser toward the chosen end of the track,
// main switch, the first notch and a wait for the line contactor, a notch a second up to a
// notch drawn at random, a run of 20 to 120 s, the controller back to 0 a notch at a time, a
// brake step drawn at random until the train stands (at most 90 s), and again. The run heads
// back toward the start of the track once beyond 3000 m, and forward before 500 m; between
// these it turns round now and then. It reads the leading vehicle's controls from the readings.
class TSoakOperator {
public:
    void Begin() { NewRun(); }

    void Step(TBench& bench, std::mt19937& draws) {
        const TBenchReadings& r = bench.Readings;
        const TLeadingReadings& leading = r.Leading;
        const TMoverParameters& vehicle = *bench.Consist[0];
        const int mcp = r.Front().Traction.MCP;
        ++Ticks;
        if (Ticks < WaitUntil)
            return;
        switch (Stage) {
        case TStage::Prepare: {
            if (!DirectionChosen)
                ChooseDirection(leading.FrontX, draws);
            const int direction = Direction;
            if (mcp > 0)
                Press(bench, TOperatorControl::Button4, 0.2);
            else if (leading.LBP > 0)
                Press(bench, TOperatorControl::Button8, 0.2);
            else if (leading.BCP > 0 || vehicle.EmergencyBrake)
                Press(bench, TOperatorControl::Button6, 0.2); // B- also closes the emergency valve
            else if (leading.BCP < 0)
                Press(bench, TOperatorControl::Button5, 0.2);
            else if (leading.ReverserPos < direction)
                Press(bench, TOperatorControl::Button9, 0.5);
            else if (leading.ReverserPos > direction)
                Press(bench, TOperatorControl::Button10, 0.5);
            else if (!leading.Mains)
                Press(bench, TOperatorControl::BMains, 1.0);
            else if (vehicle.OverloadTripped)
                Press(bench, TOperatorControl::Button11, 0.5);
            else {
                Press(bench, TOperatorControl::Button3, vehicle.IniCDelay + 1.0);
                TargetNotch = std::uniform_int_distribution<int>(2, MaxOf(2, vehicle.MCPN))(draws);
                Stage = TStage::NotchUp;
            }
            break;
        }
        case TStage::NotchUp:
            if (mcp < TargetNotch && !vehicle.OverloadTripped) {
                Press(bench, TOperatorControl::Button3, 1.0);
            } else {
                Wait(std::uniform_real_distribution<double>(20.0, 120.0)(draws));
                Stage = TStage::ShutOff;
            }
            break;
        case TStage::ShutOff:
            if (mcp > 0) {
                Press(bench, TOperatorControl::Button4, 0.2);
            } else {
                BrakeStep = std::uniform_int_distribution<int>(1, MaxOf(1, vehicle.BCPN))(draws);
                BrakeUntil = Ticks + SecondsToTicks(90.0);
                Stage = TStage::Brake;
            }
            break;
        case TStage::Brake:
            if (leading.BCP < BrakeStep)
                Press(bench, TOperatorControl::Button5, 0.5);
            else if (std::fabs(r.Front().SpeedKmh) < 0.1 || Ticks > BrakeUntil)
                NewRun();
            break;
        }
    }

    std::int64_t Presses = 0;

private:
    enum class TStage : std::uint8_t { Prepare, NotchUp, ShutOff, Brake };

    static std::int64_t SecondsToTicks(double seconds) {
        return std::llround(seconds / TBench::SecondsPerTick());
    }
    void Wait(double seconds) { WaitUntil = Ticks + SecondsToTicks(seconds); }
    void Press(TBench& bench, TOperatorControl control, double thenWaitSeconds) {
        bench.Operate(control);
        ++Presses;
        Wait(thenWaitSeconds);
    }
    void NewRun() {
        Stage = TStage::Prepare;
        DirectionChosen = false;
    }
    // +1 toward the end of the track, -1 toward its start: back from beyond 3000 m, forward
    // before 500 m, and in between the way the last run went, turning round at one run in four.
    void ChooseDirection(double frontX, std::mt19937& draws) {
        if (frontX > 3000.0)
            Direction = -1;
        else if (frontX < 500.0)
            Direction = 1;
        else if (std::uniform_int_distribution<int>(0, 3)(draws) == 0)
            Direction = -Direction;
        DirectionChosen = true;
    }

    TStage Stage = TStage::Prepare;
    std::int64_t Ticks = 0;
    std::int64_t WaitUntil = 0;
    int TargetNotch = 0;
    int BrakeStep = 0;
    std::int64_t BrakeUntil = 0;
    int Direction = 1;
    bool DirectionChosen = false;
};

// Rounding room of the pressure checks, MPa.
constexpr double PressSlack = 1e-9;

// The pressure limits of one vehicle, from its file.
struct TPressLimits {
    double Pipe = 0.0;          // MPa, the highest pipe pressure anything in the consist feeds
    double Cylinder = 0.0;      // MPa, MaxBP
    double MainReservoir = 0.0; // MPa, MaxCP and what the compressor adds in one tick beyond it
};

// The highest pressure a brake pipe of the consist can be fed to: the released pressure of
// every vehicle and the pipe targets of every driver's valve.
double PipeLimitOf(const TBench& bench) {
    double limit = 0.0;
    for (int k = 0; k <= bench.VehicleCounter; ++k) {
        const TMoverParameters& v = *bench.Consist[k];
        limit = MaxOf(limit, v.HiPP);
        for (int position = -1; position <= v.BCPN; ++position)
            limit = MaxOf(limit, v.BrakePosTable[position].PipePressTarget);
    }
    return limit;
}

TPressLimits LimitsOf(const TMoverParameters& v, double pipeLimit, double dt) {
    TPressLimits limits;
    limits.Pipe = pipeLimit;
    limits.Cylinder = v.MaxBP;
    // The compressor cuts out once the pressure is above MaxCP, so one tick may take it beyond
    // by at most what it delivers into a reservoir at MaxCP's pressure or below: twice
    // CompressorSpeed.
    limits.MainReservoir =
        v.Vv > 0.0 ? v.MaxCP + dt * 2.0 * v.CompressorSpeed / (10.0 * v.Vv) : 0.0;
    return limits;
}

std::string Within(const std::string& what, double value, double limit) {
    if (value >= -PressSlack && value <= limit + PressSlack)
        return {};
    return what + " = " + std::to_string(value) + " MPa is outside 0.." + std::to_string(limit) +
           " MPa";
}

// The first failed check of the bench after a tick, or empty.
std::string CheckBench(const TBench& bench, const std::vector<TPressLimits>& limits) {
    if (const std::optional<std::string> reading = FirstNonFiniteReading(bench.Readings))
        return "the reading " + *reading;
    const TBenchReadings& r = bench.Readings;
    for (int k = 0; k <= r.LastSlot; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        const std::string name = "vehicle " + std::to_string(k);
        if (k > 0 && !(r.Vehicles[slot].X < r.Vehicles[slot - 1].X))
            return name + " at X = " + std::to_string(r.Vehicles[slot].X) +
                   " m is not behind vehicle " + std::to_string(k - 1) +
                   " at X = " + std::to_string(r.Vehicles[slot - 1].X) + " m";
        const TMoverParameters& v = *bench.Consist[k];
        const TPressLimits& limit = limits[slot];
        for (const std::string& failure :
             {Within(name + " brake pipe", r.Vehicles[slot].PipePress, limit.Pipe),
              Within(name + " brake cylinder", r.Vehicles[slot].BrakePress, limit.Cylinder),
              Within(name + " auxiliary reservoir", v.AuxReservoirPress(), limit.Pipe),
              Within(name + " main reservoir", v.MainReservoirPress, limit.MainReservoir)})
            if (!failure.empty())
                return failure;
    }
    return {};
}

} // namespace

std::int64_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t sizePages = 0;
    std::int64_t residentPages = 0;
    if (!(statm >> sizePages >> residentPages))
        return 0;
    return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

namespace {

// A consist formed on a fresh bench: the sample locomotive and the coaches, coupled with flags
// 3 and started, with the pressure limits of every vehicle.
struct TFormation {
    std::unique_ptr<TBench> Bench = std::make_unique<TBench>();
    std::vector<TPressLimits> Limits;
    std::string Error; // a sample file that did not load; empty when formed
};

std::unique_ptr<TFormation> Form(const TSoakSettings& settings) {
    auto formation = std::make_unique<TFormation>();
    TBench& bench = *formation->Bench;
    bench.FormCreate(settings.LogPath);
    const std::string samples = QUORIND_SAMPLE_DIR;
    for (int k = 0; k <= settings.Coaches; ++k) {
        const std::string file = samples + (k == 0 ? SoakLocomotive : SoakCoach);
        const TLoadReport load = bench.Load(file, "3");
        if (load.Result != TLoadResult::Loaded) {
            formation->Error = file + ": " + load.Message;
            return formation;
        }
    }
    bench.Start();
    const double pipeLimit = PipeLimitOf(bench);
    for (int k = 0; k <= bench.VehicleCounter; ++k)
        formation->Limits.push_back(
            LimitsOf(*bench.Consist[k], pipeLimit, TBench::SecondsPerTick()));
    return formation;
}

} // namespace

TSoakReport RunSoak(const TSoakSettings& settings,
                    const std::function<void(const TSoakProgress&)>& onReport) {
    TSoakReport report;
    SetRandomSeed(settings.Seed);
    std::mt19937 operatorDraws(settings.Seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_real_distribution<double> operatorPhase(settings.OperatorPhaseSeconds[0],
                                                         settings.OperatorPhaseSeconds[1]);
    std::uniform_real_distribution<double> driverPhase(settings.DriverPhaseSeconds[0],
                                                       settings.DriverPhaseSeconds[1]);
    std::uniform_int_distribution<int> anyControl(0, OperatorControlCount - 1);

    const double dt = TBench::SecondsPerTick();
    const auto ticks = static_cast<std::int64_t>(std::llround(settings.SimSeconds / dt));
    const auto ticksPerReport =
        std::max<std::int64_t>(1, std::llround(settings.ReportEverySeconds / dt));
    const auto ticksAfterSeparation = std::llround(ReformAfterSeconds / dt);

    std::unique_ptr<TFormation> formation;
    TSoakOperator hand;
    bool driversPhase = false;
    std::int64_t phaseEnd = 0;
    std::int64_t reformAt = 0; // the tick a separated consist is formed anew; 0 for none
    double lastFrontX = 0.0;
    for (std::int64_t tick = 1; tick <= ticks; ++tick) {
        if (!formation || tick == reformAt) {
            if (formation)
                formation->Bench->Close();
            formation = Form(settings);
            if (!formation->Error.empty()) {
                report.SetupError = formation->Error;
                return report;
            }
            ++report.Formations;
            report.OperatorPresses += hand.Presses;
            hand = TSoakOperator{};
            driversPhase = false; // the driver's phase begins now
            phaseEnd = tick - 1;
            reformAt = 0;
            lastFrontX = formation->Bench->Readings.Leading.FrontX;
        }
        TBench& bench = *formation->Bench;
        if (tick > phaseEnd) {
            driversPhase = !driversPhase;
            const double seconds =
                driversPhase ? driverPhase(operatorDraws) : operatorPhase(operatorDraws);
            phaseEnd = tick + std::llround(seconds / dt);
            // "AI" toggles the driver: pressed when the train is not where the phase wants it.
            if (bench.Driver->AutoDrive != driversPhase) {
                bench.AIButton();
                ++report.AIPresses;
            }
            if (!driversPhase)
                hand.Begin();
        }
        if (driversPhase) {
            if (chance(operatorDraws) < V30PressChance)
                bench.V30Button();
        } else {
            hand.Step(bench, operatorDraws);
            if (chance(operatorDraws) < StrayPressChance) {
                bench.Operate(static_cast<TOperatorControl>(anyControl(operatorDraws)));
                ++report.OperatorPresses;
            }
        }

        bench.Tick(false);
        report.Ticks = tick;
        const TBenchReadings& r = bench.Readings;
        report.TopSpeedKmh = MaxOf(report.TopSpeedKmh, std::fabs(r.Front().SpeedKmh));
        report.Travelled += std::fabs(r.Leading.FrontX - lastFrontX);
        lastFrontX = r.Leading.FrontX;
        report.Derailments += r.Events.Derailments;
        report.CouplerBreaks += r.Events.CouplerBreaks;
        report.OverloadTrips += r.Events.OverloadTrips;
        if ((r.Events.Derailments > 0 || r.Events.CouplerBreaks > 0) && reformAt == 0)
            reformAt = tick + ticksAfterSeparation;

        const std::string failure = CheckBench(bench, formation->Limits);
        if (!failure.empty()) {
            report.Violation = "tick " + std::to_string(tick) + " (" +
                               std::to_string(static_cast<double>(tick) * dt) +
                               " s of the soak, formation " + std::to_string(report.Formations) +
                               " at " + std::to_string(bench.SimTime) + " s): " + failure;
            break;
        }
        if (tick % ticksPerReport == 0) {
            TSoakProgress progress;
            progress.SimTime = static_cast<double>(tick) * dt;
            progress.Ticks = tick;
            progress.ResidentKiB = ResidentKiB();
            progress.FrontX = r.Leading.FrontX;
            progress.SpeedKmh = SpeedometerKmh(r.Front());
            progress.AutoDrive = r.Driver.AutoDrive;
            progress.Formations = report.Formations;
            report.Reports.push_back(progress);
            if (onReport)
                onReport(progress);
        }
    }
    report.OperatorPresses += hand.Presses;
    if (formation)
        formation->Bench->Close();
    return report;
}
