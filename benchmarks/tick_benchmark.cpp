// How fast the bench runs: ticks per second for consists of 1, 8 and 31 vehicles with the
// driver in control, and the wall time of the whole default headless run.
#include "bench.h"
#include "chk_fixture.h"
#include "mctools.h"
#include "run.h"
#include "test_files.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Every run starts again after this much simulated time, so that the ticks measured mix
// starting, running, braking and standing as a run along the test track does.
constexpr double RestartAfterSeconds = 300.0;

// The sample locomotive followed by vehicles - 1 sample coaches, all coupled with flags 3,
// started and handed to the driver, with the bench log in dir.
std::unique_ptr<TBench> StartedConsist(int vehicles, const std::string& dir) {
    SetRandomSeed(DefaultRandomSeed);
    auto bench = std::make_unique<TBench>();
    bench->FormCreate(dir + "log.dat");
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

void BM_Tick(benchmark::State& state) {
    const int vehicles = static_cast<int>(state.range(0));
    const TTempDir scratch; // for the bench logs
    std::unique_ptr<TBench> bench = StartedConsist(vehicles, scratch.Dir());
    for (auto _ : state) {
        bench->Tick(false);
        if (bench->SimTime >= RestartAfterSeconds) {
            state.PauseTiming();
            bench->Close();
            bench = StartedConsist(vehicles, scratch.Dir());
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["vehicles"] = vehicles;
}
BENCHMARK(BM_Tick)->Arg(1)->Arg(8)->Arg(31);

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
