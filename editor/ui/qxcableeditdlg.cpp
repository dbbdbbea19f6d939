/*
 * Shows the cable directory in a grid and lets the user change it or pick one entry from it.
 * TCableTableModel reads the dialog's list by reference and keeps no copy, so after each change
 * FillGrid resets the model and updates the buttons. Create, Edit and Delete take the user's input
 * through the shared item dialog and pass the change to store. store applies that change to the
 * directory as it is on disk and writes it, then makes the result the list shown. LoadDirectory
 * sets the folder that store and showEvent read from; until it is called they work on the list in
 * memory only.
 */
#include "editor/ui/qxcableeditdlg.h"

#include <algorithm>

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "editor/ui/qxcableitemdlg.h"
#include "editor/ui/uiutil.h"
#include "editor/ui/cptext.h"

namespace q04::ui {

TCableTableModel::TCableTableModel(const refdata::TCableList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int TCableTableModel::rowCount(const QModelIndex& parent) const {
    // Always at least one row, so an empty directory still shows a blank line; for example, an
    // empty list gives rowCount 1 and Count 0.
    return parent.isValid() ? 0 : std::max(1, list_.Count());
}

int TCableTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TCableTableModel::data(const QModelIndex& index, int role) const {
    // Also guards the blank row of an empty list: its row 0 is not less than Count 0, so it shows
    // nothing.
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= list_.Count()) return {};
    const auto& cable = list_.At(index.row());
    switch (static_cast<Column>(index.column())) {
        case ColMark: return fromCp1251(cable.Mark);
        case ColMaterial: return fromCp1251(refdata::ConductorNames().at(cable.Material));
        case ColInsulation: return fromCp1251(refdata::InsulationNames().at(cable.Insulation));
        // ColumnCount only counts the columns; it is listed so the switch covers every enum value.
        case ColumnCount: break;
    }
    return {};
}

QVariant TCableTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case ColMark: return QStringLiteral("Марка");
        case ColMaterial: return QStringLiteral("Материал жил");
        case ColInsulation: return QStringLiteral("Изоляция");
        default: return {};
    }
}

// An empty reset is enough because the model reads list_ directly; views then query every row and
// the row count again.
void TCableTableModel::Reload() {
    beginResetModel();
    endResetModel();
}

// Covers every column of the row, 0 through ColumnCount - 1.
void TCableTableModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); }

namespace {

// The button is created without a parent; adding it to a layout that is already set on a widget
// gives it that widget as parent.
QPushButton* panelButton(QVBoxLayout* panel, const QString& caption, const char* name) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QLatin1String(name));
    panel->addWidget(button);
    return button;
}

}  // namespace

