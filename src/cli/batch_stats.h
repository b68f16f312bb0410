// The statistics of a figure over the runs of a plan cell.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// Count, mean, standard deviation, least, 5th, 50th and 95th percentile and largest of a set of
// values. The standard deviation is the sample's (divided by count - 1; 0 for one value); a
// percentile interpolates linearly between the closest ranks: for p in [0, 1] over the sorted
// values x[0..n-1], h = (n - 1) p and x[floor h] + (h - floor h) (x[floor h + 1] - x[floor h]).
struct TFigureStats {
    std::size_t Count = 0;
    double Mean = 0.0;
    double Sd = 0.0;
    double Min = 0.0;
    double P5 = 0.0;
    double P50 = 0.0;
    double P95 = 0.0;
    double Max = 0.0;
};

// None for no values.
std::optional<TFigureStats> FigureStats(std::vector<double> values);

// The percentile p (0..1) of values sorted in ascending order, as above; at least one value.
double Percentile(const std::vector<double>& sorted, double p);
