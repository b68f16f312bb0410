// The bodies of the fuzz targets: the characteristics loader on its own, and the bench with a
// fuzzed vehicle in a consist of sample vehicles driven by a fuzzed control script.
#include "harness.h"

#include "bench_blowup.h"

#include "mctools.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifndef QUORIND_SAMPLE_DIR
#error "QUORIND_SAMPLE_DIR must name the directory of the sample characteristics files"
#endif

namespace {

constexpr const char* FuzzedFileName = "fuzzed.chk";
constexpr const char* SampleLocomotive = "e499.chk";
constexpr const char* SampleCoach = "coach_bm238.chk";

// The per-process directory of the harness's files, removed when the process ends normally.
class TProcessDir {
public:
    TProcessDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quorind-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create the fuzz harness's temporary directory");
        Path = pattern + "/";
    }
    ~TProcessDir() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TProcessDir(const TProcessDir&) = delete;
    TProcessDir& operator=(const TProcessDir&) = delete;

    std::string Path;
};

// Writes the bytes to name in the harness's directory and returns the full path.
std::string WriteFuzzFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzDir() + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
    return path;
}

// A failed load must tell the operator why: the input error's text, or a status code that has
// a meaning of its own.
std::optional<std::string> UnexplainedLoad(const TVehicleLoad& load) {
    if (load.InputError) {
        if (load.Loaded || load.Prepared)
            return "an input error was reported for a load that counts as read";
        if (std::string(load.InputError->what()).empty())
            return "an input error without a message";
        return std::nullopt;
    }
    if (!load.Loaded && LoadStatusMeaning(load.Status) == "unknown status code")
        return "a failed load with status " + std::to_string(load.Status) +
               ", which has no meaning";
    if (load.Loaded && load.Status != LoadStatus::Success)
        return "a load that counts as read with status " + std::to_string(load.Status);
    return std::nullopt;
}

// --- the readings ----------------------------------------------------------------------------

// Looks at readings one by one and keeps the first that is not finite; the name is made only
// for that one, so a scan of finite readings allocates nothing.
class TFiniteScan {
public:
    void Check(const char* name, double value, int slot = -1) {
        if (First || std::isfinite(value))
            return;
        std::string named = slot < 0 ? "" : "Vehicles[" + std::to_string(slot) + "].";
        named += name;
        named += " = ";
        named += std::isnan(value) ? "nan" : value > 0.0 ? "inf" : "-inf";
        First = named;
    }
    std::optional<std::string> First;
};

void ScanVehicle(TFiniteScan& scan, int slot, const TVehicleReadings& v) {
    scan.Check("X", v.X, slot);
    scan.Check("SpeedKmh", v.SpeedKmh, slot);
    scan.Check("ForceStepSpeedKmh", v.ForceStepSpeedKmh, slot);
    scan.Check("PipePress", v.PipePress, slot);
    scan.Check("BrakePress", v.BrakePress, slot);
    scan.Check("CouplerForce[1]", v.CouplerForce[1], slot);
    scan.Check("CouplerForce[2]", v.CouplerForce[2], slot);
    scan.Check("Traction.MotorCurrent", v.Traction.MotorCurrent, slot);
    scan.Check("Traction.TotalCurrent", v.Traction.TotalCurrent, slot);
    scan.Check("Traction.TractionForce", v.Traction.TractionForce, slot);
}

void ScanLeading(TFiniteScan& scan, const TLeadingReadings& l) {
    scan.Check("Leading.FrontX", l.FrontX);
    scan.Check("Leading.Acceleration", l.Acceleration);
    scan.Check("Leading.BrakeForce", l.BrakeForce);
    scan.Check("Leading.ShoeForce", l.ShoeForce);
    scan.Check("Leading.MainReservoirPress", l.MainReservoirPress);
    scan.Check("Leading.dpLocalValve", l.dpLocalValve);
    scan.Check("Leading.dpBrake", l.dpBrake);
    scan.Check("Leading.dpMainValve", l.dpMainValve);
    scan.Check("Leading.dpPipe", l.dpPipe);
    scan.Check("Leading.WheelRevs", l.WheelRevs);
    scan.Check("Leading.MotorPower", l.MotorPower);
    scan.Check("Leading.GapBehind", l.GapBehind);
    scan.Check("Leading.CommandValue1", l.CommandValue1);
}

