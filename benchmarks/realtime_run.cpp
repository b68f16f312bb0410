// A measured run of the bench program as `quorind --charts` shows it: the bench window with the
// sample train and the charts window beside it, Start and "AI" pressed, the 20 ms timer left to
// run for a while of wall time. Prints how far the simulated time kept up with the wall clock
// and what the charts' redraws cost. Optionally the charts first get a whole default run
// (45 000 ticks, recorded headless), so that a whole run is on screen while the bench ticks.
//   xvfb-run -a -s "-screen 0 1600x1000x24" quorind_realtime [--seconds 60] [--prefill 45000]
#include "bench_program.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The sample train's files in the source tree this program was built from.
std::vector<std::string> SampleTrain() {
    const std::string dir = QUORIND_SAMPLE_DIR;
    std::vector<std::string> files{dir + "e499.chk"};
    files.insert(files.end(), 5, dir + "coach_bm238.chk");
    return files;
}

// Records a headless run of the sample train into the charts, its time and distance moved on so
// that the window's run follows it; leaves the place where it ended.
void Prefill(TChartsWindow& charts, int ticks, double& timeOffset, double& distanceOffset) {
    TBench bench;
    bench.FormCreate("prefill.dat");
    for (const std::string& file : SampleTrain())
        bench.Load(file, "3");
    bench.Start();
    bench.AIButton();
    for (int tick = 0; tick < ticks; ++tick) {
        bench.Tick(false);
        charts.Record(bench.Readings);
    }
    timeOffset = bench.Readings.SimTime;
    distanceOffset = bench.Readings.Front().X;
    bench.Close();
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Wall seconds to run (default 60)."),
                                           QStringLiteral("S"), QStringLiteral("60"));
    const QCommandLineOption prefillOption(
        QStringLiteral("prefill"),
        QStringLiteral("Ticks of a headless run the charts hold before the start (default 0)."),
        QStringLiteral("TICKS"), QStringLiteral("0"));
    parser.addOption(secondsOption);
    parser.addOption(prefillOption);
    parser.process(application);
    const double seconds = parser.value(secondsOption).toDouble();
    const int prefill = parser.value(prefillOption).toInt();

    TProgramOptions options;
    options.Files = SampleTrain();
    options.Charts = true;
    TBenchProgram program(options);
    TChartsWindow& charts = *program.Charts;
    double timeOffset = 0.0, distanceOffset = 0.0;
    if (prefill > 0)
        Prefill(charts, prefill, timeOffset, distanceOffset);
    program.Show();

    // The window's ticks go to the charts moved on past the prefilled run, as if it went on.
    TForm1& form = program.Form1;
    QObject::disconnect(&form, &TForm1::Ticked, &charts, &TChartsWindow::AfterTick);
    int ticksSinceRedraw = 0;
    QObject::connect(&form, &TForm1::Ticked, &charts, [&] {
        TBenchReadings readings = form.Bench.Readings;
        readings.SimTime += timeOffset;
        for (int slot = 0; slot <= readings.LastSlot; ++slot)
            readings.Vehicles[static_cast<std::size_t>(slot)].X += distanceOffset;
        charts.Record(readings);
        if (++ticksSinceRedraw >= TChartsWindow::RedrawEveryTicks) {
            ticksSinceRedraw = 0;
            charts.Redraw();
        }
    });

    // The cost of drawing the panels, from the start of a replot to its end.
    QElapsedTimer replotClock;
    double replotMs = 0.0, longestMs = 0.0;
    int replots = 0;
    QObject::connect(charts.Plot, &QCustomPlot::beforeReplot, [&] { replotClock.start(); });
    QObject::connect(charts.Plot, &QCustomPlot::afterReplot, [&] {
        const double ms = static_cast<double>(replotClock.nsecsElapsed()) / 1e6;
        replotMs += ms;
        longestMs = std::max(longestMs, ms);
        ++replots;
    });

    QElapsedTimer wall;
    QTimer::singleShot(1000, [&] {
        form.BStart->click();
        form.Button15->click();
        wall.start();
    });
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (!wall.isValid() || static_cast<double>(wall.elapsed()) < seconds * 1000.0)
            return;
        const double wallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double simulated = form.Bench.SimTime;
        std::printf("prefilled %d ticks, %zu samples on screen at the end\n", prefill,
                    charts.Recorder().Series().Size());
        std::printf("simulated %.2f s in %.3f s of wall time: %.4f of real time\n", simulated,
                    wallSeconds, simulated / wallSeconds);
        std::printf("%d replots, %.2f ms each on average, %.2f ms at most\n", replots,
                    replots > 0 ? replotMs / replots : 0.0, longestMs);
        std::fflush(stdout);
        QApplication::quit();
    });
    check.start(5);
    return QApplication::exec();
}
