// The charts window of the bench program: --charts opens it beside the bench window, it
// records every tick of the bench window and redraws a few times a second, and "Save" writes
// the panels as they are shown.
#include "bench_program.h"
#include "chk_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// One locomotive and five coaches, in consist order. Other checks depend on this count: six
// vehicles in the bench and five couplings in the recorder.
QStringList SampleTrain() {
    const QString dir = QString::fromStdString(SampleVehicleDir());
    QStringList files{dir + QStringLiteral("e499.chk")};
    for (int i = 0; i < 5; ++i)
        files << dir + QStringLiteral("coach_bm238.chk");
    return files;
}

// The options come from the program's own parser, with the program name as the first argument, so
// each window test also passes through the command line's handling of --charts.
TProgramOptions WithCharts(bool charts) {
    QStringList arguments{QStringLiteral("quorind")};
    if (charts)
        arguments << QStringLiteral("--charts");
    return ParseProgramOptions(arguments + SampleTrain());
}

// Start and "AI" in the bench window, with the ticks left to the test.
void StartWithTheDriver(TForm1& form) {
    // QVERIFY returns from the function it stands in, so this helper has to return void.
    QTest::mouseClick(form.BStart, Qt::LeftButton);
    QVERIFY(form.Timer1->isActive());
    // With the timer stopped, no timer event can slip a tick in between those the test counts, and
    // the sample counts stay exact.
    form.Timer1->stop();
    QTest::mouseClick(form.Button15, Qt::LeftButton);
}

} // namespace

// QtTest runs the slots in the order declared, between initTestCase and cleanupTestCase. Each
// window test builds its own TBenchProgram, so the tests share nothing here but the working
// directory.
class ChartsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void chartsOptionIsReadFromTheCommandLine();
    void withoutTheOptionThereIsNoChartsWindow();
    void chartsWindowOpensBesideTheBenchWindow();
    void chartsFollowEveryTickAndRedrawEveryFewTicks();
    void saveWritesThePanelsAsShown();
    void aNameOfAnUnknownKindIsRefused();

private:
    QTemporaryDir WorkDir; // the current directory, where the bench log goes
    // Read before the change of directory and restored in cleanupTestCase, so that the process has
    // left WorkDir by the time its destructor removes it.
    QString PreviousDir;
};

// When a check fails here, QtTest runs none of the tests, so no bench log lands in the directory
// the program was started from.
void ChartsWindowTest::initTestCase() {
    QVERIFY(WorkDir.isValid());
    PreviousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(WorkDir.path()));
}

void ChartsWindowTest::cleanupTestCase() {
    QDir::setCurrent(PreviousDir);
}

void ChartsWindowTest::chartsOptionIsReadFromTheCommandLine() {
    const TProgramOptions with = WithCharts(true);
    QVERIFY(with.Charts);
    std::vector<std::string> files;
    for (const QString& file : SampleTrain())
        files.push_back(file.toStdString());
    // The option must not end up among the files, and the files keep their order with it and
    // without it.
    QCOMPARE(with.Files, files);
    const TProgramOptions without = WithCharts(false);
    QVERIFY(!without.Charts);
    QCOMPARE(without.Files, files);
}

void ChartsWindowTest::withoutTheOptionThereIsNoChartsWindow() {
    TBenchProgram program(WithCharts(false));
    program.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.Form1));
    QVERIFY(program.Charts == nullptr);
    QCOMPARE(program.Form1.Bench.VehicleCounter, 6);
}

