// The five panels of a run: their layout, the samples they take from the recorder, how they
// follow the run and yield to the mouse, and the files they are written to.
#include "chart_plot.h"

#include "chart_panel.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The route's curves take a sample once it has moved this far from the last one kept, in
// metres or km/h; closer ones would fall on the same pixel of a whole route.
constexpr double RouteStepM = 0.25;
constexpr double RouteStepKmh = 0.25;

// The room left above and below the data of a panel that follows the run, as a share of it.
constexpr double RangePadding = 0.06;

const QColor Blue(31, 119, 180);
const QColor Red(214, 39, 40);
const QColor Green(44, 160, 44);
const QColor Orange(255, 127, 14);
const QColor Purple(148, 103, 189);
const QColor Brown(140, 86, 75);
const QColor Grey(110, 110, 110);

// A second run's lines take their first-run colour darkened by this factor (Qt's percent).
constexpr int SecondRunDarker = 170;

// The flat cap ends a line or a dash exactly at its end point; QPen's default square cap would
// lengthen the dashes and narrow the gaps between them.
QPen LinePen(const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, 1.0, style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// The range from lo to hi with some room on either side and at least minSpan wide.
QCPRange Padded(double lo, double hi, double minSpan) {
    // A range narrower than minSpan is widened about its middle, so flat or missing data still
    // gives an axis some width: 0 to 0 with minSpan 10 becomes -5 to 5, and -5.6 to 5.6 with the
    // room added.
    if (hi - lo < minSpan) {
        const double middle = (lo + hi) / 2.0;
        lo = middle - minSpan / 2.0;
        hi = middle + minSpan / 2.0;
    }
    const double room = (hi - lo) * RangePadding;
    return QCPRange(lo - room, hi + room);
}

QString Kn(double value) {
    return QString::number(value, 'f', 1) + QStringLiteral(" kN");
}

// The couplings as the panel numbers them, 1 the first, with their peaks; the largest tension
// and compression of the run and where they were.
struct TCouplingPeaks {
    // Parallel vectors with one entry per coupling, in the form the graphs and bars take their
    // data.
    QVector<double> Keys, Tension, Compression;
    double TensionKN = 0.0, CompressionKN = 0.0;  // kN, compression as a value <= 0
    std::size_t TensionAt = 0, CompressionAt = 0; // 0 where there is none
};

// NowKN sets the number of couplings, and both peak arrays must be at least as long, since they
// are read at the same index. The strict comparisons keep the first of equal peaks: tensions of
// 30, 80 and 80 kN give 80 kN at coupling 2. A train that was never in tension keeps 0 kN at
// coupling 0.
TCouplingPeaks PeaksOf(const TCouplingForces& forces) {
    TCouplingPeaks peaks;
    for (std::size_t k = 0; k < forces.NowKN.size(); ++k) {
        peaks.Keys.append(static_cast<double>(k + 1));
        peaks.Tension.append(forces.PeakTensionKN[k]);
        peaks.Compression.append(forces.PeakCompressionKN[k]);
        if (forces.PeakTensionKN[k] > peaks.TensionKN) {
            peaks.TensionKN = forces.PeakTensionKN[k];
            peaks.TensionAt = k + 1;
        }
        if (forces.PeakCompressionKN[k] < peaks.CompressionKN) {
            peaks.CompressionKN = forces.PeakCompressionKN[k];
            peaks.CompressionAt = k + 1;
        }
    }
    return peaks;
}

// "peak tension 147.1 kN (1–2)", with the run's name after the kind of peak when given.
QString PeakName(const QString& kind, const QString& run, double valueKN, std::size_t coupling) {
    // Coupling 0 stands for no peak, so no place is named. Otherwise coupling k joins vehicles k
    // and k + 1, and both are written.
    const QString where =
        coupling == 0 ? QString() : QStringLiteral(" (%1–%2)").arg(coupling).arg(coupling + 1);
    return kind + run + QStringLiteral(" ") + Kn(valueKN) + where;
}

} // namespace

// Widens the extent to hold the value. Infinities and NaN are passed over, so that a single one
// cannot stretch an axis beyond use.
void TChartPlot::TExtent::Take(double value) {
    if (!std::isfinite(value))
        return;
    Lo = std::min(Lo, value);
    Hi = std::max(Hi, value);
}

QString TChartPlot::Title(TChartPanel panel) {
    switch (panel) {
    case TChartPanel::Route:
        return QStringLiteral("Speed over the route");
    case TChartPanel::Forces:
        return QStringLiteral("Forces of the leading vehicle");
    case TChartPanel::Pressures:
        return QStringLiteral("Pressures of the leading vehicle");
    case TChartPanel::Traction:
        return QStringLiteral("Motor current and controller steps");
    case TChartPanel::Couplings:
        return QStringLiteral("Coupler forces along the train now, with the run's peaks");
    }
    return QString();
}

