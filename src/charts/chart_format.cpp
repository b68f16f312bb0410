// The kinds of file a plot is written to.
#include "chart_format.h"

#include <cctype>

// The extension is what follows the last dot, unless a slash comes after that dot and puts it in a
// directory's name: "run.PNG" gives Png, while "out.d/plot" and "plot" give none.
std::optional<TChartFileFormat> ChartFileFormatOf(const std::string& path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || path.find_first_of('/', dot) != std::string::npos)
        return std::nullopt;
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "png")
        return TChartFileFormat::Png;
    if (extension == "svg")
        return TChartFileFormat::Svg;
    if (extension == "pdf")
        return TChartFileFormat::Pdf;
    return std::nullopt;
}
