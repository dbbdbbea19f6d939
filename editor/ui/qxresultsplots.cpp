/*
 * Draws the results as pictures: two Qt Charts plots per line and a diagram of the network in a
 * QGraphicsScene. Both charts follow LineEndPaths, the chains of sections from the bus to each
 * branch end, drawing one curve per path and hiding repeated legend entries. When losses are
 * ranked, a loss too large for its field counts as infinite. BuildDiagram lays sections out in a
 * grid and draws wires and symbols, recording their areas in Occupied. It then places each label
 * where it overlaps nothing recorded, and adds a legend below everything.
 */
#include "editor/ui/qxresultsplots.h"

#include <QBrush>
#include <QChart>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QPainterPath>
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
#include <functional>
#include <limits>
#include <map>
#include <unordered_map>

namespace q04::ui {

using editor::IsValue;
using editor::kPeriodNames;
using editor::kPeriods;
using editor::TNum;
using editor::TResultLimits;
using editor::TResults;
using editor::TResultSection;

namespace {

// A missing or overflowing number counts as zero here; callers that must tell overflow apart check
// IsOverflow first.
double value(const TNum& n) { return IsValue(n) ? *n : 0.0; }
QString lossText(const TNum& n) {
    // Overflow prints as eight asterisks; anything else prints with two decimals, and a missing
    // value prints as 0.00.
    return editor::IsOverflow(n) ? QStringLiteral("********") : QString::number(value(n), 'f', 2);
}

// Loss at the end node of a section for a season-period as printed; the section's day / evening
// maximum when the report has no losses per node.
const TNum& lossNum(const TResultSection& s, int period) {
    // NodeLoss is indexed by season-period. Without it, even periods fall back to the day maximum
    // and odd ones to the evening maximum.
    if (s.HasNodeLosses) return s.NodeLoss[static_cast<std::size_t>(period)];
    return period % 2 == 0 ? s.DayLoss : s.EveningLoss;
}
// The same for finding the largest: a loss too large for its field is larger than any.
double lossRank(const TResultSection& s, int period) {
    const TNum& n = lossNum(s, period);
    // Infinity makes an overflowing loss win every std::max, so a search for the worst case picks
    // it.
    return editor::IsOverflow(n) ? std::numeric_limits<double>::infinity() : value(n);
}

std::vector<std::vector<int>> children(const TResults& r) {
    // Builds one list per section. Roots (Parent < 0) appear in no list, and each list holds its
    // children in ascending index order.
    std::vector<std::vector<int>> c(r.Sections.size());
    for (std::size_t k = 0; k < r.Sections.size(); ++k)
        if (r.Sections[k].Parent >= 0) c[static_cast<std::size_t>(r.Sections[k].Parent)].push_back(static_cast<int>(k));
    return c;
}

QValueAxis* axis(const QString& title, double max) {
    auto* a = new QValueAxis;
    a->setTitleText(title);
    // The range gets 5 % headroom: a maximum of 8 gives 0 to 8.4 before applyNiceNumbers rounds
    // the ends to tidy ticks. A zero or negative maximum falls back to 0 to 1.
    a->setRange(0, max <= 0 ? 1 : max * 1.05);
    a->applyNiceNumbers();
    a->setLabelFormat("%g");
    return a;
}

void hideRepeatedMarkers(QChart* chart) {
    // Keeps the first marker of each label and hides the later ones. The charts create series with
    // the same name for every path, so each name shows once in the legend.
    std::map<QString, bool> seen;
    for (QLegendMarker* m : chart->legend()->markers()) {
        if (seen[m->label()]) m->setVisible(false);
        seen[m->label()] = true;
    }
}

}  // namespace

// Exported form of lossRank, with the same infinity for an overflow.
double LossAtNode(const TResultSection& s, int period) { return lossRank(s, period); }
void HideRepeatedMarkers(QChart* chart) { hideRepeatedMarkers(chart); }

QString LineTitle(const TResults& r, int lineIndex) {
    // lineIndex must be a valid index into LineNumbs; the title shows the line's number, not its
    // index.
    return QStringLiteral("Линия %1").arg(r.LineNumbs[static_cast<std::size_t>(lineIndex)]);
}

std::vector<std::vector<int>> LineEndPaths(const TResults& r, int lineIndex) {
    // A leaf is a section of this line with no children. Walking Parent links from a leaf up to
    // the root and reversing gives a root-first path. For sections 0 (a root), 1 and 3 under 0,
    // and 2 under 1, the paths are [0,1,2] and [0,3].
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
    // For each season-period, takes the largest loss over this line's sections that have node
    // losses. Even periods compete for day and odd ones for evening, and the strict comparison
    // keeps the earliest period on a tie.
    for (int p = 0; p < kPeriods; ++p) {
        double m = 0;
        for (const TResultSection& s : r.Sections)
            if (s.LineIndex == lineIndex && s.HasNodeLosses) m = std::max(m, lossRank(s, p));
        if (p % 2 == 0 && m > dayMax) dayMax = m, day = p;
        if (p % 2 == 1 && m > eveningMax) eveningMax = m, evening = p;
    }
    // Returns (-1,-1) only when no section in the results has node losses. Otherwise the first
    // period of each parity wins even at zero, so a line with no node losses of its own still gets
    // real periods.
    if (std::ranges::none_of(r.Sections, [](const TResultSection& s) { return s.HasNodeLosses; })) return {-1, -1};
    return {day, evening};
}

QChart* VoltageProfileChart(const TResults& r, const TResultLimits& limits, int lineIndex) {
    auto* chart = new QChart;
    chart->setTitle(LineTitle(r, lineIndex) + QStringLiteral(": потеря напряжения по длине"));
    const auto [day, evening] = WorstPeriods(r, lineIndex);
    // Without node losses, the fallback periods 0 and 1 make lossNum return DayLoss and
    // EveningLoss.
    const int periods[2] = {day < 0 ? 0 : day, evening < 0 ? 1 : evening};
    const QString names[2] = {
        day < 0 ? QStringLiteral("день (наибольшая)") : QString::fromUtf8(kPeriodNames[day]),
        evening < 0 ? QStringLiteral("вечер (наибольшая)") : QString::fromUtf8(kPeriodNames[evening])};
    const QColor colours[2] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x61, 0x0a)};
    // The y range starts at the allowed loss, so the limit line always falls inside the plot.
    double maxX = 0, maxY = limits.AllowedLoss;
    std::vector<QXYSeries*> all;
    // A loss the engine printed as asterisks has no place on the axis: the curve breaks there
    // and a marker above the others stands at its distance.
    std::vector<double> overflowAt;
    // Paths share their root-side sections, so common stretches are drawn once per path, one over
    // another.
    for (const auto& path : LineEndPaths(r, lineIndex)) {
        // Two curves per path, first the day period and then the evening one, each beginning at
        // the bus with distance 0 and loss 0.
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
                // An overflow ends the current series, and the next finite point opens a new one,
                // leaving a gap. The overflow's distance gets a marker.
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
        // Markers sit 10 % above the larger of the highest finite loss and 1; a top of 6.2 puts
        // them at 6.82. The y axis is then sized to include them.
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
        // The limit line runs at least to distance 1, so it still shows on a line with no
        // distance.
        limit->append(std::max(maxX, 1.0), limits.AllowedLoss);
        all.push_back(limit);
    }
    // All series are added to the chart before the axes are added, and are attached to both axes
    // afterwards.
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
    // The first root section of the line that has a device current decides the value: three times
    // that current in amperes, converted to kiloamperes. For example, 250 A gives 0.75 kA. The
    // result is zero when no such section exists, which leaves the trip line out.
    for (const TResultSection& s : r.Sections)
        if (s.LineIndex == lineIndex && s.Parent < 0 && IsValue(s.DeviceCurrent)) return 3.0 * *s.DeviceCurrent * 0.001;
    return 0;
}