// The panels of a group are held and released together. The panels over time form one group
// because LinkTimeAxes ties their time axes: were only one of them held, a new fit of another
// would move its range all the same.
TChartPlot::TGroup TChartPlot::GroupOf(TChartPanel panel) {
    switch (panel) {
    case TChartPanel::Route:
        return TGroup::Route;
    case TChartPanel::Couplings:
        return TGroup::Couplings;
    default:
        return TGroup::Time;
    }
}

// The order matters: AddPanel fills Rects and Legends, which the Build methods then look up, and
// the time axes are linked once their panels exist. FitPanels comes last, so that an empty plot
// already shows sensible ranges.
TChartPlot::TChartPlot(const TTrackLayout& layout, QWidget* parent)
    : QCustomPlot(parent), Layout(layout) {
    setObjectName(QStringLiteral("ChartPlot"));
    setBackground(Qt::white);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setNoAntialiasingOnDrag(true);
    // Lines are added by hand to the legend of their own panel; the plot's single default legend
    // goes when the layout is cleared below.
    setAutoAddPlottableToLegend(false);

    plotLayout()->clear(); // the default panel and legend go; every panel is laid out here
    plotLayout()->setRowSpacing(2);
    plotLayout()->setColumnSpacing(4);
    auto* margins = new QCPMarginGroup(this);
    AddPanel(TChartPanel::Route, QStringLiteral("distance (m)"), QStringLiteral("speed (km/h)"),
             margins);
    AddPanel(TChartPanel::Forces, QStringLiteral("time (s)"), QStringLiteral("force (kN)"),
             margins);
    AddPanel(TChartPanel::Pressures, QStringLiteral("time (s)"), QStringLiteral("pressure (MPa)"),
             margins);
    AddPanel(TChartPanel::Traction, QStringLiteral("time (s)"), QStringLiteral("current (A)"),
             margins);
    AddPanel(TChartPanel::Couplings, QStringLiteral("coupling (vehicles joined)"),
             QStringLiteral("force (kN, tension +)"), margins);
    plotLayout()->setColumnStretchFactor(0, 1.0);
    plotLayout()->setColumnStretchFactor(1, 0.001);

    BuildRoutePanel();
    BuildTimePanels();
    BuildCouplingPanel();
    LinkTimeAxes();

    // A drag can leave the panel it began in, so the panel is remembered at the press and a move
    // with a button down holds that one. A press alone holds nothing, as it changes no range, and
    // one outside the panels stores -1, which the move ignores.
    connect(this, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { PressedPanel = PanelAt(event->pos()); });
    connect(this, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        if (event->buttons() != Qt::NoButton && PressedPanel >= 0)
            Held[static_cast<std::size_t>(GroupOf(static_cast<TChartPanel>(PressedPanel)))] = true;
    });
    connect(this, &QCustomPlot::mouseWheel, this,
            [this](QWheelEvent* event) { HoldPanelAt(event->position().toPoint()); });
    // A double click anywhere releases all groups, not just the panel under the mouse. The queued
    // replot waits for the event loop, so several requests made before then cost one drawing.
    connect(this, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent*) {
        FollowRun();
        replot(rpQueuedReplot);
    });
    FitPanels();
}

QCPAxisRect* TChartPlot::AddPanel(TChartPanel panel, const QString& xLabel, const QString& yLabel,
                                  QCPMarginGroup* margins) {
    // The title stands in row 2i and the axes in row 2i + 1: the panel of index 2 takes rows 4 and
    // 5.
    const int row = 2 * Index(panel);
    const TPlotPanel added = AddTitledPanel(*this, row, Title(panel), xLabel, yLabel, margins);
    plotLayout()->setRowStretchFactor(row + 1, 1.0);
    Rects[static_cast<std::size_t>(Index(panel))] = added.Rect;
    Legends[static_cast<std::size_t>(Index(panel))] = added.Legend;
    return added.Rect;
}

