// The five panels: the samples they take from the recorder, the route curve that a standing
// train leaves alone, how they follow the run and yield to the mouse, and the files they write.
#include "chart_file.h"
#include "chart_plot.h"
#include "sample_run.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The graph of the plot with the given name; null when there is none.
QCPGraph* GraphNamed(const TChartPlot& plot, const QString& name) {
    for (int i = 0; i < plot.graphCount(); ++i)
        if (plot.graph(i)->name() == name)
            return plot.graph(i);
    return nullptr;
}

// Checks that the graph holds exactly the series over time.
void ExpectGraphHolds(const TChartPlot& plot, const QString& name, const std::vector<double>& time,
                      const std::vector<double>& values) {
    // The trace names the series in a failure, as one test calls this helper many times. A failed
    // ASSERT leaves only this helper, so the caller goes on to its next series.
    SCOPED_TRACE(name.toStdString());
    const QCPGraph* graph = GraphNamed(plot, name);
    ASSERT_NE(graph, nullptr);
    // The counts must agree before the loop, which uses the graph's own count to index both
    // vectors; time is taken to be as long as values.
    ASSERT_EQ(static_cast<std::size_t>(graph->dataCount()), values.size());
    for (int i = 0; i < graph->dataCount(); ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Times and values are compared exactly, without a tolerance, so the plot has to pass the
        // recorder's doubles on without rounding, thinning or reordering them.
        ASSERT_EQ(graph->data()->at(i)->key, time[index]) << i;
        ASSERT_EQ(graph->data()->at(i)->value, values[index]) << i;
    }
}

TEST(ChartFileFormat, ComesFromTheExtensionInAnyCase) {
    EXPECT_EQ(ChartFileFormatOf("run.png"), TChartFileFormat::Png);
    EXPECT_EQ(ChartFileFormatOf("dir/run.SVG"), TChartFileFormat::Svg);
    EXPECT_EQ(ChartFileFormatOf("/tmp/a.b/run.Pdf"), TChartFileFormat::Pdf);
    EXPECT_EQ(ChartFileFormatOf("run.txt"), std::nullopt);
    EXPECT_EQ(ChartFileFormatOf("run"), std::nullopt);
    // Only the last extension of the file name counts: "run.png.bak" is no image, and in the next
    // case the dot belongs to a folder, not to the file.
    EXPECT_EQ(ChartFileFormatOf("run.png.bak"), std::nullopt);
    EXPECT_EQ(ChartFileFormatOf("charts.png/run"), std::nullopt);
    EXPECT_EQ(ChartFileFormatOf(""), std::nullopt);
}

TEST(ChartPlot, TimeLinesHoldEverySampleTakenInParts) {
    const TSampleRun run(ShortRunTicks);
    TChartPlot plot(run.Bench.Track().Layout());
    // The window takes the samples a few ticks at a time; the record is the same.
    TChartRecorder growing;
    for (std::size_t i = 0; i < run.Readings.size(); ++i) {
        growing.Append(run.Readings[i]);
        // With 4000 readings this takes samples after ticks 0, 997, 1994, 2991 and 3988, so the
        // parts have uneven sizes: one sample first, then 997 at a time. A sample taken twice or
        // skipped where two parts meet would show in the series below.
        if (i % 997 == 0)
            plot.TakeSamples(growing);
    }
    // The last take in the loop ends at index 3988, so this one brings in the remaining 11
    // samples.
    plot.TakeSamples(growing);
    EXPECT_EQ(plot.SamplesTaken(), run.Readings.size());

    const TChartSeries& s = run.Recorder.Series();
    ExpectGraphHolds(plot, QStringLiteral("traction"), s.Time, s.TractionKN);
    ExpectGraphHolds(plot, QStringLiteral("brake"), s.Time, s.BrakeKN);
    ExpectGraphHolds(plot, QStringLiteral("coupler (tension +)"), s.Time, s.CouplerKN);
    ExpectGraphHolds(plot, QStringLiteral("brake pipe"), s.Time, s.PipeMPa);
    ExpectGraphHolds(plot, QStringLiteral("brake cylinder"), s.Time, s.CylinderMPa);
    ExpectGraphHolds(plot, QStringLiteral("main reservoir"), s.Time, s.ReservoirMPa);
    ExpectGraphHolds(plot, QStringLiteral("motor current"), s.Time, s.MotorCurrentA);
    ExpectGraphHolds(plot, QStringLiteral("main controller (MCP)"), s.Time, s.MCP);
    ExpectGraphHolds(plot, QStringLiteral("resistor step (MCAP)"), s.Time, s.MCAP);
    ExpectGraphHolds(plot, QStringLiteral("field shunt (SCP)"), s.Time, s.SCP);
}