QChart* ShortCircuitChart(const TResults& r, int lineIndex) {
    auto* chart = new QChart;
    chart->setTitle(LineTitle(r, lineIndex) + QStringLiteral(": токи короткого замыкания по длине"));
    double maxX = 0, maxY = 0;
    std::vector<QLineSeries*> all;
    // The bus currents are the first point of every curve, at distance 0; a missing one becomes 0.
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
        // Once a section on the path has no two-phase value, the two-phase curve stops there for
        // the rest of the path, even where later sections have one.
        bool twoPhase = true;
        for (const int k : path) {
            const TResultSection& s = r.Sections[static_cast<std::size_t>(k)];
            if (IsValue(s.Ik1)) s1->append(s.Distance, *s.Ik1);
            if (twoPhase && IsValue(s.Ik2)) s2->append(s.Distance, *s.Ik2);
            else twoPhase = false;  // a single-phase stretch has no two-phase fault
            maxX = std::max(maxX, s.Distance);
        }
        // The y range comes from the bus currents and, below, the trip line only.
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
    // The share of the allowed loss used by the worse of day and evening: 3.6 of 5 gives 0.72. An
    // overflow on either side gives infinity, and without an allowed loss the share is 0.
    if (editor::IsOverflow(s.DayLoss) || editor::IsOverflow(s.EveningLoss)) return std::numeric_limits<double>::infinity();
    const double loss = std::max(value(s.DayLoss), value(s.EveningLoss));
    return limits.AllowedLoss > 0 ? loss / limits.AllowedLoss : 0;
}