// The line remembers which column of TChartSeries it draws as a pointer to member, so TakeSamples
// and AddSecondRun can fill any line with the same loop. The extent is kept by pointer and shared
// by the lines of an axis, so it must live as long as they do.
QCPGraph* TChartPlot::AddTimeLine(TChartPanel panel, const QString& name, const QColor& colour,
                                  std::vector<double> TChartSeries::*values, TExtent* extent,
                                  bool onRightAxis) {
    QCPAxisRect* rect = Panel(panel);
    QCPAxis* valueAxis = rect->axis(onRightAxis ? QCPAxis::atRight : QCPAxis::atLeft);
    auto* graph = addGraph(rect->axis(QCPAxis::atBottom), valueAxis);
    graph->setName(name);
    graph->setPen(LinePen(colour));
    graph->setAdaptiveSampling(true);
    // Values on the right axis are controller positions, which hold until the next sample; stairs
    // show that, where sloping lines would suggest positions in between.
    if (onRightAxis)
        graph->setLineStyle(QCPGraph::lsStepLeft);
    graph->addToLegend(Legends[static_cast<std::size_t>(Index(panel))]);
    TimeLines.push_back({graph, values, extent});
    return graph;
}

void TChartPlot::AddRouteLine(const QString& name, const QColor& colour,
                              std::vector<double> TChartSeries::*values) {
    QCPAxisRect* rect = Panel(TChartPanel::Route);
    // A QCPCurve orders its points by a parameter, here the time, and not by x. A vehicle that
    // moves back is therefore drawn back over the route, where a QCPGraph would sort the points by
    // distance and tangle the passes.
    auto* curve = new QCPCurve(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    curve->setName(name);
    curve->setPen(LinePen(colour));
    curve->addToLegend(Legends[static_cast<std::size_t>(Index(TChartPanel::Route))]);
    RouteLines.push_back({curve, values});
}

void TChartPlot::BuildRoutePanel() {
    QCPAxisRect* rect = Panel(TChartPanel::Route);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    QCPLegend* legend = Legends[static_cast<std::size_t>(Index(TChartPanel::Route))];

    AddRouteLine(QStringLiteral("speed"), Blue, &TChartSeries::SpeedKmh);
    AddRouteLine(QStringLiteral("driver's target"), Green, &TChartSeries::VelDesiredKmh);

    // Each limit is a curve of its own, so that stretches apart are not joined, drawn over the
    // target that often follows it; the first one stands for all in the legend.
    bool limitInLegend = false;
    for (const TSpeedLimitStretch& stretch : Layout.SpeedLimits) {
        auto* limit = new QCPCurve(x, y);
        limit->setName(QStringLiteral("track limit"));
        QPen pen = LinePen(QColor(Red.red(), Red.green(), Red.blue(), 200), Qt::DashLine);
        pen.setWidthF(2.5);
        limit->setPen(pen);
        // The parameters 0 and 1 only put the two ends in order; the last argument says that they
        // are sorted already.
        limit->addData({0.0, 1.0}, {stretch.FromX, stretch.ToX},
                       {stretch.LimitKmh, stretch.LimitKmh}, true);
        if (!limitInLegend)
            limit->addToLegend(legend);
        limitInLegend = true;
        // The limit counts towards the speed range, so its line is in view before the vehicle
        // comes near that speed.
        RouteSpeed.Take(stretch.LimitKmh);
    }

    const QPen stopPen = LinePen(QColor(120, 0, 0), Qt::DashDotLine);
    for (const double stopX : Layout.StopPoints) {
        auto* line = new QCPItemStraightLine(this);
        line->setPen(stopPen);
        line->setClipAxisRect(rect);
        for (QCPItemPosition* end : {line->point1, line->point2})
            end->setAxes(x, y);
        // Both points share the same x, which makes the line vertical. It has no ends, so the
        // heights 0 and 1 only give its direction, and the clip keeps it inside this panel.
        line->point1->setCoords(stopX, 0.0);
        line->point2->setCoords(stopX, 1.0);

        auto* label = new QCPItemText(this);
        label->setClipAxisRect(rect);
        label->position->setAxes(x, y);
        label->position->setAxisRect(rect);
        label->position->setTypeX(QCPItemPosition::ptPlotCoords);
        // The label follows the route along x, but its height is a share of the panel: 0.04 keeps
        // it just below the top edge whatever the speed range is.
        label->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        label->position->setCoords(stopX, 0.04);
        // The text's top right corner is pinned to the stop, so the label stands to the left of
        // the line, and the padding keeps the letters off it.
        label->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
        label->setPadding(QMargins(0, 0, 4, 0));
        label->setColor(stopPen.color());
        label->setText(QStringLiteral("stop %1 m").arg(stopX, 0, 'f', 0));
    }
    if (!Layout.StopPoints.empty()) {
        // A graph without data stands for the stop lines in the legend.
        auto* stops = addGraph(x, y);
        stops->setName(QStringLiteral("stop point"));
        stops->setPen(stopPen);
        stops->addToLegend(legend);
    }
}

// Lines that share an axis share an extent, so FitPanels can find one range for all of them. The
// traction panel has two extents, Current on the left and Steps on the right, because currents in
// amperes would flatten a few controller steps into one line.
void TChartPlot::BuildTimePanels() {
    AddTimeLine(TChartPanel::Forces, QStringLiteral("traction"), Blue, &TChartSeries::TractionKN,
                &Force);
    AddTimeLine(TChartPanel::Forces, QStringLiteral("brake"), Red, &TChartSeries::BrakeKN, &Force);
    AddTimeLine(TChartPanel::Forces, QStringLiteral("coupler (tension +)"), Green,
                &TChartSeries::CouplerKN, &Force);

    AddTimeLine(TChartPanel::Pressures, QStringLiteral("brake pipe"), Blue, &TChartSeries::PipeMPa,
                &Pressure);
    AddTimeLine(TChartPanel::Pressures, QStringLiteral("brake cylinder"), Red,
                &TChartSeries::CylinderMPa, &Pressure);
    AddTimeLine(TChartPanel::Pressures, QStringLiteral("main reservoir"), Green,
                &TChartSeries::ReservoirMPa, &Pressure);

    AddTimeLine(TChartPanel::Traction, QStringLiteral("motor current"), Blue,
                &TChartSeries::MotorCurrentA, &Current);
    AddTimeLine(TChartPanel::Traction, QStringLiteral("main controller (MCP)"), Orange,
                &TChartSeries::MCP, &Steps, true);
    AddTimeLine(TChartPanel::Traction, QStringLiteral("resistor step (MCAP)"), Purple,
                &TChartSeries::MCAP, &Steps, true);
    AddTimeLine(TChartPanel::Traction, QStringLiteral("field shunt (SCP)"), Brown,
                &TChartSeries::SCP, &Steps, true);

    QCPAxisRect* traction = Panel(TChartPanel::Traction);
    QCPAxis* steps = traction->axis(QCPAxis::atRight);
    steps->setVisible(true);
    steps->setLabel(QStringLiteral("controller step"));
    // Ticks fall on whole steps only. When the range is too wide for one tick per step, the ticker
    // takes a multiple of the step instead of crowding the labels.
    auto stepTicker = QSharedPointer<QCPAxisTickerFixed>::create();
    stepTicker->setTickStep(1.0);
    stepTicker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
    steps->setTicker(stepTicker);
    const QList<QCPAxis*> horizontal = {traction->axis(QCPAxis::atBottom)};
    const QList<QCPAxis*> vertical = {traction->axis(QCPAxis::atLeft), steps};
    // An axis rect drags and zooms its bottom and left axes by default. The right axis has to be
    // named as well, or the steps would stand still while the current moves under the mouse.
    traction->setRangeDragAxes(horizontal, vertical);
    traction->setRangeZoomAxes(horizontal, vertical);
}

void TChartPlot::BuildCouplingPanel() {
    QCPAxisRect* rect = Panel(TChartPanel::Couplings);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    QCPLegend* legend = Legends[static_cast<std::size_t>(Index(TChartPanel::Couplings))];

    CouplingTicker = QSharedPointer<QCPAxisTickerText>::create();
    x->setTicker(CouplingTicker);
    x->grid()->setVisible(false);
    y->grid()->setZeroLinePen(QPen(Grey, 1.0));

    CouplingBars = new QCPBars(x, y);
    CouplingBars->setName(QStringLiteral("now"));
    // The width is in units of the axis, where neighbouring couplings are 1 apart, so 0.45 stays
    // free between two bars.
    CouplingBars->setWidth(0.55);
    CouplingBars->setPen(QPen(Blue.darker(130)));
    CouplingBars->setBrush(QColor(Blue.red(), Blue.green(), Blue.blue(), 170));
    CouplingBars->addToLegend(legend);

    const auto addPeaks = [&](QCPScatterStyle::ScatterShape shape, const QColor& colour) {
        auto* peaks = addGraph(x, y);
        peaks->setLineStyle(QCPGraph::lsNone);
        peaks->setScatterStyle(QCPScatterStyle(shape, colour, colour, 9.0));
        // No line joins the peaks, so this pen draws nothing between them; it carries the colour
        // from which AddSecondRun derives the darker one of the second run.
        peaks->setPen(QPen(colour));
        peaks->addToLegend(legend);
        return peaks;
    };
    PeakTension = addPeaks(QCPScatterStyle::ssTriangle, Red);
    PeakCompression = addPeaks(QCPScatterStyle::ssTriangleInverted, Orange);
    // Taking an empty set of forces gives the peak graphs their legend names before the first
    // sample arrives.
    TakeCouplings(TCouplingForces{});
}

void TChartPlot::LinkTimeAxes() {
    const std::array<QCPAxis*, 3> axes = {
        Panel(TChartPanel::Forces)->axis(QCPAxis::atBottom),
        Panel(TChartPanel::Pressures)->axis(QCPAxis::atBottom),
        Panel(TChartPanel::Traction)->axis(QCPAxis::atBottom),
    };
    // Each time axis passes its range to the other two. This comes to rest because setRange emits
    // rangeChanged only when the range really differs, so the echo from the other axes ends there.
    for (QCPAxis* source : axes)
        for (QCPAxis* target : axes)
            if (source != target)
                connect(source, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), target,
                        qOverload<const QCPRange&>(&QCPAxis::setRange));
}

