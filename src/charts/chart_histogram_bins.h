// The figures of many runs (a batch's stop error and peak coupler force) and their equal bins:
// plain C++; the drawing of the histograms lives in chart_histogram.h.
#pragma once

#include <string>
#include <vector>

// One figure over the runs.
struct THistogram {
    std::string Title;  // "stop error"
    std::string XLabel; // "beyond the stop point (m)"
    std::vector<double> Values;
};

// Equal bins from the least to the largest value: as many as the square root of the count
// (1 to 40); values all alike fall into one bin of width 1 around them.
struct THistogramBins {
    double Low = 0.0;   // the lower edge of the first bin
    double Width = 1.0; // of every bin
    std::vector<int> Counts;
};
THistogramBins HistogramBins(const std::vector<double>& values);

// The file size of a plot of that many histograms, px.
constexpr int HistogramFileWidth = 1200;
constexpr int HistogramPanelHeight = 450;
constexpr int HistogramTitleHeight = 60; // the plot's title above the panels
