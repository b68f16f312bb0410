// The drawing opened from the charts module.
#include "chart_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace {

// Beside the program that runs, so a program copied with its module draws; else where the
// build put the module (the tests' programs run from another directory).
std::string ModulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = program.parent_path() / QUORIND_CHARTS_MODULE_NAME;
        if (std::filesystem::exists(beside, error))
            return beside.string();
    }
    return QUORIND_CHARTS_MODULE;
}

// dlerror's reason without the path it often starts with, which the message names already.
std::string Reason(const std::string& path) {
    const char* text = dlerror();
    std::string reason = text != nullptr ? text : "unknown failure";
    const std::string prefix = path + ": ";
    if (reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    return reason;
}

} // namespace

const TChartDrawing* OpenChartDrawing(const std::string& path, std::string& error) {
    const std::string failure = "cannot draw the charts: " + path + ": ";
    // Every symbol bound now, so a module that does not fit fails here and not in the middle of
    // a drawing; its symbols stay its own.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        error = failure + Reason(path);
        return nullptr;
    }
    using TEntry = const TChartDrawing* (*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(module, ChartDrawingEntry));
    if (entry == nullptr) {
        error = failure + Reason(path);
        dlclose(module);
        return nullptr;
    }
    const TChartDrawing* drawing = entry();
    if (drawing == nullptr || drawing->Version != ChartDrawingVersion) {
        error = failure + "the module's drawing is version " +
                (drawing != nullptr ? std::to_string(drawing->Version) : std::string("none")) +
                ", the program's " + std::to_string(ChartDrawingVersion);
        dlclose(module);
        return nullptr;
    }
    // Qt and the drawing keep state of their own until the program ends: never closed.
    return drawing;
}

const TChartDrawing* ChartDrawing(std::string& error) {
    struct TOpened {
        std::string Error;
        const TChartDrawing* Drawing = nullptr;
    };
    // Opened by the first thread that draws; the others wait for it.
    static const TOpened opened = [] {
        TOpened result;
        result.Drawing = OpenChartDrawing(ModulePath(), result.Error);
        return result;
    }();
    if (opened.Drawing == nullptr)
        error = opened.Error;
    return opened.Drawing;
}

bool DrawChartsFile(const TChartRecorder& recorder, const TTrackLayout& layout,
                    const std::string& path, TChartFileFormat format, std::string& error,
                    const TChartRecorder* secondRun) {
    const TChartDrawing* drawing = ChartDrawing(error);
    return drawing != nullptr &&
           drawing->SaveCharts(recorder, layout, path, format, error, secondRun);
}

bool DrawCurvesFile(const TCharacteristics& curves, const std::vector<TCurveMark>& reference,
                    const std::string& path, TChartFileFormat format, std::string& error) {
    const TChartDrawing* drawing = ChartDrawing(error);
    return drawing != nullptr && drawing->SaveCurves(curves, reference, path, format, error);
}

bool DrawHistogramsFile(const std::vector<THistogram>& histograms, const std::string& title,
                        const std::string& path, TChartFileFormat format, std::string& error) {
    const TChartDrawing* drawing = ChartDrawing(error);
    return drawing != nullptr && drawing->SaveHistograms(histograms, title, path, format, error);
}
