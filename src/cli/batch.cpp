// A batch: the runs of a plan on threads side by side, each result appended to the results
// file as it finishes; then the tables made from that file.
#include "batch.h"

#include "batch_plan.h"
#include "batch_results.h"
#include "chart_module.h"
#include "run.h"
#include "run_outputs.h"
#include "scenario_tables.h"
#include "scratch_dir.h"
#include "worker_threads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>

namespace fs = std::filesystem;

namespace {

// Runs the open runs of a batch plan on worker threads and turns the recorded lines into tables.
// RunBatch makes the plan, leaves out the runs already recorded and hands the others to TRunPool,
// where each run prepares its files, runs headless and has one line appended through
// TResultsAppender. The tables are made from the results files alone: RunBatch reads its own back,
// MergeBatch reads one per shard, and both end in WriteTables. The plan's digest and the run index
// in each line tie a file to its plan, so the digest must be settled before the first run.
std::string NumberText(double value) {
    std::string text;
    AppendNumber(text, value);
    return text;
}

// The results file, opened for appending: each line goes out in one write as its run
// finishes, so that a batch that is killed keeps every finished run.
class TResultsAppender {
public:
    explicit TResultsAppender(std::string path) : Path(std::move(path)) {}
    ~TResultsAppender() {
        // Fd is still -1 when Open was not called or failed, and there is nothing to close then.
        if (Fd >= 0)
            close(Fd);
    }
    TResultsAppender(const TResultsAppender&) = delete;
    TResultsAppender& operator=(const TResultsAppender&) = delete;