TEST(ChartPlot, RouteCurveTakesOnlySamplesThatMoveIt) {
    TChartPlot plot(TTestTrack().Layout());
    TChartRecorder recorder;
    TBenchReadings readings;
    readings.Vehicles[0].X = 100.0;
    // Standing for 1000 ticks adds one point.
    for (int i = 0; i < 1000; ++i) {
        // Only the time moves on here, so the test shows that time alone adds no point to a curve
        // drawn over distance.
        readings.SimTime += 0.02;
        recorder.Append(readings);
    }
    plot.TakeSamples(recorder);
    EXPECT_EQ(plot.RoutePoints(), 1);
    // Moving a metre a tick adds every sample.
    for (int i = 0; i < 500; ++i) {
        readings.SimTime += 0.02;
        readings.Vehicles[0].X += 1.0;
        // The speed fits the movement: 180 km/h is 50 m/s, which is 1 m in a tick of 0.02 s.
        readings.Vehicles[0].SpeedKmh = 180.0;
        recorder.Append(readings);
    }
    plot.TakeSamples(recorder);
    EXPECT_EQ(plot.RoutePoints(), 501);
    // A speed that is no number is kept, so the curve shows a gap there.
    readings.SimTime += 0.02;
    // The position stays as it was, so the speed is all that changes. Comparisons of size with NaN
    // are false, so a plain test for a large enough change would drop this sample, and the curve
    // would run on without a gap.
    readings.Vehicles[0].SpeedKmh = std::nan("");
    recorder.Append(readings);
    plot.TakeSamples(recorder);
    EXPECT_EQ(plot.RoutePoints(), 502);
}

TEST(ChartPlot, PanelsFollowTheWholeRun) {
    const TSampleRun run(ShortRunTicks);
    TChartPlot plot(run.Bench.Track().Layout());
    plot.TakeSamples(run.Recorder);
    const TChartSeries& s = run.Recorder.Series();

    const QCPRange time = plot.Panel(TChartPanel::Forces)->axis(QCPAxis::atBottom)->range();
    EXPECT_LE(time.lower, s.Time.front());
    EXPECT_GE(time.upper, s.Time.back());
    // The three panels over time must show the very same range, not merely ranges that each cover
    // the run, so that one moment lies at the same place in all of them.
    for (const TChartPanel panel : {TChartPanel::Pressures, TChartPanel::Traction})
        EXPECT_EQ(plot.Panel(panel)->axis(QCPAxis::atBottom)->range(), time);

    // The route shows the way to the stop point, and the speeds up to the highest.
    const QCPRange route = plot.Panel(TChartPanel::Route)->axis(QCPAxis::atBottom)->range();
    EXPECT_LE(route.lower, 0.0);
    EXPECT_GE(route.upper, TTestTrack::StopX);
    const QCPRange speed = plot.Panel(TChartPanel::Route)->axis(QCPAxis::atLeft)->range();
    // The highest speed is looked up over the whole run, since the last sample need not be the
    // fastest.
    EXPECT_GE(speed.upper, *std::max_element(s.SpeedKmh.begin(), s.SpeedKmh.end()));
    EXPECT_LE(speed.lower, 0.0);

    const QCPRange current = plot.Panel(TChartPanel::Traction)->axis(QCPAxis::atLeft)->range();
    EXPECT_GE(current.upper, *std::max_element(s.MotorCurrentA.begin(), s.MotorCurrentA.end()));
    const QCPRange steps = plot.Panel(TChartPanel::Traction)->axis(QCPAxis::atRight)->range();
    // The traction panel has two scales: the motor current on the left axis and the controller
    // steps on the right, each of which has to reach its own maximum.
    EXPECT_GE(steps.upper, *std::max_element(s.MCP.begin(), s.MCP.end()));
}