namespace {

// Rectangles already taken on the diagram, kept in buckets of a coarse grid, so that placing a
// label costs the same on a network of a thousand sections as on one of ten.
class Occupied {
public:
    // Stores the rectangle, widens the bounds and files its index under every grid cell it
    // touches, so Free only checks rectangles near its query.
    void Add(const QRectF& r) {
        const int index = static_cast<int>(rects_.size());
        rects_.push_back(r);
        bounds_ = bounds_.isNull() ? r : bounds_.united(r);
        forCells(r, [&](qint64 key) { cells_[key].push_back(index); });
    }
    // Returns true when r intersects none of the rectangles filed under the cells it touches; the
    // free flag ends the search after the first hit.
    bool Free(const QRectF& r) const {
        bool free = true;
        forCells(r, [&](qint64 key) {
            const auto it = cells_.find(key);
            if (!free || it == cells_.end()) return;
            for (const int i : it->second)
                if (rects_[static_cast<std::size_t>(i)].intersects(r)) {
                    free = false;
                    return;
                }
        });
        return free;
    }
    const QRectF& Bounds() const { return bounds_; }

private:
    static constexpr double kCell = 64;
    template <class F>
    void forCells(const QRectF& r, F&& f) const {
        // Cells are 64 units wide. Floor keeps negative coordinates in negative cells, so a
        // rectangle from x -10 to 130 covers cells -1 to 2. Each cell key puts x in the high 32
        // bits and y in the low 32 bits.
        const auto x0 = static_cast<qint64>(std::floor(r.left() / kCell)), x1 = static_cast<qint64>(std::floor(r.right() / kCell));
        const auto y0 = static_cast<qint64>(std::floor(r.top() / kCell)), y1 = static_cast<qint64>(std::floor(r.bottom() / kCell));
        for (qint64 x = x0; x <= x1; ++x)
            for (qint64 y = y0; y <= y1; ++y) f((x << 32) ^ (y & 0xffffffff));
    }
    std::vector<QRectF> rects_;
    QRectF bounds_;
    std::unordered_map<qint64, std::vector<int>> cells_;
};

// Marks an item of the diagram as a symbol, its area taken for the labels.
template <class Item>
Item* symbol(Item* item, Occupied& taken) {
    // Tags the item as a symbol under kDiagramKindRole and takes its scene bounding rectangle, so
    // the item must already be in the scene and positioned.
    item->setData(kDiagramKindRole, QStringLiteral("symbol"));
    taken.Add(item->sceneBoundingRect());
    return item;
}

// Puts a label at the first of `candidates` (its top left corner) where it covers nothing
// placed before; else shifted step by step around them, nearest first; else below all the
// drawing, where nothing is. Its area is then taken.
void placeLabel(QGraphicsSimpleTextItem* label, const std::vector<QPointF>& candidates, Occupied& taken) {
    // Step 0 tries each candidate as given. Each later step s tries offsets around every candidate
    // in turn: 8·s across and 6·s up or down, in the order up, down, right, left, then the
    // diagonals. The search reaches 80 by 60 at step 10, so a near offset of a later candidate
    // beats a far offset of the first.
    constexpr double kDx = 8, kDy = 6;
    constexpr int kSteps = 10;
    const QRectF box = label->boundingRect();
    auto tryAt = [&](QPointF at) {
        if (!taken.Free(box.translated(at))) return false;
        label->setPos(at);
        return true;
    };
    bool placed = false;
    for (int step = 0; step <= kSteps && !placed; ++step) {
        const double dx = step * kDx, dy = step * kDy;
        const QPointF ring[] = {{0, 0},   {0, -dy}, {0, dy},   {dx, 0},    {-dx, 0},
                                {dx, -dy}, {dx, dy}, {-dx, -dy}, {-dx, dy}};
        for (const QPointF& c : candidates) {
            // The candidate itself at the first step, then the ring around it.
            for (std::size_t i = step == 0 ? 0 : 1; i < (step == 0 ? 1 : std::size(ring)) && !placed; ++i)
                placed = tryAt(c + ring[i]);
            if (placed) break;
        }
    }
    // The fallback uses the first candidate's x, so candidates must not be empty; it lands 2 below
    // everything taken.
    if (!placed) label->setPos(candidates.front().x(), taken.Bounds().bottom() + 2);
    label->setData(kDiagramKindRole, QStringLiteral("label"));
    // The label's own area is taken so later labels avoid it, which means labels placed earlier
    // win contested places.
    taken.Add(label->sceneBoundingRect());
}

// The symbols, drawn about the point they stand at: in the diagram and in its legend alike.
QGraphicsItem* addNode(QGraphicsScene* scene, QPointF at) {
    // An 8-unit circle centred on the point.
    return scene->addEllipse(at.x() - 4, at.y() - 4, 8, 8, QPen(Qt::black), QBrush(Qt::white));
}
QGraphicsItem* addDevice(QGraphicsScene* scene, QPointF at) {  // `at`: the box's left middle
    return scene->addRect(at.x(), at.y() - 5, 10, 10, QPen(Qt::black), QBrush(QColor(0x40, 0x70, 0xc0)));
}
// Consumers: an arrow up from the node.
QGraphicsItem* addConsumers(QGraphicsScene* scene, QPointF at) {
    QPainterPath path;
    // The stem runs from the circle's top edge, 4 above the node, to the arrowhead's base 11
    // above; the tip is 20 above.
    path.moveTo(at.x(), at.y() - 4);
    path.lineTo(at.x(), at.y() - 11);
    QPolygonF tri;
    tri << QPointF(at.x() - 5, at.y() - 11) << QPointF(at.x() + 5, at.y() - 11) << QPointF(at.x(), at.y() - 20)
        << QPointF(at.x() - 5, at.y() - 11);
    path.addPolygon(tri);
    auto* item = scene->addPath(path, QPen(Qt::black), QBrush(QColor(0x90, 0x90, 0x90)));
    item->setToolTip(QStringLiteral("Потребители"));
    return item;
}
// A motor: a circle with "М" on a stem up from the node.
QGraphicsItem* addMotor(QGraphicsScene* scene, QPointF at, const QFont& font) {
    // An invisible 18 by 25 box parents the stem, the circle and the letter. The motor is
    // therefore added, moved and measured as one item, covering 9 either side of the node and from
    // 4 to 29 above it.
    auto* group = new QGraphicsRectItem(at.x() - 9, at.y() - 29, 18, 25);
    group->setPen(Qt::NoPen);
    auto* stem = new QGraphicsLineItem(at.x(), at.y() - 4, at.x(), at.y() - 12, group);
    stem->setPen(QPen(Qt::black));
    auto* circle = new QGraphicsEllipseItem(at.x() - 8, at.y() - 28, 16, 16, group);
    circle->setPen(QPen(Qt::black));
    circle->setBrush(QColor(0xff, 0xe0, 0x80));
    auto* m = new QGraphicsSimpleTextItem(QStringLiteral("М"), group);
    m->setFont(font);
    const QRectF box = m->boundingRect();
    // Centres the letter on the circle, whose middle is 20 above the node.
    m->setPos(at.x() - box.width() / 2, at.y() - 20 - box.height() / 2);
    scene->addItem(group);
    return group;
}

// The user's cable of a section: the standard mark the report names it by and the name in the
// user's directory; nothing for an overhead section.
const std::pair<std::string, std::string>* cableOf(const TResults& r, const TResultLimits& limits, std::size_t k) {
    // A section the engine split for protection ends at a node of its own: the cable is the
    // user's section's, whose last piece ends at the user's node.
    for (std::size_t at = k, guard = 0; guard <= r.Sections.size(); ++guard) {
        // Each step looks the cable up by the current section's end node. The returned pointer
        // points into limits.CableNames, and guard caps the walk at one step per section plus one.
        const TResultSection& s = r.Sections[at];
        if (const auto name = limits.CableNames.find(s.EndNode); name != limits.CableNames.end()) return &name->second;
        // An end node that the engine did not add ends the search without a cable.
        if (!s.AddedEnd) return nullptr;
        std::size_t next = at;
        // The next piece is the child that starts at this section's end node; when there is none,
        // the walk ends with no cable.
        for (std::size_t c = 0; c < r.Sections.size() && next == at; ++c)
            if (r.Sections[c].Parent == static_cast<int>(at) && r.Sections[c].StartNode == s.EndNode) next = c;
        if (next == at) return nullptr;
        at = next;
    }
    return nullptr;
}

// A wire as the user knows it: the user's cable by its name with the cross-section the report
// gives, any other wire as the report names it.
QString shownWire(const std::string& reported, const std::pair<std::string, std::string>* cable) {
    const QString wire = QString::fromStdString(reported).trimmed();
    // Trailing digits are the cross-section, so "XYZ 95" splits into "XYZ" and "95". When the rest
    // matches the cable's mark, the user's name replaces it: with the cable {"XYZ", "Main"} the
    // result is "Main 95". With no cable, a different mark or an empty wire, the text stays as
    // reported.
    qsizetype digits = wire.size();
    while (digits > 0 && wire[digits - 1].isDigit()) --digits;
    if (!cable || wire.left(digits).trimmed() != QString::fromStdString(cable->first)) return wire;
    return QString::fromStdString(cable->second) + (digits < wire.size() ? QLatin1Char(' ') + wire.mid(digits) : QString());
}

}  // namespace

