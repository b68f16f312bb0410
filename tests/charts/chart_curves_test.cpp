// The characteristic curves' plot: every curve of CurveSeries drawn as it is, the gradients,
// balancing speeds and reference points beside them, the ranges, and the files it writes.
#include "chart_curves.h"
#include "chart_file.h"

#include "characteristics.h"
#include "chk_fixture.h"
#include "test_files.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The sample train's curves, with the published figures taken as probes after 66.5 km/h.
const std::vector<TCurveMark> PublishedMarks = {
    {0.0, 212.0, std::nullopt}, {60.3, 140.0, std::nullopt}, {66.5, 110.0, std::nullopt}};

// With 0 coaches the coach path and count stay at their defaults, so the curves are those of the
// locomotive alone. A failure throws because GoogleTest's ASSERT macros cannot be used in a
// function that returns a value.
TCharacteristics SampleCurves(int coaches) {
    TCurveRequest request;
    request.VehiclePath = SampleVehicleDir() + "e499.chk";
    if (coaches > 0) {
        request.CoachPath = SampleVehicleDir() + "coach_bm238.chk";
        request.CoachCount = coaches;
    }
    // The probe list becomes 66.5, 0, 60.3, 66.5: one leading speed, then the marks in their
    // order. 66.5 therefore stands in it twice, and mark k belongs to probe k + 1.
    request.Settings.ProbeSpeedsKmh = {66.5};
    for (const TCurveMark& mark : PublishedMarks)
        request.Settings.ProbeSpeedsKmh.push_back(mark.SpeedKmh);
    TCurveOutcome outcome = LoadAndComputeCharacteristics(request);
    if (!outcome.Curves)
        throw std::runtime_error("the sample curves do not compute");
    return *outcome.Curves;
}

// The published figures with the model's effort at each, as the curves command hands them on.
std::vector<TCurveMark> MarksOf(const TCharacteristics& curves) {
    // Works on a copy, so PublishedMarks keeps its empty model efforts for the tests that need
    // them.
    std::vector<TCurveMark> marks = PublishedMarks;
    // The offset skips the leading 66.5 probe: mark 1, at 60.3 km/h, reads Probes[2]. It must
    // change together with the list built in SampleCurves. The division turns newtons into the
    // kilonewtons of the marks.
    for (std::size_t k = 0; k < marks.size(); ++k)
        marks[k].ModelKn = curves.Probes[k + 1].Point.ForceN / 1000.0;
    return marks;
}

// Gives the first graph of that name, or null if there is none. Tests use the null both to require
// a graph and to prove that one was not drawn. The plot keeps ownership, so the pointer must not
// outlive it.
QCPGraph* GraphNamed(const QCustomPlot& plot, const QString& name) {
    for (int i = 0; i < plot.graphCount(); ++i)
        if (plot.graph(i)->name() == name)
            return plot.graph(i);
    return nullptr;
}

// Collects the line items in the order the plot holds them; the cast gives null for other kinds of
// item, such as text labels, which are left out. The order matters to the test that pairs line i
// with mark i.
std::vector<QCPItemLine*> LinesOf(const QCustomPlot& plot) {
    std::vector<QCPItemLine*> lines;
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* line = qobject_cast<QCPItemLine*>(plot.item(i)))
            lines.push_back(line);
    return lines;
}

// Holds two sets of curves computed once for the whole suite, as every test only reads them. They
// are static and shared, so a test that changed one would affect the tests after it.
class CurvePlot : public testing::Test {
protected:
    // GoogleTest runs this once per suite, and CurveFiles inherits it, so the curves are computed
    // again for that suite after the teardown of this one has released them.
    static void SetUpTestSuite() {
        Train = std::make_unique<TCharacteristics>(SampleCurves(5));
        Locomotive = std::make_unique<TCharacteristics>(SampleCurves(0));
    }
    static void TearDownTestSuite() {
        Train.reset();
        Locomotive.reset();
    }
    static std::unique_ptr<TCharacteristics> Train;
    static std::unique_ptr<TCharacteristics> Locomotive;
};

std::unique_ptr<TCharacteristics> CurvePlot::Train;
std::unique_ptr<TCharacteristics> CurvePlot::Locomotive;

