// Histograms of a figure over many runs (a batch's stop error and peak coupler force) drawn
// with QCustomPlot, one titled panel each, one above the other.
#pragma once

#include "chart_histogram_bins.h"

#include <qcustomplot.h>

#include <vector>

// Lays the histograms out in the plot, one panel each, under the title.
void BuildHistogramPlot(QCustomPlot& plot, const std::vector<THistogram>& histograms,
                        const QString& title);