// --- the bench's own stop --------------------------------------------------------------------

// Whether the bench has stopped the run by itself, and its message. The bench does not stop a
// run whose numbers go bad yet: it ticks while its timer runs, so a run it keeps ticking counts
// as running, and a non-finite reading in it is a finding. When the bench reports such a stop,
// this reads its message.
std::optional<std::string> BenchStopMessage(const TBench& bench) {
    if (bench.BlowUp)
        return DescribeBlowUp(*bench.BlowUp);
    if (bench.TimerOn || bench.Closed)
        return std::nullopt;
    return std::string("the bench stopped the run");
}

// --- the control script ----------------------------------------------------------------------

struct TScene {
    bool FuzzedBehindLocomotive = false;
    int Coaches = 0;
    std::string Flags;
    bool RefreshDisplay = false;
    bool Logs = false;
};

TScene SceneOf(std::uint8_t header) {
    TScene scene;
    scene.FuzzedBehindLocomotive = (header & 0x01) != 0;
    scene.Coaches = (header >> 1) & 0x03;
    scene.Flags = std::to_string((header >> 3) & 0x07);
    scene.RefreshDisplay = (header & 0x40) != 0;
    scene.Logs = (header & 0x80) != 0;
    return scene;
}

constexpr std::uint8_t StepAI = 0x10;
constexpr std::uint8_t StepV30 = 0x11;
constexpr std::uint8_t StepAutorelayChecked = 0x12;
constexpr std::uint8_t StepAutorelayCleared = 0x13;
constexpr std::uint8_t StepFewTicks = 0x14;
constexpr std::uint8_t StepManyTicks = 0x80;

int TicksOf(std::uint8_t step) {
    if (step >= StepManyTicks)
        return 10 * (step - (StepManyTicks - 1));
    return step - (StepFewTicks - 1);
}

// Presses Load for the file; false when the vehicle did not join, with the bench's message in
// the outcome (or the finding when there is no message).
bool Join(TBench& bench, const std::string& path, const std::string& flags,
          TFullPathOutcome& outcome) {
    const TLoadReport report = bench.Load(path, flags);
    if (report.Result == TLoadResult::Loaded)
        return true;
    if (report.Message.empty() && !outcome.Finding)
        outcome.Finding = "a Load of " + path + " failed without a message";
    if (!outcome.Finding)
        outcome.Finding = UnexplainedLoad(report.Load);
    if (outcome.LoadMessage.empty())
        outcome.LoadMessage = report.Message;
    return false;
}

// Checks the bench after Start or a tick; false when the run is to end.
bool CheckAndGoOn(const TBench& bench, TNonFiniteReadings nonFinite, TFullPathOutcome& outcome) {
    const TTickCheck check = CheckTick(bench);
    switch (check.Verdict) {
    case TTickVerdict::Running:
        return true;
    case TTickVerdict::Stopped:
        outcome.Stopped = check.What;
        return false;
    case TTickVerdict::NonFinite: {
        std::string what = "after " + std::to_string(outcome.Ticks) + " ticks (" +
                           std::to_string(bench.SimTime) + " s) the reading " + check.What +
                           " and the bench runs on";
        if (nonFinite == TNonFiniteReadings::EndRun)
            outcome.NonFinite = std::move(what);
        else
            outcome.Finding = std::move(what);
        return false;
    }
    }
    return false;
}

} // namespace

const std::string DefaultControlScript = {
    static_cast<char>(0x1E),    // leading, three coaches, flags 3
    static_cast<char>(StepAI),  // hand the train to the driver
    static_cast<char>(0xFF),    // 1280 ticks
    static_cast<char>(StepV30), // "V=30"
    static_cast<char>(0xC0),    // 650 ticks
    static_cast<char>(StepAI),  // take the train back
    static_cast<char>(TOperatorControl::Button5),
    static_cast<char>(TOperatorControl::Button5),
    static_cast<char>(0xC0), // 650 ticks
};

const std::string& FuzzDir() {
    static const TProcessDir dir;
    return dir.Path;
}

TChkLoaderOutcome FuzzChkLoader(const std::uint8_t* data, std::size_t size) {
    const std::string path = WriteFuzzFile(FuzzedFileName, data, size);
    SetRandomSeed(DefaultRandomSeed);
    TChkLoaderOutcome outcome;
    const auto vehicle = std::make_unique<TMoverParameters>();
    outcome.Load = LoadVehicleFile(*vehicle, path, 0);
    outcome.Finding = UnexplainedLoad(outcome.Load);
    return outcome;
}

