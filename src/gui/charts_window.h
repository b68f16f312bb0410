// The charts window beside the bench window: the five panels of the run, fed from the bench's
// readings after every tick and redrawn a few times a second, with a button that saves them.
#pragma once

#include "bench.h"
#include "chart_plot.h"
#include "chart_recorder.h"

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <utility>

class QLabel;
class QPushButton;
class QShowEvent;

class TChartsWindow : public QWidget {
    Q_OBJECT

public:
    // The charts of the bench's run, on the bench's track.
    explicit TChartsWindow(const TBench& bench, QWidget* parent = nullptr);

    // The panels are redrawn after this many ticks, so that drawing takes a small share of
    // the 20 ms a tick has.
    static constexpr int RedrawEveryTicks = 5;

    // After a tick of the bench: records its readings, and every RedrawEveryTicks ticks takes
    // them into the panels and redraws them (while the window is shown).
    void AfterTick();
    // Records one sample of readings; the next redraw shows it.
    void Record(const TBenchReadings& readings);
    // Takes every recorded sample into the panels and redraws them.
    void Redraw();

    // "Save": asks for a file and writes the panels there as they are on the screen.
    void SaveClick();
    // Writes the panels to a PNG, SVG or PDF file as they are on the screen; false, after
    // telling the operator why, when that fails.
    bool SavePanels(const QString& path);

    // The file choice of "Save" (an empty text for Cancel) and the messages for the operator;
    // a test replaces them, as it does the bench window's.
    std::function<QString()> ChooseSaveFile;
    std::function<void(const QString& message)> ShowMessage;

    const TChartRecorder& Recorder() const { return Samples; }
    int Redraws() const { return RedrawCount; }

    TChartPlot* Plot = nullptr;
    QPushButton* SaveButton = nullptr;
    QLabel* Status = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString ChooseWithDialog();
    void ShowStatus();

    const TBench& Bench;
    TChartRecorder Samples;
    int TicksSinceRedraw = 0;
    int RedrawCount = 0;
    QElapsedTimer Clock; // wall time since the window was made
    // (wall, simulated) seconds at the redraws of the last few seconds, for how the simulated
    // time keeps up with the wall clock now.
    std::deque<std::pair<double, double>> Pace;
};
