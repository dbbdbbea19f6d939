/*
 * A top-level window that compares two calculated variants, A and B. The comparison is computed
 * once in the constructor from copies of both variants, and each tab and export builds its tables
 * from it with ComparisonTables. The tabs are the summary with substation and totals tables, the
 * sections table, and per-line voltage-profile and short-circuit charts. Buttons export to Excel
 * or PDF and report the saved path in a note. Free functions open the window from two results
 * windows, or from one results window and a project file calculated in the background first, and
 * build the menu that offers these choices.
 */
#include "editor/ui/qxcomparewnd.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "editor/qxcomparecli.h"
#include "editor/qxexport.h"
#include "editor/ui/fileplaces.h"
#include "editor/ui/qxcompareplots.h"
#include "editor/ui/qxresultswnd.h"
#include "editor/ui/qxwaitdlg.h"
#include "editor/ui/uiutil.h"

namespace q04::ui {

using editor::TResultTable;

namespace {

// The background given to cells whose Changed flag is set.
const QColor kChangedBackground(0xff, 0xeb, 0x9c);

// A comparison table: changed cells shaded, values over a limit in red.
class CompareTableModel : public QAbstractTableModel {
public:
    // The model keeps its own copy of the table and offers no editing.
    CompareTableModel(TResultTable table, QObject* parent) : QAbstractTableModel(parent), t_(std::move(table)) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : static_cast<int>(t_.Rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(t_.Columns.size());
    }
    // A row shorter than the column list yields empty cells for the missing columns; UserRole
    // returns the changed flag as a bool.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& row = t_.Rows[static_cast<std::size_t>(index.row())];
        if (static_cast<std::size_t>(index.column()) >= row.size()) return {};
        const editor::TResultCell& cell = row[static_cast<std::size_t>(index.column())];
        switch (role) {
            case Qt::DisplayRole: return QString::fromStdString(cell.Display());
            case Qt::TextAlignmentRole:
                // Numeric cells are right-aligned and text cells left-aligned.
                return QVariant::fromValue(cell.Number ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
            case Qt::BackgroundRole: return cell.Changed ? QVariant(kChangedBackground) : QVariant();
            case Qt::ForegroundRole: return cell.OverLimit ? QVariant(QColor(0xb0, 0, 0)) : QVariant();
            case Qt::ToolTipRole: return cell.Changed ? QStringLiteral("Отличается в вариантах А и Б") : QVariant();
            case Qt::UserRole: return cell.Changed;
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        // Only horizontal display text is customised: a unit goes on a second line, e.g. title
        // "Ток" with unit "кА" gives "Ток,\nкА".
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, o, role);
        const auto& c = t_.Columns[static_cast<std::size_t>(section)];
        QString title = QString::fromStdString(c.Title);
        if (!c.Unit.empty()) title += QStringLiteral(",\n") + QString::fromStdString(c.Unit);
        return title;
    }

private:
    TResultTable t_;
};

QTableView* tableView(const TResultTable& table, QWidget* parent) {
    auto* view = new QTableView(parent);
    // The model is parented to the view and is deleted with it; it copies the table, so the
    // caller's vector may go away.
    view->setModel(new CompareTableModel(table, view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // Column widths are fitted after the model is set, from the shown values.
    view->resizeColumnsToContents();
    // The table's name becomes the view's object name, so each view can be found by table name.
    view->setObjectName(QString::fromStdString(table.Name));
    return view;
}

// The pointer points into `tables` and is valid only while that vector lives; the callers use it
// at once to build a view.
const TResultTable* findTable(const std::vector<TResultTable>& tables, const char* name) {
    for (const TResultTable& t : tables)
        if (t.Name == name) return &t;
    return nullptr;
}

}  // namespace

// comparison_ is computed from a_ and b_ in the initialiser list, so they must be declared before
// it.
TFormCompare::TFormCompare(editor::TCompareVariant a, editor::TCompareVariant b, QWidget* parent)
    : QWidget(parent, Qt::Window), a_(std::move(a)), b_(std::move(b)), comparison_(editor::Compare(a_, b_)) {
    setObjectName(QStringLiteral("FormCompare"));
    // The window deletes itself on close; CompareWindows and the other openers keep only the
    // returned pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Сравнение: А — %1, Б — %2")
                       .arg(QString::fromStdString(a_.Name), QString::fromStdString(b_.Name)));
    tabs_ = new QTabWidget(this);
    tabs_->addTab(summaryTab(), QStringLiteral("Что изменилось"));
    tabs_->addTab(sectionsTab(), QStringLiteral("Участки"));
    tabs_->addTab(chartTab(true), QStringLiteral("Профиль напряжения"));
    tabs_->addTab(chartTab(false), QStringLiteral("Короткое замыкание"));
    auto* excel = new QPushButton(QStringLiteral("Экспорт в Excel"), this);
    excel->setObjectName(QStringLiteral("ButExcel"));
    auto* pdf = new QPushButton(QStringLiteral("PDF"), this);
    pdf->setObjectName(QStringLiteral("ButPdf"));
    connect(excel, &QPushButton::clicked, this, [this] { ExportExcel(); });
    connect(pdf, &QPushButton::clicked, this, [this] { ExportPdf(); });
    auto* buttons = new QHBoxLayout;
    auto* legend = new QLabel(QStringLiteral("Отличия выделены цветом; на графиках А — сплошные линии, Б — пунктир."));
    buttons->addWidget(legend, 1);
    buttons->addWidget(excel);
    buttons->addWidget(pdf);
    // Shows the path of the last successful export, set through exported().
    saved_ = new TSavedNote(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    layout->addWidget(saved_);
    fitOnShow(this, 0.85, 0.85);
}

QWidget* TFormCompare::summaryTab() {
    auto* page = new QWidget;
    const std::vector<TResultTable> tables = editor::ComparisonTables(comparison_, a_, b_);
    auto* names = new QLabel(QStringLiteral("<b>Вариант А:</b> %1<br><b>Вариант Б:</b> %2")
                                 .arg(QString::fromStdString(a_.Name).toHtmlEscaped(), QString::fromStdString(b_.Name).toHtmlEscaped()));
    summary_ = new QListWidget;
    summary_->setObjectName(QStringLiteral("ListSummary"));
    QFont big = summary_->font();
    big.setPointSizeF(big.pointSizeF() * 1.15);
    summary_->setFont(big);
    // Equal variants get a single "no differences" item, followed by any summary items that exist.
    if (comparison_.Same()) summary_->addItem(QStringLiteral("Различий нет."));
    for (const std::string& item : comparison_.Summary) summary_->addItem(QStringLiteral("• ") + QString::fromStdString(item));
    // 40 px plus 26 per item, counting at least one, capped at 260: 3 items give 118 and 9 items
    // would give 274, so 260.
    summary_->setMaximumHeight(std::min(40 + 26 * std::max<int>(1, summary_->count()), 260));

    auto* tablesRow = new QSplitter(Qt::Horizontal);
    // The substation and totals tables sit side by side in a splitter, each only when
    // ComparisonTables produced it.
    for (const char* name : {"ТП", "Итоги"})
        if (const TResultTable* t = findTable(tables, name)) {
            auto* box = new QWidget;
            auto* l = new QVBoxLayout(box);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(new QLabel(QString::fromUtf8(name) == QStringLiteral("ТП") ? QStringLiteral("Подстанция:")
                                                                                    : QStringLiteral("Итоги:")));
            QTableView* view = tableView(*t, box);
            view->horizontalHeader()->setStretchLastSection(true);
            l->addWidget(view);
            tablesRow->addWidget(box);
        }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(names);
    layout->addWidget(new QLabel(comparison_.Same() ? QStringLiteral("Что изменилось:")
                                                    : QStringLiteral("Что изменилось в варианте Б:")));
    layout->addWidget(summary_);
    layout->addWidget(tablesRow, 3);
    // An empty diagnostics list gives a note; otherwise the diagnostics table, when present, gets
    // the stretch with a 420 px message column.
    if (comparison_.Diagnostics.empty()) {
        layout->addWidget(new QLabel(QStringLiteral("Диагностических сообщений нет ни в одном варианте.")));
    } else if (const TResultTable* t = findTable(tables, "Диагностика")) {
        layout->addWidget(new QLabel(QStringLiteral("Диагностика вариантов:")));
        QTableView* view = tableView(*t, page);
        view->setColumnWidth(1, 420);
        layout->addWidget(view, 1);
    }
    return page;
}

QWidget* TFormCompare::sectionsTab() {
    const std::vector<TResultTable> tables = editor::ComparisonTables(comparison_, a_, b_);
    const TResultTable* t = findTable(tables, "Участки");
    // A missing sections table yields an empty page; the null parent is fine because addTab
    // reparents the page.
    return t ? static_cast<QWidget*>(tableView(*t, nullptr)) : new QWidget;
}

QWidget* TFormCompare::chartTab(bool voltage) {
    auto* page = new QWidget;
    auto* lines = new QComboBox;
    lines->setObjectName(voltage ? QStringLiteral("CmbProfileLine") : QStringLiteral("CmbShortLine"));
    const std::vector<int> numbers = ComparedLines(a_, b_);
    for (const int n : numbers) lines->addItem(QStringLiteral("Линия %1").arg(n), n);
    auto* view = new QChartView;
    view->setObjectName(voltage ? QStringLiteral("ChartProfile") : QStringLiteral("ChartShort"));
    view->setRenderHint(QPainter::Antialiasing);
    // A negative index (an empty list, no lines in either variant) draws nothing. QChartView
    // releases the old chart without deleting it, so it is deleted after the new one is set.
    auto show = [this, view, voltage, lines](int index) {
        if (index < 0) return;
        QChart* old = view->chart();
        const int line = lines->itemData(index).toInt();
        view->setChart(voltage ? CompareProfileChart(a_, b_, line) : CompareShortCircuitChart(a_, b_, line));
        delete old;
    };
    // The combo already chose index 0 while items were added, before this connection existed, so
    // the first chart is drawn by the direct call below.
    connect(lines, &QComboBox::currentIndexChanged, this, show);
    show(lines->currentIndex());
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Линия:")));
    bar->addWidget(lines);
    bar->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(bar);
    layout->addWidget(view, 1);
    return page;
}

QString TFormCompare::baseName() const {
    QString name = QStringLiteral("сравнение");
    for (const std::string* n : {&a_.Name, &b_.Name}) {
        QString part = QString::fromStdString(*n);
        // Each run of characters other than \w, "." and "-" becomes one underscore, e.g. "Var 1/2"
        // becomes "Var_1_2", giving "сравнение-Var_1_2-…".
        part.replace(QRegularExpression(QStringLiteral("[^\\w.-]+")), QStringLiteral("_"));
        name += QStringLiteral("-") + part;
    }
    return name;
}

// Always true, so both exports return this after a successful write.
bool TFormCompare::exported(const QString& path) {
    RememberFolder(path);
    saved_->ShowSaved(path);
    return true;
}

bool TFormCompare::ExportExcel(QString path) {
    // With an empty path the user is asked; a cancelled dialog leaves it empty, and the export
    // returns false.
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт сравнения в Excel"), ProposedPath(QString(), baseName(), QStringLiteral("сравнение"), QStringLiteral(".xlsx")),
                                            QStringLiteral("Excel files(*.xlsx)"));
    if (path.isEmpty()) return false;
    // The extension is added when missing; the PDF export does not add one.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    QString error;
    if (editor::WriteXlsx(editor::ComparisonTables(comparison_, a_, b_), path, &error)) return exported(path);
    showError(this, error);
    return false;
}

bool TFormCompare::ExportPdf(QString path) {
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт сравнения в PDF"), ProposedPath(QString(), baseName(), QStringLiteral("сравнение"), QStringLiteral(".pdf")),
                                            QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty()) return false;
    QString error;
    if (WriteComparisonPdf(comparison_, a_, b_, path, &error)) return exported(path);
    showError(this, error);
    return false;
}

TFormCompare* CompareWindows(TFormResults* a, TFormResults* b) {
    // Both variants are copied from the windows, and the comparison window shares a's parent
    // rather than being owned by a.
    auto* window = new TFormCompare(a->Variant(), b->Variant(), a->parentWidget());
    window->show();
    window->raise();
    return window;
}

void CompareWithProject(TFormResults* a, const QString& projectPath) {
    // The calculation belongs to the results window: closing it ends the engine.
    auto* calc = new editor::TVariantCalc(a);
    auto* wait = new TFormWait(a);
    QObject::connect(wait, &TFormWait::cancelled, calc, [calc, wait] {
        calc->Cancel();
        wait->deleteLater();
        calc->deleteLater();
    });
    const QPointer<TFormResults> from(a);
    // deleteLater defers deletion, so calc is still readable in the rest of this call. The
    // QPointer stops the work when the results window closed in the meantime.
    calc->OnFinished = [calc, wait, from, projectPath] {
        wait->hide();
        wait->deleteLater();
        calc->deleteLater();
        if (!from) return;
        // No variant means the project did not calculate; the message carries calc's own error.
        if (!calc->Variant()) {
            showError(from, QStringLiteral("Проект %1 не рассчитан: %2").arg(projectPath, calc->Error()));
            return;
        }
        auto* window = new TFormCompare(from->Variant(), *calc->Variant(), from->parentWidget());
        window->show();
        window->raise();
    };
    calc->Start(projectPath, editor::ProjectNameOf(projectPath).toStdString() + " (файл)");
    // The wait window is shown only when Start left the calculation running.
    if (calc->Running()) wait->ShowOver(a);
}

QMenu* CompareMenu(TFormResults* from) {
    auto* menu = new QMenu(from);
    menu->setObjectName(QStringLiteral("MenuCompare"));
    const QPointer<TFormResults> self(from);
    // Every other visible results window is offered by its title; hidden ones and the menu's own
    // window are left out.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<TFormResults*>(w);
        if (!other || other == from || !other->isVisible()) continue;
        const QPointer<TFormResults> target(other);
        // Guarded pointers make the action do nothing once either window has closed; actions are
        // parented to `from`.
        menu->addAction(other->windowTitle(), from, [self, target] {
            if (self && target) CompareWindows(self, target);
        });
    }
    // The separator appears only when there are other windows to list above it.
    if (!menu->isEmpty()) menu->addSeparator();
    menu->addAction(QStringLiteral("Проект из файла..."), from, [self] {
        if (!self) return;
        const QString path = QFileDialog::getOpenFileName(self, QStringLiteral("Сравнить с проектом"), ProposedFolder(QString()),
                                                          QStringLiteral("Проекты Quorvex04 (*.q04)"));
        // self is checked again because the file dialog is modal and the window may close while it
        // is open.
        if (!path.isEmpty() && self) CompareWithProject(self, path);
    });
    return menu;
}

}  // namespace q04::ui