// Counts the points kept after thinning, not the samples taken, and reads them from the speed
// line, which is added first.
int TChartPlot::RoutePoints() const {
    return RouteLines.empty() ? 0 : RouteLines.front().Curve->dataCount();
}

// Returns the plot to its state before the first sample, while the lines, their legend entries and
// the ranges held by the mouse stay as they are.
void TChartPlot::ClearSamples() {
    for (TTimeLine& line : TimeLines)
        line.Graph->data()->clear();
    for (TRouteLine& line : RouteLines) {
        line.Curve->data()->clear();
        // A comparison with NaN is false, so the next sample cannot count as close to the last one
        // kept, and the new curve starts with its very first point.
        line.LastX = line.LastValue = std::numeric_limits<double>::quiet_NaN();
    }
    for (TExtent* extent : {&RouteX, &RouteSpeed, &Force, &Pressure, &Current, &Steps, &Time})
        *extent = TExtent{};
    // The limits are not samples: they entered the extent when the route panel was built, and the
    // reset above dropped them. Without this the limit lines could lie above the range.
    for (const TSpeedLimitStretch& stretch : Layout.SpeedLimits)
        RouteSpeed.Take(stretch.LimitKmh);
    // The second run's graphs are emptied but stay in the plot. Its peaks and coupling count go to
    // zero, so that FitPanels leaves no room for markers that are gone.
    if (Second) {
        for (QCPGraph* graph : Second->TimeGraphs)
            graph->data()->clear();
        for (TRouteLine& line : Second->RouteLines)
            line.Curve->data()->clear();
        Second->PeakTension->data()->clear();
        Second->PeakCompression->data()->clear();
        Second->TensionPeak = Second->CompressionPeak = 0.0;
        Second->Couplings = 0;
    }
    Taken = 0;
}