void BuildDiagram(QGraphicsScene* scene, const TResults& r, const TResultLimits& limits) {
    // kRow is the vertical pitch between branch ends, kLineGap the extra space between lines, and
    // kLeft the bus's x.
    constexpr double kRow = 62, kLineGap = 50, kLeft = 40;
    const auto kids = children(r);
    QFont small;
    small.setPointSizeF(7.5);
    QFont bold = small;
    bold.setBold(true);
    const QFontMetricsF metrics(small);

    // Labels first, to size the columns: every section's label fits its own span.
    std::vector<QString> labels(r.Sections.size());
    double widest = 0;
    // A label gives the length, then the phase count and the wire. With no wire it shows the
    // existing wire, and with neither it shows the length alone.
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        QString label = QStringLiteral("%1 м").arg(s.Length);
        const auto* cable = cableOf(r, limits, k);
        if (const QString wire = shownWire(s.PhaseWire, cable); !wire.isEmpty())
            label += QStringLiteral(" %1ф %2").arg(s.PhaseCount).arg(wire);
        else if (const QString existing = shownWire(s.ExPhaseWire, cable); !existing.isEmpty())
            label += QStringLiteral(" сущ. %1").arg(existing);
        labels[k] = label;
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    // The column pitch is at least 170, or the widest label plus 50 when that is more; a 210-wide
    // label gives 260.
    const double step = std::max(170.0, widest + 50);

    // Rows: each branch end gets a row of its own; a section sits on the row of its first
    // child, so no two sections overlap.
    std::vector<double> y(r.Sections.size(), 0), x(r.Sections.size(), 0);
    double row = 0;
    // Depth-first layout: a section's end sits at kLeft + step·(depth+1), so a root ends one step
    // from the bus. A leaf takes the next row and a parent takes its first child's row, so a chain
    // stays on one straight line and later children drop below it. A root with two leaf children
    // puts the root and its first child at row 0 and the second child at 62.
    std::function<void(int, int)> place = [&](int k, int depth) {
        const auto uk = static_cast<std::size_t>(k);
        x[uk] = kLeft + step * (depth + 1);
        if (kids[uk].empty()) {
            y[uk] = row;
            row += kRow;
            return;
        }
        for (std::size_t i = 0; i < kids[uk].size(); ++i) place(kids[uk][i], depth + 1);
        y[uk] = y[static_cast<std::size_t>(kids[uk].front())];
    };
    std::vector<std::pair<QString, double>> titles;  // line title, its top
    for (int line = 0; line < r.LineCount; ++line) {
        // A line's title sits 40 above its first row. Lines follow one another with kLineGap
        // between them, and their roots are placed in index order.
        const double lineTop = row - 36;
        for (std::size_t k = 0; k < r.Sections.size(); ++k)
            if (r.Sections[k].LineIndex == line && r.Sections[k].Parent < 0) place(static_cast<int>(k), 0);
        titles.emplace_back(LineTitle(r, line), lineTop - 4);
        row += kLineGap;
    }

    // The symbols and the wires, whose area no label covers.
    Occupied taken;
    // The bus runs from 40 above the first row to 20 below the last row used; with no lines it
    // spans -40 to 20.
    const double busBottom = std::max(0.0, row - kLineGap);
    symbol(scene->addRect(kLeft - 6, -40, 12, busBottom + 60, QPen(Qt::black), QBrush(Qt::black)), taken);
    std::vector<QColor> colours(r.Sections.size());
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        // A root starts at the bus on its own row. Any other section starts at its parent's end,
        // drops vertically to its own row when the two rows differ, and then runs right.
        const double x0 = s.Parent < 0 ? kLeft : x[static_cast<std::size_t>(s.Parent)];
        const double y0 = s.Parent < 0 ? y[k] : y[static_cast<std::size_t>(s.Parent)];
        const double share = LossShare(s, limits);
        // The colour follows the share of the allowed loss: 0.72 falls in the 40-75 % band, and an
        // overflow's infinity is red.
        QColor colour = share > 1.0    ? QColor(0xd0, 0x10, 0x10)
                        : share > 0.75 ? QColor(0xe0, 0x8a, 0x00)
                        : share > 0.4  ? QColor(0xb0, 0xb0, 0x00)
                                       : QColor(0x10, 0x90, 0x30);
        // Without an allowed loss every share is 0, so wires are grey except overflowing ones,
        // which stay red.
        if (limits.AllowedLoss <= 0 && !std::isinf(share)) colour = QColor(0x30, 0x30, 0x30);
        // The width is 2 for single-phase sections and 3.5 otherwise. Flat caps make lines end
        // exactly at their points instead of running past them.
        QPen pen(colour, s.PhaseCount == 1 ? 2 : 3.5);
        pen.setCapStyle(Qt::FlatCap);
        // Each wire, node and device carries its section index under data key 0.
        if (y[k] != y0) symbol(scene->addLine(x0, y0, x0, y[k], pen), taken)->setData(0, static_cast<int>(k));
        auto* horizontal = symbol(scene->addLine(x0, y[k], x[k], y[k], pen), taken);
        horizontal->setData(0, static_cast<int>(k));
        horizontal->setToolTip(QStringLiteral("Линия %1, участок %2-%3: %4 м, потеря %5 / %6 %")
                                   .arg(s.LineNumb)
                                   .arg(QString::fromStdString(editor::UserNodeText(s.UserStart, s.AddedStart)),
                                        QString::fromStdString(editor::UserNodeText(s.UserEnd, s.AddedEnd)))
                                   .arg(s.Length)
                                   .arg(lossText(s.DayLoss), lossText(s.EveningLoss)));
        symbol(addNode(scene, {x[k], y[k]}), taken)->setData(0, static_cast<int>(k));
        // The device box begins 6 past the start node, just clear of the node's 4-unit radius.
        if (!s.Device.empty()) symbol(addDevice(scene, {x0 + 6, y[k]}), taken)->setData(0, static_cast<int>(k));
        // Motors and consumers at the end node.
        if (IsValue(s.MotorStartU) || IsValue(s.MotorRunU)) {
            // A motor, present when there is a start or run voltage, is drawn instead of the
            // consumers' arrow.
            symbol(addMotor(scene, {x[k], y[k]}, bold), taken)
                ->setToolTip(QStringLiteral("Двигатель: пуск %1 %").arg(value(s.MotorStartU), 0, 'f', 1));
        } else {
            // The load left at this node is the section's larger of day and evening load, less the
            // same for each child. Consumers are drawn only when this exceeds 0.05.
            double own = std::max(value(s.DayLoad), value(s.EveningLoad));
            for (const int c : kids[k])
                own -= std::max(value(r.Sections[static_cast<std::size_t>(c)].DayLoad),
                                value(r.Sections[static_cast<std::size_t>(c)].EveningLoad));
            if (own > 0.05) symbol(addConsumers(scene, {x[k], y[k]}), taken);
        }
    }

    // The labels, each where it covers no symbol and no other label: the substation's and the
    // lines' titles, then the sections' lengths and wires, the devices, the node numbers.
    auto* bus = scene->addSimpleText(QStringLiteral("ТП %1\n%2×%3 кВА")
                                         .arg(r.Substation.Number)
                                         .arg(r.Substation.Transformers)
                                         .arg(r.Substation.PowerKva),
                                     bold);
    // The substation's label goes above the bus, whose top is at -40.
    placeLabel(bus, {{kLeft - 30, -80}}, taken);
    // The order of the placeLabel calls sets priority, because earlier labels keep their places.
    for (const auto& [text, top] : titles) placeLabel(scene->addSimpleText(text, bold), {{kLeft + 14, top}}, taken);
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        const double x0 = s.Parent < 0 ? kLeft : x[static_cast<std::size_t>(s.Parent)];
        auto* text = scene->addSimpleText(labels[k], small);
        // Clear of the symbols at the start node (a motor is 9 wide either side) and the device.
        const double h = text->boundingRect().height(), from = x0 + (s.Device.empty() ? 12 : 20);
        // The label tries above the wire first and below it second.
        placeLabel(text, {{from, y[k] - h - 2}, {from, y[k] + 4}}, taken);
    }
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        if (s.Device.empty()) continue;
        const double x0 = s.Parent < 0 ? kLeft : x[static_cast<std::size_t>(s.Parent)];
        auto* dev = scene->addSimpleText(QStringLiteral("%1 %2 А")
                                             .arg(QString::fromStdString(s.Device).trimmed())
                                             .arg(value(s.DeviceCurrent), 0, 'f', s.DeviceCurrentFractional ? 1 : 0),
                                         small);
        dev->setBrush(QColor(0x20, 0x40, 0x90));
        // The device label goes below the device box, whose bottom is 5 below the wire, and tries
        // further right as its second candidate.
        placeLabel(dev, {{x0 + 6, y[k] + 7}, {x0 + 20, y[k] + 7}}, taken);
    }
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        auto* node = scene->addSimpleText(QString::fromStdString(editor::UserNodeText(s.UserEnd, s.AddedEnd)), small);
        const QRectF box = node->boundingRect();
        // Node number candidates: below left, below right, then above left of the node.
        placeLabel(node, {{x[k] - box.width() - 5, y[k] + 5}, {x[k] + 5, y[k] + 5}, {x[k] - box.width() - 5, y[k] - box.height() - 5}},
                   taken);
    }

    // The legend, below all: the colours of the loss, then every symbol.
    const double ly = taken.Bounds().bottom() + 30;
    // The legend starts 30 below everything taken. Its items are not taken themselves, since
    // nothing is placed after them. legendText centres the text vertically on middle and returns
    // its right edge, and the next entry starts 25 further on.
    auto legendText = [&](const QString& t, double at, double middle) {
        auto* txt = scene->addSimpleText(t, small);
        txt->setPos(at, middle - txt->boundingRect().height() / 2);
        txt->setData(kDiagramKindRole, QStringLiteral("legend"));
        return at + txt->boundingRect().width();
    };
    auto legendItem = [](QGraphicsItem* item) { item->setData(kDiagramKindRole, QStringLiteral("legend")); };
    const std::pair<QColor, QString> legend[] = {
        {QColor(0x10, 0x90, 0x30), QStringLiteral("потеря до 40 % допустимой")},
        {QColor(0xb0, 0xb0, 0x00), QStringLiteral("40-75 %")},
        {QColor(0xe0, 0x8a, 0x00), QStringLiteral("75-100 %")},
        {QColor(0xd0, 0x10, 0x10), QStringLiteral("выше допустимой")}};
    double lx = kLeft;
    for (const auto& [c, t] : legend) {
        legendItem(scene->addLine(lx, ly, lx + 30, ly, QPen(c, 3.5)));
        lx = legendText(t, lx + 35, ly) + 25;
    }
    const double sy = ly + 34;
    lx = kLeft;
    {
        QPen pen(QColor(0x30, 0x30, 0x30), 3.5);
        pen.setCapStyle(Qt::FlatCap);
        legendItem(scene->addLine(lx, sy, lx + 30, sy, pen));
        lx = legendText(QStringLiteral("трёхфазный участок"), lx + 35, sy) + 25;
        pen.setWidthF(2);
        legendItem(scene->addLine(lx, sy, lx + 30, sy, pen));
        lx = legendText(QStringLiteral("однофазный"), lx + 35, sy) + 25;
    }
    // A short bus bar, 6 by 24, centred on the row.
    legendItem(scene->addRect(lx, sy - 12, 6, 24, QPen(Qt::black), QBrush(Qt::black)));
    lx = legendText(QStringLiteral("шины ТП"), lx + 12, sy) + 25;
    legendItem(addNode(scene, {lx + 4, sy}));
    lx = legendText(QStringLiteral("узел"), lx + 14, sy) + 25;
    legendItem(addDevice(scene, {lx, sy}));
    lx = legendText(QStringLiteral("аппарат защиты в начале участка"), lx + 15, sy) + 25;
    // The consumer and motor symbols rise above their point, so they are shifted down by 10 and 14
    // to sit roughly centred on the row.
    legendItem(addConsumers(scene, {lx + 5, sy + 10}));
    lx = legendText(QStringLiteral("потребители"), lx + 15, sy) + 25;
    legendItem(addMotor(scene, {lx + 8, sy + 14}, bold));
    legendText(QStringLiteral("двигатель"), lx + 21, sy);
}

}  // namespace q04::ui