TCableEditDlg::TCableEditDlg(refdata::TCableList& list, TCableItemDlg& itemDlg, QWidget* parent)
    : QDialog(parent), list_(list), itemDlg_(itemDlg) {
    setWindowTitle(QStringLiteral("Справочник кабелей"));

    // The model sees list_ itself, so any assignment to list_ has to be followed by FillGrid for
    // the grid to show it.
    Model = new TCableTableModel(list_, this);
    Grid = new QTableView;
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setModel(Model);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->verticalHeader()->hide();
    Grid->verticalHeader()->setDefaultSectionSize(20);
    QFont bold = Grid->horizontalHeader()->font();
    bold.setBold(true);
    Grid->horizontalHeader()->setFont(bold);
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    Grid->setColumnWidth(TCableTableModel::ColMark, 144);
    Grid->setColumnWidth(TCableTableModel::ColMaterial, 149);
    Grid->horizontalHeader()->setStretchLastSection(true);  // the insulation column takes the rest
    QPalette palette = Grid->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::ToolTipText));
    Grid->setPalette(palette);
    // Lets eventFilter handle Return, Enter, Insert and Delete before the view does.
    Grid->installEventFilter(this);

    auto* group = new QGroupBox(QStringLiteral("Кабель"));
    (new QVBoxLayout(group))->addWidget(Grid);

    // Only one of the two panels is visible at a time; showEvent picks it from SelectMode each
    // time the dialog opens.
    PanelSelect = new QWidget;
    auto* selectLayout = new QVBoxLayout(PanelSelect);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    BtnSelect = panelButton(selectLayout, QStringLiteral("Выбрать"), "BtnSelect");
    // A cable missing from the directory is added, or a wrong one mended, without leaving the
    // section that needs it.
    BtnSelectCreate = panelButton(selectLayout, QStringLiteral("Создать"), "BtnSelectCreate");
    BtnSelectEdit = panelButton(selectLayout, QStringLiteral("&Исправить"), "BtnSelectEdit");
    selectLayout->addStretch();
    BtnCancelSelect = panelButton(selectLayout, QStringLiteral("Отменить"), "BtnCancelSelect");

    PanelEdit = new QWidget;
    auto* editLayout = new QVBoxLayout(PanelEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    BtnCreate = panelButton(editLayout, QStringLiteral("Создать"), "BtnCreate");
    BtnEdit = panelButton(editLayout, QStringLiteral("&Исправить"), "BtnEdit");
    BtnDelete = panelButton(editLayout, QStringLiteral("Удалить"), "BtnDelete");
    editLayout->addStretch();
    BtnClose = panelButton(editLayout, QStringLiteral("Закрыть"), "BtnClose");

    auto* panels = new QWidget;
    panels->setFixedWidth(104);
    auto* panelsLayout = new QVBoxLayout(panels);
    panelsLayout->setContentsMargins(0, 0, 0, 0);
    panelsLayout->addWidget(PanelSelect);
    panelsLayout->addWidget(PanelEdit);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(panels);
    fitOnShow(this, QSize(630, 265));

    // In select mode "Выбрать" closes with OK, and the caller then reads GetSelected; both cancel
    // buttons close with reject.
    connect(BtnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancelSelect, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnCreate, &QPushButton::clicked, this, &TCableEditDlg::Create);
    connect(BtnSelectCreate, &QPushButton::clicked, this, &TCableEditDlg::Create);
    connect(BtnSelectEdit, &QPushButton::clicked, this, &TCableEditDlg::Edit);
    connect(BtnEdit, &QPushButton::clicked, this, &TCableEditDlg::Edit);
    connect(BtnDelete, &QPushButton::clicked, this, &TCableEditDlg::Delete);
    connect(Grid, &QTableView::doubleClicked, this, &TCableEditDlg::onDoubleClick);
    // An invalid current index, as after a model reset, leaves SelRow unchanged, so the remembered
    // row survives reloads.
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) SelRow = current.row();
            });
    FillGrid();
}

// The return value of Load is not checked here; the grid is refilled either way.
void TCableEditDlg::LoadDirectory(const std::string& exeDir) {
    exeDir_ = exeDir;
    list_.Load(refdata::CableFileToRead(exeDir));
    FillGrid();
}

// Works on a copy of list_ and then loads the file into it when a folder is known. The change is
// therefore applied to what is on disk now, which may already hold entries that another window
// added.
bool TCableEditDlg::store(const std::function<void(refdata::TCableList&)>& change) {
    // What this window shows stands in for the directory when there is none to read.
    refdata::TCableList merged = list_;
    if (!exeDir_.empty()) merged.Load(refdata::CableFileToRead(exeDir_));
    change(merged);
    QString error;
    if (!refdata::SaveToUserFile(merged, &error)) {
        // On a failed write the same change is applied to list_ alone. The window keeps the edit
        // while the file stays unchanged, and the error is shown.
        change(list_);
        FillGrid();
        showError(this, error);
        return false;
    }
    // The list shown becomes the merged list, which can differ from the previous one by more than
    // this single change.
    list_ = merged;
    FillGrid();
    return true;
}

