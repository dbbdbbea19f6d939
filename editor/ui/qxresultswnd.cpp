/*
 * Builds a tabbed window over one calculation's results and limits: a summary with the substation
 * data, a load chart and clickable diagnostics, a sortable table for each section-level result
 * table, a voltage-profile chart and a short-circuit chart per line, a zoomable network diagram,
 * and the raw report text with find, print and save. Clicks in the tables, the diagram or the
 * diagnostics become sectionActivated(line, start node, end node) in the user's numbering. The
 * Excel, PDF and diagram exports ask for a path only when given none, and every successful save
 * remembers its folder and shows the saved note. The window deletes itself when closed.
 */
#include "editor/ui/qxresultswnd.h"

#include <QAbstractTableModel>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include "common/engine_texts.h"
#include "common/messages.h"
#include "common/safefile.h"
#include "editor/qxexport.h"
#include "editor/ui/fileplaces.h"
#include "editor/ui/qxdrawingpainter.h"
#include "editor/ui/qxcomparewnd.h"
#include "editor/ui/qxresultspdf.h"
#include "editor/ui/qxresultsplots.h"
#include "editor/ui/uiutil.h"

namespace q04::ui {

using editor::TResultTable;

namespace {

// Holds the cell's or item's position in Sections, which activateSection turns into a line and its
// user node numbers.
constexpr int kSectionRole = Qt::UserRole + 1;
// The value the sort proxy compares, so cells holding numbers sort by value rather than by their
// text.
constexpr int kSortRole = Qt::UserRole + 2;
constexpr int kPlaceRole = Qt::UserRole + 3;  // a diagnostic's first place: line, start and end node

// One table of the results for a QTableView; numbers sort as numbers.
class TableModel : public QAbstractTableModel {
public:
    // The model keeps its own moved-in copy of the table, so the caller's table need not outlive
    // the view.
    explicit TableModel(TResultTable table, QObject* parent) : QAbstractTableModel(parent), t_(std::move(table)) {}
    // A flat table: valid parents have no children, as Qt expects of table models.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(t_.Rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(t_.Columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& cell = t_.Rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
        switch (role) {
            case Qt::DisplayRole: return QString::fromStdString(cell.Display());
            case Qt::TextAlignmentRole:
                // Numbers are aligned right and text left, whatever the column.
                return QVariant::fromValue(cell.Number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            // An over-limit cell gets dark red bold text on a pale red background plus a tooltip;
            // the roles below keep this rule together.
            case Qt::ForegroundRole: return cell.OverLimit ? QVariant(QColor(0xb0, 0, 0)) : QVariant();
            case Qt::BackgroundRole: return cell.OverLimit ? QVariant(QColor(0xff, 0xdd, 0xdd)) : QVariant();
            case Qt::FontRole: {
                if (!cell.OverLimit) return {};
                QFont f;
                f.setBold(true);
                return f;
            }
            case Qt::ToolTipRole:
                return cell.OverLimit ? QStringLiteral("Значение нарушает допустимое") : QVariant();
            case kSectionRole: return cell.Section;
            // A cell with a usable number sorts by that number; any other cell sorts by the text
            // it shows.
            case kSortRole:
                if (editor::IsValue(cell.Number)) return *cell.Number;
                return QString::fromStdString(cell.Display());
        }
        return {};
    }
    // Only horizontal display headers are built here: the unit goes on a second line, so a title
    // "Длина" with unit "м" shows as "Длина," over "м".
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
        const auto& c = t_.Columns[static_cast<std::size_t>(section)];
        QString title = QString::fromStdString(c.Title);
        if (!c.Unit.empty()) title += QStringLiteral(",\n") + QString::fromStdString(c.Unit);
        return title;
    }

private:
    TResultTable t_;
};

// The model and the proxy are children of the view and are deleted with it. Indexes from the view
// belong to the proxy, but data(kSectionRole) read through them still reaches the source cell,
// which is how a double-click finds its section after the user has sorted.
QTableView* tableView(const TResultTable& table, QWidget* parent) {
    auto* view = new QTableView(parent);
    auto* model = new TableModel(table, view);
    auto* proxy = new QSortFilterProxyModel(view);
    proxy->setSourceModel(model);
    proxy->setSortRole(kSortRole);
    view->setModel(proxy);
    view->setSortingEnabled(true);
    // Column -1 means no sort column, so the proxy keeps the source order.
    view->sortByColumn(-1, Qt::AscendingOrder);  // the report's order until a header is clicked
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Column widths are measured from the first 24 rows only, which keeps long tables quick to
    // open.
    view->horizontalHeader()->setResizeContentsPrecision(24);  // widths from the first rows
    view->resizeColumnsToContents();
    view->setObjectName(QString::fromStdString(table.Name));
    return view;
}

// A view of the diagram: wheel zoom, a click on a section reports it.
class DiagramView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;
    // Set by the owner; it receives data(0) of the topmost item under the click that has one, and
    // BuildDiagram stores section positions there.
    std::function<void(int)> OnSection;

protected:
    void wheelEvent(QWheelEvent* e) override {
        // Every wheel step zooms by a fixed 1.2 in or out, whatever the delta's size; a zero
        // vertical delta zooms out.
        const double f = e->angleDelta().y() > 0 ? 1.2 : 1 / 1.2;
        scale(f, f);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Items come topmost first. Items without data(0), such as labels and the legend, are
        // passed over, and the base handler still runs afterwards so hand dragging keeps working.
        for (QGraphicsItem* item : items(e->pos()))
            if (item->data(0).isValid() && OnSection) {
                OnSection(item->data(0).toInt());
                break;
            }
        QGraphicsView::mousePressEvent(e);
    }
};