// Appends only what the recorder has added since the last call: with 100 samples taken and 130
// there now, the last 30 are read. Fewer samples than were taken mean that the recording has
// started again, so the plot is cleared and read from the beginning. The coupler forces have no
// history here and are replaced at every call, even when no sample is new.
void TChartPlot::TakeSamples(const TChartRecorder& recorder) {
    const TChartSeries& series = recorder.Series();
    const std::size_t size = series.Size();
    if (size < Taken)
        ClearSamples();
    if (size > Taken) {
        const auto from = static_cast<std::ptrdiff_t>(Taken);
        const QVector<double> keys(series.Time.begin() + from, series.Time.end());
        for (const double t : keys)
            Time.Take(t);
        for (TTimeLine& line : TimeLines) {
            const std::vector<double>& values = series.*line.Values;
            const QVector<double> part(values.begin() + from, values.end());
            // The extent is widened with the new values alone; it already covers the earlier ones,
            // so the cost of an update does not grow with the length of the run.
            for (const double value : part)
                line.Extent->Take(value);
            // The last argument promises rising keys and saves the graph a sort, so the times
            // within a block must not run backwards.
            line.Graph->addData(keys, part, true);
        }
        TakeRoutePoints(series, Taken);
        Taken = size;
    }
    TakeCouplings(recorder.Couplings());
    FitPanels();
}

// The distances are taken here once for all lines, before any thinning, so the axis reaches the
// vehicle's true position even when its latest sample is not kept.
void TChartPlot::TakeRoutePoints(const TChartSeries& series, std::size_t from) {
    const std::size_t size = series.Size();
    for (std::size_t i = from; i < size; ++i)
        RouteX.Take(series.Distance[i]);
    for (TRouteLine& line : RouteLines)
        TakeRoutePoints(line, series, from);
}

