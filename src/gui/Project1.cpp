// Program entry of the bench: the application with its title, the bench window with the
// consist named on the command line loaded (and the charts window beside it with --charts),
// and the event loop, which ends when the bench window closes.
#include "bench_program.h"

#include <QApplication>

#include <iostream>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorind TEST"));
    const TProgramOptions options = ParseProgramOptions(QApplication::arguments());

    TBenchProgram program(options); // the bench window's creation runs FormCreate
    if (!program.NotLoaded.isEmpty())
        std::cerr << "quorind: Load is locked after a failed load (the panel shows why); not "
                     "loaded: "
                  << program.NotLoaded.join(QLatin1Char(' ')).toStdString() << '\n';
    program.Show();
    return QApplication::exec();
}