// Periods alternate day (even index) and evening (odd index), so each pair of periods fills one
// season category; period 0 is the winter-day bar and period 1 the winter-evening bar.
QChart* loadsChart(const editor::TResults& r) {
    auto* day = new QBarSet(QStringLiteral("день"));
    auto* evening = new QBarSet(QStringLiteral("вечер"));
    double max = 0;
    for (int m = 0; m < editor::kPeriods; ++m) {
        // A load without a value is drawn as a zero-height bar.
        const double v = editor::IsValue(r.Substation.Loads[static_cast<std::size_t>(m)])
                             ? *r.Substation.Loads[static_cast<std::size_t>(m)]
                             : 0;
        (m % 2 == 0 ? day : evening)->append(v);
        max = std::max(max, v);
    }
    auto* series = new QBarSeries;
    series->append(day);
    series->append(evening);
    series->setLabelsVisible(true);
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Нагрузка ТП по сезонам, кВА"));
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append({QStringLiteral("зима"), QStringLiteral("весна"), QStringLiteral("лето"), QStringLiteral("осень")});
    x->setTruncateLabels(false);  // the seasons are short: never "вес…" in a narrow chart
    auto* y = new QValueAxis;
    // The extra 15% leaves room above the tallest bar for its label, e.g. a 400 kVA maximum gives
    // a top of 460 before nice numbers round it. With no load at all, the range is 0..1 so the
    // axis is not empty.
    y->setRange(0, max <= 0 ? 1 : max * 1.15);
    y->applyNiceNumbers();
    y->setLabelFormat("%g");
    y->setTitleText(QStringLiteral("кВА"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

}  // namespace

// The tabs are built in their display order. summaryTab, diagramTab and reportTab fill
// diagnostics_, scene_ and diagram_, and report_ and findText_, which the shortcuts and exports
// below use later.
TFormResults::TFormResults(editor::TResults results, editor::TResultLimits limits, const QString& projectName,
                           const QDateTime& calculated, QWidget* parent)
    : QWidget(parent, Qt::Window), results_(std::move(results)), limits_(std::move(limits)), project_(projectName),
      calculated_(calculated), drawingTitle_(editor::DrawingTitleOf(results_, projectName.toStdString())) {
    setObjectName(QStringLiteral("FormResults"));
    // The window frees itself once closed, so nothing may keep its pointer past close().
    setAttribute(Qt::WA_DeleteOnClose);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(summaryTab(), QStringLiteral("Сводка"));
    tabs_->addTab(sectionsTab(), QStringLiteral("Участки"));
    // chartTab(true) gives the voltage profile, and chartTab(false) the short-circuit chart.
    tabs_->addTab(chartTab(true), QStringLiteral("Профиль напряжения"));
    tabs_->addTab(chartTab(false), QStringLiteral("Короткое замыкание"));
    tabs_->addTab(diagramTab(), QStringLiteral("Схема сети"));
    tabs_->addTab(reportTab(), QStringLiteral("Отчёт"));
    auto* excel = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    excel->setObjectName(QStringLiteral("ButExcel"));
    auto* pdf = new QPushButton(QStringLiteral("PDF"), this);
    pdf->setObjectName(QStringLiteral("ButPdf"));
    connect(excel, &QPushButton::clicked, this, [this] { ExportExcel(); });
    connect(pdf, &QPushButton::clicked, this, [this] { ExportPdf(); });
    auto* compare = new QPushButton(QStringLiteral("Сравнить с..."), this);
    compare->setObjectName(QStringLiteral("ButCompare"));
    // A new menu is made on each click and deleted when it closes. It pops up just under the
    // button's left corner.
    connect(compare, &QPushButton::clicked, this, [this, compare] {
        QMenu* menu = CompareMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(compare->mapToGlobal(QPoint(0, compare->height())));
    });
    // Closed like a document window: Esc, Ctrl+W or the button. Esc in the report's find field
    // first empties the field, as in a browser's find bar.
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("ButClose"));
    close->setToolTip(QStringLiteral("Закрыть окно результатов (Esc, Ctrl+W)"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        if (findText_ && findText_->hasFocus() && !findText_->text().isEmpty()) findText_->clear();
        else this->close();
    });
    auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    closeKey->setContext(Qt::WindowShortcut);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(compare);
    buttons->addStretch(1);
    buttons->addWidget(excel);
    buttons->addWidget(pdf);
    buttons->addSpacing(12);
    buttons->addWidget(close);
    // The note under the buttons that shows where the last export was written.
    saved_ = new TSavedNote(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    layout->addWidget(saved_);
    fitOnShow(this, 0.85, 0.85);
    updateTitle();
}

// The variant is named by the project (or "без имени") plus the calculation time to the second, so
// two runs of one project get different names in a comparison.
editor::TCompareVariant TFormResults::Variant() const {
    const QString name = (project_.isEmpty() ? QStringLiteral("без имени") : project_) + QStringLiteral(", ") +
                         calculated_.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return {name.toStdString(), results_, limits_};
}

void TFormResults::updateTitle() {
    QString title = QStringLiteral("Результаты расчёта: %1 — %2")
                        .arg(project_.isEmpty() ? QStringLiteral("без имени") : project_,
                             calculated_.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
    if (outdated_) title += QStringLiteral(" (проект изменён после расчёта)");
    setWindowTitle(title);
}

// Returns early when the state is unchanged, so the title is rebuilt only on a real change.
void TFormResults::SetOutdated(bool outdated) {
    if (outdated_ == outdated) return;
    outdated_ = outdated;
    updateTitle();
}

// Negative or too-large positions are ignored, so rows and items without a section do nothing.
// Otherwise the position in Sections becomes the line index and the node numbers the user entered.
void TFormResults::activateSection(int section) {
    if (section < 0 || section >= static_cast<int>(results_.Sections.size())) return;
    const editor::TResultSection& s = results_.Sections[static_cast<std::size_t>(section)];
    emit sectionActivated(s.LineIndex, s.UserStart, s.UserEnd);
}

QWidget* TFormResults::summaryTab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    const editor::TResultSubstation& sub = results_.Substation;
    // A run stopped before its report produced no substation data: shown as absent, not as 0.
    const QString absent = QStringLiteral("—");
    // A number of 0 or less is treated as missing.
    form->addRow(QStringLiteral("ТП №:"), new QLabel(sub.Number > 0 ? QString::number(sub.Number) : absent));
    // Shown only when the report was written and the power is positive, as "2 × 400 кВА, ГОСТ …";
    // otherwise a dash.
    form->addRow(QStringLiteral("Трансформаторы:"),
                 new QLabel(results_.ReportWritten && sub.PowerKva > 0
                                ? QStringLiteral("%1 × %2 кВА, ГОСТ %3").arg(sub.Transformers).arg(sub.PowerKva).arg(QString::fromStdString(sub.Standard))
                                : absent));
    // Currents are shown with three decimals, or as a dash when the engine gave no value.
    auto ka = [](const editor::TNum& v) { return editor::IsValue(v) ? numberText(*v, 3) : QStringLiteral("—"); };
    form->addRow(QStringLiteral("Токи К.З. на шинах (Iк1 / Iк2 / Iк3):"),
                 new QLabel(QStringLiteral("%1 / %2 / %3 кА").arg(ka(sub.Ik1), ka(sub.Ik2), ka(sub.Ik3))));
    form->addRow(QStringLiteral("Общая длина ВЛ:"),
                 new QLabel(editor::IsValue(results_.TotalKm) ? numberText(*results_.TotalKm, 3) + QStringLiteral(" км") : QStringLiteral("—")));
    QString use;
    // One "wire — km" line per wire. A length without a value shows as asterisks, the way the
    // engine prints an overflowed field.
    for (const editor::TWireUse& w : results_.WireUse)
        use += QStringLiteral("%1 — %2 км\n").arg(QString::fromStdString(w.Wire), editor::IsValue(w.Km) ? numberText(*w.Km, 3) : "***");
    form->addRow(QStringLiteral("Расход проводов:"), new QLabel(use.trimmed()));
    if (results_.Renumbered)
        form->addRow(QString(), new QLabel(QStringLiteral("Узлы перенумерованы для расчёта; показаны номера, введённые в линиях.")));

    auto* chart = new QChartView(loadsChart(results_));
    chart->setObjectName(QStringLiteral("ChartLoads"));
    chart->setRenderHint(QPainter::Antialiasing);
    chart->setMinimumHeight(260);
    {  // room for the four season names under their bars, and the axis of values beside them
        const QFontMetrics fm(chart->chart()->axes(Qt::Horizontal).value(0)->labelsFont());
        const int name = std::max({fm.horizontalAdvance(QStringLiteral("весна")), fm.horizontalAdvance(QStringLiteral("осень"))});
        chart->setMinimumWidth(4 * (name + 2 * fm.averageCharWidth()) + 14 * fm.averageCharWidth());
    }

    diagnostics_ = new QListWidget;
    diagnostics_->setObjectName(QStringLiteral("ListDiagnostics"));
    if (results_.Diagnostics.empty()) diagnostics_->addItem(QStringLiteral("Диагностических сообщений нет."));
    for (const editor::TResultDiagnostic& d : results_.Diagnostics) {
        // Where it is, as the workbook and the PDF say it; a click shows the first place.
        const std::vector<editor::TDiagnosticPlace> places = editor::DiagnosticPlaces(results_, limits_, d);
        QString text = QString::fromStdString(d.Text);
        if (!places.empty()) text += QStringLiteral("   [%1]").arg(QString::fromStdString(editor::DiagnosticPlaceText(places)));
        auto* item = new QListWidgetItem(text, diagnostics_);
        // -1 marks a diagnostic with no place, which activateSection ignores.
        item->setData(kSectionRole, places.empty() ? -1 : places.front().Section);
        // The handler below emits only for a list of exactly three values, so diagnostics without
        // a place, and the "no messages" item, do nothing when clicked.
        if (!places.empty())
            item->setData(kPlaceRole, QVariantList{places.front().LineIndex, places.front().UserStart, places.front().UserEnd});
        // Blocking diagnostics are dark red; the others are brown.
        item->setForeground(d.Blocking ? QColor(0xb0, 0, 0) : QColor(0x80, 0x40, 0));
        if (d.Blocking) item->setToolTip(QStringLiteral("Из-за этой ошибки отчёт не выдан"));
    }
    connect(diagnostics_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const QVariantList place = item->data(kPlaceRole).toList();
        if (place.size() == 3) emit sectionActivated(place[0].toInt(), place[1].toInt(), place[2].toInt());
    });

    auto* top = new QHBoxLayout;
    auto* formBox = new QWidget;
    formBox->setLayout(form);
    top->addWidget(formBox, 1);
    top->addWidget(chart, 1);
    auto* layout = new QVBoxLayout(page);
    // When the run stopped before its report, the page opens with a bold warning above everything
    // else.
    if (!results_.ReportWritten)
        layout->addWidget(new QLabel(QStringLiteral("<b>Отчёт не выдан: расчёт остановлен ошибкой (см. диагностику).</b>")));
    layout->addLayout(top, 3);
    layout->addWidget(new QLabel(QStringLiteral("Диагностика (щелчок выделяет участок в главном окне):")));
    layout->addWidget(diagnostics_, 2);
    return page;
}

QWidget* TFormResults::sectionsTab() {
    auto* inner = new QTabWidget;
    inner->setObjectName(QStringLiteral("SectionTables"));
    for (const TResultTable& t : editor::ResultTables(results_, limits_)) {
        // These three tables are already shown on the summary tab.
        if (t.Name == "Сводка" || t.Name == "Расход проводов" || t.Name == "Диагностика") continue;
        QTableView* view = tableView(t, inner);
        // The double-clicked row's section is read through the proxy, so this works after sorting
        // too.
        connect(view, &QTableView::doubleClicked, this,
                [this](const QModelIndex& i) { activateSection(i.data(kSectionRole).toInt()); });
        inner->addTab(view, QString::fromStdString(t.Name));
    }
    return inner;
}

QWidget* TFormResults::chartTab(bool voltage) {
    auto* page = new QWidget;
    auto* lines = new QComboBox;
    lines->setObjectName(voltage ? QStringLiteral("CmbProfileLine") : QStringLiteral("CmbShortLine"));
    for (int l = 0; l < results_.LineCount; ++l) lines->addItem(LineTitle(results_, l));
    auto* view = new QChartView;
    view->setObjectName(voltage ? QStringLiteral("ChartProfile") : QStringLiteral("ChartShort"));
    view->setRenderHint(QPainter::Antialiasing);
    // The old chart is taken before the new one is set because QChartView releases ownership of
    // the previous chart, so it is deleted here. An out-of-range index (-1 from an empty combo
    // box) returns before anything is replaced, and with no lines the view keeps its initial empty
    // chart.
    auto show = [this, view, voltage](int line) {
        QChart* old = view->chart();
        if (line < 0 || line >= results_.LineCount) return;
        view->setChart(voltage ? VoltageProfileChart(results_, limits_, line) : ShortCircuitChart(results_, line));
        delete old;
    };
    // Picking a line rebuilds the chart, and show(0) draws the first line at once.
    connect(lines, &QComboBox::currentIndexChanged, this, show);
    show(0);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Линия:")));
    bar->addWidget(lines);
    // When no section has losses per node, the profile uses each section's day and evening maxima
    // (see LossAtNode), and the label says so.
    if (voltage && std::ranges::none_of(results_.Sections, [](const auto& s) { return s.HasNodeLosses; }))
        bar->addWidget(new QLabel(QStringLiteral("(потери по сезонам не напечатаны: показаны наибольшие за день и вечер)")));
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    return page;
}

QWidget* TFormResults::diagramTab() {
    auto* page = new QWidget;
    // The scene belongs to the page and lives as long as the tab.
    scene_ = new QGraphicsScene(page);
    BuildDiagram(scene_, results_, limits_);
    auto* view = new DiagramView(scene_);
    view->OnSection = [this](int k) { activateSection(k); };
    view->setObjectName(QStringLiteral("ViewDiagram"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setDragMode(QGraphicsView::ScrollHandDrag);
    // Wheel and button zoom keep the point under the cursor in place.
    view->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view->setBackgroundBrush(Qt::white);
    diagram_ = view;
    auto button = [&](const QString& text, const QString& name, auto&& slot) {
        auto* b = new QToolButton;
        b->setText(text);
        b->setObjectName(name);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    auto* bar = new QHBoxLayout;
    bar->addWidget(button(QStringLiteral("Крупнее"), QStringLiteral("ButZoomIn"), [view] { view->scale(1.25, 1.25); }));
    bar->addWidget(button(QStringLiteral("Мельче"), QStringLiteral("ButZoomOut"), [view] { view->scale(0.8, 0.8); }));
    // Fits every item plus a 20-unit margin on each side, keeping the aspect ratio.
    bar->addWidget(button(QStringLiteral("Вписать"), QStringLiteral("ButFit"), [this] {
        diagram_->fitInView(scene_->itemsBoundingRect().adjusted(-20, -20, 20, 20), Qt::KeepAspectRatio);
    }));
    bar->addWidget(button(QStringLiteral("Сохранить схему..."), QStringLiteral("ButSaveDiagram"), [this] { SaveDiagram(); }));
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    return page;
}

QWidget* TFormResults::reportTab() {
    auto* page = new QWidget;
    report_ = new QPlainTextEdit;
    report_->setObjectName(QStringLiteral("TextReport"));
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::NoWrap);
    report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Carriage returns are removed so CRLF report text ends each line with a single newline.
    report_->setPlainText(QString::fromStdString(results_.OutputText).remove(QLatin1Char('\r')));
    // Opened at the page header of the report, the echo of the input above it.
    const QTextCursor start = report_->document()->find(
        QString::fromUtf8(enginetext::kReportHeading.data(), static_cast<qsizetype>(enginetext::kReportHeading.size())));
    if (!start.isNull()) {
        // Goes back 8 blocks from the heading, clamped at the first block, so the end of the input
        // echo is in view. QPlainTextEdit scrolls by blocks, so the block number serves as the
        // scroll value.
        QTextCursor at(report_->document()->findBlockByNumber(std::max(0, start.blockNumber() - 8)));
        report_->setTextCursor(at);
        report_->verticalScrollBar()->setValue(at.blockNumber());
    }
    findText_ = new QLineEdit;
    findText_->setObjectName(QStringLiteral("EditFind"));
    findText_->setPlaceholderText(QStringLiteral("Найти"));
    // Enter searches forward, like "Далее".
    connect(findText_, &QLineEdit::returnPressed, this, [this] { find(false); });
    auto* next = new QPushButton(QStringLiteral("Далее"));
    auto* prev = new QPushButton(QStringLiteral("Назад"));
    connect(next, &QPushButton::clicked, this, [this] { find(false); });
    connect(prev, &QPushButton::clicked, this, [this] { find(true); });
    auto* print = new QPushButton(QStringLiteral("Печать..."));
    connect(print, &QPushButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted) report_->print(&printer);
    });
    auto* save = new QPushButton(QStringLiteral("Сохранить как текст..."));
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчёт"), ProposedExportPath(QStringLiteral(".txt")),
                                                          QStringLiteral("Текст (*.txt)"));
        if (path.isEmpty()) return;
        QString error;
        if (WriteFileSafely(path, report_->toPlainText().toUtf8(), &error))
            exported(path);
        else
            showError(this, error);
    });
    auto* bar = new QHBoxLayout;
    bar->addWidget(findText_, 1);
    bar->addWidget(next);
    bar->addWidget(prev);
    bar->addSpacing(20);
    bar->addWidget(print);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(report_, 1);
    return page;
}

