/*
 * Builds Qt Charts plots that compare two calculated variants on one user line number, and paints
 * a whole comparison into an A4 PDF. Each chart builder finds the line's position in each
 * variant's results and walks every path from the substation buses to a line end. It gathers all
 * series into one list, and finish() adds that list to the chart with shared axes. The loop
 * counter 0/1 picks variant A or B, its label and its pen style, with B dashed. The PDF is first
 * painted into memory (summary, tables, then charts) and written to the path only after painting
 * succeeds.
 */
#include "editor/ui/qxcompareplots.h"

#include <QBuffer>

#include <QChart>
#include <QFile>
#include <QLineSeries>
#include <QPen>
#include <QScatterSeries>
#include <QSaveFile>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "editor/ui/qxresultspdf.h"
#include "editor/ui/qxresultsplots.h"

#include "common/messages.h"
#include "common/safefile.h"

namespace q04::ui {

using editor::IsValue;
using editor::TCompareVariant;
using editor::TResults;
using editor::TResultSection;

namespace {

// Returns -1 when the variant has no such line; both charts then skip that variant, so a line only
// B has gets curves only for B.
int lineIndexOf(const TResults& r, int lineNumb) {
    const auto it = std::ranges::find(r.LineNumbs, lineNumb);
    return it == r.LineNumbs.end() ? -1 : static_cast<int>(it - r.LineNumbs.begin());
}

QValueAxis* axis(const QString& title, double max) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    // A non-positive maximum (nothing plotted) still gives the range 0..1 rather than an empty
    // one; otherwise there is 5 % headroom, e.g. a maximum of 8.0 gives 8.4 before
    // applyNiceNumbers rounds the ends to tidy ticks.
    a->setRange(0, max <= 0 ? 1 : max * 1.05);
    a->applyNiceNumbers();
    a->setLabelFormat("%g");
    return a;
}

// Series are added to the chart before they are attached to the axes. Both axes are shared by
// every series, so the callers must already have raised maxX and maxY to cover limit lines and
// overflow markers.
void finish(QChart* chart, const std::vector<QXYSeries*>& all, const QString& yTitle, double maxX, double maxY) {
    for (QXYSeries* s : all) chart->addSeries(s);
    QValueAxis* x = axis(QStringLiteral("Расстояние от шин ТП, м"), maxX);
    QValueAxis* y = axis(yTitle, maxY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QXYSeries* s : all) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    HideRepeatedMarkers(chart);
}

// The dashed flag is passed as v == 1 everywhere, so B's curves and B's limit lines are dashed and
// A's are solid.
QLineSeries* series(const QString& name, const QColor& colour, bool dashed) {
    auto* s = new QLineSeries;
    s->setName(name);
    s->setPen(QPen(colour, 2, dashed ? Qt::DashLine : Qt::SolidLine));
    s->setPointsVisible(true);
    return s;
}

// The variant letters А and Б, indexed by the same 0/1 loop counter as the variants and their
// colours.
const QString kVariant[2] = {QStringLiteral("А"), QStringLiteral("Б")};

}  // namespace

// A's list is kept as it is, duplicates included. Each of B's numbers is checked against the
// growing list, so B's repeats are added once, e.g. A {1,3} and B {3,2,2} give {1,3,2}.
std::vector<int> ComparedLines(const TCompareVariant& a, const TCompareVariant& b) {
    std::vector<int> lines = a.Results.LineNumbs;
    for (const int n : b.Results.LineNumbs)
        if (std::ranges::find(lines, n) == lines.end()) lines.push_back(n);
    return lines;
}

