// A scenario run in the bench window (quorind --scenario FILE): the title, the consist and the
// route laid, the scenario's driving acting on the window's ticks until an end rule stops the
// timer and the verdicts are shown, and a scenario that cannot be run refused with its message
// and an empty bench.
#include "Unit1.h"
#include "bench_program.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>

namespace {

// The sample locomotive and two coaches on 5 per mille (from behind the train on), with a stop at
// 1500 m; "AI" is pressed at 1 s and the run ends at the time limit, s (3 unless given). The
// vehicles are found among the sample vehicles.
std::string ShortScenario(const std::string& timeLimit = "3.0") {
    return "name = \"short_climb\"\n"
           "[consist]\n"
           "leading = \"e499.chk\"\n"
           "[[consist.hauled]]\n"
           "file = \"coach_bm238.chk\"\n"
           "count = 2\n"
           "[[route.section]]\n"
           "from = -1000.0\n"
           "gradient = 5.0\n"
           "[[route.stop]]\n"
           "at = 1500.0\n"
           "[driving]\n"
           "ai = 1.0\n"
           "[end]\n"
           "time_limit = " +
           timeLimit +
           "\n"
           "[[expect]]\n"
           "measure = \"simulated_s\"\n"
           "min = 3.0\n";
}

TProgramOptions ScenarioOptions(const std::string& path) {
    return ParseProgramOptions(
        {QStringLiteral("quorind"), QStringLiteral("--scenario"), QString::fromStdString(path)},
        {"quorind", "--scenario", path});
}

// The messages the program's window would show, collected once it is on the screen.
QStringList MessagesShownBy(TBenchProgram& program) {
    auto messages = std::make_shared<QStringList>();
    program.Form1.ShowMessage = [messages](const QString& message) { messages->append(message); };
    program.Show();
    QCoreApplication::processEvents();
    return *messages;
}

} // namespace

class ScenarioWindowTest : public QObject {
    Q_OBJECT

private slots:
    void theWindowNamesTheScenarioAndLaysItsConsistAndRoute();
    void theDrivingActsOnTheWindowsTicksUntilAnEndRuleStopsTheTimer();
    void theWindowRunsWhatABenchWithoutItRuns();
    void scenarioThatCannotRunLeavesAnEmptyBenchAndSaysWhy_data();
    void scenarioThatCannotRunLeavesAnEmptyBenchAndSaysWhy();
    void commandLineTakesTheScenarioAndItsReplacementsByTheirBytes();

private:
    TTempDir WorkDir;
};

void ScenarioWindowTest::theWindowNamesTheScenarioAndLaysItsConsistAndRoute() {
    const TInDirectory here(WorkDir.Dir());
    const std::string path = WorkDir.Write("climb.toml", ShortScenario());
    TBenchProgram program(ScenarioOptions(path));
    QVERIFY2(program.ScenarioError.empty(), program.ScenarioError.c_str());
    QCOMPARE(program.Form1.windowTitle(), QStringLiteral("Quorind \u2014 short_climb"));
    const TBench& bench = program.Form1.Bench;
    QCOMPARE(bench.VehicleCounter, 3);
    QVERIFY(bench.Controls.BStart);
    QCOMPARE(bench.Labels.Label1.substr(0, 4), std::string("e499"));
    QCOMPARE(bench.Consist[2]->TypeName, std::string("coach_bm238"));
    QCOMPARE(bench.Track().Layout().StopPoints, std::vector<double>({1500.0}));
    QVERIFY(MessagesShownBy(program).isEmpty());
    // The first tick surveys the route under the train: 5 per mille rising toward +X.
    QTest::mouseClick(program.Form1.BStart, Qt::LeftButton);
    program.Form1.Timer1->stop();
    program.Form1.Timer1Timer();
    QCOMPARE(bench.TrackGeometry.Drop, -0.005 * bench.TrackGeometry.Length);

    TBenchProgram plain(ParseProgramOptions({QStringLiteral("quorind")}));
    QCOMPARE(plain.Form1.windowTitle(), QStringLiteral("Quorind"));
}