    bool Open(std::string& error) {
        errno = 0;
        // O_APPEND puts each write at the end of the file and O_TRUNC is left out, so a resumed
        // batch adds behind the lines it kept. A torn last line must be cut off before this, or
        // the first new line would continue it.
        Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (Fd < 0)
            error = DescribeFileError(FileErrorNow("create", "the results file", Path));
        return Fd >= 0;
    }
    bool Append(const std::string& line, std::string& error) {
        // One write may take only part of the line, so the loop goes on behind the bytes already
        // out: of 300 bytes with 200 taken, the next write starts at offset 200 with 100 left. A
        // failure midway leaves a partial line in the file.
        for (std::size_t written = 0; written < line.size();) {
            // A write that returns 0 sets no errno; cleared here, it cannot hold a stale error
            // from another call when the message is made.
            errno = 0;
            const ssize_t n = write(Fd, line.data() + written, line.size() - written);
            // A signal that came before any byte went out is no failure, so the same bytes are
            // tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = DescribeFileError(FileErrorNow("write", "the results file", Path));
                return false;
            }
            written += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    std::string Path;
    int Fd = -1;
};

// The original texts of the files the plan varies, read once.
using TVehicleTexts = std::map<std::string, std::string>;

// What a run loads: its vehicles with the varied files in place, and the varied values.
struct TRunInputs {
    std::vector<TScenarioVehicle> Vehicles;
    std::vector<double> VariedValues;
    std::string Error; // a varied file that could not be written
};

// Writes the varied files of the run into folder and points the vehicles at them. Several
// variations of one file vary one copy, in plan order.
TRunInputs PrepareInputs(const TBatchPlan& plan, const TPlanRun& run, const TVehicleTexts& texts,
                         const std::string& folder) {
    const TPlanCell cell = plan.Cell(run.Cell);
    TRunInputs inputs;
    inputs.Vehicles = plan.CellVehicles(cell);
    // One generator, seeded by the run and passed along in plan order: the values drawn follow
    // from the plan and the seed, not from the thread or from the runs before.
    TVariationDraws draws(run.Seed);
    for (std::size_t v = 0; v < plan.Variations.size(); ++v)
        inputs.VariedValues.push_back(VariedValue(plan.Variations[v], cell.Points[v], draws));
    // Each varied file gets a numbered folder, since two of them may share a name: a/loco and
    // b/loco become 0/loco and 1/loco below the run's folder. The number also advances for a file
    // that this run does not use.
    std::size_t copies = 0;
    for (const auto& [file, original] : texts) {
        // The loader takes the type name from the file name, so the copy keeps it.
        const fs::path copy =
            fs::path(folder) / std::to_string(copies++) / fs::path(file).filename();
        // Every vehicle that loads the file is pointed at the same copy. When the cell's consist
        // does not contain the file, no copy is written.
        bool used = false;
        for (TScenarioVehicle& vehicle : inputs.Vehicles)
            if (SameFile(vehicle.File, file)) {
                vehicle.File = copy.string();
                used = true;
            }
        if (!used)
            continue;
        // The original is shared by all workers, so the values go into a text of the run's own.
        // The places are searched anew for each variation, because an earlier replacement may be
        // longer or shorter than the old value and shift what follows.
        std::string text = original;
        for (std::size_t v = 0; v < plan.Variations.size(); ++v) {
            const TVariation& variation = plan.Variations[v];
            if (variation.File == file)
                text = ReplaceChkValues(text, FindChkValues(text, variation.Section, variation.Key),
                                        NumberText(inputs.VariedValues[v]));
        }
        std::error_code error;
        fs::create_directories(copy.parent_path(), error);
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the stream, so that a full disk sets the fail state before it is tested.
        out.close();
        if (error || !out) {
            inputs.Error = "cannot write the varied copy \"" + copy.string() + "\" of " + file;
            return inputs;
        }
    }
    return inputs;
}

// One run of the plan, with the bench log in logsDir when one is given.
TRunOutcome RunOne(const TBatchPlan& plan, const TPlanRun& run, const TRunInputs& inputs,
                   const std::string& logsDir, const TStopSignal* stopSignal) {
    // Files that could not be prepared become a result with status RunFailed, recorded like that
    // of any other run, and the batch goes on.
    if (!inputs.Error.empty()) {
        TRunOutcome failed;
        failed.ExitStatus = RunFailed;
        failed.Error = inputs.Error;
        return failed;
    }
    TRunSettings settings;
    // The run index in the name keeps runs that go side by side from writing to one log; an empty
    // path asks for none.
    settings.LogPath =
        logsDir.empty() ? "" : (fs::path(logsDir) / RunLogFileName(run.Index)).string();
    settings.SecondsLimit = plan.SecondsLimit;
    settings.Seed = run.Seed;
    settings.Manual = plan.Manual;
    const std::optional<TScenario>& scenario =
        plan.Scenarios[plan.Cell(run.Cell).Scenario].Scenario;
    if (scenario) {
        // The plan's scenario is shared by all threads, so this run's vehicles, with their varied
        // copies, go into a scenario of its own.
        TScenario own = *scenario;
        own.Vehicles = inputs.Vehicles;
        return RunHeadless(settings, &own, nullptr, stopSignal);
    }
    // A run on the test track takes one flags value for the whole consist. ReadPlan refuses a
    // consist that mixes them there and PlanFromOptions gives every vehicle the same, so the first
    // vehicle speaks for all.
    settings.FlagsText = inputs.Vehicles.front().FlagsText;
    for (const TScenarioVehicle& vehicle : inputs.Vehicles)
        settings.Files.push_back(vehicle.File);
    return RunHeadless(settings, nullptr, nullptr, stopSignal);
}

// The runs of a batch on threads side by side. Each run owns its bench, its generator (its
// thread's) and its outputs; the workers share only the next run to take and, under the lock,
// the results file and the progress line.
class TRunPool {
public:
    // All arguments are kept as references or pointers, so they must outlive the pool. The results
    // file must be open before Run.
    TRunPool(const TBatchPlan& plan, const std::string& digest,
             const std::vector<std::size_t>& todo, const TVehicleTexts& texts,
             const std::string& scratch, const std::string& logsDir, TResultsAppender& results,
             const TStopSignal* stopSignal, TProgressBar* progress)
        : Plan(plan), Digest(digest), Todo(todo), Texts(texts), Scratch(scratch), LogsDir(logsDir),
          Results(results), StopSignal(stopSignal), Progress(progress) {}