void TChartPlot::TakeRoutePoints(TRouteLine& line, const TChartSeries& series, std::size_t from) {
    const std::vector<double>& values = series.*line.Values;
    QVector<double> t, x, v;
    for (std::size_t i = from; i < series.Size(); ++i) {
        const double xi = series.Distance[i];
        const double vi = values[i];
        // Taken before the thinning below, so the range also covers a peak that the curve itself
        // leaves out.
        RouteSpeed.Take(vi);
        // A sample close to the last one kept adds nothing to the curve; one that is no number
        // is always kept, so that the curve shows the gap.
        if (std::fabs(xi - line.LastX) < RouteStepM &&
            std::fabs(vi - line.LastValue) < RouteStepKmh)
            continue;
        t.append(series.Time[i]);
        x.append(xi);
        v.append(vi);
        // The distance is measured from the last sample kept, not the last one seen, so slow
        // movement adds up: at a steady speed and 0.1 m per sample, every third sample is kept, at
        // 0.3 m. After a NaN the comparisons fail once more, so the sample that follows a gap is
        // kept too.
        line.LastX = xi;
        line.LastValue = vi;
    }
    if (!t.isEmpty())
        line.Curve->addData(t, x, v, true);
}

void TChartPlot::TakeCouplings(const TCouplingForces& forces) {
    const std::size_t count = forces.NowKN.size();
    const TCouplingPeaks peaks = PeaksOf(forces);
    // NamePeaks and FitPanels read these members, so they are set before either runs.
    TensionPeak = peaks.TensionKN;
    CompressionPeak = peaks.CompressionKN;
    TensionAt = peaks.TensionAt;
    CompressionAt = peaks.CompressionAt;
    CouplingBars->setData(peaks.Keys, QVector<double>(forces.NowKN.begin(), forces.NowKN.end()),
                          true);
    PeakTension->setData(peaks.Keys, peaks.Tension, true);
    PeakCompression->setData(peaks.Keys, peaks.Compression, true);
    NamePeaks();
    // The labels depend on the number of couplings alone, so they are rebuilt only when it changes
    // or when the ticker is still empty. Tick 3 reads "3–4", the vehicles that coupling joins.
    if (count != Couplings || CouplingTicker->ticks().isEmpty()) {
        CouplingTicker->clear();
        for (std::size_t k = 1; k <= count; ++k)
            CouplingTicker->addTick(static_cast<double>(k),
                                    QStringLiteral("%1–%2").arg(k).arg(k + 1));
        Couplings = count;
    }
}

// The names carry the latest figures, so they are composed again at every update. Once
// AddSecondRun has set RunName, the legend reads "peak tension A 147.1 kN (1–2)".
void TChartPlot::NamePeaks() {
    PeakTension->setName(PeakName(QStringLiteral("peak tension"), RunName, TensionPeak, TensionAt));
    PeakCompression->setName(
        PeakName(QStringLiteral("peak compression"), RunName, CompressionPeak, CompressionAt));
}