TEST(ChartPlot, CouplingPanelShowsTheForcesNowAndMarksThePeaks) {
    const TSampleRun run(ShortRunTicks);
    TChartPlot plot(run.Bench.Track().Layout());
    plot.TakeSamples(run.Recorder);
    const TCouplingForces& forces = run.Recorder.Couplings();

    // Bars are not graphs, so graph() does not list them; the search goes through all plottables
    // and picks by type. It keeps the last match, which is enough while a single set of bars is
    // drawn.
    const QCPBars* bars = nullptr;
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (const auto* found = qobject_cast<QCPBars*>(plot.plottable(i)))
            bars = found;
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->dataCount(), 5);
    for (int k = 0; k < 5; ++k) {
        // The coupling with index k is drawn at k + 1, so the six vehicles' five couplings stand
        // at 1 to 5, where the axis has its text labels.
        EXPECT_EQ(bars->data()->at(k)->key, k + 1.0);
        EXPECT_EQ(bars->data()->at(k)->value, forces.NowKN[static_cast<std::size_t>(k)]);
    }
    const auto peak = std::max_element(forces.PeakTensionKN.begin(), forces.PeakTensionKN.end());
    // The graph's name carries the peak and the pair of vehicles it lies between, counted from 1:
    // a peak at index 0 reads "(1–2)". Finding the graph by this name therefore checks the
    // legend's text, rounding to one decimal included.
    const QString tensionName = QStringLiteral("peak tension %1 kN (%2–%3)")
                                    .arg(*peak, 0, 'f', 1)
                                    .arg(peak - forces.PeakTensionKN.begin() + 1)
                                    .arg(peak - forces.PeakTensionKN.begin() + 2);
    const QCPGraph* tension = GraphNamed(plot, tensionName);
    ASSERT_NE(tension, nullptr) << tensionName.toStdString();
    ASSERT_EQ(tension->dataCount(), 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(tension->data()->at(k)->value, forces.PeakTensionKN[static_cast<std::size_t>(k)]);

    const QCPRange y = plot.Panel(TChartPanel::Couplings)->axis(QCPAxis::atLeft)->range();
    // The bound is strict, so the mark of the highest peak does not sit on the panel's upper edge.
    EXPECT_GT(y.upper, *peak);
    const auto ticks = plot.Panel(TChartPanel::Couplings)
                           ->axis(QCPAxis::atBottom)
                           ->ticker()
                           .dynamicCast<QCPAxisTickerText>();
    // The cast gives null if the axis has a ticker of another kind, so this must hold before the
    // labels are read.
    ASSERT_TRUE(ticks);
    EXPECT_EQ(ticks->ticks().value(1.0), QStringLiteral("1–2"));
    EXPECT_EQ(ticks->ticks().value(5.0), QStringLiteral("5–6"));
}

TEST(ChartPlot, ZoomOrPanHoldsAPanelUntilADoubleClick) {
    const TSampleRun run(1000);
    TChartPlot plot(run.Bench.Track().Layout());
    plot.resize(TChartPlot::FileWidth, TChartPlot::FileHeight);
    plot.TakeSamples(run.Recorder);
    // The widget is never shown, so the test sets its size and replots to lay the panels out.
    // Without that the rectangle read next would not tell where the Forces panel lies, and the
    // mouse events could miss it.
    plot.replot();

    QCPAxisRect* forces = plot.Panel(TChartPanel::Forces);
    const QPointF centre = forces->rect().center();
    // An angle of 120 is one notch of a common mouse wheel, and the positive sign zooms in. The
    // event is sent directly to the plot, so its effect is complete when sendEvent returns.
    QWheelEvent wheel(centre, plot.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&plot, &wheel);
    EXPECT_FALSE(plot.Follows(TChartPanel::Forces));
    EXPECT_FALSE(plot.Follows(TChartPanel::Traction)) << "the panels over time move together";
    EXPECT_TRUE(plot.Follows(TChartPanel::Route));
    EXPECT_TRUE(plot.Follows(TChartPanel::Couplings));

    // The zoomed range stays while samples come in.
    const QCPRange zoomed = forces->axis(QCPAxis::atBottom)->range();
    EXPECT_LT(zoomed.size(), run.Recorder.Series().Time.back());
    // The copy keeps all earlier samples and adds one 100 s later. The plot thus sees the same run
    // grown longer, not a new one, and a panel that still followed would have to widen its range.
    TChartRecorder more = run.Recorder;
    TBenchReadings later = run.Readings.back();
    later.SimTime += 100.0;
    more.Append(later);
    plot.TakeSamples(more);
    EXPECT_EQ(forces->axis(QCPAxis::atBottom)->range(), zoomed);

    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, centre, plot.mapToGlobal(centre),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&plot, &doubleClick);
    EXPECT_TRUE(plot.Follows(TChartPanel::Forces));
    // The double click alone brings the range back to the whole run, including the sample that
    // came while the panel was held; no further TakeSamples is needed.
    EXPECT_GE(forces->axis(QCPAxis::atBottom)->range().upper, later.SimTime);
}