QChart* CompareProfileChart(const TCompareVariant& a, const TCompareVariant& b, int lineNumb) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Линия %1: потеря напряжения по длине, А и Б").arg(lineNumb));
    const QColor colours[2] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x61, 0x0a)};
    std::vector<QXYSeries*> all;
    std::vector<double> overflowAt;
    double maxX = 0, maxY = 0;
    for (int v = 0; v < 2; ++v) {
        const TCompareVariant& variant = v == 0 ? a : b;
        const TResults& r = variant.Results;
        const int line = lineIndexOf(r, lineNumb);
        if (line < 0) continue;
        // The worse of the day and evening season-period with the largest loss on the line.
        const auto [day, evening] = WorstPeriods(r, line);
        // Period and name stay at these defaults unless both the day and the evening period exist.
        int period = 0;
        QString periodName = QStringLiteral("наибольшая за сутки");
        if (day >= 0 && evening >= 0) {
            double dayMax = 0, eveningMax = 0;
            for (const TResultSection& s : r.Sections)
                if (s.LineIndex == line) {
                    dayMax = std::max(dayMax, LossAtNode(s, day));
                    eveningMax = std::max(eveningMax, LossAtNode(s, evening));
                }
            // Evening wins only when its largest loss on the line is strictly greater, e.g. day
            // 4.2 % and evening 5.1 % choose evening; equal maxima choose day.
            period = eveningMax > dayMax ? evening : day;
            periodName = QString::fromUtf8(editor::kPeriodNames[period]);
        }
        // With no day period there is no per-period value, and each node's loss is the larger of
        // columns 0 and 1.
        const bool byPeriod = day >= 0;
        const auto loss = [&](const TResultSection& s) {
            if (byPeriod) return LossAtNode(s, period);
            return std::max(LossAtNode(s, 0), LossAtNode(s, 1));  // day and evening maxima
        };
        for (const auto& path : LineEndPaths(r, line)) {
            // A loss the engine printed as asterisks has no place on the axis: the curve breaks
            // there and a marker above the curves stands at its distance.
            QLineSeries* s = series(kVariant[v] + QStringLiteral(": ") + periodName, colours[v], v == 1);
            // Each path's first series starts at zero loss at the buses, distance 0.
            s->append(0, 0);
            all.push_back(s);
            for (const int k : path) {
                const TResultSection& sec = r.Sections[static_cast<std::size_t>(k)];
                // Distance is taken before the overflow check, so markers at the farthest nodes
                // still fall inside the x axis.
                maxX = std::max(maxX, sec.Distance);
                const double y = loss(sec);
                // An infinite loss records its distance for a marker and drops the current series,
                // so the next finite node starts a new series that neither restarts at (0,0) nor
                // joins the previous point. E.g. losses 1.2, inf, 2.0 at 100, 200 and 300 m give
                // (0,0)-(100,1.2), a marker at 200 m, and a new series from (300,2.0).
                if (std::isinf(y)) {
                    overflowAt.push_back(sec.Distance);
                    s = nullptr;
                    continue;
                }
                if (!s) {
                    s = series(kVariant[v] + QStringLiteral(": ") + periodName, colours[v], v == 1);
                    all.push_back(s);
                }
                s->append(sec.Distance, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    // The allowed loss: once when both variants allow the same.
    for (int v = 0; v < 2; ++v) {
        const double allowed = (v == 0 ? a : b).Limits.AllowedLoss;
        // Non-positive limits are not drawn. B's limit is skipped when it equals A's, and A's
        // label then leaves out the letter; simplified() collapses the double space that the empty
        // argument leaves.
        if (allowed <= 0 || (v == 1 && allowed == a.Limits.AllowedLoss)) continue;
        QLineSeries* limit = series(QStringLiteral("допустимая потеря %1 %2 %").arg(v == 0 && allowed == b.Limits.AllowedLoss ? QString() : kVariant[v])
                                        .arg(allowed, 0, 'f', 1).simplified(),
                                    Qt::red, v == 1);
        limit->setPointsVisible(false);
        limit->append(0, allowed);
        // The limit runs to the farthest plotted distance, or to 1 m when nothing was plotted, so
        // it must follow the curve loop that sets maxX.
        limit->append(std::max(maxX, 1.0), allowed);
        maxY = std::max(maxY, allowed);
        all.push_back(limit);
    }
    if (!overflowAt.empty()) {
        auto* marks = new QScatterSeries;
        marks->setName(QStringLiteral("потеря не уместилась в поле отчёта (********): выше допустимой"));
        marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        marks->setMarkerSize(11);
        marks->setColor(QColor(0xd0, 0x10, 0x10));
        // Markers stand 10 % above the highest value so far (at least 1.1). maxY is raised to
        // their height so the axis holds them, and this comes after the limit lines so the markers
        // also stand above those.
        maxY = std::max(maxY, 1.0) * 1.1;
        for (const double x : overflowAt) marks->append(x, maxY);
        all.push_back(marks);
    }
    finish(chart, all, QStringLiteral("Потеря напряжения, %"), maxX, maxY);
    return chart;
}

QChart* CompareShortCircuitChart(const TCompareVariant& a, const TCompareVariant& b, int lineNumb) {
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Линия %1: токи короткого замыкания по длине, А и Б").arg(lineNumb));
    std::vector<QXYSeries*> all;
    double maxX = 0, maxY = 0;
    double trips[2] = {0, 0};
    for (int v = 0; v < 2; ++v) {
        const TResults& r = (v == 0 ? a : b).Results;
        const int line = lineIndexOf(r, lineNumb);
        if (line < 0) continue;
        // The bus currents, or 0 when IsValue rejects them, become every path's first point at
        // distance 0.
        const double ik1Bus = IsValue(r.Substation.Ik1) ? *r.Substation.Ik1 : 0;
        const double ik2Bus = IsValue(r.Substation.Ik2) ? *r.Substation.Ik2 : 0;
        for (const auto& path : LineEndPaths(r, line)) {
            QLineSeries* s1 = series(kVariant[v] + QStringLiteral(": Iк1"), QColor(0x2c, 0xa0, 0x2c), v == 1);
            QLineSeries* s2 = series(kVariant[v] + QStringLiteral(": Iк2"), QColor(0x94, 0x67, 0xbd), v == 1);
            s1->append(0, ik1Bus);
            s2->append(0, ik2Bus);
            // After the first section along the path without an Ik2 value, no further Ik2 points
            // are added, so the Ik2 curve ends at that gap while Ik1 continues.
            bool twoPhase = true;
            for (const int k : path) {
                const TResultSection& s = r.Sections[static_cast<std::size_t>(k)];
                if (IsValue(s.Ik1)) s1->append(s.Distance, *s.Ik1);
                if (twoPhase && IsValue(s.Ik2)) s2->append(s.Distance, *s.Ik2);
                else twoPhase = false;  // a single-phase stretch has no two-phase fault
                maxX = std::max(maxX, s.Distance);
            }
            maxY = std::max({maxY, ik1Bus, ik2Bus});
            all.push_back(s1);
            all.push_back(s2);
        }
        // Stays 0 for a variant without the line, and the loop below then draws no trip line for
        // it.
        trips[v] = TripCurrentKa(r, line);
    }
    for (int v = 0; v < 2; ++v) {
        // The same merging as for the allowed loss: equal trip currents give one unlabelled red
        // line.
        if (trips[v] <= 0 || (v == 1 && trips[1] == trips[0])) continue;
        const QString who = v == 0 && trips[0] == trips[1] ? QString() : kVariant[v] + QStringLiteral(": ");
        QLineSeries* limit = series(who + QStringLiteral("3·Iн аппарата в начале линии = %1 кА").arg(trips[v], 0, 'f', 3), Qt::red, v == 1);
        limit->setPointsVisible(false);
        limit->append(0, trips[v]);
        limit->append(std::max(maxX, 1.0), trips[v]);
        maxY = std::max(maxY, trips[v]);
        all.push_back(limit);
    }
    finish(chart, all, QStringLiteral("Ток К.З., кА"), maxX, maxY);
    return chart;
}

bool WriteComparisonPdf(const editor::TComparison& c, const TCompareVariant& a, const TCompareVariant& b, const QString& path,
                        QString* error) {
    using namespace pdf;
    // Painted into memory, then written by the program's write rules.
    QByteArray bytes;
    QBuffer file(&bytes);
    // The writer and painter live in the inner block, so the PDF is complete in bytes before the
    // buffer closes and the bytes are written.
    file.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&file);
        writer.setResolution(kDpi);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
        writer.setTitle(QStringLiteral("Сравнение: %1 и %2").arg(QString::fromStdString(c.NameA), QString::fromStdString(c.NameB)));
        writer.setCreator(QStringLiteral("Quorvex04"));
        QPainter p;
        // On failure nothing is written to the path. error is dereferenced here, so callers must
        // pass a non-null pointer.
        if (!p.begin(&writer)) {
            *error = QStringLiteral("Не записывается файл %1: PDF не удаётся построить").arg(ShownPath(path));
            return false;
        }
        PdfPages pages(writer, p);
        pages.newPage(QPageLayout::Portrait);
        const QRect area = pages.area();
        QFont big("DejaVu Sans");
        big.setPixelSize(30);
        big.setBold(true);
        p.setFont(big);
        p.drawText(QRect(area.left(), area.top(), area.width(), 44), Qt::AlignLeft, QStringLiteral("Сравнение вариантов"));
        QFont normal("DejaVu Sans");
        normal.setPixelSize(16);
        p.setFont(normal);
        QString summary = QStringLiteral("Вариант А: %1\nВариант Б: %2\n\n")
                              .arg(QString::fromStdString(c.NameA), QString::fromStdString(c.NameB));
        if (c.Same()) summary += QStringLiteral("Различий нет.");
        else summary += QStringLiteral("Что изменилось в варианте Б:\n");
        for (const std::string& item : c.Summary) summary += QStringLiteral("  • ") + QString::fromStdString(item) + "\n";
        const QRect text(area.left(), area.top() + 60, area.width(), area.height() - 60);
        const QRect used = p.boundingRect(text, Qt::AlignLeft | Qt::TextWordWrap, summary);
        p.drawText(text, Qt::AlignLeft | Qt::TextWordWrap, summary);
        // The table drawing continues 30 px below the summary's measured bottom.
        pages.y_ = used.bottom() + 30;
        const std::vector<editor::TResultTable> tables = editor::ComparisonTables(c, a, b);
        // The sections table is skipped here and gets its own landscape page below; the summary
        // table is left out.
        for (const editor::TResultTable& t : tables)
            if (t.Name != "Участки" && t.Name != "Сводка") drawTable(pages, p, t, QPageLayout::Portrait);
        for (const editor::TResultTable& t : tables)
            if (t.Name == "Участки") {
                pages.newPage(QPageLayout::Landscape);
                drawTable(pages, p, t, QPageLayout::Landscape);
            }
        const std::vector<int> lines = ComparedLines(a, b);
        for (int kind = 0; kind < 2; ++kind)
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // Two charts per portrait page: an even index opens a page and an odd one takes
                // the lower half. Each kind starts on a fresh page, so 3 lines give profiles 1–2,
                // profile 3, short circuits 1–2, short circuit 3.
                if (i % 2 == 0) pages.newPage(QPageLayout::Portrait);
                const QRect r = pages.area();
                // Half the area minus 10 px, with a 20 px gap, e.g. a height of 1000 gives charts
                // of 490 px at top and top+510.
                const int h = r.height() / 2 - 10;
                const QRect target(r.left(), r.top() + static_cast<int>(i % 2) * (h + 20), r.width(), h);
                drawChart(p, kind == 0 ? CompareProfileChart(a, b, lines[i]) : CompareShortCircuitChart(a, b, lines[i]), target);
            }
        p.end();
    }
    file.close();
    // Reached only when painting began, so a failed painter leaves any existing file untouched.
    return WriteFileSafely(path, bytes, error);
}

}  // namespace q04::ui
