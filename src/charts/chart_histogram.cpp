// Histograms of a figure over many runs.
#include "chart_histogram.h"

#include "chart_panel.h"

#include <algorithm>
#include <cmath>

namespace {

// Clears the plot's layout and stacks one panel per histogram under a heading, with bars made from
// the counts of HistogramBins. The heading takes row 0 and a panel takes two rows, so the row
// counter starts at 1 and moves by two. The stretch factors leave nearly all the height to the
// axes and nearly all the width to their column.
constexpr double RangeHeadroom = 0.1; // above the tallest bar

} // namespace

void BuildHistogramPlot(QCustomPlot& plot, const std::vector<THistogram>& histograms,
                        const QString& title) {
    plot.setBackground(Qt::white);
    plot.setAutoAddPlottableToLegend(false);
    plot.plotLayout()->clear();
    plot.plotLayout()->setRowSpacing(2);
    QFont headFont = plot.font();
    headFont.setPointSize(12);
    headFont.setBold(true);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, title, headFont));
    plot.plotLayout()->setRowStretchFactor(0, 0.001);
    auto* margins = new QCPMarginGroup(&plot);
    int row = 1;
    for (const THistogram& histogram : histograms) {
        const THistogramBins bins = HistogramBins(histogram.Values);
        const QString panelTitle = QStringLiteral("%1 (%2 runs)")
                                       .arg(QString::fromStdString(histogram.Title))
                                       .arg(histogram.Values.size());
        const TPlotPanel panel =
            AddTitledPanel(plot, row, panelTitle, QString::fromStdString(histogram.XLabel),
                           QStringLiteral("runs"), margins);
        plot.plotLayout()->setRowStretchFactor(row + 1, 1.0);
        auto* bars =
            new QCPBars(panel.Rect->axis(QCPAxis::atBottom), panel.Rect->axis(QCPAxis::atLeft));
        bars->setWidth(bins.Width);
        bars->setPen(QPen(QColor(40, 70, 140)));
        bars->setBrush(QColor(90, 130, 210));
        int tallest = 0;
        for (std::size_t i = 0; i < bins.Counts.size(); ++i) {
            // A bar is centred on its key, so the key is the middle of the bin: with Low 2 and
            // Width 0.5 the first bar stands at 2.25.
            bars->addData(bins.Low + (static_cast<double>(i) + 0.5) * bins.Width, bins.Counts[i]);
            tallest = std::max(tallest, bins.Counts[i]);
        }
        // Without values there are no bins; counting at least one here, and a height of at least
        // one below, still gives the axes ranges of -0.05 to 1.05 and 0 to 1.1.
        const double span =
            bins.Width * static_cast<double>(std::max<std::size_t>(bins.Counts.size(), 1));
        panel.Rect->axis(QCPAxis::atBottom)
            ->setRange(bins.Low - 0.05 * span, bins.Low + 1.05 * span);
        panel.Rect->axis(QCPAxis::atLeft)
            ->setRange(0.0, std::max(tallest, 1) * (1.0 + RangeHeadroom));
        panel.Legend->setVisible(false);
        row += 2;
    }
    plot.plotLayout()->setColumnStretchFactor(0, 1.0);
    plot.plotLayout()->setColumnStretchFactor(1, 0.001);
}