void ChartsWindowTest::chartsWindowOpensBesideTheBenchWindow() {
    TBenchProgram program(WithCharts(true));
    // Both fields are needed: a failure on the last file leaves nothing in NotLoaded and shows
    // only in FailedPath, while a full consist leaves FailedPath empty.
    QVERIFY(program.Preload.NotLoaded.empty());
    QVERIFY(program.Preload.FailedPath.empty());
    QVERIFY(program.Charts != nullptr);
    program.Show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.Form1));
    QVERIFY(QTest::qWaitForWindowExposed(program.Charts.get()));
    TChartsWindow& charts = *program.Charts;
    QCOMPARE(charts.windowTitle(), QStringLiteral("Quorind charts"));
    // QRect::right() is left + width - 1, so windows that just touch pass: a bench frame 800 wide
    // at x = 0 has right() 799, and charts at 800 are beside it.
    QVERIFY(charts.frameGeometry().left() > program.Form1.frameGeometry().right());
    QCOMPARE(charts.frameGeometry().top(), program.Form1.frameGeometry().top());
    // Closing it leaves the bench running; closing the bench window ends the program.
    QVERIFY(!charts.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(program.Form1.testAttribute(Qt::WA_QuitOnClose));
    QVERIFY(charts.Plot->isVisible());
    QVERIFY(charts.SaveButton->isVisible());
    // Start has not been pressed, so opening and showing the windows must not have recorded a
    // sample.
    QCOMPARE(charts.Recorder().Series().Size(), std::size_t{0});
}

void ChartsWindowTest::chartsFollowEveryTickAndRedrawEveryFewTicks() {
    TBenchProgram program(WithCharts(true));
    program.Show();
    QVERIFY(QTest::qWaitForWindowExposed(program.Charts.get()));
    StartWithTheDriver(program.Form1);
    TChartsWindow& charts = *program.Charts;
    // Opening the window may redraw by itself, so later counts are taken relative to this one.
    const int redrawsBefore = charts.Redraws();

    // Each tick of the bench window is one sample, equal to the bench's readings.
    for (int tick = 1; tick <= 3; ++tick) {
        program.Form1.Timer1Timer();
        QCOMPARE(charts.Recorder().Series().Size(), static_cast<std::size_t>(tick));
        QCOMPARE(charts.Recorder().Series().Time.back(), program.Form1.Bench.Readings.SimTime);
    }
    // Samples are recorded but not yet handed to the plot. This holds only while RedrawEveryTicks
    // is above 3.
    QCOMPARE(charts.Redraws(), redrawsBefore);
    QCOMPARE(charts.Plot->SamplesTaken(), std::size_t{0});
    for (int tick = 4; tick <= TChartsWindow::RedrawEveryTicks; ++tick)
        program.Form1.Timer1Timer();
    QCOMPARE(charts.Redraws(), redrawsBefore + 1);
    QCOMPARE(charts.Plot->SamplesTaken(),
             static_cast<std::size_t>(TChartsWindow::RedrawEveryTicks));

    // A minute of the run: the driver has the train ready and the charts hold all of it.
    const int ticks = 3000;
    // Continues the count where the last loop ended, so exactly 3000 ticks have run: at 0.02 s
    // each, the 60.00 s the status shows below.
    for (int tick = TChartsWindow::RedrawEveryTicks + 1; tick <= ticks; ++tick)
        program.Form1.Timer1Timer();
    QCOMPARE(charts.Recorder().Series().Size(), static_cast<std::size_t>(ticks));
    QCOMPARE(charts.Redraws(), redrawsBefore + ticks / TChartsWindow::RedrawEveryTicks);
    // Holds only if RedrawEveryTicks divides 3000. An interval of 7, for instance, would leave the
    // last 4 samples waiting for the next redraw.
    QCOMPARE(charts.Plot->SamplesTaken(), static_cast<std::size_t>(ticks));
    QCOMPARE(charts.Recorder().Series().Time.back(), program.Form1.Bench.Readings.SimTime);
    QCOMPARE(charts.Recorder().Series().MCP.back(),
             static_cast<double>(program.Form1.Bench.Readings.Front().Traction.MCP));
    QCOMPARE(charts.Recorder().Couplings().NowKN.size(), std::size_t{5});
    QVERIFY(charts.Status->text().contains(QStringLiteral("60.00 s simulated")));

    // The queued replot draws the panels with the samples.
    QTest::qWait(50);
    const QImage shown = charts.Plot->grab().toImage();
    QVERIFY(!shown.isNull());
    // grab() gives device pixels, while the widget's size is in logical ones: at a ratio of 2, a
    // 600 x 400 plot gives a 1200 x 800 image.
    QCOMPARE(shown.size(), charts.Plot->size() * charts.Plot->devicePixelRatio());

    // A hidden charts window keeps recording, and shows it all when it opens again.
    charts.hide();
    for (int tick = 0; tick < 20; ++tick)
        program.Form1.Timer1Timer();
    QCOMPARE(charts.Recorder().Series().Size(), static_cast<std::size_t>(ticks + 20));
    // The recorder has moved on by 20 samples while the plot still has those from before hiding;
    // show() alone has to bring it up to date, as no tick runs after it.
    QCOMPARE(charts.Plot->SamplesTaken(), static_cast<std::size_t>(ticks));
    charts.show();
    QVERIFY(QTest::qWaitForWindowExposed(&charts));
    QCOMPARE(charts.Plot->SamplesTaken(), static_cast<std::size_t>(ticks + 20));
}

