/*
 * Renders the calculation results as an A4 PDF in memory, and can write it to a file. ResultsPdf
 * paints with one QPainter on a QPdfWriter over a QBuffer. PdfPages sets each page's orientation
 * and holds y_, the height already used; drawTable reads and advances y_, so tables flow one after
 * another. Page one holds the title, the object names and three named tables in portrait; each
 * other table gets its own landscape page, followed by the charts two to a page and the network
 * drawing. WriteResultsPdfTitled turns an empty result into an error message, otherwise it passes
 * the bytes to WriteFileSafely.
 */
#include "editor/ui/qxresultspdf.h"

#include <QBuffer>
#include <QChart>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPageSize>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

#include "common/messages.h"
#include "editor/qxexport.h"
#include "editor/ui/qxdrawingpainter.h"
#include "editor/ui/qxresultsplots.h"

namespace q04::ui {
namespace pdf {


// One table, continued on further pages as needed; returns the y below it.
void drawTable(PdfPages& pages, QPainter& p, const editor::TResultTable& t, QPageLayout::Orientation orientation) {
    QFont font("DejaVu Sans");
    // Wide tables get a smaller font: with more than 14 columns the text is 11 pixels high,
    // otherwise 14.
    font.setPixelSize(t.Columns.size() > 14 ? 11 : 14);
    QFont head = font;
    head.setBold(true);
    QFont caption = font;
    caption.setPixelSize(22);
    caption.setBold(true);
    // The least row height is the font's pixel size plus 10, so 24 for the 14-pixel font and 21
    // for the 11-pixel one.
    const int rowH = font.pixelSize() + 10;
    // Equal column widths; the max keeps a table with no columns from dividing by zero.
    auto width = [&](const QRect& a) { return a.width() / std::max<int>(1, static_cast<int>(t.Columns.size())); };
    // The column of long texts takes the room the narrow ones leave (the comparison has "ТП" and
    // "Итоги" with their items first).
    const int wideColumn = t.Name == "Диагностика" ? 1 : (t.Name == "Сводка" || t.Name == "ТП" || t.Name == "Итоги") ? 0 : -1;
    // Draws the caption, 34 high and advancing y_ by 40, then the header row. The header row's
    // height of 2·rowH+6 leaves room for titles wrapped onto two lines. The body font is left set
    // for the rows.
    auto header = [&](const QRect& a, bool continued) {
        p.setFont(caption);
        p.drawText(QRect(a.left(), pages.y_, a.width(), 34), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(t.Name) + (continued ? QStringLiteral(" (продолжение)") : QString()));
        pages.y_ += 40;
        p.setFont(head);
        const int w = width(a);
        const int h = 2 * rowH + 6;
        for (std::size_t c = 0; c < t.Columns.size(); ++c) {
            QRect cell(a.left() + static_cast<int>(c) * w, pages.y_, w, h);
            if (wideColumn >= 0) {
                // Each narrow column gets a seventh of the width and the wide one gets the rest.
                // With 1000 px, four columns and wideColumn 0, the cells span 0-574, 574-716,
                // 716-858 and 858-1000. This must match the column lambda below, which places the
                // body cells.
                const int narrow = a.width() / 7;
                const int wide = a.width() - narrow * (static_cast<int>(t.Columns.size()) - 1);
                const int ci = static_cast<int>(c);
                cell = QRect(a.left() + narrow * ci + (ci > wideColumn ? wide - narrow : 0), pages.y_,
                             ci == wideColumn ? wide : narrow, h);
            }
            p.fillRect(cell, QColor(0xdd, 0xe6, 0xf0));
            p.drawRect(cell);
            QString title = QString::fromStdString(t.Columns[c].Title);
            if (!t.Columns[c].Unit.empty()) title += ", " + QString::fromStdString(t.Columns[c].Unit);
            p.drawText(cell.adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, title);
        }
        pages.y_ += h;
        p.setFont(font);
    };
    QRect a = pages.area();
    // A table starts on a fresh page when less than 40 + 3·rowH is left below y_, which is about
    // the room for its caption, header and first row.
    if (pages.y_ + 40 + 3 * rowH > a.bottom()) {
        pages.newPage(orientation);
        a = pages.area();
    }
    header(a, false);
    // A cell's left edge and width on the page.
    auto column = [&](const QRect& area, std::size_t c) {
        const int w = width(area);
        if (wideColumn < 0) return std::pair{area.left() + static_cast<int>(c) * w, w};
        const int narrow = area.width() / 7;
        const int wide = area.width() - narrow * (static_cast<int>(t.Columns.size()) - 1);
        const int ci = static_cast<int>(c);
        return std::pair{area.left() + narrow * ci + (ci > wideColumn ? wide - narrow : 0), ci == wideColumn ? wide : narrow};
    };
    for (const auto& row : t.Rows) {
        // Every text whole: a cell wraps its text and the row grows to the tallest cell.
        int height = rowH;
        // Each cell is measured with the font it will be drawn in, since bold widens over-limit
        // text. The width is the cell's width less the 8 pixels of padding used when drawing, and
        // the 100000 height lets the text wrap freely.
        for (std::size_t c = 0; c < row.size(); ++c) {
            QFont f = font;
            f.setBold(row[c].OverLimit);
            const QFontMetrics metrics(f);
            const int cw = column(a, c).second - 8;
            const QRect need = metrics.boundingRect(QRect(0, 0, std::max(1, cw), 100000), Qt::TextWordWrap,
                                                    QString::fromStdString(row[c].Display()));
            height = std::max(height, need.height() + 10);
        }
        // A row that does not fit moves to a new page, which repeats the caption, marked as a
        // continuation, and the header.
        if (pages.y_ + height > a.bottom()) {
            pages.newPage(orientation);
            a = pages.area();
            header(a, true);
        }
        for (std::size_t c = 0; c < row.size(); ++c) {
            const auto [left, cw] = column(a, c);
            const QRect cell(left, pages.y_, cw, height);
            p.setPen(QColor(0xb0, 0xb0, 0xb0));
            p.drawRect(cell);
            const editor::TResultCell& v = row[c];
            // The fill starts one pixel in, so the grey border drawn just before stays visible at
            // the top and left.
            if (v.Changed) p.fillRect(cell.adjusted(1, 1, 0, 0), QColor(0xff, 0xeb, 0x9c));
            p.setPen(v.OverLimit ? QColor(0xc0, 0, 0) : QColor(Qt::black));
            QFont f = font;
            f.setBold(v.OverLimit);
            p.setFont(f);
            // Numbers are aligned right and texts left; both wrap within the same 4-pixel padding
            // used when measuring.
            p.drawText(cell.adjusted(4, 0, -4, 0),
                       (v.Number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter | Qt::TextWordWrap,
                       QString::fromStdString(v.Display()));
        }
        // Restores the pen and the plain font, so the next row's measuring and the next table
        // start from the same state.
        p.setPen(Qt::black);
        p.setFont(font);
        pages.y_ += height;
    }
    // Leaves 30 pixels between this table and whatever follows on the page.
    pages.y_ += 30;
}

void drawChart(QPainter& p, QChart* chart, const QRect& target) {
    // The scene is local and deletes the chart when this function returns, so the caller must not
    // use the chart afterwards.
    QGraphicsScene scene;
    scene.addItem(chart);  // the scene owns and deletes it
    // Laid out at screen size and scaled onto the page, so that its texts stay readable.
    const QSizeF size(900, 900.0 * target.height() / std::max(1, target.width()));
    // For a target 2000 by 980, the chart is laid out at 900 by 441 and render scales it up about
    // 2.2 times.
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    chart->setBackgroundRoundness(0);
    scene.render(&p, target, QRectF(QPointF(0, 0), size));
}

}  // namespace pdf

using namespace pdf;

QByteArray ResultsPdf(const editor::TResults& r, const editor::TResultLimits& limits, const std::string& title,
                      const editor::TDrawingTitle& drawing) {
    // The PDF is built in memory; no file is touched here.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    {
        // The writer and painter live only inside this block, so both are gone before bytes is
        // returned; p.end() at the block's close ends the painting.
        QPdfWriter writer(&file);
        // The same kDpi sizes the viewport in PdfPages, so painter coordinates are page pixels at
        // 150 dpi.
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setTitle(QString::fromStdString(title));
        writer.setCreator(QStringLiteral("Quorvex04"));
        QPainter p;
        // A painter that cannot start gives empty bytes, which is the failure the callers check
        // for.
        if (!p.begin(&writer)) return QByteArray();
        PdfPages pages(writer, p);
        // The first newPage only sets the orientation and viewport, because the writer already has
        // its first page.
        pages.newPage(QPageLayout::Portrait);
        // The table list is built once and read by both loops below.
        const std::vector<editor::TResultTable> tables = editor::ResultTables(r, limits);
        // Page 1: title, summary, wire consumption, diagnostics.
        QFont big("DejaVu Sans");
        big.setPixelSize(30);
        big.setBold(true);
        p.setFont(big);
        const QRect a = pages.area();
        p.drawText(QRect(a.left(), a.top(), a.width(), 44), Qt::AlignLeft,
                   QStringLiteral("Результаты расчёта: %1").arg(QString::fromStdString(title)));
        QFont normal("DejaVu Sans");
        normal.setPixelSize(16);
        p.setFont(normal);
        // The two object names, trimmed, go on two lines in a 50-pixel band below the 44-pixel
        // title.
        p.drawText(QRect(a.left(), a.top() + 50, a.width(), 50), Qt::AlignLeft | Qt::TextWordWrap,
                   QString::fromStdString(r.ObjectName1).trimmed() + "\n" + QString::fromStdString(r.ObjectName2).trimmed());
        // Tables start 110 below the top, under the title and the names.
        pages.y_ = a.top() + 110;
        // The three named tables follow one another on portrait pages, breaking to new pages as
        // drawTable needs.
        for (const editor::TResultTable& t : tables)
            if (t.Name == "Сводка" || t.Name == "Расход проводов" || t.Name == "Диагностика")
                drawTable(pages, p, t, QPageLayout::Portrait);
        // The section tables, landscape.
        for (const editor::TResultTable& t : tables) {
            if (t.Name == "Сводка" || t.Name == "Расход проводов" || t.Name == "Диагностика") continue;
            // Every other table gets a landscape page of its own, even a short one.
            pages.newPage(QPageLayout::Landscape);
            drawTable(pages, p, t, QPageLayout::Landscape);
        }
        // Two plots a page: the voltage profile, then the short-circuit currents of every line.
        for (int kind = 0; kind < 2; ++kind) {
            for (int line = 0; line < r.LineCount; ++line) {
                // An even line opens a new portrait page and an odd line takes the lower half.
                // With an area 2000 high, h is 990 and the lower chart starts 1010 below the top.
                // An odd line count leaves the last page of each kind half empty.
                if (line % 2 == 0) pages.newPage(QPageLayout::Portrait);
                const QRect area = pages.area();
                const int h = area.height() / 2 - 10;
                const QRect target(area.left(), area.top() + (line % 2) * (h + 20), area.width(), h);
                // The chart is created here and handed to drawChart, whose scene deletes it.
                drawChart(p, kind == 0 ? VoltageProfileChart(r, limits, line) : ShortCircuitChart(r, line), target);
            }
        }
        // The network's drawing (sheet, title block, table of lines) on one landscape page.
        if (!r.Sections.empty()) {
            // The drawing page is added only when there are sections.
            pages.newPage(QPageLayout::Landscape);
            const QRect area = pages.area();
            QFont caption("DejaVu Sans");
            caption.setPixelSize(22);
            caption.setBold(true);
            p.setFont(caption);
            p.drawText(QRect(area.left(), area.top(), area.width(), 34), Qt::AlignLeft, QStringLiteral("Схема сети"));
            // The drawing fills the area below the 40-pixel caption band.
            PaintDrawing(p, editor::BuildNetworkDrawing(r, limits, drawing), QRectF(area.adjusted(0, 40, 0, 0)));
        }
        p.end();
    }
    // bytes is filled through the buffer while painting; after a failed begin the function has
    // already returned empty bytes.
    return bytes;
}

bool WriteResultsPdf(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                     const QString& path, QString* error, const TWriteRules& rules) {
    // The drawing's title block is derived from the results and the title by DrawingTitleOf.
    return WriteResultsPdfTitled(results, limits, title, editor::DrawingTitleOf(results, title), path, error, rules);
}

bool WriteResultsPdfTitled(const editor::TResults& results, const editor::TResultLimits& limits, const std::string& title,
                           const editor::TDrawingTitle& drawing, const QString& path, QString* error,
                           const TWriteRules& rules) {
    const QByteArray bytes = ResultsPdf(results, limits, title, drawing);
    // Empty bytes is the only failure ResultsPdf reports; the message names the path as ShownPath
    // formats it.
    if (bytes.isEmpty()) {
        if (error) *error = QStringLiteral("Не записывается файл %1: PDF не удаётся построить").arg(ShownPath(path));
        return false;
    }
    // After that, success and any error message come from WriteFileSafely under the given rules.
    return WriteFileSafely(path, bytes, error, rules);
}

}  // namespace q04::ui
