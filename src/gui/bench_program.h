// The bench program's start: its command line, the bench window with the consist named there
// loaded, and the charts window beside it when asked for.
#pragma once

#include "Unit1.h"
#include "charts_window.h"

#include <QStringList>

#include <memory>
#include <string>
#include <vector>

struct TProgramOptions {
    std::vector<std::string> Files; // characteristics files in consist order, the names' bytes
    bool Charts = false;            // --charts: open the charts window beside the bench window
    std::string ScenarioPath;       // --scenario: the scenario to run; Files replace its consist
    std::string LocoFile;           // --loco: in place of the scenario's leading vehicle
    std::string CoachFile;          // --coach: in place of the scenario's hauled vehicles
};

// Reads the program's arguments (the first is the program). Prints the help text and ends the
// program on --help, and an error on an unknown option, as QCommandLineParser::process does.
// The files are taken as the names' own bytes from rawArguments when given (the program's
// argv, which need not be UTF-8), otherwise from arguments.
TProgramOptions ParseProgramOptions(const QStringList& arguments,
                                    const std::vector<std::string>& rawArguments = {});

// What the program tells on standard error about the consist it was asked to load: the failed
// load, and the files left unloaded and why; empty when every file loaded.
std::string PreloadReport(const TForm1::TPreload& preload);

// The windows of one session at the bench.
class TBenchProgram {
public:
    // Builds the bench window, opens the scenario in it or else loads the files into it (as far
    // as Load lets it), and with Charts builds the charts window and feeds it every tick of the
    // bench window.
    explicit TBenchProgram(const TProgramOptions& options);

    // Shows the bench window, and the charts window to its right; then a scenario that could
    // not be opened says why in a message. Closing the bench window ends the program; the
    // charts window may close on its own.
    void Show();

    TForm1 Form1;
    std::unique_ptr<TChartsWindow> Charts; // with --charts
    TForm1::TPreload Preload;              // what became of the files named on the command line
    std::string ScenarioError; // why the scenario was not opened, "file:line:column: what is
                               // wrong" for a fault in its file; empty when it was or none
};
