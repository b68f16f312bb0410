// Program entry of the bench: the application with its title, the bench window with the
// consist named on the command line loaded, and the event loop, which ends when the window
// closes.
#include "Unit1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <iostream>

namespace {

// The characteristics files named on the command line, in consist order.
QStringList ConsistFiles(const QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Test bench for a physical model of rail vehicles and an automatic driver."));
    parser.addHelpOption();
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Characteristics files loaded in this order before the window shows, "
                       "one press of Load each, with the coupling flags of the edit box."),
        QStringLiteral("[FILE.chk...]"));
    parser.process(application); // ends the program on --help and on unknown options
    return parser.positionalArguments();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quorind TEST"));
    const QStringList files = ConsistFiles(application);

    TForm1 Form1; // its creation runs FormCreate
    const QStringList notLoaded = Form1.PreloadConsist(files);
    if (!notLoaded.isEmpty())
        std::cerr << "quorind: Load is locked after a failed load (the panel shows why); not "
                     "loaded: "
                  << notLoaded.join(QLatin1Char(' ')).toStdString() << '\n';
    Form1.show();
    return QApplication::exec();
}