    // Runs every run of the list on jobs threads (no more than there are runs), until all are
    // done, a signal comes or a line cannot be written.
    void Run(std::size_t jobs) {
        Start = std::chrono::steady_clock::now();
        OnWorkerThreads(Todo.size(), jobs, [this](std::size_t slot) { return Work(slot); });
        if (Progress)
            Progress->Clear();
    }

    // Counts the runs of this pool, not those that --resume found in the file. It reads Done
    // without the lock, so it is for use after Run has returned.
    std::size_t Finished() const { return Done; }
    // Why a line could not be written; empty when none failed.
    const std::string& WriteError() const { return Failure; }

private:
    // Called without the lock, which is why WriteFailed is atomic while Failure is not shared this
    // way.
    bool Stopped() const { return (StopSignal && *StopSignal != 0) || WriteFailed; }

    // Runs the run of that slot and records its result; false once the batch is to stop.
    bool Work(std::size_t slot) {
        if (Stopped())
            return false;
        // The slot is a position in the list, not a run index: with 1, 4 and 7 to do, slot 2 is
        // run 7.
        const TPlanRun run = Plan.Run(Todo[slot]);
        // A folder per run index keeps parallel runs from writing to each other's copies. Without
        // varied files the name stays empty and nothing is made or removed.
        const std::string folder = Texts.empty()
                                       ? std::string()
                                       : (fs::path(Scratch) / std::to_string(run.Index)).string();
        TRunInputs inputs;
        TRunOutcome outcome;
        try {
            inputs = PrepareInputs(Plan, run, Texts, folder);
            outcome = RunOne(Plan, run, inputs, LogsDir, StopSignal);
        } catch (const std::exception& error) {
            // A run that breaks off is a result of its own; the others go on.
            outcome = RunBrokeOff(error);
            // When PrepareInputs threw, the list is still empty, and zeros bring it to one value
            // per variation as in every other result line. When RunOne threw, it is full already
            // and stays as it is.
            inputs.VariedValues.resize(Plan.Variations.size(), 0.0);
        }
        // Removed before the signal is looked at, so that an interrupted run leaves no copies
        // either. A folder that cannot be removed does not change the result.
        std::error_code notRemoved;
        if (!folder.empty())
            fs::remove_all(folder, notRemoved);
        // A run that a signal broke off is no result: --resume runs it again.
        if (StopSignal && *StopSignal != 0)
            return false;
        Record(ResultLineText(RunResultLine(Plan, Digest, run, inputs.VariedValues, outcome)));
        return !Stopped();
    }

    void Record(const std::string& line) {
        const std::lock_guard<std::mutex> guard(Lock);
        std::string failure;
        // This worker may have waited for the lock while another one's write failed. A line
        // appended now would follow a partial one, and --resume can cut off a broken line only at
        // the end of the file.
        if (WriteFailed)
            return;
        if (!Results.Append(line, failure)) {
            Failure = failure;
            WriteFailed = true;
            return;
        }
        // Counted only once the line is written, so the number given to the user never exceeds
        // what the file holds.
        ++Done;
        if (!Progress)
            return;
        // The rate is the average since Start: 30 runs after 12 s show as 2.5 runs/s. With no time
        // elapsed it shows 0.0 instead of dividing by zero.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        char detail[96];
        std::snprintf(detail, sizeof detail, "%zu/%zu runs  %.1f runs/s", Done, Todo.size(),
                      seconds > 0.0 ? static_cast<double>(Done) / seconds : 0.0);
        Progress->ShowShare(static_cast<double>(Done) / static_cast<double>(Todo.size()), detail);
    }