TEST(ChartPlot, ARecorderClearedForANewRunStartsThePanelsAfresh) {
    const TSampleRun run(300);
    TChartPlot plot(run.Bench.Track().Layout());
    plot.TakeSamples(run.Recorder);
    TChartRecorder fresh;
    for (int i = 0; i < 10; ++i)
        fresh.Append(run.Readings[static_cast<std::size_t>(i)]);
    // Nothing tells the plot that a new run began: it has taken 300 samples and is handed a
    // recorder with 10. It must drop the old lines, or the graph would hold more than the 10
    // points expected below.
    plot.TakeSamples(fresh);
    EXPECT_EQ(plot.SamplesTaken(), 10u);
    EXPECT_EQ(GraphNamed(plot, QStringLiteral("traction"))->dataCount(), 10);
}

// The curve of the plot with the given name; null when there is none.
const QCPCurve* CurveNamed(TChartPlot& plot, const QString& name) {
    // Curves are plottables but not graphs, so GraphNamed cannot find them. The cast passes over
    // every plottable of another type.
    for (int i = 0; i < plot.plottableCount(); ++i)
        if (const auto* curve = qobject_cast<const QCPCurve*>(plot.plottable(i)))
            if (curve->name() == name)
                return curve;
    return nullptr;
}

TEST(ChartPlot, ASecondRunIsDrawnOverTheFirstAndTheLegendsNameBoth) {
    const TSampleRun run(ShortRunTicks);
    // The first run is the first half of the sample run, the second the whole of it.
    TChartRecorder first;
    // Both recorders get the same readings from the start and differ only in length, 2000 samples
    // against 4000, so any mix-up of the runs shows in the counts.
    for (std::size_t i = 0; i < run.Readings.size() / 2; ++i)
        first.Append(run.Readings[i]);
    TChartPlot plot(run.Bench.Track().Layout());
    // The second run is handed over whole and before the first has any samples; the names and the
    // ranges checked below must come out right in that order.
    plot.AddSecondRun(run.Recorder);
    plot.TakeSamples(first);

    const TChartSeries& a = first.Series();
    const TChartSeries& b = run.Recorder.Series();
    // With two runs on the plot, the plain name gives way to one with a letter, so no line is left
    // whose run is unclear.
    EXPECT_EQ(GraphNamed(plot, QStringLiteral("traction")), nullptr);
    ExpectGraphHolds(plot, QStringLiteral("traction A"), a.Time, a.TractionKN);
    ExpectGraphHolds(plot, QStringLiteral("traction B"), b.Time, b.TractionKN);
    ExpectGraphHolds(plot, QStringLiteral("brake cylinder B"), b.Time, b.CylinderMPa);
    ExpectGraphHolds(plot, QStringLiteral("motor current B"), b.Time, b.MotorCurrentA);
    ExpectGraphHolds(plot, QStringLiteral("field shunt (SCP) B"), b.Time, b.SCP);
    const QPen penA = GraphNamed(plot, QStringLiteral("traction A"))->pen();
    const QPen penB = GraphNamed(plot, QStringLiteral("traction B"))->pen();
    EXPECT_EQ(penA.style(), Qt::SolidLine);
    EXPECT_EQ(penB.style(), Qt::DashLine);
    EXPECT_NE(penA.color(), penB.color());

    const QCPCurve* speedA = CurveNamed(plot, QStringLiteral("speed A"));
    const QCPCurve* speedB = CurveNamed(plot, QStringLiteral("speed B"));
    ASSERT_NE(speedA, nullptr);
    ASSERT_NE(speedB, nullptr);
    EXPECT_GT(speedB->dataCount(), speedA->dataCount());
    EXPECT_NE(CurveNamed(plot, QStringLiteral("driver's target B")), nullptr);

    int peaksA = 0, peaksB = 0;
    for (int i = 0; i < plot.graphCount(); ++i) {
        // The rest of the name holds the force and the coupling, so only its start is compared.
        // The space after the letter ends the match at the run's letter.
        peaksA += plot.graph(i)->name().startsWith(QStringLiteral("peak tension A ")) ? 1 : 0;
        peaksB += plot.graph(i)->name().startsWith(QStringLiteral("peak tension B ")) ? 1 : 0;
    }
    EXPECT_EQ(peaksA, 1);
    EXPECT_EQ(peaksB, 1);

    // The panels show the longer of the two runs whole.
    EXPECT_GE(plot.Panel(TChartPanel::Forces)->axis(QCPAxis::atBottom)->range().upper,
              b.Time.back());
    EXPECT_GE(plot.Panel(TChartPanel::Route)->axis(QCPAxis::atBottom)->range().upper,
              b.Distance.back());
}

