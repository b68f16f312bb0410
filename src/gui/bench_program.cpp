// The bench program's start: the command line and the windows.
#include "bench_program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

// The charts window's size, px, and its gap to the bench window.
constexpr int ChartsWidth = 820;
// Both sizes are starting values: Show cuts the height to the screen's free height, and the width
// to the room beside the bench window but never below 410, half of ChartsWidth.
constexpr int ChartsHeight = 860;
constexpr int ChartsGap = 16;

} // namespace

// The parser checks the command line and gives --charts. The paths come from its decoded text when
// rawArguments is empty, otherwise from a second walk that checks nothing itself, so both lists
// must hold the same command line.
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
    // The value name given last makes this an option that takes a value; --charts has none and is
    // a plain switch. The names here must match those in the pathOptions table below, or the raw
    // walk would miss the option.
    const QCommandLineOption scenario(
        QStringLiteral("scenario"),
        QStringLiteral("Open the bench with the scenario's consist on its route; its driving acts "
                       "while the bench runs and its verdicts show when an end rule holds. Files "
                       "given make its consist instead."),
        QStringLiteral("FILE.toml"));
    const QCommandLineOption loco(QStringLiteral("loco"),
                                  QStringLiteral("With --scenario: in place of its leading "
                                                 "vehicle."),
                                  QStringLiteral("FILE.chk"));
    const QCommandLineOption coach(QStringLiteral("coach"),
                                   QStringLiteral("With --scenario: in place of every vehicle it "
                                                  "hauls."),
                                   QStringLiteral("FILE.chk"));
    parser.addOptions({scenario, loco, coach});
    parser.addPositionalArgument(
        QStringLiteral("files"),
        QStringLiteral("Characteristics files loaded in this order before the window shows, "
                       "one press of Load each, with the coupling flags of the edit box."),
        QStringLiteral("[FILE.chk...]"));
    parser.process(arguments); // ends the program on --help and on unknown options

    TProgramOptions options;
    options.Charts = parser.isSet(charts);
    // Without raw bytes the decoded names are encoded back the way Qt encodes file names for the
    // system, so the fields hold bytes in both cases.
    if (rawArguments.empty()) {
        options.ScenarioPath = QFile::encodeName(parser.value(scenario)).toStdString();
        options.LocoFile = QFile::encodeName(parser.value(loco)).toStdString();
        options.CoachFile = QFile::encodeName(parser.value(coach)).toStdString();
        for (const QString& file : parser.positionalArguments())
            options.Files.push_back(QFile::encodeName(file).toStdString());
        return options;
    }
    // The parser has accepted the arguments; their paths are taken again by their own bytes.
    // A path option's value is the next argument or follows "=", and every other argument that
    // is no option (and every one after "--") names a file, in the order given.
    const std::pair<const char*, std::string TProgramOptions::*> pathOptions[] = {
        {"scenario", &TProgramOptions::ScenarioPath},
        {"loco", &TProgramOptions::LocoFile},
        {"coach", &TProgramOptions::CoachFile}};
    // Set by "--" and not cleared again, so that later names starting with a dash are still files.
    bool onlyFiles = false;
    // Starts at 1 because the first argument is the program itself.
    for (std::size_t i = 1; i < rawArguments.size(); ++i) {
        const std::string& argument = rawArguments[i];
        if (onlyFiles || argument.empty() || argument[0] != '-') {
            options.Files.push_back(argument);
            continue;
        }
        if (argument == "--") {
            onlyFiles = true;
            continue;
        }
        const std::size_t dashes = argument.compare(0, 2, "--") == 0 ? 2 : 1;
        const std::size_t equals = argument.find('=');
        // For "--loco=a.chk" dashes is 2 and equals is 6, so 4 characters from position 2 give
        // "loco". Without "=" equals is npos, the count stays huge and substr stops at the end of
        // the text. The min keeps the unsigned subtraction from wrapping when "=" comes before the
        // name.
        const std::string name = argument.substr(dashes, equals - std::min(equals, dashes));
        // An option without a path, such as --charts, matches no entry and is passed over. A
        // repeated option overwrites its field, so the last one counts, as with the parser's
        // value().
        for (const auto& [option, field] : pathOptions) {
            if (name != option)
                continue;
            // Only the first "=" divides, so "--scenario=a=b.toml" gives "a=b.toml". In the other
            // form ++i also steps the outer loop past the value, which would otherwise be taken as
            // a file too.
            if (equals != std::string::npos)
                options.*field = argument.substr(equals + 1);
            else if (i + 1 < rawArguments.size())
                options.*field = rawArguments[++i];
        }
    }
    return options;
}

