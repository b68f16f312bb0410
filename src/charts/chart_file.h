// The panels of a recorded run written to a file by a program without a window: the same
// drawing as the charts window's, on Qt's offscreen platform, so no display is needed.
#pragma once

#include "chart_plot.h"
#include "chart_recorder.h"
#include "track.h"

#include <string>

// Writes the panels of the run to path, a PNG, SVG or PDF file by its extension, at
// TChartPlot::FileWidth × FileHeight pixels. When the program runs no Qt application, one is
// made for the drawing and ended after it, on the offscreen platform unless QT_QPA_PLATFORM
// names another. False, with the reason in error, when the file cannot be written.
bool SaveChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, std::string& error);
// The same in the format given, whatever the name: for a file written under a temporary name.
bool SaveChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, TChartFileFormat format, std::string& error);