TEST_F(CurvePlot, EveryCurveIsAGraphHoldingExactlyItsPoints) {
    // Both sets are checked because the list of curves can differ between a train and a lone
    // locomotive.
    for (const TCharacteristics* curves : {Train.get(), Locomotive.get()}) {
        SCOPED_TRACE(curves->CoachCount);
        const TCurvePlot plot(*curves, MarksOf(*curves));
        const std::vector<TCurveSeries> series = CurveSeries(*curves);
        ASSERT_EQ(plot.Series().size(), series.size());
        // Guards against a nearly empty list, with which the loop below would pass while checking
        // next to nothing.
        ASSERT_GT(series.size(), 10u);
        for (std::size_t k = 0; k < series.size(); ++k) {
            SCOPED_TRACE(series[k].Name);
            EXPECT_EQ(plot.Series()[k].Name, series[k].Name);
            const QCPGraph* graph = plot.SeriesGraph(k);
            ASSERT_NE(graph, nullptr);
            const std::vector<std::pair<double, double>>& points = series[k].Points;
            ASSERT_EQ(static_cast<std::size_t>(graph->dataCount()), points.size());
            // An empty curve would match an empty graph and skip the point loop, so it has to fail
            // here.
            ASSERT_FALSE(points.empty());
            for (int i = 0; i < graph->dataCount(); ++i) {
                const auto index = static_cast<std::size_t>(i);
                // Compared exactly, since the plot should hand the values on without arithmetic.
                // Comparing by index also requires each curve to come in ascending speed, the
                // order in which a graph stores its points.
                ASSERT_EQ(graph->data()->at(i)->key, points[index].first) << i;
                ASSERT_EQ(graph->data()->at(i)->value, points[index].second) << i;
            }
            // The brake force has the second panel; every other curve the first.
            const TCurvePanel panel =
                series[k].Kind == TCurveKind::Brake ? TCurvePanel::Brakes : TCurvePanel::Traction;
            EXPECT_EQ(graph->keyAxis()->axisRect(), plot.Panel(panel));
        }
    }
}

TEST_F(CurvePlot, TheEnvelopeIsDrawnHeavierThanTheRows) {
    const TCurvePlot plot(*Train);
    // Both widths start at zero. If no relay curve were found, the envelope would stay at 0 and
    // the final comparison would fail against any row of visible width.
    double envelope = 0.0;
    double widestRow = 0.0;
    std::size_t rows = 0;
    for (std::size_t k = 0; k < plot.Series().size(); ++k) {
        const double width = plot.SeriesGraph(k)->pen().widthF();
        if (plot.Series()[k].Kind == TCurveKind::Relay)
            envelope = width;
        if (plot.Series()[k].Kind == TCurveKind::Traction) {
            widestRow = std::max(widestRow, width);
            ++rows;
        }
    }
    // One graph for each computed row; this also proves that the widest row was taken from real
    // graphs.
    EXPECT_EQ(rows, Train->Traction.size());
    EXPECT_GE(envelope, 2.0 * widestRow);
    // The rows stand in the legend once, not each.
    int rowEntries = 0;
    for (std::size_t k = 0; k < plot.Series().size(); ++k)
        if (plot.Series()[k].Kind == TCurveKind::Traction &&
            plot.Legend(TCurvePanel::Traction)->hasItemWithPlottable(plot.SeriesGraph(k)))
            ++rowEntries;
    // No row has a legend entry of its own; the separately named graph checked next stands for all
    // of them.
    EXPECT_EQ(rowEntries, 0);
    EXPECT_NE(GraphNamed(plot, QStringLiteral("resistor rows and field steps")), nullptr);
}

