/*
 * Paints a sheet measured in millimetres, with y upward, onto any QPainter device and writes it to
 * a file chosen by its suffix. PaintDrawing fits and centres the sheet and builds one transform
 * from sheet millimetres to device units. It hands that transform to paintShapes for the sheet's
 * own shapes, and, composed with each insert's scale and point, for every block it finds.
 * SaveDrawing renders DXF bytes, SVG, PDF or a raster image into memory and only then writes the
 * path.
 */
#include "editor/ui/qxdrawingpainter.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QBuffer>
#include <QSvgGenerator>
#include <QTransform>

#include <cmath>

#include "common/messages.h"
#include "common/safefile.h"
#include "editor/qxdxf.h"

namespace q04::ui {
namespace {

using editor::TDrawing;
using editor::TDwgShapes;

// Capital height of the sans-serif fonts in em, to size a font by the drawing's text height.
constexpr double kCapHeight = 0.72;
constexpr double kFontPixels = 100;  // texts are laid out at this size and scaled

// Points go through toDevice, while line weights, radii and text heights are millimetres turned
// into device units by `mm`.
void paintShapes(QPainter& p, const TDwgShapes& s, const QTransform& toDevice, double mm) {
    auto pen = [&](double weight) {
        // A pen is never thinner than half a device unit, so the thinnest weights stay visible.
        QPen pen(Qt::black, std::max(0.5, weight * mm));
        pen.setCapStyle(Qt::FlatCap);
        pen.setJoinStyle(Qt::MiterJoin);
        return pen;
    };
    auto at = [&](editor::TDwgPoint pt) { return toDevice.map(QPointF(pt.X, pt.Y)); };
    p.setBrush(Qt::NoBrush);
    for (const editor::TDwgLine& l : s.Lines) {
        p.setPen(pen(l.Weight));
        p.drawLine(at(l.A), at(l.B));
    }
    for (const editor::TDwgCircle& c : s.Circles) {
        p.setPen(pen(c.Weight));
        p.setBrush(c.Filled ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
        const double r = c.Radius * mm;
        p.drawEllipse(at(c.Centre), r, r);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const editor::TDwgFill& f : s.Fills) {
        QPolygonF poly;
        for (const editor::TDwgPoint& pt : f.Corners) poly << at(pt);
        p.drawPolygon(poly);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(static_cast<int>(kFontPixels));
    const QFontMetricsF metrics(font);
    p.setFont(font);
    for (const editor::TDwgText& t : s.Texts) {
        const QString text = QString::fromStdString(t.Text);
        // Text is laid out at 100 px and scaled so its capitals are t.Height high on paper: Height
        // 2.5 with mm 4 gives k = 10 / 0.72 / 100 ≈ 0.139, an em of about 13.9 px and capitals of
        // 10 px.
        const double k = t.Height * mm / kCapHeight / kFontPixels;
        const double w = metrics.horizontalAdvance(text);
        const double dx = t.Align == editor::TDwgAlign::Left ? 0 : t.Align == editor::TDwgAlign::Centre ? -w / 2 : -w;
        p.save();
        // Only the anchor is mapped; the painter itself is not flipped, so text stays upright and
        // reads left to right.
        p.translate(at(t.At));
        p.scale(k, k);
        p.drawText(QPointF(dx, 0), text);
        p.restore();
    }
}

}  // namespace

void PaintDrawing(QPainter& p, const TDrawing& d, const QRectF& target) {
    if (d.Width <= 0 || d.Height <= 0) return;
    // The smaller scale fits the whole sheet: a 420 × 297 sheet in a 1000 × 600 target gives
    // min(2.38, 2.02) = 2.02 units a millimetre, a sheet 848.5 wide and 75.7 in from each side.
    const double mm = std::min(target.width() / d.Width, target.height() / d.Height);
    const QRectF sheet(target.left() + (target.width() - d.Width * mm) / 2,
                       target.top() + (target.height() - d.Height * mm) / 2, d.Width * mm, d.Height * mm);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(sheet, Qt::white);
    // Millimetres with y upward onto the device.
    const QTransform sheetToDevice(mm, 0, 0, -mm, sheet.left(), sheet.bottom());
    paintShapes(p, d.Shapes, sheetToDevice, mm);
    for (const editor::TDwgInsert& i : d.Inserts) {
        const editor::TDwgBlock* b = d.FindBlock(i.Block);
        if (!b) continue;
        // Block coordinates are scaled by the insert and moved to its point, then mapped like
        // sheet coordinates; widths and text grow by the same factor, and an insert naming no
        // known block is skipped.
        const QTransform blockToSheet(i.Scale, 0, 0, i.Scale, i.At.X, i.At.Y);
        paintShapes(p, b->Shapes, blockToSheet * sheetToDevice, mm * i.Scale);
    }
    p.restore();
}

bool SaveDrawing(const TDrawing& d, const QString& path, std::string* error) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("Не записывается файл %1: %2").arg(ShownPath(path), why).toStdString();
        return false;
    };
    // Painted into memory, then written by the program's write rules.
    QByteArray out;
    QBuffer file(&out);
    file.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("dxf")) {
        // DxfBytes fills *error itself when it fails, so no further message is added.
        const std::optional<std::string> bytes = editor::DxfBytes(d, error);
        if (!bytes) return false;
        file.write(bytes->data(), static_cast<qint64>(bytes->size()));
    } else if (suffix == QLatin1String("svg")) {
        constexpr double kPixelsPerMm = 96 / 25.4;
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(QSize(static_cast<int>(d.Width * kPixelsPerMm), static_cast<int>(d.Height * kPixelsPerMm)));
        svg.setViewBox(QRectF(0, 0, d.Width * kPixelsPerMm, d.Height * kPixelsPerMm));
        svg.setTitle(QString::fromStdString(d.Title));
        QPainter p;
        if (!p.begin(&svg)) return fail(QStringLiteral("SVG"));
        PaintDrawing(p, d, QRectF(0, 0, d.Width * kPixelsPerMm, d.Height * kPixelsPerMm));
        p.end();
    } else if (suffix == QLatin1String("pdf")) {
        QPdfWriter pdf(&file);
        // Qt keeps a page size upright and turns it by the orientation.
        const QSizeF upright(std::min(d.Width, d.Height), std::max(d.Width, d.Height));
        pdf.setPageLayout(QPageLayout(QPageSize(upright, QPageSize::Millimeter),
                                      d.Width > d.Height ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        // 300 dots an inch; the page has no margins, so the painter's viewport is the whole sheet.
        pdf.setResolution(300);
        pdf.setTitle(QString::fromStdString(d.Title));
        pdf.setCreator(QStringLiteral("Quorvex04"));
        QPainter p;
        if (!p.begin(&pdf)) return fail(QStringLiteral("PDF"));
        PaintDrawing(p, d, QRectF(p.viewport()));
        p.end();
    } else {
        // About 5 pixels a millimetre, fewer on the largest sheets (at most 40 million pixels).
        const double ppm = std::min(5.0, std::sqrt(40e6 / (d.Width * d.Height)));
        QImage image(static_cast<int>(d.Width * ppm), static_cast<int>(d.Height * ppm), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        PaintDrawing(p, d, QRectF(image.rect()));
        p.end();
        // A path without a suffix is written as PNG; a suffix QImage cannot write makes save fail,
        // and the message names it.
        const QByteArray format = suffix.isEmpty() ? QByteArray("PNG") : suffix.toLatin1();
        if (!image.save(&file, format.constData())) return fail(QStringLiteral("формат %1").arg(suffix));
    }
    file.close();
    QString why;
    // Every earlier failure returns before this point, so then nothing is written to the path.
    if (!WriteFileSafely(path, out, &why)) {
        *error = why.toStdString();
        return false;
    }
    return true;
}

}  // namespace q04::ui