std::optional<std::string> FirstNonFiniteReading(const TBenchReadings& readings) {
    TFiniteScan scan;
    scan.Check("SimTime", readings.SimTime);
    scan.Check("EnergyKWh", readings.EnergyKWh);
    for (int k = 0; k <= readings.LastSlot && k < TConsist::Capacity; ++k)
        ScanVehicle(scan, k, readings.Vehicles[static_cast<std::size_t>(k)]);
    ScanLeading(scan, readings.Leading);
    scan.Check("Driver.VelDesired", readings.Driver.VelDesired);
    scan.Check("Driver.AccDesired", readings.Driver.AccDesired);
    return scan.First;
}

TTickCheck CheckTick(const TBench& bench) {
    if (const std::optional<std::string> stop = BenchStopMessage(bench))
        return {TTickVerdict::Stopped, *stop};
    if (const std::optional<std::string> reading = FirstNonFiniteReading(bench.Readings))
        return {TTickVerdict::NonFinite, *reading};
    return {};
}

TFullPathOutcome FuzzFullPath(const std::uint8_t* data, std::size_t size,
                              TNonFiniteReadings nonFinite) {
    const auto* const end = data + size;
    const auto* split = data;
    while (split != end && *split != ChkEndByte)
        ++split;
    const std::string fuzzedPath =
        WriteFuzzFile(FuzzedFileName, data, static_cast<std::size_t>(split - data));
    std::string script = DefaultControlScript;
    if (split != end)
        script.assign(reinterpret_cast<const char*>(split + 1),
                      static_cast<std::size_t>(end - (split + 1)));
    const TScene scene = SceneOf(script.empty() ? 0 : static_cast<std::uint8_t>(script[0]));

    TFullPathOutcome outcome;
    SetRandomSeed(DefaultRandomSeed);
    const auto bench = std::make_unique<TBench>();
    bench->DriverLogEnabled = scene.Logs;
    bench->DriverLogPath = FuzzDir() + "driver.dat";
    // A log in a directory that does not exist cannot be created, and the bench runs without.
    bench->FormCreate(FuzzDir() + (scene.Logs ? "log.dat" : "no-directory/log.dat"));

    const std::string samples = QUORIND_SAMPLE_DIR;
    bool joined = true;
    if (scene.FuzzedBehindLocomotive)
        joined = Join(*bench, samples + SampleLocomotive, scene.Flags, outcome);
    joined = joined && Join(*bench, fuzzedPath, scene.Flags, outcome);
    // A coach that cannot be coupled leaves the consist as it stands, which the bench still
    // starts.
    for (int coach = 0; joined && coach < scene.Coaches; ++coach)
        if (!Join(*bench, samples + SampleCoach, scene.Flags, outcome))
            break;
    const bool fuzzedJoined =
        bench->VehicleCounter > (scene.FuzzedBehindLocomotive ? 1 : 0) && !outcome.Finding;
    if (!fuzzedJoined || !bench->Start()) {
        bench->Close();
        return outcome;
    }
    outcome.Started = true;

    bool running = CheckAndGoOn(*bench, nonFinite, outcome);
    for (std::size_t i = 1; running && i < script.size(); ++i) {
        const auto step = static_cast<std::uint8_t>(script[i]);
        if (step < StepAI) {
            bench->Operate(static_cast<TOperatorControl>(step));
        } else if (step == StepAI) {
            bench->AIButton();
        } else if (step == StepV30) {
            bench->V30Button();
        } else if (step == StepAutorelayChecked || step == StepAutorelayCleared) {
            bench->AutorelayBoxClicked(step == StepAutorelayChecked);
        } else {
            for (int tick = TicksOf(step); running && tick > 0; --tick) {
                if (outcome.Ticks >= MaxFullPathTicks) {
                    running = false;
                    break;
                }
                bench->Tick(scene.RefreshDisplay);
                ++outcome.Ticks;
                running = CheckAndGoOn(*bench, nonFinite, outcome);
                outcome.TopSpeedKmh =
                    MaxOf(outcome.TopSpeedKmh, std::fabs(bench->Readings.Front().SpeedKmh));
            }
        }
    }
    bench->Close();
    return outcome;
}
