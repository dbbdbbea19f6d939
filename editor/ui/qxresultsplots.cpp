#include "editor/ui/qxresultsplots.h"

#include <QBrush>
#include <QChart>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QScatterSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace q04::ui {

using editor::IsValue;
using editor::kPeriodNames;
using editor::kPeriods;
using editor::TNum;
using editor::TResultLimits;
using editor::TResults;
using editor::TResultSection;

namespace {

double value(const TNum& n) { return IsValue(n) ? *n : 0.0; }
QString lossText(const TNum& n) {
    return editor::IsOverflow(n) ? QStringLiteral("********") : QString::number(value(n), 'f', 2);
}

// Loss at the end node of a section for a season-period as printed; the section's day / evening
// maximum when the report has no losses per node.
const TNum& lossNum(const TResultSection& s, int period) {
    if (s.HasNodeLosses) return s.NodeLoss[static_cast<std::size_t>(period)];
    return period % 2 == 0 ? s.DayLoss : s.EveningLoss;
}
double lossAt(const TResultSection& s, int period) { return value(lossNum(s, period)); }
// The same for finding the largest: a loss too large for its field is larger than any.
double lossRank(const TResultSection& s, int period) {
    const TNum& n = lossNum(s, period);
    return editor::IsOverflow(n) ? std::numeric_limits<double>::infinity() : value(n);
}

std::vector<std::vector<int>> children(const TResults& r) {
    std::vector<std::vector<int>> c(r.Sections.size());
    for (std::size_t k = 0; k < r.Sections.size(); ++k)
        if (r.Sections[k].Parent >= 0) c[static_cast<std::size_t>(r.Sections[k].Parent)].push_back(static_cast<int>(k));
    return c;
}

QValueAxis* axis(const QString& title, double max) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    a->setRange(0, max <= 0 ? 1 : max * 1.05);
    a->applyNiceNumbers();
    a->setLabelFormat("%g");
    return a;
}

void hideRepeatedMarkers(QChart* chart) {
    std::map<QString, bool> seen;
    for (QLegendMarker* m : chart->legend()->markers()) {
        if (seen[m->label()]) m->setVisible(false);
        seen[m->label()] = true;
    }
}

}  // namespace

double LossAtNode(const TResultSection& s, int period) { return lossAt(s, period); }
void HideRepeatedMarkers(QChart* chart) { hideRepeatedMarkers(chart); }

QString LineTitle(const TResults& r, int lineIndex) {
    return QStringLiteral("Линия %1").arg(r.LineNumbs[static_cast<std::size_t>(lineIndex)]);
}

std::vector<std::vector<int>> LineEndPaths(const TResults& r, int lineIndex) {
    const auto kids = children(r);
    std::vector<std::vector<int>> paths;
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        if (r.Sections[k].LineIndex != lineIndex || !kids[k].empty()) continue;
        std::vector<int> path;
        for (int p = static_cast<int>(k); p >= 0; p = r.Sections[static_cast<std::size_t>(p)].Parent) path.push_back(p);
        std::reverse(path.begin(), path.end());
        paths.push_back(std::move(path));
    }
    return paths;
}

std::pair<int, int> WorstPeriods(const TResults& r, int lineIndex) {
    int day = -1, evening = -1;
    double dayMax = -1, eveningMax = -1;
    for (int p = 0; p < kPeriods; ++p) {
        double m = 0;
        for (const TResultSection& s : r.Sections)
            if (s.LineIndex == lineIndex && s.HasNodeLosses) m = std::max(m, lossRank(s, p));
        if (p % 2 == 0 && m > dayMax) dayMax = m, day = p;
        if (p % 2 == 1 && m > eveningMax) eveningMax = m, evening = p;
    }
    if (std::ranges::none_of(r.Sections, [](const TResultSection& s) { return s.HasNodeLosses; })) return {-1, -1};
    return {day, evening};
}

