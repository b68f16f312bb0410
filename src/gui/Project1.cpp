// Program entry of the bench: the application with its title, the bench window with the
// consist named on the command line loaded (and the charts window beside it with --charts),
// and the event loop, which ends when the bench window closes.
#include "bench_program.h"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorind TEST"));
    // The files by their names' own bytes: a name need not be UTF-8.
    const std::vector<std::string> rawArguments(argv, argv + argc);
    const TProgramOptions options = ParseProgramOptions(QApplication::arguments(), rawArguments);

    TBenchProgram program(options); // the bench window's creation runs FormCreate
    std::cerr << PreloadReport(program.Preload);
    if (!program.ScenarioError.empty())
        std::cerr << "quorind: " << program.ScenarioError << '\n';
    program.Show();
    return QApplication::exec();
}
