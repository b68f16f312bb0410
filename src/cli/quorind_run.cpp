// Entry point of quorind-run, the headless runner: parses the command line and dispatches to
// the task it names.
#include "check.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Exit status for a command line that cannot be parsed.
constexpr int BadOptions = 2;

// Everything the command line can ask for.
struct TRunOptions {
    std::vector<std::string> CheckPaths; // characteristics files to validate
};

void AddOptions(CLI::App& app, TRunOptions& options) {
    app.add_option("--check", options.CheckPaths,
                   "Load each characteristics file as the bench loads its leading vehicle and "
                   "print one line per file; exit 0 when all load, 1 otherwise")
        ->required()
        ->expected(1, -1)
        ->type_name("FILE");
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quorind headless runner: validates vehicle characteristics files (.chk) "
                 "without the bench window."};
    TRunOptions options;
    AddOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 prints the help text or the error; a request for help is not a failure.
        return app.exit(error) == 0 ? 0 : BadOptions;
    }
    return CheckChkFiles(options.CheckPaths, std::cout);
}
