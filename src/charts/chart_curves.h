// A vehicle's characteristic curves drawn with QCustomPlot, in two panels over speed: the
// tractive effort at the rim on every resistor row and field-shunt step with the relay
// automation's envelope, the adhesion limits, the running resistance of the vehicle and the
// train and on rising gradients, with the balancing speeds and the points of a published curve;
// and the brake force of every train-brake position. Every curve is one of CurveSeries, drawn
// as it is.
#pragma once

#include "characteristics.h"
#include "chart_drawing.h"
#include "chart_save.h"

#include <qcustomplot.h>

#include <QString>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

// The panels, top to bottom.
enum class TCurvePanel : int { Traction, Brakes };
constexpr int CurvePanelCount = 2;

class TCurvePlot : public QCustomPlot {
public:
    // The curves of the characteristics, with the reference points as markers.
    explicit TCurvePlot(const TCharacteristics& curves,
                        const std::vector<TCurveMark>& reference = {}, QWidget* parent = nullptr);

    // Writes the panels to path in the format given, width × height pixels (0: the widget's
    // size). False, with the reason in error, when the file cannot be written.
    bool SaveFile(const QString& path, TChartFileFormat format, int width, int height,
                  QString& error);

    // The size of a file, px.
    static constexpr int FileWidth = 1200;
    static constexpr int FileHeight = 1400;

    // The rising gradients whose force is drawn on top of the train's resistance, per mille.
    static constexpr std::array<double, 2> GradientsPerMille{10.0, 20.0};

    // The title above each panel.
    static QString Title(TCurvePanel panel);
    // The name of the curve of resistance and gradient (the train's, or the vehicle's alone).
    static QString GradientName(double perMille);
    // The names of the marker graphs.
    static QString ReferenceName() { return QStringLiteral("reference points"); }
    static QString ModelAtReferenceName() { return QStringLiteral("model at reference speeds"); }
    static QString BalancingName() { return QStringLiteral("balancing speeds"); }

    QCPAxisRect* Panel(TCurvePanel panel) const { return Rects[Index(panel)]; }
    QCPLegend* Legend(TCurvePanel panel) const { return Legends[Index(panel)]; }

    // The curves drawn, as CurveSeries gave them, and the graph that draws each of them, in
    // the same order.
    const std::vector<TCurveSeries>& Series() const { return Drawn; }
    QCPGraph* SeriesGraph(std::size_t index) const { return Graphs.at(index); }

private:
    static std::size_t Index(TCurvePanel panel) { return static_cast<std::size_t>(panel); }

    QCPAxisRect* AddPanel(int row, TCurvePanel panel, const QString& yLabel,
                          QCPMarginGroup* margins);
    QCPGraph* AddCurve(TCurvePanel panel, const QString& name,
                       const std::vector<std::pair<double, double>>& points, const QPen& pen,
                       bool inLegend = true);
    QCPGraph* AddMarkers(TCurvePanel panel, const QString& name, const QCPScatterStyle& style);
    QCPItemText* AddLabel(TCurvePanel panel, double speedKmh, double forceKn, const QString& text,
                          Qt::Alignment alignment, const QColor& colour);
    void BuildTraction(const TCharacteristics& curves, const std::vector<TCurveMark>& reference);
    void BuildGradients(const TCharacteristics& curves);
    void BuildReference(const std::vector<TCurveMark>& reference);
    void BuildBrakes(const TCharacteristics& curves);
    void FitRanges(const TCharacteristics& curves, const std::vector<TCurveMark>& reference);

    std::vector<TCurveSeries> Drawn;
    std::vector<QCPGraph*> Graphs; // by Drawn's index
    std::array<QCPAxisRect*, CurvePanelCount> Rects{};
    std::array<QCPLegend*, CurvePanelCount> Legends{};
};
