// What the drawing of plots to files takes and the one table through which a program reaches
// it: plain C++, so a program that draws only now and then (the headless runner) can open the
// drawing, and the Qt it needs, from the charts module on first use (chart_file.h draws).
#pragma once

#include "characteristics.h"
#include "chart_format.h"
#include "chart_histogram_bins.h"
#include "chart_recorder.h"
#include "track.h"

#include <optional>
#include <string>
#include <vector>

// A point of a published curve, with the model's effort at its speed when that was taken.
struct TCurveMark {
    double SpeedKmh = 0.0;
    double ForceKn = 0.0;
    std::optional<double> ModelKn; // the relay automation's effort at SpeedKmh
};

// The version of TChartDrawing: raised whenever an entry or a type it takes changes, so a
// program never calls a module built from other sources.
constexpr int ChartDrawingVersion = 1;

// The entry points of the drawing, as chart_file.h declares them: each writes path in the
// format given and returns false, with the reason in error, when the file cannot be written.
struct TChartDrawing {
    int Version; // ChartDrawingVersion of the sources the drawing was built from
    bool (*SaveCharts)(const TChartRecorder& recorder, const TTrackLayout& layout,
                       const std::string& path, TChartFileFormat format, std::string& error,
                       const TChartRecorder* secondRun);
    bool (*SaveCurves)(const TCharacteristics& curves, const std::vector<TCurveMark>& reference,
                       const std::string& path, TChartFileFormat format, std::string& error);
    bool (*SaveHistograms)(const std::vector<THistogram>& histograms, const std::string& title,
                           const std::string& path, TChartFileFormat format, std::string& error);
};

// The name under which the charts module exports QuorindChartDrawing.
constexpr const char* ChartDrawingEntry = "QuorindChartDrawing";

// The drawing's table, from whichever build of the drawing is linked (the window's) or opened
// (the charts module's).
extern "C" __attribute__((visibility("default"))) const TChartDrawing* QuorindChartDrawing();
