// The bench program's start: the command line and the windows.
#include "bench_program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QScreen>

#include <algorithm>

namespace {

// The charts window's size, px, and its gap to the bench window.
constexpr int ChartsWidth = 820;
constexpr int ChartsHeight = 860;
constexpr int ChartsGap = 16;

} // namespace

TProgramOptions ParseProgramOptions(const QStringList& arguments,
                                    const std::vector<std::string>& rawArguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Test bench for a physical model of rail vehicles and an automatic driver."));
    parser.addHelpOption();
    const QCommandLineOption charts(
        QStringLiteral("charts"),
        QStringLiteral("Open the charts window beside the bench window: speed over the route, "
                       "forces, pressures, motor current and the coupler forces of the run."));
    parser.addOption(charts);
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Characteristics files loaded in this order before the window shows, "
                       "one press of Load each, with the coupling flags of the edit box."),
        QStringLiteral("[FILE.chk...]"));
    parser.process(arguments); // ends the program on --help and on unknown options

    TProgramOptions options;
    options.Charts = parser.isSet(charts);
    if (rawArguments.empty()) {
        for (const QString& file : parser.positionalArguments())
            options.Files.push_back(QFile::encodeName(file).toStdString());
        return options;
    }
    // The program's only options are flags, so every other argument (and every one after
    // "--") names a file, in the order given.
    bool onlyFiles = false;
    for (std::size_t i = 1; i < rawArguments.size(); ++i) {
        const std::string& argument = rawArguments[i];
        if (!onlyFiles && argument == "--")
            onlyFiles = true;
        else if (onlyFiles || argument.empty() || argument[0] != '-')
            options.Files.push_back(argument);
    }
    return options;
}

std::string PreloadReport(const TForm1::TPreload& preload) {
    std::string report;
    if (!preload.FailedPath.empty())
        report += "quorind: cannot load " + preload.FailedPath + ": " + preload.Failure + "\n";
    if (preload.NotLoaded.empty())
        return report;
    report += preload.ConsistFull
                  ? "quorind: the consist is full (" + std::to_string(TBench::SlotCount) +
                        " vehicles); not loaded:"
                  : std::string("quorind: Load is locked after that failed load; not loaded:");
    for (const std::string& file : preload.NotLoaded)
        report += " " + file;
    return report + "\n";
}

TBenchProgram::TBenchProgram(const TProgramOptions& options) {
    Preload = Form1.PreloadConsist(options.Files);
    if (!options.Charts)
        return;
    Charts = std::make_unique<TChartsWindow>(Form1.Bench);
    // The bench window alone ends the program when it closes.
    Charts->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(&Form1, &TForm1::Ticked, Charts.get(), &TChartsWindow::AfterTick);
}

void TBenchProgram::Show() {
    Form1.show();
    if (!Charts)
        return;
    const QRect bench = Form1.frameGeometry();
    const int left = bench.right() + ChartsGap;
    int width = ChartsWidth;
    int height = ChartsHeight;
    if (const QScreen* screen = Form1.screen()) {
        const QRect room = screen->availableGeometry();
        width = std::max(std::min(width, room.right() - left), ChartsWidth / 2);
        height = std::min(height, room.height());
    }
    Charts->resize(width, height);
    Charts->move(left, bench.top()); // the frame's place, as the bench window's is

    Charts->show();
}