    const TBatchPlan& Plan;
    const std::string& Digest;
    const std::vector<std::size_t>& Todo;
    const TVehicleTexts& Texts;
    const std::string& Scratch;
    const std::string& LogsDir;
    TResultsAppender& Results;
    const TStopSignal* StopSignal;
    TProgressBar* Progress;
    std::chrono::steady_clock::time_point Start;
    std::atomic<bool> WriteFailed{false};
    std::mutex Lock;      // guards what follows, the results file and the progress line
    std::size_t Done = 0; // runs whose lines are written
    std::string Failure;
};

// The gravest outcome decides, however rare: one unstable run and twenty failed expectations give
// RunUnstable. RunBadOptions of a single run counts as a failed run here, and an empty list gives
// RunDone.
int StatusOfRuns(const std::vector<TResultLine>& lines) {
    bool failed = false, unstable = false, expectation = false;
    for (const TResultLine& line : lines) {
        const int status = line["status"].get<int>();
        failed = failed || status == RunFailed || status == RunBadOptions;
        unstable = unstable || status == RunUnstable;
        expectation = expectation || status == RunExpectationFailed;
    }
    if (failed)
        return RunFailed;
    if (unstable)
        return RunUnstable;
    return expectation ? RunExpectationFailed : RunDone;
}

// Writes the tables of complete runs into dir (and the histograms to plotPath), each under a
// temporary name put in place when all are written, prints the aggregate, and gives the
// status of the runs.
int WriteTables(const std::string& dir, std::vector<TResultLine>& lines,
                const std::string& plotPath, std::ostream& out, std::ostream& err) {
    std::string error;
    // Checked before any output is prepared, so that an incomplete set of runs leaves the tables
    // already in dir as they are.
    if (!CompleteRuns(lines, error)) {
        err << "quorind-run: " << error << "\n";
        return RunFailed;
    }
    const std::vector<TCellAggregate> cells = Aggregate(lines);
    const std::string digest = lines.front()["plan"].get<std::string>();
    const std::string aggregateText = AggregateText(cells);
    TOutputSet outputs;
    // The pointers from Add are used after further calls of Add, so TOutputSet must keep its files
    // at fixed addresses. All table texts are built here, before Prepare is called.
    const std::pair<TOutputFile*, std::string> tables[] = {
        {&outputs.Add("the CSV table", (fs::path(dir) / RunsCsvFileName).string()),
         ResultsCsv(lines)},
        {&outputs.Add("the aggregate", (fs::path(dir) / AggregateJsonFileName).string()),
         AggregateJson(cells, digest, lines.size())},
        {&outputs.Add("the aggregate table", (fs::path(dir) / AggregateTextFileName).string()),
         aggregateText},
    };
    TOutputFile* plot = plotPath.empty() ? nullptr : &outputs.Add("the histograms file", plotPath);
    TFileError fileError;
    if (!outputs.Prepare(fileError)) {
        err << "quorind-run: " << DescribeFileError(fileError) << "\n";
        return RunFailed;
    }
    for (const auto& [output, text] : tables)
        if (const std::optional<TFileError> failed = WriteWholeFile(text, *output)) {
            err << "quorind-run: " << DescribeFileError(*failed) << "; "
                << outputs.LeftAsTheyWere(output) << "\n";
            return RunFailed;
        }
    if (plot) {
        const std::vector<THistogram> histograms = {
            {"stop error: the front beyond the stop point", "distance_to_stop_point_m (m)",
             FigureValues(lines, "distance_to_stop_point_m")},
            {"peak coupler force", "peak_coupler_force_kn (kN)",
             FigureValues(lines, "peak_coupler_force_kn")},
        };
        // The format is taken from plotPath because the name written to is a temporary one. The
        // dereference rests on the caller passing a path that names a known format.
        if (!DrawHistogramsFile(histograms, "Quorind batch " + digest, plot->WritePath(),
                                *ChartFileFormatOf(plotPath), error)) {
            err << "quorind-run: " << error << "; " << outputs.LeftAsTheyWere(plot) << "\n";
            return RunFailed;
        }
    }
    // Put in place only after every file is written, and the aggregate is printed after that: once
    // it is on the screen, the tables are in the folder.
    if (!outputs.Commit(fileError)) {
        err << "quorind-run: " << DescribeFileError(fileError) << "\n";
        return RunFailed;
    }
    out << aggregateText << std::flush;
    return StatusOfRuns(lines);
}

// The results already in the file, for --resume: those of this plan and shard; a torn last
// line is cut off so that its run goes again.
bool TakeFinishedRuns(const std::string& path, const std::string& digest, std::size_t runs,
                      int shard, int shardCount, std::vector<bool>& done, std::string& error) {
    TResultsFile results;
    if (!ReadResultsFile(path, results, error))
        return false;
    for (const TResultLine& line : results.Lines) {
        const std::size_t run = line["run"].get<std::size_t>();
        if (line["plan"] != digest) {
            error = path + " holds the results of another plan (" +
                    line["plan"].get<std::string>() + ", this one is " + digest +
                    "); give another --out";
            return false;
        }
        // Shard 2 of 3 owns the runs whose remainder by 3 is 1, so 7 is accepted and 6 is refused.
        // The test against runs also keeps done[run] below within its bounds.
        if (run >= runs ||
            run % static_cast<std::size_t>(shardCount) != static_cast<std::size_t>(shard - 1)) {
            error = path + " holds run " + std::to_string(run) + ", which is not one of this " +
                    (shardCount > 1 ? "shard" : "plan");
            return false;
        }
        done[run] = true;
    }
    // Reached only when every whole line belongs to this plan and shard, so a file that is refused
    // is not altered.
    if (results.TornEnd) {
        std::error_code cut;
        // SoundBytes is the length up to the torn line; after the cut the next append starts a
        // line of its own.
        fs::resize_file(path, results.SoundBytes, cut);
        if (cut) {
            error = "cannot cut the broken last line off " + path + ": " + cut.message();
            return false;
        }
    }
    return true;
}

} // namespace

std::string RunLogFileName(std::size_t run) {
    return "run-" + std::to_string(run) + ".log.dat";
}

// The order of steps matters. No folder is made until the plan, the shard and the vehicles are
// accepted; with --resume the results file is read and its torn end cut before it is opened for
// appending; and it is read back only after the pool has ended.
int RunBatch(const TBatchSettings& settings, std::ostream& out, std::ostream& err,
             const TStopSignal* stopSignal, bool progressOnTerminal) {
    TBatchPlan plan;
    std::string error;
    const bool planned =
        settings.PlanPath.empty()
            ? PlanFromOptions(settings.Seeds, settings.ScenarioPath, settings.Files,
                              settings.FlagsText, settings.Manual, plan, error)
            : LoadPlan(settings.PlanPath, SampleVehicleFolder(), plan, error);
    if (!planned) {
        err << "quorind-run: " << error << "\n";
        return RunBadOptions;
    }
    // Replaced before the fingerprint is taken, so the digest covers the limit in force: going on
    // with --resume under a different limit is refused as another plan.
    if (settings.SecondsLimit)
        plan.SecondsLimit = *settings.SecondsLimit;
    // Passing this also means that ShardCount is at least 1, which the remainders and the loop
    // step below rely on.
    if (settings.Shard < 1 || settings.Shard > settings.ShardCount) {
        err << "quorind-run: --shard " << settings.Shard << "/" << settings.ShardCount
            << ": K must lie from 1 to N\n";
        return RunBadOptions;
    }
    // CellVehicles falls back on the sample consist, whose list is empty when its files are not
    // found. It has to be caught here, since RunOne takes the first vehicle without asking.
    if (plan.CellVehicles(plan.Cell(0)).empty()) {
        err << "quorind-run: the sample consist is neither in " << SampleVehicleFolder()
            << " nor in data/vehicles/ of the current directory\n";
        return RunFailed;
    }
    const std::string digest = plan.Fingerprint();

    for (const std::string& folder : {settings.OutDir, settings.LogsDir}) {
        std::error_code made;
        // An empty LogsDir means no logs, and an empty OutDir leaves the results in the current
        // directory, so neither needs a folder.
        if (!folder.empty())
            fs::create_directories(folder, made);
        if (made) {
            err << "quorind-run: cannot make the folder \"" << folder << "\": " << made.message()
                << "\n";
            return RunFailed;
        }
    }
    const std::string resultsPath =
        (fs::path(settings.OutDir) / ResultsFileName(settings.Shard, settings.ShardCount)).string();
    std::error_code ignored;
    // An empty file is no obstacle: a batch that ended before its first line leaves one behind.
    if (!settings.Resume && fs::exists(resultsPath, ignored) &&
        fs::file_size(resultsPath, ignored) > 0) {
        err << "quorind-run: " << resultsPath
            << " holds results already: --resume goes on with them, or give another --out\n";
        return RunBadOptions;
    }
    // Covers the whole plan, indexed by run, even when a shard looks at only its own slice.
    std::vector<bool> done(plan.RunCount(), false);
    if (settings.Resume && !TakeFinishedRuns(resultsPath, digest, plan.RunCount(), settings.Shard,
                                             settings.ShardCount, done, error)) {
        err << "quorind-run: " << error << "\n";
        return RunBadOptions;
    }
    std::vector<std::size_t> todo;
    // Stepping by ShardCount gives each shard every N-th run: of 8 runs in 3 shards, the second
    // takes 1, 4 and 7. The slices do not overlap and together hold all runs.
    for (std::size_t run = static_cast<std::size_t>(settings.Shard - 1); run < plan.RunCount();
         run += static_cast<std::size_t>(settings.ShardCount))
        if (!done[run])
            todo.push_back(run);

    TVehicleTexts texts;
    // Read before the threads start; from then on the map is not changed, so the workers need no
    // lock for it. The count test keeps a file with several variations from being read again.
    for (const TVariation& variation : plan.Variations)
        if (!texts.count(variation.File) &&
            !ReadWholeText(variation.File, "the vehicle file", texts[variation.File], error)) {
            err << "quorind-run: " << error << "\n";
            return RunFailed;
        }
    // Lives until RunBatch returns, as the runs put their copies below it. That it could not be
    // made matters only when files are varied.
    const TScratchDir scratch("quorind-batch-");
    if (!texts.empty() && scratch.Path.empty()) {
        err << "quorind-run: cannot make a temporary folder for the varied vehicle files\n";
        return RunFailed;
    }
    TProgressBar progress(err);
    TResultsAppender results(resultsPath);
    if (!results.Open(error)) {
        err << "quorind-run: " << error << "\n";
        return RunFailed;
    }

    TRunPool pool(plan, digest, todo, texts, scratch.Path, settings.LogsDir, results, stopSignal,
                  progressOnTerminal ? &progress : nullptr);
    pool.Run(settings.Jobs ? settings.Jobs : MachineCores());
    const std::size_t finished = pool.Finished();

    // Looked at before the signal: when both happened, the status is RunFailed and the message
    // tells of the write.
    if (!pool.WriteError().empty()) {
        err << "quorind-run: " << pool.WriteError()
            << "; the batch stopped, the runs before it are kept\n";
        return RunFailed;
    }
    // A signal ends the batch without tables, even when it came after the last run was recorded.
    if (stopSignal && *stopSignal != 0) {
        err << "quorind-run: interrupted by " << SignalName(*stopSignal) << ": " << finished
            << " of " << todo.size() << " runs done are in " << resultsPath
            << "; --resume runs the rest\n";
        return RunInterrupted(*stopSignal);
    }
    // A shard holds only a slice of the plan, so it makes no tables. Its status is taken from
    // every line in its file, those of earlier sessions included, while the count printed is of
    // this session.
    if (settings.ShardCount > 1) {
        out << "shard " << settings.Shard << "/" << settings.ShardCount << ": " << finished
            << " runs done, in " << resultsPath << "; merge the shards with: quorind-run merge "
            << settings.OutDir << "\n";
        TResultsFile shardResults;
        if (!ReadResultsFile(resultsPath, shardResults, error)) {
            err << "quorind-run: " << error << "\n";
            return RunFailed;
        }
        return StatusOfRuns(shardResults.Lines);
    }
    // Read back from the file so that the runs kept by --resume stand in the tables beside the new
    // ones.
    TResultsFile all;
    if (!ReadResultsFile(resultsPath, all, error)) {
        err << "quorind-run: " << error << "\n";
        return RunFailed;
    }
    return WriteTables(settings.OutDir, all.Lines, settings.PlotPath, out, err);
}

int MergeBatch(const std::string& dir, const std::string& plotPath, std::ostream& out,
               std::ostream& err) {
    // At most six digits are matched, so the conversions to int below cannot overflow.
    const std::regex shardName(R"(runs\.shard-([0-9]{1,6})-of-([0-9]{1,6})\.jsonl)");
    std::map<int, std::string> shards;
    int shardCount = 0;
    std::error_code error;
    // These forms of the iterator report through error instead of throwing; a failure ends the
    // loop and is told after it.
    for (fs::directory_iterator entry(dir, error), end; !error && entry != end;
         entry.increment(error)) {
        std::smatch match;
        const std::string name = entry->path().filename().string();
        if (!std::regex_match(name, match, shardName))
            continue;
        const int count = std::stoi(match[2].str());
        // shardCount is 0 until the first match and then fixed: once a file of 3 slices is seen,
        // one of 4 refuses the merge.
        if (shardCount != 0 && count != shardCount) {
            err << "quorind-run: " << dir << " holds shards of " << shardCount << " and of "
                << count << " slices; merge the shards of one batch\n";
            return RunFailed;
        }
        shardCount = count;
        // The map orders the files by shard number, whatever order the folder lists them in.
        shards[std::stoi(match[1].str())] = entry->path().string();
    }
    if (error) {
        err << "quorind-run: cannot read the folder \"" << dir << "\": " << error.message() << "\n";
        return RunFailed;
    }
    if (shards.empty()) {
        err << "quorind-run: the folder \"" << dir << "\" holds no shard results "
            << "(runs.shard-K-of-N.jsonl)\n";
        return RunFailed;
    }
    std::string missing;
    // All gaps go into one message: with shards 1 and 3 of 4 present, it names the files of 2 and
    // 4.
    for (int shard = 1; shard <= shardCount; ++shard)
        if (!shards.count(shard))
            missing += (missing.empty() ? "" : ", ") + ResultsFileName(shard, shardCount);
    if (!missing.empty()) {
        err << "quorind-run: shards are missing in " << dir << ": " << missing << "\n";
        return RunFailed;
    }
    std::vector<TResultLine> lines;
    for (const auto& [shard, path] : shards) {
        TResultsFile results;
        std::string readError;
        if (!ReadResultsFile(path, results, readError)) {
            err << "quorind-run: " << readError << "\n";
            return RunFailed;
        }
        // Nothing is cut here as --resume does it: the run of that line is lost and only the shard
        // itself can run it again.
        if (results.TornEnd) {
            err << "quorind-run: " << path << " ends in a line that was broken off; run the "
                << "shard again with --resume\n";
            return RunFailed;
        }
        for (TResultLine& line : results.Lines) {
            // The same slice rule as in RunBatch and TakeFinishedRuns; it catches a results file
            // that was renamed to another shard's number.
            if (line["run"].get<std::size_t>() % static_cast<std::size_t>(shardCount) !=
                static_cast<std::size_t>(shard - 1)) {
                err << "quorind-run: " << path << " holds run " << line["run"].dump()
                    << ", which belongs to another shard\n";
                return RunFailed;
            }
            lines.push_back(std::move(line));
        }
    }
    // The lines stand shard by shard here, not in run order, and neither the digest nor repeated
    // runs have been looked at yet.
    return WriteTables(dir, lines, plotPath, out, err);
}
