// The statistics of a figure over the runs of a plan cell.
#include "batch_stats.h"

#include <algorithm>
#include <cmath>

double Percentile(const std::vector<double>& sorted, double p) {
    const double rank = static_cast<double>(sorted.size() - 1) * p;
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    if (below + 1 >= sorted.size())
        return sorted.back();
    return sorted[below] +
           (rank - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

std::optional<TFigureStats> FigureStats(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    TFigureStats stats;
    stats.Count = values.size();
    // The deviations from the median are summed rather than the values, so that a figure every
    // run gave alike (most runs of one consist on one track) has exactly that mean and no
    // spread, instead of the rounding of a long sum.
    const double median = values[values.size() / 2];
    double deviations = 0.0;
    for (const double value : values)
        deviations += value - median;
    stats.Mean = median + deviations / static_cast<double>(values.size());
    // Two passes: the squares of the deviations lose nothing to a large mean.
    double squares = 0.0;
    for (const double value : values)
        squares += (value - stats.Mean) * (value - stats.Mean);
    stats.Sd =
        values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
    stats.Min = values.front();
    stats.P5 = Percentile(values, 0.05);
    stats.P50 = Percentile(values, 0.50);
    stats.P95 = Percentile(values, 0.95);
    stats.Max = values.back();
    return stats;
}