QChart* VoltageProfileChart(const TResults& r, const TResultLimits& limits, int lineIndex) {
    auto* chart = new QChart;
    chart->setTitle(LineTitle(r, lineIndex) + QStringLiteral(": потеря напряжения по длине"));
    const auto [day, evening] = WorstPeriods(r, lineIndex);
    const int periods[2] = {day < 0 ? 0 : day, evening < 0 ? 1 : evening};
    const QString names[2] = {
        day < 0 ? QStringLiteral("день (наибольшая)") : QString::fromUtf8(kPeriodNames[day]),
        evening < 0 ? QStringLiteral("вечер (наибольшая)") : QString::fromUtf8(kPeriodNames[evening])};
    const QColor colours[2] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x61, 0x0a)};
    double maxX = 0, maxY = limits.AllowedLoss;
    std::vector<QXYSeries*> all;
    // A loss the engine printed as asterisks has no place on the axis: the curve breaks there
    // and a marker above the others stands at its distance.
    std::vector<double> overflowAt;
    for (const auto& path : LineEndPaths(r, lineIndex)) {
        for (int i = 0; i < 2; ++i) {
            QLineSeries* series = nullptr;
            auto start = [&](double x, double y) {
                series = new QLineSeries;
                series->setName(names[i]);
                series->setPen(QPen(colours[i], 2));
                series->setPointsVisible(true);
                series->append(x, y);
                all.push_back(series);
            };
            start(0, 0);
            for (const int k : path) {
                const TResultSection& s = r.Sections[static_cast<std::size_t>(k)];
                maxX = std::max(maxX, s.Distance);
                const TNum& loss = lossNum(s, periods[i]);
                if (editor::IsOverflow(loss)) {
                    overflowAt.push_back(s.Distance);
                    series = nullptr;
                    continue;
                }
                const double y = value(loss);
                if (series) series->append(s.Distance, y);
                else start(s.Distance, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (!overflowAt.empty()) {
        auto* marks = new QScatterSeries;
        marks->setName(QStringLiteral("потеря не уместилась в поле отчёта (********): выше допустимой"));
        marks->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        marks->setMarkerSize(11);
        marks->setColor(QColor(0xd0, 0x10, 0x10));
        marks->setBorderColor(QColor(0x70, 0, 0));
        maxY = std::max(maxY, 1.0) * 1.1;
        for (const double x : overflowAt) marks->append(x, maxY);
        all.push_back(marks);
    }
    if (limits.AllowedLoss > 0) {
        auto* limit = new QLineSeries;
        limit->setName(QStringLiteral("допустимая потеря %1 %").arg(limits.AllowedLoss, 0, 'f', 1));
        QPen pen(Qt::red, 2, Qt::DashLine);
        limit->setPen(pen);
        limit->append(0, limits.AllowedLoss);
        limit->append(std::max(maxX, 1.0), limits.AllowedLoss);
        all.push_back(limit);
    }
    for (QXYSeries* s : all) chart->addSeries(s);
    QValueAxis* x = axis(QStringLiteral("Расстояние от шин ТП, м"), maxX);
    QValueAxis* y = axis(QStringLiteral("Потеря напряжения, %"), maxY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QXYSeries* s : all) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    hideRepeatedMarkers(chart);
    return chart;
}

double TripCurrentKa(const TResults& r, int lineIndex) {
    for (const TResultSection& s : r.Sections)
        if (s.LineIndex == lineIndex && s.Parent < 0 && IsValue(s.DeviceCurrent)) return 3.0 * *s.DeviceCurrent * 0.001;
    return 0;
}

QChart* ShortCircuitChart(const TResults& r, int lineIndex) {
    auto* chart = new QChart;
    chart->setTitle(LineTitle(r, lineIndex) + QStringLiteral(": токи короткого замыкания по длине"));
    double maxX = 0, maxY = 0;
    std::vector<QLineSeries*> all;
    const double ik1Bus = value(r.Substation.Ik1), ik2Bus = value(r.Substation.Ik2);
    for (const auto& path : LineEndPaths(r, lineIndex)) {
        auto* s1 = new QLineSeries;
        s1->setName(QStringLiteral("Iк1 (однофазный)"));
        s1->setPen(QPen(QColor(0x2c, 0xa0, 0x2c), 2));
        auto* s2 = new QLineSeries;
        s2->setName(QStringLiteral("Iк2 (двухфазный)"));
        s2->setPen(QPen(QColor(0x94, 0x67, 0xbd), 2));
        s1->append(0, ik1Bus);
        s2->append(0, ik2Bus);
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
    const double trip = TripCurrentKa(r, lineIndex);
    if (trip > 0) {
        auto* limit = new QLineSeries;
        limit->setName(QStringLiteral("3·Iн аппарата в начале линии = %1 кА").arg(trip, 0, 'f', 3));
        limit->setPen(QPen(Qt::red, 2, Qt::DashLine));
        limit->append(0, trip);
        limit->append(std::max(maxX, 1.0), trip);
        maxY = std::max(maxY, trip);
        all.push_back(limit);
    }
    for (QLineSeries* s : all) chart->addSeries(s);
    QValueAxis* x = axis(QStringLiteral("Расстояние от шин ТП, м"), maxX);
    QValueAxis* y = axis(QStringLiteral("Ток К.З., кА"), maxY);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : all) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    hideRepeatedMarkers(chart);
    return chart;
}

double LossShare(const TResultSection& s, const TResultLimits& limits) {
    if (editor::IsOverflow(s.DayLoss) || editor::IsOverflow(s.EveningLoss)) return std::numeric_limits<double>::infinity();
    const double loss = std::max(value(s.DayLoss), value(s.EveningLoss));
    return limits.AllowedLoss > 0 ? loss / limits.AllowedLoss : 0;
}

void BuildDiagram(QGraphicsScene* scene, const TResults& r, const TResultLimits& limits) {
    constexpr double kStep = 170, kRow = 62, kLineGap = 50, kLeft = 40;
    const auto kids = children(r);
    // Rows: each branch end gets a row of its own; a section sits on the row of its first
    // child, so no two sections overlap.
    std::vector<double> y(r.Sections.size(), 0), x(r.Sections.size(), 0);
    double row = 0;
    std::function<void(int, int)> place = [&](int k, int depth) {
        const auto uk = static_cast<std::size_t>(k);
        x[uk] = kLeft + kStep * (depth + 1);
        if (kids[uk].empty()) {
            y[uk] = row;
            row += kRow;
            return;
        }
        for (std::size_t i = 0; i < kids[uk].size(); ++i) place(kids[uk][i], depth + 1);
        y[uk] = y[static_cast<std::size_t>(kids[uk].front())];
    };
    QFont small;
    small.setPointSizeF(7.5);
    QFont bold = small;
    bold.setBold(true);
    double top = 0;
    for (int line = 0; line < r.LineCount; ++line) {
        const double lineTop = row - 36;
        for (std::size_t k = 0; k < r.Sections.size(); ++k)
            if (r.Sections[k].LineIndex == line && r.Sections[k].Parent < 0) place(static_cast<int>(k), 0);
        auto* title = scene->addSimpleText(LineTitle(r, line), bold);
        title->setPos(kLeft + 14, lineTop - 4);
        row += kLineGap;
        top = std::max(top, row);
    }
    // The busbar.
    const double busBottom = std::max(0.0, row - kLineGap);
    scene->addRect(kLeft - 6, -40, 12, busBottom + 60, QPen(Qt::black), QBrush(Qt::black));
    auto* bus = scene->addSimpleText(QStringLiteral("ТП %1\n%2×%3 кВА")
                                         .arg(r.Substation.Number)
                                         .arg(r.Substation.Transformers)
                                         .arg(r.Substation.PowerKva),
                                     bold);
    bus->setPos(kLeft - 30, -80);
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        const double x0 = s.Parent < 0 ? kLeft : x[static_cast<std::size_t>(s.Parent)];
        const double y0 = s.Parent < 0 ? y[k] : y[static_cast<std::size_t>(s.Parent)];
        const double share = LossShare(s, limits);
        QColor colour = share > 1.0    ? QColor(0xd0, 0x10, 0x10)
                        : share > 0.75 ? QColor(0xe0, 0x8a, 0x00)
                        : share > 0.4  ? QColor(0xb0, 0xb0, 0x00)
                                       : QColor(0x10, 0x90, 0x30);
        if (limits.AllowedLoss <= 0 && !std::isinf(share)) colour = QColor(0x30, 0x30, 0x30);
        QPen pen(colour, s.PhaseCount == 1 ? 2 : 3.5);
        pen.setCapStyle(Qt::FlatCap);
        QGraphicsLineItem* vertical = nullptr;
        if (y[k] != y0) {
            vertical = scene->addLine(x0, y0, x0, y[k], pen);
            vertical->setData(0, static_cast<int>(k));
        }
        auto* horizontal = scene->addLine(x0, y[k], x[k], y[k], pen);
        horizontal->setData(0, static_cast<int>(k));
        horizontal->setToolTip(QStringLiteral("Линия %1, участок %2-%3: %4 м, потеря %5 / %6 %")
                                   .arg(s.LineNumb)
                                   .arg(QString::fromStdString(editor::UserNodeText(s.UserStart, s.AddedStart)),
                                        QString::fromStdString(editor::UserNodeText(s.UserEnd, s.AddedEnd)))
                                   .arg(s.Length)
                                   .arg(lossText(s.DayLoss), lossText(s.EveningLoss)));
        // Length and new wire above the section.
        QString label = QStringLiteral("%1 м").arg(s.Length);
        if (!s.PhaseWire.empty()) label += QStringLiteral(" %1ф %2").arg(s.PhaseCount).arg(QString::fromStdString(s.PhaseWire));
        else if (!s.ExPhaseWire.empty()) label += QStringLiteral(" сущ. %1").arg(QString::fromStdString(s.ExPhaseWire));
        auto* text = scene->addSimpleText(label, small);
        text->setPos(x0 + 8, y[k] - 15);
        // The node at the end.
        auto* dot = scene->addEllipse(x[k] - 4, y[k] - 4, 8, 8, QPen(Qt::black), QBrush(Qt::white));
        dot->setData(0, static_cast<int>(k));
        auto* nodeText = scene->addSimpleText(QString::fromStdString(editor::UserNodeText(s.UserEnd, s.AddedEnd)), small);
        nodeText->setPos(x[k] - nodeText->boundingRect().width() - 2, y[k] + 3);
        // The device at the start of the section.
        if (!s.Device.empty()) {
            auto* box = scene->addRect(x0 + 4, y[k] - 5, 10, 10, QPen(Qt::black), QBrush(QColor(0x40, 0x70, 0xc0)));
            box->setData(0, static_cast<int>(k));
            auto* dev = scene->addSimpleText(QStringLiteral("%1 %2 А")
                                                 .arg(QString::fromStdString(s.Device))
                                                 .arg(value(s.DeviceCurrent), 0, 'f', s.DeviceCurrentFractional ? 1 : 0),
                                             small);
            dev->setBrush(QColor(0x20, 0x40, 0x90));
            dev->setPos(x0 + 16, y[k] + 5);
        }
        // Motors and consumers at the end node.
        if (IsValue(s.MotorStartU) || IsValue(s.MotorRunU)) {
            auto* m = scene->addEllipse(x[k] + 10, y[k] - 22, 16, 16, QPen(Qt::black), QBrush(QColor(0xff, 0xe0, 0x80)));
            m->setToolTip(QStringLiteral("Двигатель: пуск %1 %").arg(value(s.MotorStartU), 0, 'f', 1));
            auto* mt = scene->addSimpleText(QStringLiteral("М"), bold);
            mt->setPos(x[k] + 13.5, y[k] - 21);
        } else {
            double own = std::max(value(s.DayLoad), value(s.EveningLoad));
            for (const int c : kids[k])
                own -= std::max(value(r.Sections[static_cast<std::size_t>(c)].DayLoad),
                                value(r.Sections[static_cast<std::size_t>(c)].EveningLoad));
            if (own > 0.05) {
                QPolygonF tri;
                tri << QPointF(x[k] + 12, y[k] - 20) << QPointF(x[k] + 22, y[k] - 20) << QPointF(x[k] + 17, y[k] - 11);
                auto* c = scene->addPolygon(tri, QPen(Qt::black), QBrush(QColor(0x90, 0x90, 0x90)));
                c->setToolTip(QStringLiteral("Потребители"));
            }
        }
    }
    // Legend of colours.
    const double ly = busBottom + 50;
    const std::pair<QColor, QString> legend[] = {
        {QColor(0x10, 0x90, 0x30), QStringLiteral("потеря до 40 % допустимой")},
        {QColor(0xb0, 0xb0, 0x00), QStringLiteral("40-75 %")},
        {QColor(0xe0, 0x8a, 0x00), QStringLiteral("75-100 %")},
        {QColor(0xd0, 0x10, 0x10), QStringLiteral("выше допустимой")}};
    double lx = kLeft;
    for (const auto& [c, t] : legend) {
        scene->addLine(lx, ly, lx + 30, ly, QPen(c, 3.5));
        auto* txt = scene->addSimpleText(t, small);
        txt->setPos(lx + 35, ly - 7);
        lx += 60 + txt->boundingRect().width();
    }
    (void)top;
}

}  // namespace q04::ui