namespace {

// Finds an entry by value, not by row, because the rows of a list just read from disk need not
// match the rows on screen; gives -1 when no entry is equal.
int positionOf(const refdata::TCableList& list, const refdata::TCable& cable) {
    const auto it = std::find(list.begin(), list.end(), cable);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace

refdata::TCable TCableEditDlg::GetSelected() const {
    // Outside the list, including the blank row of an empty directory, an empty cable is returned.
    if (SelRow < 0 || SelRow >= list_.Count()) return {};
    return list_.At(SelRow);
}

void TCableEditDlg::FillGrid() {
    Model->Reload();
    UpdateButtons();
}

void TCableEditDlg::UpdateButtons() {
    const bool any = list_.Count() > 0;
    BtnSelect->setEnabled(any);
    BtnSelectEdit->setEnabled(any);
    BtnEdit->setEnabled(any);
    BtnDelete->setEnabled(any);
}

void TCableEditDlg::selectRow(int row) {
    // rowCount is never below 1, so the range is never empty; for example, with 5 rows, 7 becomes
    // 4 and -1 becomes 0.
    row = std::clamp(row, 0, Model->rowCount() - 1);
    SelRow = row;
    Grid->setCurrentIndex(Model->index(row, 0));
    Grid->selectRow(row);
}

void TCableEditDlg::showEvent(QShowEvent* event) {
    // What other windows wrote since: the directory as it is on disk now.
    if (!exeDir_.empty() && list_.Load(refdata::CableFileToRead(exeDir_))) FillGrid();
    PanelSelect->setVisible(SelectMode);
    PanelEdit->setVisible(!SelectMode);
    (SelectMode ? BtnSelect : BtnClose)->setDefault(true);
    // Restores the remembered row, clamped to the size of the list as it was just reloaded.
    selectRow(SelRow);
    Grid->setFocus();
    QDialog::showEvent(event);
}

void TCableEditDlg::Create() {
    // A new entry starts from an empty cable in the item dialog.
    itemDlg_.SetCable({});
    if (itemDlg_.exec() != QDialog::Accepted) return;
    refdata::TCable cable;
    itemDlg_.GetCable(cable);
    // The new cable goes at the end of whichever list received it, the merged one or list_ after a
    // failed write, so Count - 1 selects it.
    store([&cable](refdata::TCableList& list) { list.Add(cable); });
    selectRow(list_.Count() - 1);
}

void TCableEditDlg::Edit() {
    if (SelRow < 0 || SelRow >= list_.Count()) return;
    itemDlg_.SetCable(list_.At(SelRow));
    if (itemDlg_.exec() != QDialog::Accepted) return;
    // The old entry is kept by value so store can find it again in the list read from disk, where
    // its position may differ.
    const refdata::TCable before = list_.At(SelRow);
    refdata::TCable cable;
    itemDlg_.GetCable(cable);
    store([&](refdata::TCableList& list) {
        const int at = positionOf(list, before);
        if (at >= 0)
            list.Replace(at, cable);
        else
            list.Add(cable);  // another window deleted it meanwhile: the change is not lost
    });
    // Selects the edited cable wherever it now is; if no equal entry is found, the old row number
    // is kept.
    const int at = positionOf(list_, cable);
    selectRow(at >= 0 ? at : SelRow);
}

void TCableEditDlg::Delete() {
    if (list_.Count() == 0) return;
    if (!askYesNo(this, QStringLiteral("Вопрос"), QStringLiteral("Вы уверены что хотите удалить кабель ?"))) return;
    if (SelRow >= 0 && SelRow < list_.Count()) {
        const refdata::TCable gone = list_.At(SelRow);
        // The entry to delete is looked up by value in the list read from disk rather than by its
        // row on screen.
        store([&gone](refdata::TCableList& list) { list.DeleteAt(positionOf(list, gone)); });
    }
    // Stays on the same row number, or moves to the last row when the list has become shorter than
    // that.
    selectRow(std::min(SelRow, Model->rowCount() - 1));
    UpdateButtons();
}

// Shared by double-click and Return. In select mode it accepts; in edit mode it opens Edit. With
// an empty directory it does nothing.
void TCableEditDlg::onDoubleClick() {
    if (SelectMode) {
        if (list_.Count() > 0) accept();
    } else if (list_.Count() > 0) {
        Edit();
    }
}

// Returning true keeps the grid from also handling the key. Insert creates an entry in either
// mode; Delete works only in edit mode.
bool TCableEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onDoubleClick();
            return true;
        }
        if (key == Qt::Key_Insert) {
            Create();
            return true;
        }
        if (!SelectMode && key == Qt::Key_Delete) {
            Delete();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace q04::ui