void ChartsWindowTest::saveWritesThePanelsAsShown() {
    TBenchProgram program(WithCharts(true));
    program.Show();
    QVERIFY(QTest::qWaitForWindowExposed(program.Charts.get()));
    StartWithTheDriver(program.Form1);
    TChartsWindow& charts = *program.Charts;
    // Should RedrawEveryTicks ever be 7, the last of these ticks would redraw, and the check of
    // seven samples below would no longer prove that "Save" takes them.
    for (int tick = 0; tick < 7; ++tick)
        program.Form1.Timer1Timer();
    QStringList messages;
    charts.ShowMessage = [&messages](const QString& message) { messages << message; };

    const QString png = QDir(WorkDir.path()).filePath(QStringLiteral("shown.png"));
    // Answers in place of the file dialog; the ending of the name selects the format written.
    charts.ChooseSaveFile = [&png] { return png; };
    QTest::mouseClick(charts.SaveButton, Qt::LeftButton);
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    const QImage image(png);
    QVERIFY(!image.isNull());
    // Unlike the grabbed image, the saved one has the plot's logical size, with no device pixel
    // ratio applied.
    QCOMPARE(image.size(), charts.Plot->size());
    // "Save" takes the samples since the last redraw too.
    QCOMPARE(charts.Plot->SamplesTaken(), std::size_t{7});

    const QString svg = QDir(WorkDir.path()).filePath(QStringLiteral("shown.svg"));
    charts.ChooseSaveFile = [&svg] { return svg; };
    QTest::mouseClick(charts.SaveButton, Qt::LeftButton);
    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The search works because the SVG keeps the panel's title as readable text.
    QVERIFY(file.readAll().contains("Motor current and controller steps"));

    // Cancel saves nothing and says nothing.
    charts.ChooseSaveFile = [] { return QString(); };
    QTest::mouseClick(charts.SaveButton, Qt::LeftButton);
    // The list has not been cleared since the first save, so this also shows that the SVG was
    // saved without a message.
    QVERIFY(messages.isEmpty());
}

void ChartsWindowTest::aNameOfAnUnknownKindIsRefused() {
    TBenchProgram program(WithCharts(true));
    program.Show();
    TChartsWindow& charts = *program.Charts;
    QStringList messages;
    charts.ShowMessage = [&messages](const QString& message) { messages << message; };
    const QString gif = QDir(WorkDir.path()).filePath(QStringLiteral("shown.gif"));
    // Called directly rather than through the button, to check the returned value as well as the
    // message.
    QVERIFY(!charts.SavePanels(gif));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.front().contains(QStringLiteral(".png, .svg and .pdf")));
    QVERIFY(!QFile::exists(gif));
}

// Supplies main() with the application object that widgets need. The .moc is included after it
// because a Q_OBJECT class defined in a .cpp has its meta-object code compiled into the same unit.
QTEST_MAIN(ChartsWindowTest)
#include "charts_window_test.moc"
