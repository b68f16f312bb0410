// The characteristic curves' two panels: what each curve looks like, the markers and labels of
// the balancing speeds and the reference points, the ranges, and the file they are written to.
#include "chart_curves.h"

#include "chart_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A colour ties a curve to what is marked on it: Envelope also draws the model's crosses, Gradient
// the balancing marks, and Reference the deviation lines and their labels. Changing one recolours
// them all.
const QColor Envelope(20, 20, 20);
const QColor Row(125, 155, 200);
const QColor Dry(230, 120, 20);
const QColor Wet(40, 150, 210);
const QColor VehicleResistance(140, 86, 75);
const QColor TrainResistance(120, 70, 170);
const QColor Gradient(44, 150, 44);
const QColor Reference(214, 39, 40);

// The brake positions' colours, in turn.
const std::array<QColor, 8> BrakeColours{
    QColor(31, 119, 180),  QColor(255, 127, 14), QColor(44, 160, 44),   QColor(214, 39, 40),
    QColor(148, 103, 189), QColor(140, 86, 75),  QColor(227, 119, 194), QColor(110, 110, 110)};

// The room above the highest curve that sets a panel's range, as a share of it.
constexpr double RangeHeadroom = 0.08;
// The traction panel reaches at most this many times the envelope's highest effort.
constexpr double EnvelopeRoom = 2.0;

// Flat caps keep the dashes at their nominal length; Qt's default square cap would lengthen each
// one by the pen's width and narrow the gaps in the thicker dashed curves.
QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, width, style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

// The value of a curve at a speed, straight between its points; NaN outside them.
double ValueAt(const std::vector<std::pair<double, double>>& points, double speedKmh) {
    // Expects the points in ascending order of speed. With fewer than two points the loop does not
    // run and the result is NaN.
    for (std::size_t k = 1; k < points.size(); ++k) {
        const auto& [v0, f0] = points[k - 1];
        const auto& [v1, f1] = points[k];
        // Both ends count as inside, so a speed exactly on a point is answered by the earlier
        // segment. Between (0, 10) and (10, 30) a speed of 5 gives 10 + 20 * 5 / 10 = 20. Two
        // points at the same speed give the first one's value instead of a division by zero.
        if (speedKmh >= v0 && speedKmh <= v1)
            return v1 > v0 ? f0 + (f1 - f0) * (speedKmh - v0) / (v1 - v0) : f0;
    }
    return std::nan("");
}

// BuildTraction compares this text with the series' names letter by letter, so the two decimals
// must agree with how those names are written: 0.3 becomes "0.30".
std::string FrictionText(double friction) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", friction);
    return text;
}

// The length is tested first because the sizes are unsigned: for a text shorter than the ending
// the subtraction would wrap round and compare would throw.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Starts from zero and skips NaN and infinity, so an empty curve or one without a positive value
// yields 0. BuildBrakes reads that as a position that does not brake, and FitRanges as nothing to
// scale by.
double Highest(const std::vector<std::pair<double, double>>& points) {
    double highest = 0.0;
    for (const auto& point : points)
        if (std::isfinite(point.second))
            highest = std::max(highest, point.second);
    return highest;
}

// The train's running resistance at every curve speed, kN: the vehicle's alone without
// coaches.
std::vector<std::pair<double, double>> TrainResistanceKn(const TCharacteristics& curves) {
    std::vector<std::pair<double, double>> points;
    for (const TResistancePoint& r : curves.Resistance)
        points.emplace_back(r.SpeedKmh, (curves.CoachCount > 0 ? r.TrainN : r.VehicleN) / 1000.0);
    return points;
}

// The force of the train's weight on a rising gradient, kN.
double GradientForceKn(const TCharacteristics& curves, double perMille) {
    // The first division turns per mille into a ratio, the second newtons into kilonewtons. For
    // 100000 kg on 10 per mille that leaves Gravity times 1, about 9.8 kN with Gravity in m/s².
    return Gravity * curves.TrainMassKg * perMille / 1000.0 / 1000.0;
}

} // namespace