TEST_F(CurvePlot, GradientCurvesAreTheTrainsResistanceWithItsWeightOnTheGradient) {
    for (const TCharacteristics* curves : {Train.get(), Locomotive.get()}) {
        SCOPED_TRACE(curves->CoachCount);
        const TCurvePlot plot(*curves);
        for (const double perMille : TCurvePlot::GradientsPerMille) {
            const QCPGraph* graph = GraphNamed(plot, TCurvePlot::GradientName(perMille));
            ASSERT_NE(graph, nullptr);
            ASSERT_EQ(static_cast<std::size_t>(graph->dataCount()), curves->Resistance.size());
            // One factor of 1000 in the divisor comes from per mille, the other from newtons to
            // kilonewtons. With gravity taken as 9.81, a train of 500 t on 10 per mille gives 9.81
            // × 500000 × 10 / 1e6 = 49.05 kN.
            const double weightKn = Gravity * curves->TrainMassKg * perMille / 1e6;
            for (int i = 0; i < graph->dataCount(); ++i) {
                const TResistancePoint& r = curves->Resistance[static_cast<std::size_t>(i)];
                // The curve has to use the same mass and resistance basis: the whole train when
                // there are coaches, the vehicle alone otherwise.
                const double resistance = curves->CoachCount > 0 ? r.TrainN : r.VehicleN;
                EXPECT_EQ(graph->data()->at(i)->key, r.SpeedKmh);
                // A tolerance is needed here because the value is a sum, which may round
                // differently in another order of operations. The speed above is a plain copy and
                // must match exactly.
                EXPECT_NEAR(graph->data()->at(i)->value, resistance / 1000.0 + weightKn, 1e-9);
            }
        }
    }
}

TEST_F(CurvePlot, BalancingSpeedsAreMarkedWhereTheEnvelopeMeetsTheGradientCurves) {
    const TCurvePlot plot(*Train);
    const QCPGraph* marks = GraphNamed(plot, TCurvePlot::BalancingName());
    ASSERT_NE(marks, nullptr);
    // Rebuilds the list of markers from the computed balancing speeds. The gradients are written
    // out here, so a change to the ones the plot marks has to be repeated in this condition.
    std::vector<double> expected;
    for (const TBalancingSpeed& b : Train->TrainBalancing) {
        const bool drawn =
            b.GradientPerMille == 0.0 || b.GradientPerMille == 10.0 || b.GradientPerMille == 20.0;
        // A gradient may have no balancing speed at all, so the optional is tested before it is
        // read. Speeds above the top speed lie outside the plot and get no marker.
        if (drawn && b.SpeedKmh && *b.SpeedKmh <= Train->Settings.TopSpeedKmh)
            expected.push_back(*b.SpeedKmh);
    }
    ASSERT_FALSE(expected.empty()) << "the sample train balances below its top speed uphill";
    std::sort(expected.begin(), expected.end()); // a graph keeps its points by speed
    ASSERT_EQ(static_cast<std::size_t>(marks->dataCount()), expected.size());
    // Each marker lies on the envelope, within the effort's change over one speed step.
    const TCurveSeries* relay = nullptr;
    for (const TCurveSeries& s : plot.Series())
        if (s.Kind == TCurveKind::Relay)
            relay = &s;
    ASSERT_NE(relay, nullptr);
    for (int i = 0; i < marks->dataCount(); ++i) {
        const double speed = marks->data()->at(i)->key;
        EXPECT_EQ(speed, expected[static_cast<std::size_t>(i)]);
        // Finds the envelope point closest in speed to the marker. A marker usually falls between
        // two computed points, hence the tolerance of 1 kN instead of equality.
        std::size_t nearest = 0;
        for (std::size_t k = 0; k < relay->Points.size(); ++k)
            if (std::fabs(relay->Points[k].first - speed) <
                std::fabs(relay->Points[nearest].first - speed))
                nearest = k;
        EXPECT_NEAR(marks->data()->at(i)->value, relay->Points[nearest].second, 1.0) << speed;
    }
}