// Draws a recording as run B over the lines of this plot, which become run A. The new lines take
// their axes, columns and extents from TimeLines and RouteLines, so the ranges cover both runs.
// The data is copied once: TakeSamples goes on adding to run A alone. Further calls return at
// once, as the plot has room for one second run.
void TChartPlot::AddSecondRun(const TChartRecorder& recorder) {
    if (Second)
        return;
    Second.emplace();
    RunName = QStringLiteral(" A");
    const QString secondName = QStringLiteral(" B");
    // The second run's pen: the first run's colour, darker, dashed.
    const auto secondPen = [](const QPen& first) {
        return LinePen(first.color().darker(SecondRunDarker), Qt::DashLine);
    };
    const TChartSeries& series = recorder.Series();
    const QVector<double> keys(series.Time.begin(), series.Time.end());
    for (const double t : keys)
        Time.Take(t);
    for (const TTimeLine& line : TimeLines) {
        QCPGraph* first = line.Graph;
        auto* graph = addGraph(first->keyAxis(), first->valueAxis());
        // The new name is made before the first line gets its own suffix; in the other order it
        // would read "traction A B".
        graph->setName(first->name() + secondName);
        first->setName(first->name() + RunName);
        graph->setPen(secondPen(first->pen()));
        graph->setAdaptiveSampling(true);
        graph->setLineStyle(first->lineStyle());
        const std::vector<double>& values = series.*line.Values;
        for (const double value : values)
            line.Extent->Take(value);
        graph->setData(keys, QVector<double>(values.begin(), values.end()), true);
        // A time line does not record its panel, so the legend is found by comparing the panels'
        // rects with the one its time axis belongs to.
        for (int i = 0; i < ChartPanelCount; ++i)
            if (Rects[static_cast<std::size_t>(i)] == first->keyAxis()->axisRect())
                graph->addToLegend(Legends[static_cast<std::size_t>(i)]);
        Second->TimeGraphs.push_back(graph);
    }
    for (const TRouteLine& line : RouteLines) {
        QCPCurve* first = line.Curve;
        auto* curve = new QCPCurve(first->keyAxis(), first->valueAxis());
        curve->setName(first->name() + secondName);
        first->setName(first->name() + RunName);
        curve->setPen(secondPen(first->pen()));
        curve->addToLegend(Legends[static_cast<std::size_t>(Index(TChartPanel::Route))]);
        // Stored first, because TakeRoutePoints notes the last point kept in the line itself. Each
        // run is thus thinned by its own last point.
        Second->RouteLines.push_back({curve, line.Values});
        TakeRoutePoints(Second->RouteLines.back(), series, 0);
    }
    for (std::size_t i = 0; i < series.Size(); ++i)
        RouteX.Take(series.Distance[i]);

    const TCouplingPeaks peaks = PeaksOf(recorder.Couplings());
    QCPAxisRect* couplings = Panel(TChartPanel::Couplings);
    const auto addPeaks = [&](const QCPGraph* first, const QVector<double>& values,
                              const QString& kind, double valueKN, std::size_t at) {
        const QColor colour = first->pen().color().darker(SecondRunDarker);
        auto* graph =
            addGraph(couplings->axis(QCPAxis::atBottom), couplings->axis(QCPAxis::atLeft));
        graph->setLineStyle(QCPGraph::lsNone);
        QCPScatterStyle style = first->scatterStyle();
        // The second run's markers are outlines, so that the first run's filled ones still show
        // through where both runs peak alike at the same coupling.
        style.setPen(QPen(colour, 1.5));
        style.setBrush(Qt::NoBrush);
        graph->setScatterStyle(style);
        graph->setPen(QPen(colour));
        graph->setData(peaks.Keys, values, true);
        graph->setName(PeakName(kind, secondName, valueKN, at));
        graph->addToLegend(Legends[static_cast<std::size_t>(Index(TChartPanel::Couplings))]);
        return graph;
    };
    Second->PeakTension = addPeaks(PeakTension, peaks.Tension, QStringLiteral("peak tension"),
                                   peaks.TensionKN, peaks.TensionAt);
    Second->PeakCompression =
        addPeaks(PeakCompression, peaks.Compression, QStringLiteral("peak compression"),
                 peaks.CompressionKN, peaks.CompressionAt);
    Second->TensionPeak = peaks.TensionKN;
    Second->CompressionPeak = peaks.CompressionKN;
    // The two trains may differ in length, so this count is kept apart from the first run's;
    // FitPanels takes the larger.
    Second->Couplings = static_cast<std::size_t>(peaks.Keys.size());
    // The bars of the present forces belong to the first run alone. The second run contributes its
    // peaks and gets no bars.
    CouplingBars->setName(CouplingBars->name() + RunName);
    NamePeaks();
    FitPanels();
}

