// Entry point of quorind-run, the headless runner: parses the command line, then validates the
// files it names, prints a vehicle's curves, or runs the consist and prints the summary.
#include "check.h"
#include "run.h"
#include "run_options.h"

#include <unistd.h>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    TCommandLine commandLine;
    if (const std::optional<int> status =
            ParseCommandLine(argc, argv, commandLine, std::cout, std::cerr))
        return *status;
    if (!commandLine.CheckPaths.empty())
        return CheckChkFiles(commandLine.CheckPaths, std::cout, commandLine.Strict);
    if (commandLine.CurvesAsked)
        return RunCurves(commandLine.Curves, std::cout, std::cerr);

    // The progress line is for a person watching; a log or a pipe gets none.
    TProgressBar progressBar(std::cerr);
    TProgressBar* const progress = isatty(STDERR_FILENO) == 1 ? &progressBar : nullptr;
    if (commandLine.Compare) {
        CatchStopSignals();
        try {
            return RunCompare(commandLine.CompareSettings, std::cout, std::cerr, &StopSignal);
        } catch (const std::exception& error) {
            std::cerr << "quorind-run: the comparison broke off: " << error.what() << '\n';
            return RunFailed;
        }
    }
    if (commandLine.Suite) {
        CatchStopSignals();
        try {
            return RunSuite(commandLine.SuiteSettings, std::cout, std::cerr, &StopSignal, progress);
        } catch (const std::exception& error) {
            std::cerr << "quorind-run: the suite broke off: " << error.what() << '\n';
            return RunFailed;
        }
    }

    if (commandLine.BatchAsked || commandLine.MergeAsked) {
        CatchStopSignals();
        try {
            if (commandLine.MergeAsked)
                return MergeBatch(commandLine.MergeDir, commandLine.MergePlot, std::cout,
                                  std::cerr);
            return RunBatch(commandLine.Batch, std::cout, std::cerr, &StopSignal,
                            isatty(STDERR_FILENO) == 1);
        } catch (const std::exception& error) {
            // The results lines written so far stay; a batch resumes from them.
            std::cerr << "quorind-run: the batch broke off: " << error.what() << '\n';
            return RunFailed;
        }
    }

    const TRunSettings& settings = commandLine.Run;
    // SIGINT and SIGTERM stop the run after the tick at hand; it then removes what it wrote.
    CatchStopSignals();
    TRunOutcome outcome;
    try {
        outcome = RunHeadless(settings, progress, &StopSignal);
    } catch (const std::exception& error) {
        // Caught, so that the outputs' temporary files are removed on the way out.
        std::cerr << "quorind-run: the run broke off: " << error.what() << '\n';
        return RunFailed;
    }
    // A run that stopped on a failed write or went unstable still tells what it did until then.
    if (outcome.SummaryReady)
        std::cout << SummaryText(outcome.Summary, outcome.Description)
                  << (outcome.Scenario ? ScenarioText(*outcome.Scenario) : std::string())
                  << std::flush;
    if (outcome.ExitStatus != RunDone) {
        std::cerr << "quorind-run: " << outcome.Error << '\n';
        return outcome.ExitStatus;
    }
    return RunDone;
}