QString TCurvePlot::Title(TCurvePanel panel) {
    switch (panel) {
    case TCurvePanel::Traction:
        return QStringLiteral("Tractive effort at the rim, adhesion and running resistance");
    case TCurvePanel::Brakes:
        return QStringLiteral("Brake force of each train-brake position, pipe and cylinders "
                              "settled, dry rail");
    }
    // Reached only by a value outside the enumerators.
    return QString();
}

// The gradient is rounded to a whole number, so 10.2 and 10.4 per mille would get the same name in
// the legend.
QString TCurvePlot::GradientName(double perMille) {
    return QStringLiteral("train resistance + %1 per mille").arg(Number(perMille, 0));
}

// The order of the steps matters: the panels must exist before a curve is added to them, and
// Graphs must have its full length before the Build methods store into it by index.
TCurvePlot::TCurvePlot(const TCharacteristics& curves, const std::vector<TCurveMark>& reference,
                       QWidget* parent)
    : QCustomPlot(parent), Drawn(CurveSeries(curves)) {
    setObjectName(QStringLiteral("CurvePlot"));
    setBackground(Qt::white);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    // Each graph is entered by hand in the legend of its own panel, by AddCurve or AddMarkers;
    // adding them automatically would aim at the plot's default legend, which is removed below.
    setAutoAddPlottableToLegend(false);

    // The plot's built-in axes and legend are deleted along with it, so everything below must go
    // through Panel and Legend, not through xAxis, yAxis or legend.
    plotLayout()->clear(); // the default panel and legend go; both panels are laid out here
    plotLayout()->setRowSpacing(2);
    plotLayout()->setColumnSpacing(4);

    QString train = QString::fromStdString(curves.TypeName);
    if (curves.CoachCount > 0)
        train += QStringLiteral(" + %1 x %2")
                     .arg(curves.CoachCount)
                     .arg(QString::fromStdString(curves.CoachTypeName));
    QFont headFont = font();
    headFont.setPointSize(12);
    headFont.setBold(true);
    // The three texts are filled in by one call, so a percent sign followed by a digit in a type
    // name is not mistaken for a further place to fill.
    plotLayout()->addElement(
        0, 0,
        new QCPTextElement(this,
                           QStringLiteral("%1, %2 t, %3 V: characteristic curves")
                               .arg(train, Number(curves.TrainMassKg / 1000.0, 1),
                                    Number(curves.Settings.SupplyVoltage, 0)),
                           headFont));
    // QCustomPlot accepts only stretch factors above zero, so a tiny one stands for none and the
    // heading takes no more height than it needs.
    plotLayout()->setRowStretchFactor(0, 0.001);

    // Both panels receive the same margin group, through which QCustomPlot can keep their sides
    // aligned, so that equal speeds stand above each other.
    auto* margins = new QCPMarginGroup(this);
    AddPanel(1, TCurvePanel::Traction, QStringLiteral("force at the rim (kN)"), margins);
    AddPanel(3, TCurvePanel::Brakes, QStringLiteral("brake force (kN)"), margins);
    // Of the height these two rows share, traction gets 1.7 / 2.7, about 63 percent, and the
    // brakes the rest.
    plotLayout()->setRowStretchFactor(2, 1.7);
    plotLayout()->setRowStretchFactor(4, 1.0);
    plotLayout()->setColumnStretchFactor(0, 1.0);
    plotLayout()->setColumnStretchFactor(1, 0.001);

    // Graphs[k] belongs to Drawn[k]; an entry stays null until the Build method that handles its
    // kind fills it.
    Graphs.assign(Drawn.size(), nullptr);
    BuildTraction(curves, reference);
    BuildBrakes(curves);
    FitRanges(curves, reference);
}

