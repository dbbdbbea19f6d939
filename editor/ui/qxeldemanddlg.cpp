/*
 * A dialog for picking one entry of the consumer-demand catalogue: a group combo filters the
 * object list, and the current object fills a one-row table and a four-point seasonal chart that
 * carries value labels of its own. PresetCode, called before showing, chooses the group and object
 * that showEvent selects, and each show refills both lists. current_ points into the catalogue's
 * items and is what the table, the chart, the OK button and SelectedCode read, so nothing can be
 * accepted until an object is current.
 */
#include "editor/ui/qxeldemanddlg.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>

#include "editor/ui/twolevelheader.h"
#include "editor/ui/uiutil.h"
#include "editor/ui/cptext.h"

#include <algorithm>
#include <cmath>

namespace q04::ui {

namespace {

// Winter to autumn, the same order as seasons() and as the chart's categories 1 to 4.
const QStringList& seasonNames() {
    static const QStringList names{QStringLiteral("Зима"), QStringLiteral("Весна"), QStringLiteral("Лето"),
                                   QStringLiteral("Осень")};
    return names;
}

// The seasonal coefficients of an entry, winter first.
std::array<float, 4> seasons(const refdata::TElDemand& entry) {
    return {entry.Winter, entry.Spring, entry.Summer, entry.Autumn};
}

// A red diamond, the marker of the graph's points.
QImage diamondMarker() {
    // 12 × 12 on a transparent background, the marker size the constructor sets on the series.
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::darkRed, 1));
    painter.setBrush(Qt::red);
    painter.drawPolygon(QPolygonF({QPointF(6, 0.5), QPointF(11.5, 6), QPointF(6, 11.5), QPointF(0.5, 6)}));
    return image;
}

}  // namespace

// Always one row, also with no entry, whose cells are then empty.
int TElDemandRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

int TElDemandRowModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QString TElDemandRowModel::CellText(int column) const {
    if (!entry_) return {};
    const auto& e = *entry_;
    switch (static_cast<Column>(column)) {
        // Code and installed power are printed as they are; the powers, cosines and seasonal
        // coefficients get two decimals.
        case ColCode: return QString::number(e.Code);
        case ColInstalled: return QString::number(e.InstalledPower);
        case ColDayPower: return numberText(e.DayPower, 2);
        case ColDayCos: return numberText(e.DayCosPhi, 2);
        case ColEveningPower: return numberText(e.EveningPower, 2);
        case ColEveningCos: return numberText(e.EveningCosPhi, 2);
        case ColWinter: return numberText(e.Winter, 2);
        case ColSpring: return numberText(e.Spring, 2);
        case ColSummer: return numberText(e.Summer, 2);
        case ColAutumn: return numberText(e.Autumn, 2);
        // Not a column; listed so the switch covers every enumerator.
        case ColumnCount: break;
    }
    return {};
}

QVariant TElDemandRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return CellText(index.column());
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
    return {};
}

QVariant TElDemandRowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    // Flat captions: day and evening both read "P макс." and "Cos Fi", and only the two-level
    // header the dialog puts on its grid tells them apart.
    static const char* const captions[ColumnCount] = {"Шифр",   "P уст, кВт", "P макс.", "Cos Fi", "P макс.",
                                                      "Cos Fi", "Зима",       "Весна",   "Лето",   "Осень"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(captions[section]) : QVariant();
}

// The pointer is not owned; the entry must stay alive while the model shows it.
void TElDemandRowModel::SetEntry(const refdata::TElDemand* entry) {
    entry_ = entry;
    emit dataChanged(index(0, 0), index(0, ColumnCount - 1));
}

