// The plots written to a file by a program without a window: the panels of a recorded run (the
// same drawing as the charts window's) and a vehicle's characteristic curves, on Qt's offscreen
// platform, so no display is needed.
#pragma once

#include "chart_drawing.h"
#include "chart_format.h"
#include "chart_histogram_bins.h"
#include "chart_recorder.h"
#include "track.h"

#include <string>
#include <vector>

// Writes the panels of the run to path, a PNG, SVG or PDF file by its extension, at
// TChartPlot::FileWidth × FileHeight pixels. When the program runs no Qt application, one is
// made for the drawing and ended after it, on the offscreen platform unless QT_QPA_PLATFORM
// names another. False, with the reason in error, when the file cannot be written.
bool SaveChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, std::string& error);
// The same in the format given, whatever the name: for a file written under a temporary name.
// With a second run, both are drawn over each other (TChartPlot::AddSecondRun).
bool SaveChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, TChartFileFormat format, std::string& error,
                    const TChartRecorder* secondRun = nullptr);

// Writes the vehicle's characteristic curves (TCurvePlot, with the reference points) to path in
// the format given, at TCurvePlot::FileWidth × FileHeight pixels, with a Qt application made
// for the drawing as for the run's panels. False, with the reason in error, when the file
// cannot be written.
bool SaveCurvesFile(const TCharacteristics& curves, const std::vector<TCurveMark>& reference,
                    const std::string& path, TChartFileFormat format, std::string& error);

// Writes the histograms to path in the format given, HistogramFileWidth wide and
// HistogramPanelHeight high per histogram, with a Qt application made for the drawing as for
// the run's panels. False, with the reason in error, when the file cannot be written.
bool SaveHistogramsFile(const std::vector<THistogram>& histograms, const std::string& title,
                        const std::string& path, TChartFileFormat format, std::string& error);