QCPAxisRect* TCurvePlot::AddPanel(int row, TCurvePanel panel, const QString& yLabel,
                                  QCPMarginGroup* margins) {
    const TPlotPanel added =
        AddTitledPanel(*this, row, Title(panel), QStringLiteral("speed (km/h)"), yLabel, margins);
    QCPAxisRect* rect = added.Rect;
    QCPLegend* legend = added.Legend;
    // Speeds and forces are read off the curves, so the finer grid shows too.
    for (QCPAxis* axis : {rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft)}) {
        // Pen width 0 is Qt's cosmetic pen: one pixel wide at whatever scale.
        axis->grid()->setSubGridVisible(true);
        axis->grid()->setSubGridPen(QPen(QColor(235, 235, 235), 0, Qt::DotLine));
    }

    // From here on Panel and Legend can find this panel; AddCurve, AddMarkers and AddLabel depend
    // on it.
    Rects[Index(panel)] = rect;
    Legends[Index(panel)] = legend;
    return rect;
}

QCPGraph* TCurvePlot::AddCurve(TCurvePanel panel, const QString& name,
                               const std::vector<std::pair<double, double>>& points,
                               const QPen& pen, bool inLegend) {
    QCPAxisRect* rect = Panel(panel);
    QCPGraph* graph = addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    graph->setName(name);
    graph->setPen(pen);
    QVector<double> speeds;
    QVector<double> forces;
    speeds.reserve(static_cast<int>(points.size()));
    forces.reserve(static_cast<int>(points.size()));
    for (const auto& [speed, force] : points) {
        speeds.append(speed);
        forces.append(force);
    }
    // The last argument promises that the speeds are already ascending, and QCustomPlot then does
    // not sort them. Points in another order would be drawn wrongly.
    graph->setData(speeds, forces, true);
    if (inLegend)
        graph->addToLegend(Legend(panel));
    return graph;
}

