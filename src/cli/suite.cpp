// A suite: every scenario of a folder run in turn, with the scorecard of their expectations.
#include "suite.h"

#include "run.h"
#include "scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

int RunSuite(const TSuiteSettings& settings, std::ostream& out, std::ostream& err,
             const TStopSignal* stopSignal) {
    const std::string dir = settings.Dir.empty() ? StandardScenarioDir() : settings.Dir;
    std::vector<std::string> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dir, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().extension() == ".toml" && entry->is_regular_file())
            paths.push_back(entry->path().string());
    if (error) {
        err << "quorind-run: cannot read the scenario folder \"" << dir << "\": " << error.message()
            << '\n';
        return RunFailed;
    }
    if (paths.empty()) {
        err << "quorind-run: the folder \"" << dir << "\" holds no scenario (*.toml)\n";
        return RunFailed;
    }
    std::sort(paths.begin(), paths.end());

    const TScratchDir scratch("quorind-suite-");
    if (scratch.Path.empty()) {
        err << "quorind-run: cannot make a temporary folder for the bench logs of the suite\n";
        return RunFailed;
    }
    std::vector<TScenarioResult> results;
    std::vector<std::string> errors;
    for (const std::string& path : paths) {
        TRunSettings run;
        run.ScenarioPath = path;
        run.LocoFile = settings.LocoFile;
        run.CoachFile = settings.CoachFile;
        run.LogPath = (std::filesystem::path(scratch.Path) / "log.dat").string();
        const TRunOutcome outcome = RunHeadless(run, nullptr, stopSignal);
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
        const std::string temporary = settings.JsonPath + ".part";
        std::ofstream json(temporary, std::ios::binary | std::ios::trunc);
        json << ScorecardJson(results, errors).dump(2) << '\n';
        json.close();
        std::error_code renameError;
        if (json)
            std::filesystem::rename(temporary, settings.JsonPath, renameError);
        if (!json || renameError) {
            std::filesystem::remove(temporary, renameError);
            err << "quorind-run: cannot write the JSON file \"" << settings.JsonPath << "\"\n";
            return RunFailed;
        }
    }
    if (!errors.empty())
        return RunFailed;
    const bool passed = std::all_of(results.begin(), results.end(),
                                    [](const TScenarioResult& r) { return r.Passed(); });
    return passed ? RunDone : RunExpectationFailed;
}
