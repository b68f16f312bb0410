// A plot written to a file of one of the three formats.
#include "chart_save.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <cctype>

namespace {

bool SaveImage(QCustomPlot& plot, QIODevice& device, int width, int height) {
    const QPixmap pixmap = plot.toPixmap(width, height, 1.0);
    return !pixmap.isNull() && pixmap.save(&device, "PNG");
}

// Draws the plot on a vector device: no pixmap caches, every line a path.
bool DrawVectorised(QCustomPlot& plot, QPaintDevice& device, int width, int height) {
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    plot.toPainter(&painter, width, height);
    return painter.end();
}

bool SaveSvg(QCustomPlot& plot, QIODevice& device, int width, int height, const QString& title) {
    QSvgGenerator generator;
    generator.setOutputDevice(&device);
    generator.setSize(QSize(width, height));
    generator.setViewBox(QRect(0, 0, width, height));
    generator.setTitle(title);
    return DrawVectorised(plot, generator, width, height);
}

bool SavePdf(QCustomPlot& plot, QIODevice& device, int width, int height, const QString& title) {
    QPdfWriter writer(&device);
    writer.setCreator(QStringLiteral("Quorind"));
    writer.setTitle(title);
    writer.setResolution(72); // a point per pixel
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageSize(
        QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    return DrawVectorised(plot, writer, width, height);
}

} // namespace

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

bool SavePlotFile(QCustomPlot& plot, const QString& path, TChartFileFormat format, int width,
                  int height, const QString& title, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot create %1: %2").arg(path, file.errorString());
        return false;
    }
    bool drawn = false;
    switch (format) {
    case TChartFileFormat::Png:
        drawn = SaveImage(plot, file, width, height);
        break;
    case TChartFileFormat::Svg:
        drawn = SaveSvg(plot, file, width, height, title);
        break;
    case TChartFileFormat::Pdf:
        drawn = SavePdf(plot, file, width, height, title);
        break;
    }
    file.close();
    if (!drawn || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(path, drawn ? file.errorString() : QStringLiteral("drawing failed"));
        return false;
    }
    return true;
}