// --- files --------------------------------------------------------------------------------------

class ChartFiles : public testing::Test {
protected:
    // The run takes 4000 ticks, so it is made once for the suite and shared. The tests only read
    // it, which keeps them independent of their order; it is deleted after the last of them.
    static void SetUpTestSuite() { Run = new TSampleRun(ShortRunTicks); }
    static void TearDownTestSuite() {
        delete Run;
        Run = nullptr;
    }

    // Writes the run's panels to name in a directory of the test's own, as a headless run does.
    std::string Save(const std::string& name) {
        const std::string path = Dir.Dir() + name;
        std::string error;
        // A failed save is recorded but does not stop the test here, as a function returning a
        // value cannot use ASSERT. The caller gets the path anyway and must check that the file
        // opens.
        EXPECT_TRUE(SaveChartsFile(Run->Recorder, Run->Bench.Track().Layout(), path, error))
            << error;
        return path;
    }

    static TSampleRun* Run;
    // Googletest makes a new fixture object for each test, so each one writes into its own folder,
    // while Run is static and outlives them.
    TTempDir Dir;
};

TSampleRun* ChartFiles::Run = nullptr;

TEST_F(ChartFiles, PngIsAnImageOfTheFileSizeWithThePanelsDrawn) {
    const QImage image(QString::fromStdString(Save("charts.png")));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), TChartPlot::FileWidth);
    EXPECT_EQ(image.height(), TChartPlot::FileHeight);
    // The background is white; the lines of the panels are not.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            const QColor pixel = image.pixelColor(x, y);
            // White, black and grey have a saturation of 0 on a scale up to 255, so only strongly
            // coloured pixels count. The loops look at every third pixel in both directions, about
            // one in nine.
            if (pixel.saturation() > 100)
                ++coloured;
        }
    EXPECT_GT(coloured, 500);
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(ChartFiles, SvgHoldsThePanelsTitlesAsText) {
    QFile file(QString::fromStdString(Save("charts.svg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<?xml")));
    EXPECT_TRUE(svg.contains(QStringLiteral("<svg")));
    for (int i = 0; i < ChartPanelCount; ++i) {
        const QString title = TChartPlot::Title(static_cast<TChartPanel>(i));
        // The angle brackets require the title to be the whole text of an element, so it was
        // written as text and not as outlines. It is escaped first because characters such as &
        // are stored in XML as entities.
        EXPECT_TRUE(svg.contains(QLatin1Char('>') + title.toHtmlEscaped() + QLatin1Char('<')))
            << title.toStdString();
    }
    for (const char* label : {"distance (m)", "speed (km/h)", "time (s)", "force (kN)",
                              "pressure (MPa)", "current (A)", "stop 3600 m", "brake pipe"})
        EXPECT_TRUE(svg.contains(QLatin1String(label))) << label;
}

TEST_F(ChartFiles, PdfIsANonEmptyDocument) {
    QFile file(QString::fromStdString(Save("charts.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 10000);
    // Trimming allows for a line break after the end mark. Together with the header and the size
    // this tells a finished document from one cut short.
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
}

TEST_F(ChartFiles, AFileThatCannotBeWrittenOrNamedSaysWhy) {
    std::string error;
    EXPECT_FALSE(SaveChartsFile(Run->Recorder, Run->Bench.Track().Layout(),
                                Dir.Dir() + "missing/charts.png", error));
    EXPECT_EQ(error, "cannot create the charts file \"" + Dir.Dir() +
                         "missing/charts.png\": No such file or directory");

    // The message of the first failure is cleared so that the next check cannot be met by leftover
    // text.
    error.clear();
    EXPECT_FALSE(SaveChartsFile(Run->Recorder, Run->Bench.Track().Layout(),
                                Dir.Dir() + "charts.gif", error));
    EXPECT_NE(error.find(".png, .svg and .pdf"), std::string::npos) << error;
    // The refusal of an unknown extension must come without creating the file, so no empty one is
    // left behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Dir.Dir() + "charts.gif")));
}

} // namespace

// The platform is chosen before QApplication is built, because that is when Qt loads it, and only
// if the environment names none, so a caller can still pick another. QApplication in turn must
// exist before any widget and stay alive until the tests have run.
int main(int argc, char** argv) {
    // The panels are widgets; the tests draw them off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
