// A suite: every scenario of a folder run in turn, with the scorecard of their expectations.
#include "suite.h"

#include "run.h"
#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

// Collects the scenario files of a folder and runs them one after the other on the headless bench.
// Each run leaves either a scenario result or an error text, and both lists feed the scorecard,
// the optional JSON file and the exit status. A scenario that cannot run doesn't stop those after
// it; a stop signal does.
std::optional<std::vector<std::string>> ScenarioFiles(const std::string& folder,
                                                      std::string& error) {
    const std::string dir = folder.empty() ? StandardScenarioDir() : folder;
    std::vector<std::string> paths;
    std::error_code readError;
    for (std::filesystem::directory_iterator entry(dir, readError), end; !readError && entry != end;
         entry.increment(readError))
        if (entry->path().extension() == ".toml" && entry->is_regular_file())
            paths.push_back(entry->path().string());
    if (readError) {
        error = "cannot read the scenario folder \"" + dir + "\": " + readError.message();
        return std::nullopt;
    }
    if (paths.empty()) {
        error = "the folder \"" + dir + "\" holds no scenario (*.toml)";
        return std::nullopt;
    }
    // The file system lists entries in no fixed order; sorting makes runs comparable.
    std::sort(paths.begin(), paths.end());
    return paths;
}

int RunSuite(const TSuiteSettings& settings, std::ostream& out, std::ostream& err,
             const TStopSignal* stopSignal, TProgressBar* progress) {
    std::string error;
    const std::optional<std::vector<std::string>> paths = ScenarioFiles(settings.Dir, error);
    if (!paths) {
        err << "quorind-run: " << error << '\n';
        return RunFailed;
    }

    const TScratchDir scratch("quorind-suite-");
    if (scratch.Path.empty()) {
        err << "quorind-run: cannot make a temporary folder for the bench logs of the suite\n";
        return RunFailed;
    }
    std::vector<TScenarioResult> results;
    std::vector<std::string> errors;
    for (std::size_t i = 0; i < paths->size(); ++i) {
        const std::string& path = (*paths)[i];
        if (progress)
            progress->SetTask("scenario " + std::to_string(i + 1) + "/" +
                              std::to_string(paths->size()) + " " +
                              std::filesystem::path(path).stem().string());
        TRunSettings run;
        run.ScenarioPath = path;
        run.LocoFile = settings.LocoFile;
        run.CoachFile = settings.CoachFile;
        // The scenarios share one log path, which works because they run strictly in turn.
        run.LogPath = (std::filesystem::path(scratch.Path) / "log.dat").string();
        const TRunOutcome outcome = RunHeadless(run, progress, stopSignal);
        // An interrupted suite ends without a scorecard, with the exit status of the run that was
        // stopped.
        if (stopSignal && *stopSignal != 0) {
            err << "quorind-run: " << outcome.Error << '\n';
            return outcome.ExitStatus;
        }
        if (outcome.Scenario)
            results.push_back(*outcome.Scenario);
        else
            errors.push_back(outcome.Error);
    }
    out << ScorecardText(results, errors) << std::flush;
    if (!settings.JsonPath.empty()) {
        // Written beside the target and renamed when complete, so a failed write leaves an earlier
        // scorecard as it was.
        const std::string temporary = settings.JsonPath + ".part";
        std::ofstream json(temporary, std::ios::binary | std::ios::trunc);
        json << ScorecardJson(results, errors).dump(2) << '\n';
        // Closing before the test brings out errors of the last buffered write.
        json.close();
        std::error_code renameError;
        if (json)
            std::filesystem::rename(temporary, settings.JsonPath, renameError);
        if (!json || renameError) {
            // The error code is passed here only to keep remove from throwing.
            std::filesystem::remove(temporary, renameError);
            err << "quorind-run: cannot write the JSON file \"" << settings.JsonPath << "\"\n";
            return RunFailed;
        }
    }
    // A scenario that could not run outranks a failed expectation in the exit status.
    if (!errors.empty())
        return RunFailed;
    const bool passed = std::all_of(results.begin(), results.end(),
                                    [](const TScenarioResult& r) { return r.Passed(); });
    return passed ? RunDone : RunExpectationFailed;
}