TElDenandDlg::TElDenandDlg(const refdata::TElDemandList& catalogue, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue) {
    setWindowTitle(QStringLiteral("Потребительские нагрузки"));

    auto* objects = new QGroupBox(QStringLiteral("Объекты"));
    auto* objectsLayout = new QGridLayout(objects);
    CmbGroup = new QComboBox;
    CmbGroup->setObjectName(QStringLiteral("CmbGroup"));
    auto* groupLabel = new QLabel(QStringLiteral("&Группа"));
    groupLabel->setBuddy(CmbGroup);
    ListObjects = new QListWidget;
    ListObjects->setObjectName(QStringLiteral("ListObjects"));
    // 201 pixels high where the screen has room (the dialog opens at its preferred size); a few
    // rows at least where it has not.
    ListObjects->setMinimumWidth(497);
    // At least six text lines high, whatever the font.
    ListObjects->setMinimumHeight(6 * ListObjects->fontMetrics().height());
    objectsLayout->addWidget(groupLabel, 0, 0);
    objectsLayout->addWidget(CmbGroup, 0, 1);
    objectsLayout->addWidget(ListObjects, 1, 0, 1, 2);
    objectsLayout->setColumnStretch(1, 1);

    RowModel = new TElDemandRowModel(this);
    Grid = new QTableView;
    Grid->setObjectName(QStringLiteral("Grid"));
    auto* header = new TTwoLevelHeader(Grid);
    header->SetCaptions({{{}, QStringLiteral("Шифр"), {}, 0},
                         {{}, QStringLiteral("P уст,\nкВт"), {}, 0},
                         {QStringLiteral("День"), QStringLiteral("P макс."), {}, 0},
                         {QStringLiteral("День"), QStringLiteral("Cos Fi"), {}, 0},
                         {QStringLiteral("Вечер"), QStringLiteral("P макс."), {}, 0},
                         {QStringLiteral("Вечер"), QStringLiteral("Cos Fi"), {}, 0},
                         {QStringLiteral("График загрузки"), QStringLiteral("Зима"), {}, 0},
                         {QStringLiteral("График загрузки"), QStringLiteral("Весна"), {}, 0},
                         {QStringLiteral("График загрузки"), QStringLiteral("Лето"), {}, 0},
                         {QStringLiteral("График загрузки"), QStringLiteral("Осень"), {}, 0}});
    header->SetTextLines(2);
    Grid->setHorizontalHeader(header);
    Grid->setModel(RowModel);
    Grid->verticalHeader()->hide();
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // These widths add up to 488 px, which with the frame is the grid's minimum width.
    const int widths[TElDemandRowModel::ColumnCount] = {50, 48, 50, 48, 50, 48, 49, 49, 49, 47};
    int total = 0;
    for (int c = 0; c < TElDemandRowModel::ColumnCount; ++c) {
        Grid->setColumnWidth(c, widths[c]);
        total += widths[c];
    }
    // The height fits the two-line header and exactly one row, and both scroll bars are off, so
    // the grid never scrolls.
    Grid->setFixedHeight(header->sizeHint().height() + Grid->verticalHeader()->defaultSectionSize() + 2 * Grid->frameWidth());
    Grid->setMinimumWidth(total + 2 * Grid->frameWidth());
    // Set after the widths: from here on the columns share whatever width the grid gets.
    header->setSectionResizeMode(QHeaderView::Stretch);

    Series = new QLineSeries;
    Series->setColor(Qt::red);
    Series->setPointsVisible(true);
    Series->setMarkerSize(12);
    Series->setLightMarker(diamondMarker());
    // The values at the points are the dialog's own labels (PointLabels): replaced with the
    // points and kept inside the plot.
    Chart = new QChart;
    Chart->setTitle(QStringLiteral("График загрузки"));
    Chart->legend()->hide();
    Chart->addSeries(Series);
    Chart->setMargins(QMargins(4, 4, 4, 4));
    auto* axisX = new QCategoryAxis;
    // The categories sit at 1 to 4 with half a step spare at each end, so the first and last
    // points are not on the plot's edges.
    axisX->setRange(0.5, 4.5);
    axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (int i = 0; i < 4; ++i) axisX->append(seasonNames()[i], i + 1);
    axisX->setTruncateLabels(false);
    auto* axisY = new QValueAxis;
    axisY->setRange(0, 1.2);
    // Four ticks over 0 to 1.2 put grid lines at 0, 0.4, 0.8 and 1.2.
    axisY->setTickCount(4);
    axisY->setLabelFormat(QStringLiteral("%.1f"));
    Chart->addAxis(axisX, Qt::AlignBottom);  // left and bottom only: no right or top axis
    Chart->addAxis(axisY, Qt::AlignLeft);
    Series->attachAxis(axisX);
    Series->attachAxis(axisY);
    ChartView = new QChartView(Chart);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    ChartView->setMinimumSize(400, 160);
    // The labels are placed in chart coordinates, so whenever the plot area moves or resizes they
    // have to be placed again.
    connect(Chart, &QChart::plotAreaChanged, this, [this] { placePointLabels(); });

    auto* buttons = new QDialogButtonBox(Qt::Vertical);
    BtnOk = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    BtnOk->setDefault(true);
    BtnCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* lower = new QHBoxLayout;
    lower->addWidget(buttons, 0, Qt::AlignBottom);
    lower->addWidget(ChartView, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(objects, 1);
    layout->addWidget(Grid);
    layout->addLayout(lower, 1);
    fitOnShow(this, QSize(533, 590));

    connect(CmbGroup, &QComboBox::currentIndexChanged, this, [this] { groupChanged(); });
    connect(ListObjects, &QListWidget::currentRowChanged, this, [this] { objectClicked(); });
    connect(ListObjects, &QListWidget::itemDoubleClicked, this, [this] {
        if (current_) accept();
    });
}

// Only the catalogue index is kept; showEvent uses it, and an index outside the items falls back
// to group 0 and the first object.
void TElDenandDlg::PresetCode(int code) { PresetIndex = catalogue_.IndexOfCode(code); }

// 0 when no object is current.
int TElDenandDlg::SelectedCode() const { return current_ ? current_->Code : 0; }

void TElDenandDlg::accept() {
    // Enter, OK and a double click all end here, so the dialog never closes accepted without a
    // choice.
    if (current_) QDialog::accept();
}

void TElDenandDlg::showEvent(QShowEvent* event) {
    // The combo's signals are held while it is refilled, so groupChanged runs once, called
    // explicitly, after the preset group is chosen.
    const QSignalBlocker block(CmbGroup);
    CmbGroup->clear();
    for (const auto& group : catalogue_.Groups()) CmbGroup->addItem(fromCp1251(group));
    const auto& items = catalogue_.Items();
    int group = 0;
    if (PresetIndex >= 0 && PresetIndex < int(items.size())) group = items[PresetIndex].Group;
    // The preset item's group is clamped to the combo: group 7 with five groups selects 4, and no
    // groups at all gives -1 and an empty list.
    CmbGroup->setCurrentIndex(CmbGroup->count() > 0 ? std::clamp(group, 0, CmbGroup->count() - 1) : -1);
    groupChanged();
    ListObjects->setFocus();
    QDialog::showEvent(event);
}

void TElDenandDlg::groupChanged() {
    // The signals stay blocked through setCurrentRow, so objectClicked is called directly
    // afterwards.
    const QSignalBlocker block(ListObjects);
    ListObjects->clear();
    const int group = CmbGroup->currentIndex();
    const auto& items = catalogue_.Items();
    int select = 0;
    for (int i = 0; i < int(items.size()); ++i) {
        if (group < 0 || items[i].Group != group) continue;
        auto* item = new QListWidgetItem(fromCp1251(items[i].Name), ListObjects);
        // Each row keeps its catalogue index, which objectClicked turns back into the entry.
        item->setData(Qt::UserRole, i);
        // The preset object is selected only when it belongs to this group; otherwise the first
        // row is.
        if (i == PresetIndex) select = ListObjects->count() - 1;
    }
    ListObjects->setCurrentRow(ListObjects->count() > 0 ? select : -1);
    objectClicked();
}

void TElDenandDlg::objectClicked() {
    const auto* item = ListObjects->currentItem();
    current_ = item ? &catalogue_.Items().at(item->data(Qt::UserRole).toInt()) : nullptr;
    RowModel->SetEntry(current_);
    BtnOk->setEnabled(current_ != nullptr);
    drawChart();
}

void TElDenandDlg::drawChart() {
    // The old labels are deleted before the points are replaced, so no label is left over from the
    // previous object.
    for (QGraphicsSimpleTextItem* label : PointLabels) delete label;
    PointLabels.clear();
    Series->clear();
    if (!current_) return;
    const auto values = seasons(*current_);
    QList<QPointF> points;
    // The axis top starts at 1.2 and only grows.
    float top = 1.2f;
    for (int i = 0; i < 4; ++i) {
        points.append(QPointF(i + 1, values[i]));
        top = std::max(top, values[i]);
        auto* label = new QGraphicsSimpleTextItem(numberText(values[i], 2), Chart);
        label->setZValue(10);  // above the series
        PointLabels.push_back(label);
    }
    Series->replace(points);
    // A hand-made catalogue may hold a coefficient above the usual top of the graph.
    if (auto* axisY = qobject_cast<QValueAxis*>(Chart->axes(Qt::Vertical).value(0)))
        axisY->setRange(0, top > 1.2f ? std::ceil(top * 5) / 5 : 1.2);
    // Placed after the axis range is set, so the labels follow the points' final positions.
    placePointLabels();
}

// Each value just above its point, or below it where above would leave the plot area, and
// moved in from the plot's sides.
void TElDenandDlg::placePointLabels() {
    const QRectF plot = Chart->plotArea();
    const QList<QPointF> points = Series->points();
    // Stops at the shorter of the two lists, labels or points.
    for (std::size_t i = 0; i < PointLabels.size() && i < static_cast<std::size_t>(points.size()); ++i) {
        QGraphicsSimpleTextItem* label = PointLabels[i];
        const QRectF box = label->boundingRect();
        // mapToPosition gives chart coordinates, the same ones plotArea and the labels, children
        // of the chart, use.
        const QPointF at = Chart->mapToPosition(points[static_cast<qsizetype>(i)], Series);
        constexpr double kClear = 7;  // half the marker and a gap
        double top = at.y() - kClear - box.height();
        // A label that would rise above the plot goes under its point instead, 7 px below it.
        if (top < plot.top()) top = at.y() + kClear;
        // Kept inside the plot horizontally; the max keeps the range valid when a label is wider
        // than the plot, pinning it to the left edge.
        const double left = std::clamp(at.x() - box.width() / 2, plot.left(), std::max(plot.left(), plot.right() - box.width()));
        label->setPos(left, top);
    }
}

}  // namespace q04::ui
