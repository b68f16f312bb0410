// One titled panel of a plot whose panels stand one above the other, as the run's charts and a
// vehicle's curves both draw them.
#pragma once

#include <qcustomplot.h>

#include <QString>

// A panel: its axes and its legend.
struct TPlotPanel {
    QCPAxisRect* Rect = nullptr;
    QCPLegend* Legend = nullptr;
};

// Adds a panel to the plot's layout: the title in the given row, the axes in the row below it,
// labelled, dragged and zoomed both ways, kept left and right in line with the other panels by
// the margin group, axes and grid on their layers; the legend in a column to the right of the
// axes, at the top with room below it.
TPlotPanel AddTitledPanel(QCustomPlot& plot, int row, const QString& title, const QString& xLabel,
                          const QString& yLabel, QCPMarginGroup* margins);