void TFormResults::find(bool backwards) {
    const QString text = findText_->text();
    if (text.isEmpty()) return;
    const QTextDocument::FindFlags flags = backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // On a miss the cursor moves to the start, or to the end when searching backwards, and the
    // search runs once more. If that also misses, the cursor is left at that start or end.
    if (!report_->find(text, flags)) {  // wrap around once
        QTextCursor c = report_->textCursor();
        c.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
        report_->setTextCursor(c);
        report_->find(text, flags);
    }
}

QString TFormResults::ProposedExportPath(const QString& suffix) const {
    return ProposedPath(projectFile_, project_, QStringLiteral("результаты"), suffix);
}

// Always returns true, so the export methods can return its result directly.
bool TFormResults::exported(const QString& path) {
    RememberFolder(path);
    saved_->ShowSaved(path);
    return true;
}

// With an empty path the user is asked. Cancelling gives false. A missing suffix is added ("итог"
// becomes "итог.xlsx"), and the check ignores case, so ".XLSX" is kept as typed.
bool TFormResults::ExportExcel(QString path) {
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в Excel"), ProposedExportPath(QStringLiteral(".xlsx")),
                                            QStringLiteral("Excel files(*.xlsx)"));
    if (path.isEmpty()) return false;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    QString error;
    if (editor::WriteXlsx(editor::ResultTables(results_, limits_), path, &error)) return exported(path);
    showError(this, error);
    return false;
}

