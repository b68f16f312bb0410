// A QCustomPlot written to a PNG, SVG or PDF file: the one piece of file writing that every
// plot of the program (the run's panels, a vehicle's curves) shares.
#pragma once

#include "chart_format.h"

#include <qcustomplot.h>

#include <QString>

// Writes the plot to path in the format given, whatever the name, width × height pixels (PDF
// pages with a point per pixel); title names the SVG and PDF document. False, with the reason
// in error, when the file cannot be created or written or the drawing fails.
bool SavePlotFile(QCustomPlot& plot, const QString& path, TChartFileFormat format, int width,
                  int height, const QString& title, QString& error);
