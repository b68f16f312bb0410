// A plot written to a file of one of the three formats.
#include "chart_save.h"

#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace {

// Draws a plot into a file either as a bitmap or as vector graphics. SavePlotFile opens and
// empties the file, picks one of three savers by the format and turns a failure into a message.
// The bitmap goes through a pixmap, while SVG and PDF each set up a paint device of their own and
// share DrawVectorised. The savers only write to the device they are handed; opening and closing
// it stays with SavePlotFile.
bool SaveImage(QCustomPlot& plot, QIODevice& device, int width, int height) {
    const QPixmap pixmap = plot.toPixmap(width, height, 1.0);
    return !pixmap.isNull() && pixmap.save(&device, "PNG");
}

// Draws the plot on a vector device: no pixmap caches, every line a path.
bool DrawVectorised(QCustomPlot& plot, QPaintDevice& device, int width, int height) {
    QCPPainter painter;
    // Begun by hand so that a device that cannot be painted on gives false here.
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
    // The view box equals the size, so one drawing unit is one pixel.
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
    // ExactMatch keeps a size close to a standard one, such as A4, from being replaced by it.
    writer.setPageSize(
        QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch));
    return DrawVectorised(plot, writer, width, height);
}

} // namespace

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
    // Closing flushes what is still buffered, so a write that fails only then is seen by the check
    // of error() below.
    file.close();
    if (!drawn || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("cannot write %1: %2")
                    .arg(path, drawn ? file.errorString() : QStringLiteral("drawing failed"));
        return false;
    }
    return true;
}
