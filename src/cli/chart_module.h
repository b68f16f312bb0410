// The drawing of the runner's plot files, opened from the charts module (quorind-charts.so,
// with QCustomPlot and Qt) the first time a plot is drawn, so that a run that draws nothing
// starts without loading Qt. The module is looked for beside the program that runs (the
// directory of /proc/self/exe), then where the build put it.
#pragma once

#include "chart_drawing.h"

#include <string>
#include <vector>

// The drawing's table from the module at path; none, with "cannot draw the charts: <path>:
// <reason>" in error, when the module cannot be opened or was built from other sources (another
// ChartDrawingVersion). A module that opens stays loaded until the program ends.
const TChartDrawing* OpenChartDrawing(const std::string& path, std::string& error);

// The runner's module, opened once, on first use: the same table, or the same error, ever after.
const TChartDrawing* ChartDrawing(std::string& error);

// The drawing's entries (chart_file.h) through the runner's module: false, with the reason in
// error, when the module cannot be opened or the file cannot be written.
bool DrawChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, TChartFileFormat format, std::string& error,
                    const TChartRecorder* secondRun = nullptr);
bool DrawCurvesFile(const TCharacteristics& curves, const std::vector<TCurveMark>& reference,
                    const std::string& path, TChartFileFormat format, std::string& error);
bool DrawHistogramsFile(const std::vector<THistogram>& histograms, const std::string& title,
                        const std::string& path, TChartFileFormat format, std::string& error);