// The graph starts empty but enters the legend at once, so callers create it only when they have a
// marker to put in it.
QCPGraph* TCurvePlot::AddMarkers(TCurvePanel panel, const QString& name,
                                 const QCPScatterStyle& style) {
    QCPAxisRect* rect = Panel(panel);
    QCPGraph* graph = addGraph(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    graph->setName(name);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(style);
    graph->addToLegend(Legend(panel));
    return graph;
}

QCPItemText* TCurvePlot::AddLabel(TCurvePanel panel, double speedKmh, double forceKn,
                                  const QString& text, Qt::Alignment alignment,
                                  const QColor& colour) {
    QCPAxisRect* rect = Panel(panel);
    // The plot takes ownership of the item on construction; nobody deletes it by hand.
    auto* label = new QCPItemText(this);
    label->setClipAxisRect(rect);
    // Tied to the panel's axes, the label follows its point when the user drags or zooms.
    label->position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
    label->position->setCoords(speedKmh, forceKn);
    // The alignment names the part of the text box that sits on the point: left and bottom put the
    // text above and to the right of it.
    label->setPositionAlignment(alignment);
    label->setText(text);
    label->setColor(colour);
    label->setPadding(QMargins(4, 2, 4, 2));
    QFont labelFont = font();
    labelFont.setPointSize(8);
    label->setFont(labelFont);
    return label;
}

void TCurvePlot::BuildTraction(const TCharacteristics& curves,
                               const std::vector<TCurveMark>& reference) {
    const std::string dry = "adhesion " + FrictionText(curves.Settings.DryFriction);
    const std::string ownResistance = "resistance " + curves.TypeName;
    // The rows and field steps are many: one entry without data stands for them all.
    bool rowsInLegend = false;
    for (std::size_t k = 0; k < Drawn.size(); ++k) {
        const TCurveSeries& s = Drawn[k];
        const QString name = QString::fromStdString(s.Name);
        switch (s.Kind) {
        case TCurveKind::Traction:
            if (!rowsInLegend) {
                AddCurve(TCurvePanel::Traction, QStringLiteral("resistor rows and field steps"), {},
                         Pen(Row, 1.0));
                rowsInLegend = true;
            }
            Graphs[k] = AddCurve(TCurvePanel::Traction, name, s.Points, Pen(Row, 1.0), false);
            break;
        case TCurveKind::Relay:
            Graphs[k] =
                AddCurve(TCurvePanel::Traction, QStringLiteral("relay automation (envelope)"),
                         s.Points, Pen(Envelope, 2.6));
            break;
        case TCurveKind::Adhesion: {
            // Every adhesion curve whose name is not exactly the dry one's is labelled wet.
            const bool isDry = s.Name == dry;
            Graphs[k] = AddCurve(TCurvePanel::Traction,
                                 name + (isDry ? QStringLiteral(", dry") : QStringLiteral(", wet")),
                                 s.Points, Pen(isDry ? Dry : Wet, 1.6, Qt::DashLine));
            break;
        }
        case TCurveKind::Resistance: {
            // The vehicle's own curve is recognised by its full name; any other resistance curve
            // is taken for the whole train's.
            const bool own = s.Name == ownResistance;
            QString label = name;
            if (!own)
                label = QStringLiteral("resistance of the train");
            Graphs[k] = AddCurve(TCurvePanel::Traction, label, s.Points,
                                 Pen(own ? VehicleResistance : TrainResistance, 1.6));
            break;
        }
        case TCurveKind::Brake:
            break; // the second panel's
        }
    }
    // Added after the loop, the gradients and then the reference marks are painted over the curves
    // of the series.
    BuildGradients(curves);
    BuildReference(reference);
}

void TCurvePlot::BuildGradients(const TCharacteristics& curves) {
    const std::vector<std::pair<double, double>> resistance = TrainResistanceKn(curves);
    const double top = curves.Settings.TopSpeedKmh;
    // Only the first gradient gets the dash-dot pen; all later ones share the darker dash-dot-dot
    // one, so a third could be told from the second only by its place.
    int dash = 0;
    for (const double perMille : GradientsPerMille) {
        std::vector<std::pair<double, double>> points;
        // The weight's share does not depend on speed, so each gradient's curve is the resistance
        // curve shifted up by a constant.
        const double weight = GradientForceKn(curves, perMille);
        for (const auto& [speed, force] : resistance)
            points.emplace_back(speed, force + weight);
        AddCurve(TCurvePanel::Traction, GradientName(perMille), points,
                 dash++ == 0 ? Pen(Gradient, 1.4, Qt::DashDotLine)
                             : Pen(Gradient.darker(140), 1.4, Qt::DashDotDotLine));
    }

    // Where the full effort falls to resistance and gradient: on level track and on each
    // gradient drawn.
    const std::vector<TBalancingSpeed>& balancing =
        curves.TrainBalancing.empty() ? curves.VehicleBalancing : curves.TrainBalancing;
    // Created with the first mark that is drawn, so that the legend has no entry for marks that do
    // not appear.
    QCPGraph* marks = nullptr;
    for (const TBalancingSpeed& b : balancing) {
        // Level track has no gradient curve of its own: its mark lies on the resistance curve.
        // Other gradients are compared exactly, so they must carry the very values of
        // GradientsPerMille.
        const bool drawn = b.GradientPerMille == 0.0 ||
                           std::find(GradientsPerMille.begin(), GradientsPerMille.end(),
                                     b.GradientPerMille) != GradientsPerMille.end();
        // No speed means there is no balance to mark; one above the top speed would lie beyond the
        // panel's right edge.
        if (!drawn || !b.SpeedKmh || *b.SpeedKmh > top)
            continue;
        // The same sum as the gradient's curve, so the mark sits on the line. It is NaN if the
        // speed lies outside the resistance points.
        const double force =
            ValueAt(resistance, *b.SpeedKmh) + GradientForceKn(curves, b.GradientPerMille);
        if (marks == nullptr)
            marks = AddMarkers(TCurvePanel::Traction, BalancingName(),
                               QCPScatterStyle(QCPScatterStyle::ssDiamond, Gradient, Gradient, 9));
        marks->addData(*b.SpeedKmh, force);
        AddLabel(TCurvePanel::Traction, *b.SpeedKmh, force,
                 QStringLiteral("%1 km/h").arg(Number(*b.SpeedKmh, 1)),
                 Qt::AlignLeft | Qt::AlignBottom, Gradient.darker(130));
    }
}

void TCurvePlot::BuildReference(const std::vector<TCurveMark>& reference) {
    if (reference.empty())
        return;
    QCPGraph* points =
        AddMarkers(TCurvePanel::Traction, ReferenceName(),
                   QCPScatterStyle(QCPScatterStyle::ssCircle, Pen(Reference, 2.0), Qt::white, 10));
    QCPGraph* model = nullptr;
    QCPAxisRect* rect = Panel(TCurvePanel::Traction);
    for (const TCurveMark& mark : reference) {
        points->addData(mark.SpeedKmh, mark.ForceKn);
        QString text = QStringLiteral("%1 kN at %2 km/h")
                           .arg(Number(mark.ForceKn, 0), Number(mark.SpeedKmh, 1));
        // A reference without a model effort keeps its circle and plain label, with no cross, line
        // or percentage.
        if (mark.ModelKn) {
            if (model == nullptr)
                model = AddMarkers(
                    TCurvePanel::Traction, ModelAtReferenceName(),
                    QCPScatterStyle(QCPScatterStyle::ssCross, Pen(Envelope, 1.6), Qt::NoBrush, 9));
            model->addData(mark.SpeedKmh, *mark.ModelKn);
            // The deviation: a line from the reference to the model's effort, and its share.
            auto* deviation = new QCPItemLine(this);
            deviation->setClipAxisRect(rect);
            // Both ends need the panel's axes, since an item's positions do not take them from its
            // clip rectangle.
            for (QCPItemPosition* end : {deviation->start, deviation->end})
                end->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
            deviation->start->setCoords(mark.SpeedKmh, mark.ForceKn);
            deviation->end->setCoords(mark.SpeedKmh, *mark.ModelKn);
            deviation->setPen(Pen(Reference, 2.0));
            text += QStringLiteral(": model %1 kN").arg(Number(*mark.ModelKn, 1));
            // The share is relative to the reference, so a reference of zero has none.
            if (mark.ForceKn > 0.0) {
                // A reference of 200 kN and a model of 210 kN give +5.0 percent; 190 kN gives
                // -5.0. Only the plus has to be added, as the number brings its own minus.
                const double share = 100.0 * (*mark.ModelKn - mark.ForceKn) / mark.ForceKn;
                text +=
                    QStringLiteral(", %1%2 %").arg(share >= 0.0 ? "+" : "").arg(Number(share, 1));
            }
        }
        // The label goes above the higher of the two marks, clear of the line between them.
        const double top = mark.ModelKn ? std::max(mark.ForceKn, *mark.ModelKn) : mark.ForceKn;
        AddLabel(TCurvePanel::Traction, mark.SpeedKmh, top, text, Qt::AlignLeft | Qt::AlignBottom,
                 Reference)
            ->setPadding(QMargins(6, 2, 4, 14));
    }
}

void TCurvePlot::BuildBrakes(const TCharacteristics& curves) {
    // Each position's vehicle curve (dashed) is followed by its train's (solid), in one colour.
    std::size_t position = 0;
    // True until a curve that brakes has been seen, so that the first braking position takes the
    // first colour instead of moving on to the second.
    bool first = true;
    for (std::size_t k = 0; k < Drawn.size(); ++k) {
        const TCurveSeries& s = Drawn[k];
        if (s.Kind != TCurveKind::Brake)
            continue;
        // The ending is six characters long, the number cut from the name below; the two must
        // change together.
        const bool train = EndsWith(s.Name, " train");
        const bool brakes = Highest(s.Points) > 0.0;
        // Only a braking vehicle curve moves on to the next colour. Release, then two braking
        // positions with vehicle and train curves each, give the indices 0, 0, 0, 1, 1; a ninth
        // braking position starts the colours again.
        if (!train && brakes && !first)
            ++position;
        first = first && !brakes;
        const QColor& colour = BrakeColours[position % BrakeColours.size()];
        QString label =
            QString::fromStdString(train ? s.Name.substr(0, s.Name.size() - 6) : s.Name);
        label += train ? QStringLiteral(", train")
                       : QStringLiteral(", %1").arg(QString::fromStdString(curves.TypeName));
        // A position that brakes nothing (release, running) is drawn on the axis, unnamed.
        Graphs[k] =
            AddCurve(TCurvePanel::Brakes, label, s.Points,
                     Pen(colour, train ? 1.8 : 1.3, train ? Qt::SolidLine : Qt::DashLine), brakes);
    }
}

void TCurvePlot::FitRanges(const TCharacteristics& curves,
                           const std::vector<TCurveMark>& reference) {
    // Without a top speed the axis still needs a width above zero.
    const double top = curves.Settings.TopSpeedKmh > 0.0 ? curves.Settings.TopSpeedKmh : 1.0;
    // The traction panel shows the envelope and the reference with room above them for the
    // adhesion limits; rows that rise above it at low speed (where the overload relay trips) and
    // the dry limit at rest run out of it.
    double envelope = 0.0;
    // The highest adhesion or resistance value. The gradient curves and balancing marks are not in
    // Drawn and so do not widen the range.
    double others = 0.0;
    double brake = 0.0;
    for (const TCurveSeries& s : Drawn) {
        if (s.Kind == TCurveKind::Brake)
            brake = std::max(brake, Highest(s.Points));
        else if (s.Kind == TCurveKind::Relay)
            envelope = std::max(envelope, Highest(s.Points));
        else if (s.Kind != TCurveKind::Traction)
            others = std::max(others, Highest(s.Points));
    }
    for (const TCurveMark& mark : reference)
        envelope = std::max({envelope, mark.ForceKn, mark.ModelKn.value_or(0.0)});
    // With an envelope of 300 kN, others reaching 900 are cut to 600, while 400 stays 400; 200 is
    // raised to 300 by the next step, so the envelope always fits. Without an envelope the others
    // decide alone.
    double traction = envelope > 0.0 ? std::min(others, EnvelopeRoom * envelope) : others;
    traction = std::max(traction, envelope);
    if (traction <= 0.0)
        traction = 1.0;
    if (brake <= 0.0)
        brake = 1.0;
    for (const auto& [panel, highest] : {std::make_pair(TCurvePanel::Traction, traction),
                                         std::make_pair(TCurvePanel::Brakes, brake)}) {
        QCPAxisRect* rect = Panel(panel);
        // A little room left of rest, so that a marker there shows whole.
        rect->axis(QCPAxis::atBottom)->setRange(-0.01 * top, top);
        QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
        // A top speed of 150 km/h still gets ticks every 10, 160 every 20, which keeps the numbers
        // from crowding.
        ticker->setTickStep(top > 150.0 ? 20.0 : 10.0);
        rect->axis(QCPAxis::atBottom)->setTicker(ticker);
        // A highest value of 600 kN gives an axis up to 648.
        rect->axis(QCPAxis::atLeft)->setRange(0.0, highest * (1.0 + RangeHeadroom));
    }
}

bool TCurvePlot::SaveFile(const QString& path, TChartFileFormat format, int width, int height,
                          QString& error) {
    // One missing measure discards both: 1200 by 0 is saved at the widget's present size, not 1200
    // wide. The parameters hide the widget's own width and height, hence the explicit this.
    if (width <= 0 || height <= 0) {
        width = this->width();
        height = this->height();
    }
    return SavePlotFile(*this, path, format, width, height,
                        QStringLiteral("Quorind characteristic curves"), error);
}
