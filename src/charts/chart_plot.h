// The five panels of a run drawn with QCustomPlot: the speed and the driver's target over the
// route with the track's limits and stops, the leading vehicle's forces, its pressures, its motor
// current with the controller steps, and the coupler forces along the train now. The same widget
// serves the charts window and the files a headless run writes; it needs no window of its own.
#pragma once

#include "chart_recorder.h"
#include "chart_save.h"
#include "track.h"

#include <qcustomplot.h>

#include <QPoint>
#include <QString>

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// The panels, top to bottom.
enum class TChartPanel : int { Route, Forces, Pressures, Traction, Couplings };
constexpr int ChartPanelCount = 5;

class TChartPlot : public QCustomPlot {
    Q_OBJECT

public:
    // The panels drawn on the given track's limits and stops, empty until samples come.
    explicit TChartPlot(const TTrackLayout& layout, QWidget* parent = nullptr);

    // Takes the samples the recorder gained since the last call and its coupler forces now, and
    // fits every panel that follows the run to the whole run. Draws nothing; replot() does. A
    // recorder that holds fewer samples than were taken (cleared for a new run) starts the
    // panels afresh.
    void TakeSamples(const TChartRecorder& recorder);

    // Draws a second run over the first for a comparison: its speed and target over the route
    // and its lines over time, each in a darker shade of its first-run colour and dashed, and
    // its coupler peaks as open markers. The legends then name the first run's lines "… A" and
    // the second's "… B"; without a second run the plot is drawn as ever. The second run is
    // taken whole, once; when the first starts afresh (a cleared recorder) it goes too.
    void AddSecondRun(const TChartRecorder& recorder);

    // Shows the whole run again in every panel after a zoom or a pan; the operator's
    // double-click does the same.
    void FollowRun();
    // Whether the panel fits itself to the run, false after the operator zoomed or panned it.
    bool Follows(TChartPanel panel) const;

    // Writes the panels to a file of the format its extension names, width × height pixels
    // (0: the widget's size), PDF pages with a point per pixel. False when the name has no such
    // extension or the file cannot be written, with the reason in error.
    bool SaveFile(const QString& path, int width, int height, QString& error);
    // The same in the format given, whatever the name: for a file written under a temporary
    // name.
    bool SaveFile(const QString& path, TChartFileFormat format, int width, int height,
                  QString& error);

    // The size of a file from a headless run, px.
    static constexpr int FileWidth = 1200;
    static constexpr int FileHeight = 1500;

    // The title above each panel, as the window and the files show it.
    static QString Title(TChartPanel panel);

    QCPAxisRect* Panel(TChartPanel panel) const { return Rects[Index(panel)]; }
    std::size_t SamplesTaken() const { return Taken; }
    // The points of the route's speed curve: the samples that moved it on, so that a train
    // standing still adds none.
    int RoutePoints() const;

private:
    // The lowest and highest finite value seen.
    struct TExtent {
        double Lo = std::numeric_limits<double>::infinity();
        double Hi = -std::numeric_limits<double>::infinity();
        void Take(double value);
        bool Empty() const { return Lo > Hi; }
    };
    // A time series drawn on a panel, with the extent of the axis it is drawn against.
    struct TTimeLine {
        QCPGraph* Graph;
        std::vector<double> TChartSeries::*Values;
        TExtent* Extent;
    };
    // A series over the route, keeping only the samples that move it on.
    struct TRouteLine {
        QCPCurve* Curve;
        std::vector<double> TChartSeries::*Values;
        double LastX = std::numeric_limits<double>::quiet_NaN();
        double LastValue = std::numeric_limits<double>::quiet_NaN();
    };
    // The lines of the second run, drawn whole when it is added.
    struct TSecondRun {
        std::vector<QCPGraph*> TimeGraphs;
        std::vector<TRouteLine> RouteLines;
        QCPGraph* PeakTension = nullptr;
        QCPGraph* PeakCompression = nullptr;
        double TensionPeak = 0.0, CompressionPeak = 0.0; // kN, as for the first run
        std::size_t Couplings = 0;
    };
    // Which panels move together: the route, the three over time, the couplings.
    enum class TGroup : int { Route, Time, Couplings };

    static int Index(TChartPanel panel) { return static_cast<int>(panel); }
    static TGroup GroupOf(TChartPanel panel);

    QCPAxisRect* AddPanel(TChartPanel panel, const QString& xLabel, const QString& yLabel,
                          QCPMarginGroup* margins);
    QCPGraph* AddTimeLine(TChartPanel panel, const QString& name, const QColor& colour,
                          std::vector<double> TChartSeries::*values, TExtent* extent,
                          bool onRightAxis = false);
    void AddRouteLine(const QString& name, const QColor& colour,
                      std::vector<double> TChartSeries::*values);
    void BuildRoutePanel();
    void BuildTimePanels();
    void BuildCouplingPanel();
    void LinkTimeAxes();
    void ClearSamples();
    void TakeRoutePoints(const TChartSeries& series, std::size_t from);
    void TakeRoutePoints(TRouteLine& line, const TChartSeries& series, std::size_t from);
    void TakeCouplings(const TCouplingForces& forces);
    void NamePeaks();
    void FitPanels();
    int PanelAt(const QPoint& position) const; // the panel there, -1 for none
    void HoldPanelAt(const QPoint& position);

    TTrackLayout Layout;
    std::array<QCPAxisRect*, ChartPanelCount> Rects{};
    std::array<QCPLegend*, ChartPanelCount> Legends{};
    std::vector<TTimeLine> TimeLines;
    std::vector<TRouteLine> RouteLines;
    QCPBars* CouplingBars = nullptr;
    QCPGraph* PeakTension = nullptr;
    QCPGraph* PeakCompression = nullptr;
    std::optional<TSecondRun> Second;
    QSharedPointer<QCPAxisTickerText> CouplingTicker;
    std::size_t Couplings = 0;
    double TensionPeak = 0.0;                     // kN, the largest of the run at any coupling
    double CompressionPeak = 0.0;                 // kN, as a value <= 0
    std::size_t TensionAt = 0, CompressionAt = 0; // the couplings of the peaks, 1 the first
    QString RunName; // " A" once a second run is drawn, after the name of each line of the first

    TExtent RouteX, RouteSpeed, Force, Pressure, Current, Steps, Time;
    std::size_t Taken = 0;
    std::array<bool, 3> Held{}; // by TGroup: the operator zoomed or panned it
    int PressedPanel = -1;      // the panel under the last mouse press
};