// Gives every group that the mouse does not hold a range that fits its data, and leaves the held
// ones as the user set them. It runs after each change of the data, so it works from the extents
// and never walks through the samples. It sets ranges only and asks for no redraw.
void TChartPlot::FitPanels() {
    if (!Held[static_cast<std::size_t>(TGroup::Route)]) {
        QCPAxisRect* route = Panel(TChartPanel::Route);
        double hi = RouteX.Empty() ? 0.0 : RouteX.Hi;
        double lo = RouteX.Empty() ? 0.0 : std::min(RouteX.Lo, 0.0);
        // Limits and stops ahead of the vehicle count as well, so the route is in view from the
        // start and does not grow with each metre run.
        for (const TSpeedLimitStretch& stretch : Layout.SpeedLimits)
            hi = std::max(hi, stretch.ToX);
        for (const double stopX : Layout.StopPoints)
            hi = std::max(hi, stopX);
        const QCPRange x = Padded(lo, hi, 100.0);
        // The room on the left is cut off again, so the route begins at the panel's edge: 0 to
        // 1000 m is padded to -60 to 1060 and shown as 0 to 1060. A route of only 20 m is first
        // widened to -40 to 60 and ends up as 0 to 66.
        route->axis(QCPAxis::atBottom)->setRange(std::max(x.lower, lo), x.upper);
        const double speedHi = RouteSpeed.Empty() ? 0.0 : std::max(RouteSpeed.Hi, 0.0);
        const double speedLo = RouteSpeed.Empty() ? 0.0 : std::min(RouteSpeed.Lo, 0.0);
        route->axis(QCPAxis::atLeft)->setRange(Padded(speedLo, speedHi, 10.0));
    }
    if (!Held[static_cast<std::size_t>(TGroup::Time)]) {
        // At least one second is shown, starting no later than zero, so the axis has a width
        // before the first sample.
        const double end = Time.Empty() ? 1.0 : std::max(Time.Hi, 1.0);
        const double start = Time.Empty() ? 0.0 : std::min(Time.Lo, 0.0);
        // Setting one time axis is enough; LinkTimeAxes hands the range to the other two.
        Panel(TChartPanel::Forces)->axis(QCPAxis::atBottom)->setRange(start, end);
        // Zero is kept inside the range, so that heights can be compared by eye: forces of 20 to
        // 50 kN are fitted as 0 to 50, and shown from -3 to 53.
        const auto fit = [](QCPAxis* axis, const TExtent& extent, double minSpan) {
            const double lo = extent.Empty() ? 0.0 : std::min(extent.Lo, 0.0);
            const double hi = extent.Empty() ? 0.0 : std::max(extent.Hi, 0.0);
            axis->setRange(Padded(lo, hi, minSpan));
        };
        fit(Panel(TChartPanel::Forces)->axis(QCPAxis::atLeft), Force, 10.0);
        fit(Panel(TChartPanel::Pressures)->axis(QCPAxis::atLeft), Pressure, 0.1);
        fit(Panel(TChartPanel::Traction)->axis(QCPAxis::atLeft), Current, 10.0);
        // Steps get half a step of room on either side in place of a share of the range, so lines
        // on whole steps stay clear of the frame: steps 0 to 4 are shown from -0.5 to 4.5.
        const double topStep = Steps.Empty() ? 1.0 : std::max(Steps.Hi, 1.0);
        const double lowStep = Steps.Empty() ? 0.0 : std::min(Steps.Lo, 0.0);
        Panel(TChartPanel::Traction)
            ->axis(QCPAxis::atRight)
            ->setRange(lowStep - 0.5, topStep + 0.5);
    }
    if (!Held[static_cast<std::size_t>(TGroup::Couplings)]) {
        QCPAxisRect* couplings = Panel(TChartPanel::Couplings);
        const std::size_t count = Second ? std::max(Couplings, Second->Couplings) : Couplings;
        const double tension = Second ? std::max(TensionPeak, Second->TensionPeak) : TensionPeak;
        const double compression =
            Second ? std::min(CompressionPeak, Second->CompressionPeak) : CompressionPeak;
        // Bars stand on the whole numbers from 1, so ten couplings are shown from 0.4 to 10.6. A
        // train without couplings gets the room of one.
        couplings->axis(QCPAxis::atBottom)
            ->setRange(0.4, std::max(static_cast<double>(count), 1.0) + 0.6);
        // The compression is zero or less and the tension zero or more, so the zero line is in
        // view here without a further step.
        couplings->axis(QCPAxis::atLeft)->setRange(Padded(compression, tension, 2.0));
    }
}

// The answer is that of the whole group: after a drag in the forces panel, the pressures no longer
// follow the run either.
bool TChartPlot::Follows(TChartPanel panel) const {
    return !Held[static_cast<std::size_t>(GroupOf(panel))];
}

// Releases all groups and fits them at once, but does not redraw; the caller asks for the replot,
// as the double click does.
void TChartPlot::FollowRun() {
    Held = {};
    FitPanels();
}

// The rect is the area inside the axes, without the margins that hold tick labels and axis titles.
// A point there, on a panel's title or on a legend gives -1.
int TChartPlot::PanelAt(const QPoint& position) const {
    for (int i = 0; i < ChartPanelCount; ++i)
        if (Rects[static_cast<std::size_t>(i)]->rect().contains(position))
            return i;
    return -1;
}

// The wheel needs no remembered press: the panel under the pointer is the one being zoomed. A turn
// outside the panels holds nothing.
void TChartPlot::HoldPanelAt(const QPoint& position) {
    const int panel = PanelAt(position);
    if (panel >= 0)
        Held[static_cast<std::size_t>(GroupOf(static_cast<TChartPanel>(panel)))] = true;
}

// The name is checked before anything is drawn, so a wrong extension creates no file. A caller
// that writes under a temporary name uses the overload that takes the format.
bool TChartPlot::SaveFile(const QString& path, int width, int height, QString& error) {
    const std::optional<TChartFileFormat> format = ChartFileFormatOf(path.toStdString());
    if (!format) {
        error = QStringLiteral("%1: the name ends in none of .png, .svg and .pdf").arg(path);
        return false;
    }
    return SaveFile(path, *format, width, height, error);
}

bool TChartPlot::SaveFile(const QString& path, TChartFileFormat format, int width, int height,
                          QString& error) {
    // One missing side replaces both: 800 × 0 gives the widget's full size, not a width of 800
    // with the widget's height.
    if (width <= 0 || height <= 0) {
        width = this->width();
        height = this->height();
    }
    return SavePlotFile(*this, path, format, width, height, QStringLiteral("Quorind charts"),
                        error);
}
