// How fast the bench runs: the tick for consists of 1, 8 and 31 vehicles with the driver in
// control, with and without the bench log and with the window's labels, per tick and per
// vehicle step; the log's number format alone; and the wall time of the whole default headless
// run.
#include "bench.h"
#include "chk_fixture.h"
#include "mctools.h"
#include "run.h"
#include "test_files.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Every run starts again after this much simulated time, so that the ticks measured mix
// starting, running, braking and standing as a run along the test track does.
constexpr double RestartAfterSeconds = 300.0;

// A log path that cannot be created, because a directory stands there: the bench then runs
// without its log, as it does whenever the log cannot be created.
std::string UncreatableLogPath(const TTempDir& scratch) {
    return scratch.Dir();
}

// The sample locomotive followed by vehicles - 1 sample coaches, all coupled with flags 3,
// started and handed to the driver, with the bench log at logPath.
std::unique_ptr<TBench> StartedConsist(int vehicles, const std::string& logPath) {
    SetRandomSeed(DefaultRandomSeed);
    auto bench = std::make_unique<TBench>();
    bench->FormCreate(logPath);
    const std::string samples = SampleVehicleDir();
    for (int k = 0; k < vehicles; ++k) {
        const std::string file = samples + (k == 0 ? SampleLocomotiveFile : SampleCoachFile);
        if (bench->Load(file, "3").Result != TLoadResult::Loaded)
            throw std::runtime_error("cannot load " + file);
    }
    bench->Start();
    bench->AIButton();
    return bench;
}

// Ticks the consist of state.range(0) vehicles, with the log when state.range(1) is 1, and
// with the labels refreshed when showLabels is set.
void TickConsist(benchmark::State& state, bool showLabels) {
    const int vehicles = static_cast<int>(state.range(0));
    const bool withLog = state.range(1) != 0;
    const TTempDir scratch;
    const std::string logPath = withLog ? scratch.Dir() + "log.dat" : UncreatableLogPath(scratch);
    std::unique_ptr<TBench> bench = StartedConsist(vehicles, logPath);
    if (bench->LogOpen() != withLog) {
        state.SkipWithError("the bench log is not as the benchmark needs it");
        return;
    }
    for (auto _ : state) {
        bench->Tick(showLabels);
        if (bench->SimTime >= RestartAfterSeconds) {
            state.PauseTiming();
            bench->Close();
            bench = StartedConsist(vehicles, logPath);
            state.ResumeTiming();
        }
    }
    const auto ticks = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations());
    state.counters["vehicles"] = vehicles;
    // Seconds per vehicle step: the tick's time shared out over the consist.
    state.counters["s_per_vehicle_step"] = benchmark::Counter(
        ticks * vehicles, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The headless tick: no labels. Arguments: vehicles, log (1) or none (0).
void BM_Tick(benchmark::State& state) {
    TickConsist(state, false);
}
BENCHMARK(BM_Tick)->ArgsProduct({{1, 8, 31}, {1, 0}})->ArgNames({"vehicles", "log"});

// The window's tick: the labels refreshed, without the log (whose line flush per tick would
// measure the file system), so the difference to BM_Tick with log=0 is the labels' cost.
void BM_TickShowingLabels(benchmark::State& state) {
    TickConsist(state, true);
}
BENCHMARK(BM_TickShowingLabels)->Args({6, 0})->ArgNames({"vehicles", "log"});

// The log's number format, over values of every size and sign a log holds.
void BM_LogNumber(benchmark::State& state) {
    std::array<double, 64> values{};
    SetRandomSeed(DefaultRandomSeed);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = (RandomDraw() - 0.5) * static_cast<double>(std::uint64_t{1} << (i % 48));
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatLogReal(values[next]));
        next = (next + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogNumber);

// The whole default run as quorind-run makes it, without CSV or JSON.
void BM_DefaultRun(benchmark::State& state) {
    const TTempDir scratch; // for the bench logs
    TRunSettings settings;
    settings.LogPath = scratch.Dir() + "log.dat";
    for (auto _ : state) {
        const TRunOutcome outcome = RunHeadless(settings, nullptr);
        if (outcome.ExitStatus != RunDone) {
            state.SkipWithError(outcome.Error.c_str());
            break;
        }
        state.counters["ticks"] = static_cast<double>(outcome.Summary.Ticks);
    }
}
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMillisecond);

} // namespace
