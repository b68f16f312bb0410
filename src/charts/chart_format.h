// The kinds of file a plot is written to, told by the file's name: plain C++, for the programs
// that check a name before anything is drawn.
#pragma once

#include <optional>
#include <string>

// The kinds of file a plot is written to.
enum class TChartFileFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (.png, .svg or .pdf, in any case); none for
// any other name.
std::optional<TChartFileFormat> ChartFileFormatOf(const std::string& path);
