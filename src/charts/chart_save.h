// A QCustomPlot written to a PNG, SVG or PDF file: the one piece of file writing that every
// plot of the program (the run's panels, a vehicle's curves) shares.
#pragma once

#include <qcustomplot.h>

#include <QString>

#include <optional>
#include <string>

// The kinds of file a plot is written to.
enum class TChartFileFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (.png, .svg or .pdf, in any case); none for
// any other name.
std::optional<TChartFileFormat> ChartFileFormatOf(const std::string& path);

// Writes the plot to path in the format given, whatever the name, width × height pixels (PDF
// pages with a point per pixel); title names the SVG and PDF document. False, with the reason
// in error, when the file cannot be created or written or the drawing fails.
bool SavePlotFile(QCustomPlot& plot, const QString& path, TChartFileFormat format, int width,
                  int height, const QString& title, QString& error);