void ScenarioWindowTest::theDrivingActsOnTheWindowsTicksUntilAnEndRuleStopsTheTimer() {
    const TInDirectory here(WorkDir.Dir());
    const std::string path = WorkDir.Write("climb.toml", ShortScenario());
    TBenchProgram program(ScenarioOptions(path));
    TForm1& form = program.Form1;
    QStringList messages;
    form.ShowMessage = [&messages](const QString& message) { messages.append(message); };
    QTest::mouseClick(form.BStart, Qt::LeftButton);
    QVERIFY(form.Timer1->isActive());
    form.Timer1->stop(); // the test ticks the window itself
    for (int tick = 0; tick < 50; ++tick)
        form.Timer1Timer();
    QVERIFY(!form.Bench.Driver->AutoDrive);
    // At 1 s the scenario presses "AI" before the tick.
    form.Timer1Timer();
    QVERIFY(form.Bench.Driver->AutoDrive);
    for (int tick = 51; tick < 149; ++tick)
        form.Timer1Timer();
    QVERIFY(form.Bench.TimerOn);
    QVERIFY(!form.ScenarioResult());
    // The 150th tick reaches 3 s: the run ends as a headless one would.
    form.Timer1Timer();
    QVERIFY(!form.Bench.TimerOn);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(form.ScenarioResult());
    QCOMPARE(form.ScenarioResult()->EndRule, std::string("time limit of 3 s"));
    QVERIFY(form.ScenarioResult()->Passed());
    QCOMPARE(messages.size(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.front().contains(QLatin1String("ended by            time limit of 3 s")));
    QVERIFY(messages.front().contains(QLatin1String("pass  simulated_s: 3.000 (3 .. -)")));
    // Ticks that might still come change nothing of the result.
    form.Timer1Timer();
    QCOMPARE(form.ScenarioResult()->EndRule, std::string("time limit of 3 s"));
}

void ScenarioWindowTest::theWindowRunsWhatABenchWithoutItRuns() {
    const TInDirectory here(WorkDir.Dir());
    // Twenty seconds with the driver, the sander switched on at 10 km/h and the train brake
    // applied at 15 s.
    const std::string path = WorkDir.Write(
        "climb.toml", ShortScenario("20.0") + "[[driving.action]]\ncontrol = \"Sand\"\n"
                                              "speed_above = 10.0\n"
                                              "[[driving.action]]\nname = \"brake\"\n"
                                              "control = \"B+\"\ntimes = 3\nat_time = 15.0\n");
    TBenchProgram program(ScenarioOptions(path));
    QVERIFY2(program.ScenarioError.empty(), program.ScenarioError.c_str());
    TForm1& form = program.Form1;
    form.ShowMessage = [](const QString&) {};
    QTest::mouseClick(form.BStart, Qt::LeftButton);
    form.Timer1->stop();
    int ticks = 0;
    while (!form.ScenarioResult() && ticks < 5000) {
        form.Timer1Timer();
        ++ticks;
    }
    QVERIFY(form.ScenarioResult());
    QTest::mouseClick(form.Button2, Qt::LeftButton);

    // The same scenario on a bench without the window, driven as quorind-run drives it.
    TScenario scenario;
    std::string error;
    QVERIFY(LoadScenario(path, SampleVehicleDir(), scenario, error));
    const TTempDir benchDir;
    SetRandomSeed(DefaultRandomSeed);
    TBench bench;
    TScenarioSession session(scenario);
    session.LayTrack(bench);
    bench.FormCreate(benchDir.Dir() + "log.dat");
    for (const TScenarioVehicle& vehicle : scenario.Vehicles)
        QVERIFY(bench.Load(vehicle.File, vehicle.FlagsText).Result == TLoadResult::Loaded);
    QVERIFY(bench.Start());
    session.Begin(bench);
    int benchTicks = 0;
    bool ended = false;
    while (!ended) {
        session.BeforeTick(bench);
        bench.Tick(false);
        ended = session.AfterTick(bench);
        ++benchTicks;
    }
    bench.Close();
    QCOMPARE(ticks, benchTicks);
    const TScenarioResult result = session.Result();
    QCOMPARE(form.ScenarioResult()->Measures, result.Measures);
    QCOMPARE(form.ScenarioResult()->NotMeasured, result.NotMeasured);
    const std::string windowLog = FileBytes(WorkDir.Dir() + "log.dat");
    QCOMPARE(windowLog.size(), std::size_t(ticks) * TBench::LogLineBytes);
    QVERIFY2(windowLog == FileBytes(benchDir.Dir() + "log.dat"), "the logs differ");
}

void ScenarioWindowTest::scenarioThatCannotRunLeavesAnEmptyBenchAndSaysWhy_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown key")
        << QString::fromStdString(ShortScenario() + "[end.more]\nspeed = 1\n")
        << QStringLiteral("broken.toml:19:6: unknown key \"more\" in [end]");
    QTest::newRow("vehicle that does not load")
        << QStringLiteral("[consist]\nleading = \"mass_missing.chk\"\n")
        << QStringLiteral("mass_missing.chk: line 1: status 1: ");
    QTest::newRow("trigger behind the train")
        << QString::fromStdString(ShortScenario() +
                                  "[[driving.action]]\ncontrol = \"B+\"\nat_position = 1.0\n")
        << QStringLiteral("broken.toml: the action at_position = 1 m lies behind the front of the "
                          "train as it starts");
}

