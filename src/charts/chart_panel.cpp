// One titled panel of a plot whose panels stand one above the other.
#include "chart_panel.h"

// Builds a panel from two layout rows, so a caller that stacks panels advances by two rows for
// each. Only the title row's stretch is set here; the caller sets that of the axes row and of the
// two columns. The layout owns the elements, so the pointers returned must not be deleted and end
// with the layout's contents.
TPlotPanel AddTitledPanel(QCustomPlot& plot, int row, const QString& title, const QString& xLabel,
                          const QString& yLabel, QCPMarginGroup* margins) {
    QFont titleFont = plot.font();
    titleFont.setPointSize(10);
    titleFont.setBold(true);
    plot.plotLayout()->addElement(row, 0, new QCPTextElement(&plot, title, titleFont));
    plot.plotLayout()->setRowStretchFactor(row, 0.001);

    auto* rect = new QCPAxisRect(&plot);
    plot.plotLayout()->addElement(row + 1, 0, rect);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    rect->axis(QCPAxis::atBottom)->setLabel(xLabel);
    rect->axis(QCPAxis::atLeft)->setLabel(yLabel);
    rect->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    for (QCPAxis* axis : rect->axes())
        axis->setLayer(QStringLiteral("axes"));
    rect->axis(QCPAxis::atBottom)->grid()->setLayer(QStringLiteral("grid"));
    rect->axis(QCPAxis::atLeft)->grid()->setLayer(QStringLiteral("grid"));

    // The legend sits right of its panel, at the top, with room below it.
    auto* column = new QCPLayoutGrid;
    plot.plotLayout()->addElement(row + 1, 1, column);
    auto* legend = new QCPLegend;
    column->addElement(0, 0, legend);
    // An empty element takes the spare height; without it the legend's cell would be stretched
    // over the whole panel.
    column->addElement(1, 0, new QCPLayoutElement(&plot));
    column->setRowStretchFactor(0, 0.001);
    column->setRowStretchFactor(1, 1.0);
    legend->setLayer(QStringLiteral("legend"));
    legend->setBorderPen(QPen(QColor(200, 200, 200)));
    QFont legendFont = plot.font();
    legendFont.setPointSize(8);
    legend->setFont(legendFont);
    return {rect, legend};
}
