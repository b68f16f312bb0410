// The panels written to a file by a program without a window.
#include "chart_file.h"

#include "chart_curves.h"
#include "chart_histogram.h"
#include "chart_plot.h"
#include "chart_save.h"
#include "mctools.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// The application made for the drawing reads its arguments for as long as it lives.
int ApplicationArgc = 1;
char ApplicationName[] = "quorind";
char* ApplicationArgv[] = {ApplicationName, nullptr};

// Qt's notices while the file is drawn (a missing runtime directory, a font stand-in), kept to
// explain a failure; critical messages go to standard error at once.
QStringList* Notices = nullptr;

void KeepNotice(QtMsgType type, const QMessageLogContext& /*context*/, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg || Notices == nullptr)
        std::fprintf(stderr, "Qt: %s\n", qPrintable(message));
    else
        Notices->append(message);
}

// Routes Qt's messages to KeepNotice for as long as it lives.
class TNoticeKeeper {
public:
    TNoticeKeeper() : Previous(qInstallMessageHandler(KeepNotice)) { Notices = &Kept; }
    ~TNoticeKeeper() {
        qInstallMessageHandler(Previous);
        Notices = nullptr;
    }
    TNoticeKeeper(const TNoticeKeeper&) = delete;
    TNoticeKeeper& operator=(const TNoticeKeeper&) = delete;

    const QStringList& Messages() const { return Kept; }

private:
    QtMessageHandler Previous;
    QStringList Kept;
};

// Draws a plot to path off screen: checks first that the file can be created (file names it
// in words, "the charts file"), makes a Qt application for the drawing when none runs, and
// keeps Qt's notices to explain a failure. plot names the drawing in the error ("the charts").
bool DrawPlotFile(const std::string& path, const char* file, const char* plot,
                  const std::function<bool(const QString& path, QString& reason)>& draw,
                  std::string& error) {
    // A file that cannot be created costs no drawing, and says so as the runner's other files do.
    {
        errno = 0;
        std::ofstream probe(path, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!probe.is_open()) {
            error = DescribeFileError(FileErrorNow("create", file, path));
            return false;
        }
    }

    const TNoticeKeeper notices;
    std::unique_ptr<QApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        // A program without a window draws off screen; it needs no display and opens none.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QApplication>(ApplicationArgc, ApplicationArgv);
    } else if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        error = std::string(plot) + ": drawn only in a widget application, and the program "
                                    "runs another kind";
        return false;
    }

    QString reason;
    const bool saved = draw(QFile::decodeName(path.c_str()), reason);
    if (!saved) {
        error = std::string(plot) + ": " + reason.toStdString();
        if (!notices.Messages().isEmpty())
            error += " (Qt: " + notices.Messages().join(QStringLiteral("; ")).toStdString() + ")";
    }
    return saved;
}

} // namespace

bool SaveChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, std::string& error) {
    const std::optional<TChartFileFormat> format = ChartFileFormatOf(path);
    if (!format) {
        error = path + ": the name ends in none of .png, .svg and .pdf";
        return false;
    }
    return SaveChartsFile(recorder, layout, path, *format, error);
}

bool SaveChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, TChartFileFormat format, std::string& error,
                    const TChartRecorder* secondRun) {
    return DrawPlotFile(
        path, "the charts file", "the charts",
        [&](const QString& file, QString& reason) {
            TChartPlot plot(layout);
            plot.resize(TChartPlot::FileWidth, TChartPlot::FileHeight);
            if (secondRun)
                plot.AddSecondRun(*secondRun);
            plot.TakeSamples(recorder);
            return plot.SaveFile(file, format, TChartPlot::FileWidth, TChartPlot::FileHeight,
                                 reason);
        },
        error);
}

bool SaveCurvesFile(const TCharacteristics& curves, const std::vector<TCurveMark>& reference,
                    const std::string& path, TChartFileFormat format, std::string& error) {
    return DrawPlotFile(
        path, "the curves plot", "the curves plot",
        [&](const QString& file, QString& reason) {
            TCurvePlot plot(curves, reference);
            plot.resize(TCurvePlot::FileWidth, TCurvePlot::FileHeight);
            return plot.SaveFile(file, format, TCurvePlot::FileWidth, TCurvePlot::FileHeight,
                                 reason);
        },
        error);
}

bool SaveHistogramsFile(const std::vector<THistogram>& histograms, const std::string& title,
                        const std::string& path, TChartFileFormat format, std::string& error) {
    return DrawPlotFile(
        path, "the histograms file", "the histograms",
        [&](const QString& file, QString& reason) {
            QCustomPlot plot;
            const QString heading = QString::fromStdString(title);
            BuildHistogramPlot(plot, histograms, heading);
            const int height =
                HistogramPanelHeight * static_cast<int>(histograms.size()) + HistogramTitleHeight;
            plot.resize(HistogramFileWidth, height);
            return SavePlotFile(plot, file, format, HistogramFileWidth, height, heading, reason);
        },
        error);
}

const TChartDrawing* QuorindChartDrawing() {
    // The overload that takes the format, which is the one a program that opens the module
    // calls: it has checked the name's extension before the run.
    static constexpr TChartDrawing Drawing{
        ChartDrawingVersion,
        static_cast<decltype(TChartDrawing::SaveCharts)>(SaveChartsFile),
        SaveCurvesFile,
        SaveHistogramsFile,
    };
    return &Drawing;
}
