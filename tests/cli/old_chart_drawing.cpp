// A charts module built from other sources than the program's: its table carries the next
// version, and no entry, since a program must refuse it before calling any.
#include "chart_drawing.h"

const TChartDrawing* QuorindChartDrawing() {
    static constexpr TChartDrawing Drawing{ChartDrawingVersion + 1, nullptr, nullptr, nullptr};
    return &Drawing;
}