void ScenarioWindowTest::scenarioThatCannotRunLeavesAnEmptyBenchAndSaysWhy() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    const TInDirectory here(WorkDir.Dir());
    WorkDir.Write("mass_missing.chk", "Param. Category=train Vmax=80\n"
                                      "Dimensions: L=9.6 H=3.9 W=2.9\n");
    const std::string path = WorkDir.Write("broken.toml", text.toStdString());
    TBenchProgram program(ScenarioOptions(path));
    QVERIFY2(QString::fromStdString(program.ScenarioError).contains(message),
             program.ScenarioError.c_str());
    const TBench& bench = program.Form1.Bench;
    QCOMPARE(bench.VehicleCounter, 0);
    QVERIFY(bench.Controls.Button1);
    QCOMPARE(bench.Labels.Label1, std::string("TypeName"));
    QCOMPARE(bench.Track().Layout().StopPoints, TTestTrack().Layout().StopPoints);
    QCOMPARE(program.Form1.windowTitle(), QStringLiteral("Quorind"));
    QCOMPARE(program.Form1.Edit1->text(), QStringLiteral("3"));
    QCOMPARE(MessagesShownBy(program), QStringList{QString::fromStdString(program.ScenarioError)});
}

void ScenarioWindowTest::commandLineTakesTheScenarioAndItsReplacementsByTheirBytes() {
    const std::string odd = "sc\xe9nario.toml"; // not UTF-8
    const TProgramOptions options = ParseProgramOptions(
        {QStringLiteral("quorind"), QStringLiteral("--scenario"), QFile::decodeName(odd.c_str()),
         QStringLiteral("--loco=l.chk"), QStringLiteral("--coach"), QStringLiteral("c.chk"),
         QStringLiteral("a.chk"), QStringLiteral("--"), QStringLiteral("--b.chk")},
        {"quorind", "--scenario", odd, "--loco=l.chk", "--coach", "c.chk", "a.chk", "--",
         "--b.chk"});
    QCOMPARE(options.ScenarioPath, odd);
    QCOMPARE(options.LocoFile, std::string("l.chk"));
    QCOMPARE(options.CoachFile, std::string("c.chk"));
    QCOMPARE(options.Files, std::vector<std::string>({"a.chk", "--b.chk"}));
}

QTEST_MAIN(ScenarioWindowTest)
#include "scenario_window_test.moc"