TEST_F(CurvePlot, ReferencePointsShowTheModelsEffortAndTheDeviation) {
    const std::vector<TCurveMark> marks = MarksOf(*Train);
    const TCurvePlot plot(*Train, marks);
    const QCPGraph* reference = GraphNamed(plot, TCurvePlot::ReferenceName());
    const QCPGraph* model = GraphNamed(plot, TCurvePlot::ModelAtReferenceName());
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(reference->dataCount(), 3);
    ASSERT_EQ(model->dataCount(), 3);
    // The published figures are separate measurements, so they must show as symbols with no line
    // joining them.
    EXPECT_EQ(reference->lineStyle(), QCPGraph::lsNone);
    EXPECT_FALSE(reference->scatterStyle().isNone());
    // One line per mark, running from the published force to the model's force at the same speed,
    // so its length shows the deviation.
    const std::vector<QCPItemLine*> lines = LinesOf(plot);
    ASSERT_EQ(lines.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const TCurveMark& mark = marks[static_cast<std::size_t>(i)];
        EXPECT_EQ(reference->data()->at(i)->key, mark.SpeedKmh);
        EXPECT_EQ(reference->data()->at(i)->value, mark.ForceKn);
        EXPECT_EQ(model->data()->at(i)->value, *mark.ModelKn);
        const QCPItemLine& line = *lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(line.start->coords(), QPointF(mark.SpeedKmh, mark.ForceKn));
        EXPECT_EQ(line.end->coords(), QPointF(mark.SpeedKmh, *mark.ModelKn));
    }
    // The label of the hourly rating gives the deviation, as the report does.
    const double share = 100.0 * (*marks[1].ModelKn - 140.0) / 140.0;
    // The share is relative to the published 140 kN and has one decimal: a model effort of 147 kN
    // would give "5.0 %".
    const QString deviation = QString::number(share, 'f', 1) + QStringLiteral(" %");
    bool labelled = false;
    // Both ends of the text must match in the same label, so the right deviation on another mark's
    // label does not count.
    for (int i = 0; i < plot.itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(plot.item(i)))
            labelled = labelled || (text->text().startsWith(QStringLiteral("140 kN at 60.3")) &&
                                    text->text().endsWith(deviation));
    EXPECT_TRUE(labelled) << deviation.toStdString();

    // Without the model's effort the points stand alone.
    const TCurvePlot bare(*Train, PublishedMarks);
    EXPECT_EQ(GraphNamed(bare, TCurvePlot::ReferenceName())->dataCount(), 3);
    EXPECT_EQ(GraphNamed(bare, TCurvePlot::ModelAtReferenceName()), nullptr);
    EXPECT_TRUE(LinesOf(bare).empty());
    // Without a reference there is nothing of it.
    const TCurvePlot none(*Train);
    EXPECT_EQ(GraphNamed(none, TCurvePlot::ReferenceName()), nullptr);
}

TEST_F(CurvePlot, RangesShowTheWholeSpeedRangeTheEnvelopeAndTheBrakes) {
    const TCurvePlot plot(*Train, MarksOf(*Train));
    const double top = Train->Settings.TopSpeedKmh;
    // Both panels must cover the same speeds, from zero or just below to less than 1 km/h beyond
    // the top speed, so that a speed can be followed from one panel to the other.
    for (const TCurvePanel panel : {TCurvePanel::Traction, TCurvePanel::Brakes}) {
        const QCPRange speeds = plot.Panel(panel)->axis(QCPAxis::atBottom)->range();
        EXPECT_LE(speeds.lower, 0.0);
        EXPECT_GE(speeds.upper, top);
        EXPECT_LT(speeds.upper, top + 1.0);
        EXPECT_EQ(plot.Panel(panel)->axis(QCPAxis::atBottom)->label(),
                  QStringLiteral("speed (km/h)"));
        EXPECT_TRUE(plot.Panel(panel)->axis(QCPAxis::atLeft)->label().endsWith("(kN)"));
    }
    const QCPRange effort = plot.Panel(TCurvePanel::Traction)->axis(QCPAxis::atLeft)->range();
    double envelope = 0.0;
    double brake = 0.0;
    for (const TCurveSeries& s : plot.Series())
        for (const auto& point : s.Points) {
            if (s.Kind == TCurveKind::Relay)
                envelope = std::max(envelope, point.second);
            if (s.Kind == TCurveKind::Brake)
                brake = std::max(brake, point.second);
        }
    EXPECT_EQ(effort.lower, 0.0);
    EXPECT_GT(effort.upper, envelope);
    // 212 kN is the highest of the published figures, the one at rest; its symbol would be cut off
    // by a lower range.
    EXPECT_GT(effort.upper, 212.0);
    // The wet limit at rest is in it whole.
    EXPECT_GT(effort.upper, Train->Adhesion.front().WetN / 1000.0);
    const QCPRange brakes = plot.Panel(TCurvePanel::Brakes)->axis(QCPAxis::atLeft)->range();
    // The upper end is bounded on both sides: for a largest brake force of 400 kN it must lie
    // between 400 and 600, so the curves are neither cut off nor squeezed into the bottom of the
    // panel.
    EXPECT_GT(brakes.upper, brake);
    EXPECT_LT(brakes.upper, 1.5 * brake);
}

