// The equal bins of a figure over many runs.
#include "chart_histogram_bins.h"

#include <algorithm>
#include <cmath>

namespace {

// Finds the extremes of the values, derives the number of bins from how many there are, and counts
// each value into its bin; no values give no bins.
constexpr int MostBins = 40;

} // namespace

THistogramBins HistogramBins(const std::vector<double>& values) {
    THistogramBins bins;
    if (values.empty())
        return bins;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    // Ten values have a root of 3.16 and get 4 bins; 2500 would get 50 and are held to 40.
    const int count =
        std::clamp(static_cast<int>(std::ceil(std::sqrt(values.size()))), 1, MostBins);
    if (!(*high > *low)) {
        bins.Low = *low - 0.5;
        bins.Width = 1.0;
        bins.Counts = {static_cast<int>(values.size())};
        return bins;
    }
    bins.Low = *low;
    bins.Width = (*high - *low) / count;
    bins.Counts.assign(static_cast<std::size_t>(count), 0);
    for (const double value : values) {
        // The largest value closes the last bin.
        const int bin = std::min(static_cast<int>((value - bins.Low) / bins.Width), count - 1);
        ++bins.Counts[static_cast<std::size_t>(bin)];
    }
    return bins;
}
