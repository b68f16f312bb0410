// The charts window: the panels, the status line and "Save".
#include "charts_window.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The status line's pace of the simulated time is taken over this much wall time, s.
constexpr double PaceWindow = 5.0;

// The file kinds "Save" offers, with the extension a name without one gets.
struct TSaveFilter {
    const char* Filter;
    const char* Extension;
};
// The first entry is the dialog's initial choice. ChooseWithDialog compares the chosen filter with
// these texts to find the extension.
const TSaveFilter SaveFilters[] = {
    {"PNG image (*.png)", ".png"},
    {"SVG drawing (*.svg)", ".svg"},
    {"PDF document (*.pdf)", ".pdf"},
};

} // namespace

// Keeps a reference to the bench, which must outlive the window. The widgets made here are
// children of the window, and Qt deletes them with it.
TChartsWindow::TChartsWindow(const TBench& bench, QWidget* parent) : QWidget(parent), Bench(bench) {
    setObjectName(QStringLiteral("Charts"));
    setWindowTitle(QStringLiteral("Quorind charts"));

    Plot = new TChartPlot(Bench.Track().Layout(), this);
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    SaveButton = new QPushButton(QStringLiteral("Save…"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setToolTip(QStringLiteral("Save the panels as they are shown: PNG, SVG or PDF"));
    connect(SaveButton, &QPushButton::clicked, this, &TChartsWindow::SaveClick);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Status, 1);
    bottom->addWidget(SaveButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(Plot, 1);
    layout->addLayout(bottom);

    Clock.start();
    // SaveClick and SavePanels call through these two members, so replacing them later also
    // changes what the button does.
    ChooseSaveFile = [this] { return ChooseWithDialog(); };
    ShowMessage = [this](const QString& message) {
        QMessageBox::warning(this, windowTitle(), message);
    };
    ShowStatus();
}

void TChartsWindow::AfterTick() {
    Record(Bench.Readings);
    // The count goes on while the window is hidden, as the increment comes before the visibility
    // test; samples are recorded then too. Redraw sets it back to 0.
    if (++TicksSinceRedraw >= RedrawEveryTicks && isVisible())
        Redraw();
}

void TChartsWindow::Record(const TBenchReadings& readings) {
    Samples.Append(readings);
}

void TChartsWindow::Redraw() {
    TicksSinceRedraw = 0;
    ++RedrawCount;
    Plot->TakeSamples(Samples);
    // Queued for the next pass of the event loop, so several requests before it end in one
    // drawing.
    Plot->replot(QCustomPlot::rpQueuedReplot);
    ShowStatus();
}

void TChartsWindow::ShowStatus() {
    const TChartSeries& series = Samples.Series();
    QString text;
    if (series.Size() == 0) {
        text = QStringLiteral("No samples yet: the charts follow the run from Start on.");
    } else {
        // How the simulated time keeps up with the wall clock over the last few seconds.
        const double wall = static_cast<double>(Clock.nsecsElapsed()) / 1e9;
        Pace.emplace_back(wall, series.Time.back());
        // Drops the front while the entry after it is already 5 s old. With entries at 0, 1, … 6 s
        // and wall at 6, the entry at 0 goes and 1 becomes the front, a span of 5 s.
        while (Pace.size() > 2 && wall - Pace[1].first >= PaceWindow)
            Pace.pop_front();
        text = QStringLiteral("%1 s simulated").arg(series.Time.back(), 0, 'f', 2);
        const double span = wall - Pace.front().first;
        // Below 1 s of span no pace is shown, which also keeps the divisor away from 0. 4 s
        // simulated over 5 s of wall time shows as 0.80.
        if (span >= 1.0)
            text += QStringLiteral(", %1 × real time")
                        .arg((series.Time.back() - Pace.front().second) / span, 0, 'f', 2);
    }
    text += QStringLiteral("   ·   drag to pan, wheel to zoom, double-click for the whole run");
    Status->setText(text);
}

QString TChartsWindow::ChooseWithDialog() {
    QStringList filters;
    for (const TSaveFilter& filter : SaveFilters)
        filters << QLatin1String(filter.Filter);
    QString selected = filters.front();
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save the charts"),
                                                QStringLiteral("charts.png"),
                                                filters.join(QStringLiteral(";;")), &selected);
    // Cancel gives an empty path, returned as it is. A name with any suffix is kept, so "run.v2"
    // stays, while "run" with the SVG filter becomes "run.svg".
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    for (const TSaveFilter& filter : SaveFilters)
        if (selected == QLatin1String(filter.Filter))
            return path + QLatin1String(filter.Extension);
    return path;
}

void TChartsWindow::SaveClick() {
    const QString path = ChooseSaveFile();
    if (!path.isEmpty())
        SavePanels(path);
}

bool TChartsWindow::SavePanels(const QString& path) {
    // Brings in the samples of the ticks since the last redraw, which the panels do not hold yet.
    Plot->TakeSamples(Samples);
    QString error;
    if (Plot->SaveFile(path, 0, 0, error))
        return true;
    ShowMessage(QStringLiteral("The charts were not saved: %1.").arg(error));
    return false;
}

// AfterTick leaves a hidden window undrawn, so showing it must redraw at once to bring in what was
// recorded meanwhile.
void TChartsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Redraw();
}