// --- files --------------------------------------------------------------------------------------

class CurveFiles : public CurvePlot {
protected:
    // Writes the train's plot in the format that the name's extension selects, so the name must
    // have a known one: the optional format is read unchecked. A failed save is recorded but the
    // path is still returned, and the calling test then stops at its own check of the file.
    std::string Save(const std::string& name) {
        const std::string path = Dir.Dir() + name;
        std::string error;
        EXPECT_TRUE(SaveCurvesFile(*Train, MarksOf(*Train), path, *ChartFileFormatOf(path), error))
            << error;
        return path;
    }
    // GoogleTest builds a new fixture object for each test, so each has its own directory and
    // finds no files of another.
    TTempDir Dir;
};

TEST_F(CurveFiles, PngIsAnImageOfTheFileSizeWithTheCurvesDrawn) {
    const std::string path = Save("curves.png");
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), TCurvePlot::FileWidth);
    EXPECT_EQ(image.height(), TCurvePlot::FileHeight);
    EXPECT_GT(FileBytes(path).size(), 20000u);
    // Counts strongly coloured pixels, which leaves out the white ground, greys and black text.
    // Only every third pixel in each direction is sampled, one in nine, so 1000 hits stand for
    // roughly 9000 pixels of curves.
    int coloured = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixelColor(x, y).saturation() > 100)
                ++coloured;
    EXPECT_GT(coloured, 1000);
    // A corner pixel shows the background. The comparison includes alpha, so a transparent ground
    // would fail as well.
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

TEST_F(CurveFiles, SvgHoldsThePanelTitlesAndTheLegendAsText) {
    QFile file(QString::fromStdString(Save("curves.svg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(svg.startsWith(QStringLiteral("<?xml")));
    // Looks for the text as the whole content of an element, between ">" and "<", so a name that
    // is merely part of a longer one is not accepted. The text is escaped first, as it is in the
    // file. Text drawn as outlines would not be found.
    const auto holds = [&svg](const QString& text) {
        return svg.contains(QLatin1Char('>') + text.toHtmlEscaped() + QLatin1Char('<'));
    };
    // The cast relies on the panels being numbered from 0 without gaps.
    for (int i = 0; i < CurvePanelCount; ++i) {
        const QString title = TCurvePlot::Title(static_cast<TCurvePanel>(i));
        EXPECT_TRUE(holds(title)) << title.toStdString();
    }
    for (const QString& name :
         {QStringLiteral("relay automation (envelope)"),
          QStringLiteral("resistor rows and field steps"), QStringLiteral("adhesion 0.35, dry"),
          QStringLiteral("adhesion 0.20, wet"), QStringLiteral("resistance e499"),
          QStringLiteral("resistance of the train"), TCurvePlot::GradientName(10.0),
          TCurvePlot::GradientName(20.0), TCurvePlot::BalancingName(), TCurvePlot::ReferenceName(),
          TCurvePlot::ModelAtReferenceName(), QStringLiteral("brake 3, e499"),
          QStringLiteral("brake 3, train"), QStringLiteral("speed (km/h)"),
          QStringLiteral("force at the rim (kN)"), QStringLiteral("brake force (kN)")})
        EXPECT_TRUE(holds(name)) << name.toStdString();
}

TEST_F(CurveFiles, PdfIsANonEmptyDocument) {
    QFile file(QString::fromStdString(Save("curves.pdf")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // The header at the start and the end marker at the end together show that the document was
    // written to its end. Trimming allows for a line break after the marker.
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_GT(pdf.size(), 10000);
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
}

// The directory "missing" is never created, so opening the file fails. The whole message is
// compared: what was being made, the full path and the system's reason.
TEST_F(CurveFiles, AFileThatCannotBeCreatedSaysWhy) {
    std::string error;
    EXPECT_FALSE(
        SaveCurvesFile(*Train, {}, Dir.Dir() + "missing/curves.png", TChartFileFormat::Png, error));
    EXPECT_EQ(error, "cannot create the curves plot \"" + Dir.Dir() +
                         "missing/curves.png\": No such file or directory");
}

} // namespace