// Builds at most two lines, each ended by a newline: the failed load first, then the files left
// over, all on one line after the reason.
std::string PreloadReport(const TForm1::TPreload& preload) {
    std::string report;
    if (!preload.FailedPath.empty())
        report += "quorind: cannot load " + preload.FailedPath + ": " + preload.Failure + "\n";
    // Here the report is either empty or holds just the failure line.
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

// The scenario or the files come first and the charts window last, because its constructor reads
// the track layout from the bench. With a scenario, Preload keeps its initial state.
TBenchProgram::TBenchProgram(const TProgramOptions& options) {
    if (options.ScenarioPath.empty()) {
        Preload = Form1.PreloadConsist(options.Files);
    } else {
        // A scenario that is not sound costs nothing: the bench stays empty on its test track.
        TScenario scenario;
        // On failure the reason stays in ScenarioError until Show puts it in a message; the
        // constructor itself reports nothing.
        if (LoadScenario(options.ScenarioPath, SampleVehicleFolder(), scenario, ScenarioError)) {
            ReplaceScenarioVehicles(options.Files, Form1.Edit1->text().toStdString(),
                                    options.LocoFile, options.CoachFile, scenario);
            // Counted after the replacement, since the files given may change the number of
            // vehicles. A consist that is too long is refused whole, not cut to SlotCount.
            if (scenario.Vehicles.size() > static_cast<std::size_t>(TBench::SlotCount))
                ScenarioError = options.ScenarioPath + ": the bench takes at most " +
                                std::to_string(TBench::SlotCount) + " vehicles, not " +
                                std::to_string(scenario.Vehicles.size());
            else
                Form1.OpenScenario(scenario, ScenarioError);
        }
    }
    if (!options.Charts)
        return;
    // The window gets no Qt parent, so the unique_ptr alone owns it. It keeps a reference to
    // Form1.Bench, so Charts must stay declared after Form1 to be destroyed before it.
    Charts = std::make_unique<TChartsWindow>(Form1.Bench);
    // The bench window alone ends the program when it closes.
    Charts->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(&Form1, &TForm1::Ticked, Charts.get(), &TChartsWindow::AfterTick);
}

void TBenchProgram::Show() {
    Form1.show();
    // The timer fires only once the event loop runs. Form1 as its context drops the call if the
    // window is destroyed first.
    if (!ScenarioError.empty())
        // Queued, so that the window is on the screen before the message covers it.
        QTimer::singleShot(0, &Form1,
                           [this] { Form1.ShowMessage(QString::fromStdString(ScenarioError)); });
    if (!Charts)
        return;
    // Read after show(), because the size of the window's frame is not known before that.
    const QRect bench = Form1.frameGeometry();
    const int left = bench.right() + ChartsGap;
    int width = ChartsWidth;
    int height = ChartsHeight;
    if (const QScreen* screen = Form1.screen()) {
        const QRect room = screen->availableGeometry();
        // With the room ending at 1919 and left at 1216, 703 px remain and are used. With left at
        // 1700 only 219 remain, so the width is 410 and the window runs past the screen's edge.
        width = std::max(std::min(width, room.right() - left), ChartsWidth / 2);
        height = std::min(height, room.height());
    }
    Charts->resize(width, height);
    Charts->move(left, bench.top()); // the frame's place, as the bench window's is

    Charts->show();
}
