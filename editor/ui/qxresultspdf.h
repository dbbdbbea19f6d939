// The results in one A4 PDF: the summary with the diagnostics, the tables, the voltage profile
// and short-circuit plots of every line, and the network diagram.
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRect>
#include <QString>

#include <string>

#include "common/safefile.h"
#include "editor/qxdrawing.h"
#include "editor/qxexport.h"
#include "editor/qxresults.h"

class QChart;

namespace q04::ui {

// The PDF's bytes; empty when it cannot be painted. Needs a QApplication (the plots are
// painted with Qt Charts).
QByteArray ResultsPdf(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                      const editor::TDrawingTitle& drawing);

// The PDF written to `path` by the program's write rules; false with a message naming the file
// and the reason (in Russian) in *error.
bool WriteResultsPdf(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                     const QString& path, QString* error, const TWriteRules& rules = {});
// The same, the drawing's title block filled from `drawing` (WriteResultsPdf takes it from the
// results and the title).
bool WriteResultsPdfTitled(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                           const editor::TDrawingTitle& drawing, const QString& path, QString* error,
                           const TWriteRules& rules = {});

// The pieces of the document, for other documents of results (the comparison of two).
namespace pdf {

constexpr int kDpi = 150;
constexpr int kMargin = 60;  // in page pixels, inside the writer's own margins

// The pages of a document and the height written on the current one.
class PdfPages {
public:
    PdfPages(QPdfWriter& writer, QPainter& painter) : writer_(writer), painter_(painter) {}
    QRect area() const { return painter_.viewport().adjusted(kMargin, kMargin, -kMargin, -kMargin); }
    void newPage(QPageLayout::Orientation orientation) {
        writer_.setPageOrientation(orientation);
        if (!first_) writer_.newPage();
        first_ = false;
        painter_.setViewport(QRect(QPoint(0, 0), writer_.pageLayout().paintRectPixels(kDpi).size()));
        painter_.setWindow(painter_.viewport());
        y_ = area().top();
    }
    int y_ = 0;

private:
    QPdfWriter& writer_;
    QPainter& painter_;
    bool first_ = true;
};

// One table, continued on further pages as needed; y_ ends below it. Cells over a limit are
// red, changed cells shaded.
void drawTable(PdfPages& pages, QPainter& p, const editor::TResultTable& t, QPageLayout::Orientation orientation);
// A chart scaled into `target`; takes the chart.
void drawChart(QPainter& p, QChart* chart, const QRect& target);

}  // namespace pdf
}  // namespace q04::ui