// The file is made from BuildNetworkDrawing, not from the scene shown in the tab, so zooming or
// panning never changes what is saved.
bool TFormResults::SaveDiagram(QString path) {
    if (path.isEmpty()) {
        QString filter;
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить схему"), ProposedExportPath(QStringLiteral("-схема.dxf")),
                                            QStringLiteral("DXF (*.dxf);;PNG (*.png);;SVG (*.svg);;PDF (*.pdf)"), &filter);
        if (path.isEmpty()) return false;
        // The chosen type's suffix when the name has none.
        const QString suffix = filter.section(QStringLiteral("*"), 1).section(QStringLiteral(")"), 0, 0);
        if (QFileInfo(path).suffix().isEmpty() && !suffix.isEmpty()) path += suffix;
    }
    std::string error;
    if (SaveDrawing(editor::BuildNetworkDrawing(results_, limits_, drawingTitle_), path, &error)) return exported(path);
    showError(this, QString::fromStdString(error));
    return false;
}

// Unlike ExportExcel, no ".pdf" suffix is added to a path without one.
bool TFormResults::ExportPdf(QString path) {
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт в PDF"), ProposedExportPath(QStringLiteral(".pdf")),
                                            QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return false;
    QString error;
    // The PDF takes the project name and the same drawing title as the saved diagram.
    if (WriteResultsPdfTitled(results_, limits_, project_.toStdString(), drawingTitle_, path, &error)) return exported(path);
    showError(this, error);
    return false;
}

}  // namespace q04::ui
