/*
 * Shows the project's lines in a one-column list and the sections of the chosen line in a wide
 * grid, and turns buttons, context menus and keys into changes of the document. TLinesModel lists
 * the lines of TDocument's working project; TSectionsModel shows the rows that rows_.Build makes
 * for one line. Every command asks the user first, then calls TDocument::Change with an edit and
 * the place to show afterwards. ShowChange, connected to the document's Changed signal, reloads
 * the models and reselects a line and a row. The current section row of each line is kept in its
 * CurrentRow, and filling_ keeps model resets from overwriting it.
 */
#include "editor/ui/frlinesgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/engine_rules.h"
#include "editor/ui/qxnewlinedlg.h"
#include "editor/ui/qxparceldlg.h"
#include "editor/ui/twolevelheader.h"
#include "editor/ui/uiutil.h"
#include "editor/ui/cptext.h"

namespace q04::ui {

using editor::TParcel;
using editor::TParcelList;

namespace {

constexpr int kFirstLineNumber = 1;
constexpr int kLastLineNumber = enginerule::kMaxLines;  // lines the protection settings and production marks address

// Starting widths of the sections grid's columns; the columns keep these shares of the width.
constexpr int kColumnWidths[TSectionsModel::ColumnCount] = {56, 52, 60, 74, 74, 66, 94, 66, 104, 70, 56, 58, 92};

// Zero shows as an empty cell: a neutral wire section of 0 gives "" and 25 gives "25".
QString dashIfZero(int value) { return value == 0 ? QString() : QString::number(value); }

// Each entry holds a group (empty when the column has none), a full text, a shorter text and a
// number passed on to TTwoLevelHeader. The list feeds the header, headerData and the minimum
// widths by index, so its order must follow the Column order.
std::vector<THeaderCaption> sectionCaptions() {
    const QString part = QStringLiteral("Участок");
    const QString sections = QStringLiteral("Сечения");
    return {{part, QStringLiteral("Начало"), {}, 0},
            {part, QStringLiteral("Конец"), {}, 0},
            {part, QStringLiteral("Длина, м"), {}, 0},
            {{}, QStringLiteral("Шифр потребителя"), QStringLiteral("Шифр потре- бителя"), 69},
            {{}, QStringLiteral("Количество"), QStringLiteral("Коли- чество"), 69},
            {{}, QStringLiteral("Мощность, кВт"), QStringLiteral("Мощ- ность, кВт"), 62},
            {{}, QStringLiteral("Осветительная нагрузка, Вт"), QStringLiteral("Освети- тельная нагрузка, Вт"), 89},
            {{}, QStringLiteral("Электро- двигатели"), QStringLiteral("Электро- двигате- ли"), 61},
            {{}, QStringLiteral("Марка провода, кабеля"), {}, 0},
            {{}, QStringLiteral("Количество фаз"), QStringLiteral("Кол. фаз"), 66},
            {sections, QStringLiteral("Фазный"), QStringLiteral("Фазн."), 52},
            {sections, QStringLiteral("Нулевой"), QStringLiteral("Нул."), 54},
            {sections, QStringLiteral("Осветительный"), QStringLiteral("Осв."), 88}};
}

// Selected rows take the tooltip colours instead of the style's highlight.
void setInfoTipSelection(QTableView* view) {
    QPalette palette = view->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::ToolTipText));
    view->setPalette(palette);
}

}  // namespace

// --- TLinesModel ------------------------------------------------------------------------------

void TLinesModel::SetDocument(TDocument* doc) {
    // A full reset, because the number of lines and every cell can differ in another document.
    beginResetModel();
    doc_ = doc;
    endResetModel();
}

int TLinesModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    // At least one row even with no document or no lines, so the view always has a row to make
    // current; data returns nothing for that placeholder row.
    return std::max(1, doc_ ? doc_->Work().LineCount() : 0);
}

int TLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QString TLinesModel::Warning(int line) const {
    // Rows outside the document, including the placeholder row, have no warning.
    if (!doc_ || line < 0 || line >= doc_->Work().LineCount()) return {};
    const auto& lines = doc_->Work().Lines;
    const int number = lines[line].Numb;
    // The range is checked before duplicates, so a line numbered 0 only gets the range message.
    if (number < kFirstLineNumber || number > kLastLineNumber)
        return QStringLiteral("Номер линии вне %1..%2: уставки защиты и отметки производственных линий "
                              "относятся только к линиям %1..%2.")
            .arg(kFirstLineNumber)
            .arg(kLastLineNumber);
    // The count includes the line itself, so when two lines are both numbered 3, each of them
    // shows the warning and its icon.
    const auto same = std::count_if(lines.begin(), lines.end(), [number](const TParcelList& l) { return l.Numb == number; });
    if (same > 1)
        return QStringLiteral("Номер линии повторяется: уставки защиты и отметки производственных линий "
                              "не различат эти линии.");
    return {};
}

QVariant TLinesModel::data(const QModelIndex& index, int role) const {
    // The placeholder row of an empty project shows an empty cell.
    if (!index.isValid() || !doc_ || index.row() >= doc_->Work().LineCount()) return {};
    switch (role) {
        case Qt::DisplayRole: return QString::number(doc_->Work().Lines[index.row()].Numb);
        case Qt::ToolTipRole: {
            const QString warning = Warning(index.row());
            return warning.isEmpty() ? QVariant() : QVariant(warning);
        }
        case Qt::DecorationRole:
            // The icon and the tooltip come from the same Warning test, so they always appear
            // together.
            if (Warning(index.row()).isEmpty()) return {};
            return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return {};
    }
}

QVariant TLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0) return QStringLiteral("Линия");
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Nothing happens between begin and end: the models read the document live, so the reset only
// makes the views ask again after a change.
void TLinesModel::Reload() {
    beginResetModel();
    endResetModel();
}

// --- TSectionsModel ---------------------------------------------------------------------------

void TSectionsModel::SetDocument(TDocument* doc) {
    doc_ = doc;
    // Clears rows_ and resets the view, so no rows of the previous document outlive it.
    SetLine(-1);
}

const TParcelList* TSectionsModel::lineData() const {
    // Checked on every call, because an edit that removes lines can leave line_ pointing past the
    // end.
    if (!doc_ || line_ < 0 || line_ >= doc_->Work().LineCount()) return nullptr;
    return &doc_->Work().Lines[line_];
}

void TSectionsModel::SetLine(int line) {
    beginResetModel();
    line_ = line;
    rows_.Items.clear();
    // rows_ is rebuilt from the line's sections each time; an invalid line leaves it empty, and
    // rowCount then shows one placeholder row.
    if (const auto* data = lineData()) rows_.Build(*data);
    endResetModel();
}

int TSectionsModel::ParcelOfRow(int row) const {
    // Returns -1 for the placeholder row of a line without sections, and the commands take that as
    // nothing to edit.
    return row >= 0 && row < rows_.Count() ? rows_.Items[row].Parcel : -1;
}

int TSectionsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : std::max(1, rows_.Count()); }

int TSectionsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TSectionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.Count()) return {};
    const auto* line = lineData();
    const auto& at = rows_.Items[index.row()];
    // Between a document change and the next SetLine the row map can be stale; a section index
    // past the line's sections then gives an empty cell instead of an out-of-range read.
    if (!line || at.Parcel >= line->ParcelCount()) return {};
    const TParcel& p = line->Parcels[at.Parcel];
    // Each row shows one consumer group of its section, chosen by at.User; the section's own
    // fields repeat on every row of that section.
    const auto& user = p.Users[at.User];
    const auto column = static_cast<Column>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            switch (column) {
                case ColBeg: return QString::number(p.Beg);
                case ColEnd: return QString::number(p.End);
                case ColLength: return QString::number(p.Length);
                case ColCode: return QString::number(user.code);
                case ColCount: return QString::number(user.numb);
                case ColPower: return numberText(user.FixPower, 1);
                case ColLighting: return QString::number(p.LighDemand);
                // The motors flag shows as kDiamond; CopyText turns it into a word for
                // spreadsheets.
                case ColMotors: return user.bED ? kDiamond : QString();
                case ColMark: return fromCp1251(p.Wires[editor::PhaseWire].MarkName);
                // The phase count is shown only when the phase wire has a cross-section, in step
                // with the empty section cells.
                case ColPhases: return p.Wires[editor::PhaseWire].Section != 0 ? QString::number(p.PhaseNumb) : QString();
                case ColPhaseSection: return dashIfZero(p.Wires[editor::PhaseWire].Section);
                case ColNeutralSection: return dashIfZero(p.Wires[editor::NeutralWire].Section);
                case ColLampSection: return dashIfZero(p.Wires[editor::LampWire].Section);
                // ColumnCount is not a real column; it is listed so that the switch covers every
                // enumerator.
                case ColumnCount: break;
            }
            return {};
        case Qt::ForegroundRole: {
            const bool consumerColumn = column == ColCode || column == ColCount || column == ColPower || column == ColMotors;
            // In a second-group row, the section's own columns use kSecondGroupColour, while the
            // consumer columns keep the normal colour.
            if (at.User == 1 && !consumerColumn) return QColor(kSecondGroupColour);
            return {};
        }
        case Qt::TextAlignmentRole:
            return int((column == ColMark ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
        default: return {};
    }
}

QVariant TSectionsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Built once on first use. The text joins group and caption, for example "Сечения: Фазный",
    // and SectionsText uses it as its header row.
    static const auto captions = sectionCaptions();
    const auto& caption = captions[section];
    return caption.Group.isEmpty() ? caption.LongText : caption.Group + QStringLiteral(": ") + caption.LongText;
}

QString TSectionsModel::CopyText(int row, int column) const {
    // The motors mark becomes "да", or an empty cell, in copied text.
    if (column == ColMotors) return data(index(row, column)).toString().isEmpty() ? QString() : QStringLiteral("да");
    return data(index(row, column)).toString();
}

// --- TFrameLinesGrid --------------------------------------------------------------------------

TFrameLinesGrid::TFrameLinesGrid(QWidget* parent) : QWidget(parent) {
    // Each command is one QAction owned by this frame and shared by the context menu, its button
    // and the keys in eventFilter, so UpdateActions governs all three.
    auto action = [this](const QString& text, const char* name, void (TFrameLinesGrid::*slot)()) {
        auto* a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    ActLineNew = action(QStringLiteral("Создать"), "ActLineNew", &TFrameLinesGrid::LineNew);
    ActLineInsert = action(QStringLiteral("Вставить"), "ActLineInsert", &TFrameLinesGrid::LineInsert);
    ActLineEdit = action(QStringLiteral("Изменить"), "ActLineEdit", &TFrameLinesGrid::LineEdit);
    ActLineModif = action(QStringLiteral("Модифицировать"), "ActLineModif", &TFrameLinesGrid::LineModif);
    ActLineDel = action(QStringLiteral("Удалить"), "ActLineDel", &TFrameLinesGrid::LineDel);
    ActParcelAdd = action(QStringLiteral("Добавить"), "ActParcelAdd", &TFrameLinesGrid::ParcelAdd);
    ActParcelIns = action(QStringLiteral("Вставить"), "ActParcelIns", &TFrameLinesGrid::ParcelIns);
    ActParcelEdit = action(QStringLiteral("Изменить"), "ActParcelEdit", &TFrameLinesGrid::ParcelEdit);
    ActParcelDel = action(QStringLiteral("Удалить"), "ActParcelDel", &TFrameLinesGrid::ParcelDel);
    ActCopy = action(QStringLiteral("Копировать"), "ActCopy", &TFrameLinesGrid::CopySections);
    ActLineNew->setToolTip(QStringLiteral("Создать линию"));
    ActLineInsert->setToolTip(QStringLiteral("Вставить линию перед текущей"));
    ActLineEdit->setToolTip(QStringLiteral("Изменить номер линии"));
    ActLineModif->setToolTip(QStringLiteral("Массовая модификация проводов на участках линии"));
    ActLineDel->setToolTip(QStringLiteral("Удалить линию"));
    ActParcelAdd->setToolTip(QStringLiteral("Добавить участок в конец линии"));
    ActParcelIns->setToolTip(QStringLiteral("Вставить участок перед текущим"));
    ActParcelEdit->setToolTip(QStringLiteral("Изменить участок"));
    ActParcelDel->setToolTip(QStringLiteral("Удалить участок"));
    ActCopy->setToolTip(QStringLiteral("Копировать выделенные строки участков для электронной таблицы"));

    // Lines.
    LinesModel = new TLinesModel(this);
    // Created without a parent; adding it to linesLayout and the splitter gives it one.
    LineGrid = new QTableView;
    LineGrid->setObjectName(QStringLiteral("LineGrid"));
    LineGrid->setModel(LinesModel);
    LineGrid->horizontalHeader()->hide();
    LineGrid->verticalHeader()->hide();
    LineGrid->verticalHeader()->setDefaultSectionSize(22);
    // The one column is as wide as the list, also where the list is narrower than a column's
    // default width (a large scale on a small screen): the numbers are right-aligned.
    LineGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    LineGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LineGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    LineGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LineGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    LineGrid->addActions({ActLineNew, ActLineInsert, ActLineEdit, ActLineModif, ActLineDel});
    // Lets eventFilter turn Insert, Delete and Enter into line commands.
    LineGrid->installEventFilter(this);
    setInfoTipSelection(LineGrid);
    auto* linesGroup = new QGroupBox(QStringLiteral("Линии"));
    auto* linesLayout = new QVBoxLayout(linesGroup);
    linesLayout->addWidget(LineGrid, 1);
    auto lineButton = [linesLayout](QAction* a, const QString& caption) {
        auto* b = new QPushButton(caption);
        // The button's name drops the "Act" prefix: ActLineNew gives ButLineNew.
        b->setObjectName(QStringLiteral("But") + a->objectName().mid(3));
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // From here on the button follows the action's enabled state, which UpdateActions sets.
        connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        linesLayout->addWidget(b);
    };
    lineButton(ActLineNew, ActLineNew->text());
    lineButton(ActLineInsert, ActLineInsert->text());
    lineButton(ActLineEdit, ActLineEdit->text());
    lineButton(ActLineModif, QStringLiteral("Модифицир."));
    lineButton(ActLineDel, ActLineDel->text());

    // Sections.
    SectionsModel = new TSectionsModel(this);
    LineBodyGrid = new QTableView;
    LineBodyGrid->setObjectName(QStringLiteral("LineBodyGrid"));
    // The two-level header draws group captions over their columns, using the same caption list as
    // headerData.
    BodyHeader = new TTwoLevelHeader(LineBodyGrid);
    BodyHeader->SetCaptions(sectionCaptions());
    LineBodyGrid->setHorizontalHeader(BodyHeader);
    LineBodyGrid->setModel(SectionsModel);
    LineBodyGrid->verticalHeader()->hide();
    LineBodyGrid->verticalHeader()->setDefaultSectionSize(20);
    LineBodyGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    LineBodyGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LineBodyGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // No horizontal scrolling: layoutColumns fits every column into the viewport, and the grid's
    // minimum width keeps that possible.
    LineBodyGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LineBodyGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    LineBodyGrid->addActions({ActParcelAdd, ActParcelIns, ActParcelEdit, ActParcelDel, separator, ActCopy});
    LineBodyGrid->installEventFilter(this);
    // The viewport's Resize events drive layoutColumns; key presses arrive from the grid itself.
    LineBodyGrid->viewport()->installEventFilter(this);
    setInfoTipSelection(LineBodyGrid);
    auto* bodyGroup = new QGroupBox(QStringLiteral("Описание линий"));
    auto* bodyLayout = new QVBoxLayout(bodyGroup);
    bodyLayout->addWidget(LineBodyGrid, 1);
    auto* bodyButtons = new QHBoxLayout;
    for (QAction* a : {ActParcelAdd, ActParcelIns, ActParcelEdit, ActParcelDel}) {
        auto* b = new QPushButton(a->text());
        b->setObjectName(QStringLiteral("But") + a->objectName().mid(3));
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::enabledChanged, b, &QPushButton::setEnabled);
        bodyButtons->addWidget(b);
    }
    bodyButtons->addStretch();
    bodyLayout->addLayout(bodyButtons);

    Splitter = new QSplitter(Qt::Horizontal);
    Splitter->addWidget(linesGroup);
    Splitter->addWidget(bodyGroup);
    // Extra width goes to the sections grid while the line list keeps its size.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setChildrenCollapsible(false);
    // 110 pixels, or what its buttons' captions need where the desktop's font is wider.
    linesGroup->setMinimumWidth(std::max(110, linesGroup->minimumSizeHint().width()));
    Splitter->setSizes({130, 900});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

    // A single new-line dialog, reused by LineNew, LineInsert and LineEdit.
    NewLineForm = new TNewLineForm(this);

    // Moving through the line list stores the row of the line being left and shows the new line.
    connect(LineGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { lineRowChanged(current.row()); });
    connect(LineBodyGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { sectionRowChanged(current.row()); });
    connect(LineGrid, &QTableView::doubleClicked, this, [this] { ActLineEdit->trigger(); });
    connect(LineBodyGrid, &QTableView::doubleClicked, this, [this] { ActParcelEdit->trigger(); });

    // Each column's share is its width over the total of kColumnWidths, which is 922: the first
    // column's 56 gives about 0.061 of the viewport width.
    const int total = std::accumulate(std::begin(kColumnWidths), std::end(kColumnWidths), 0);
    for (int w : kColumnWidths) columnShares_.push_back(double(w) / total);
    // No column narrower than its shortest caption needs: each word on a line of its own at most,
    // and no more lines than the header has (three, two below a group's caption). The grid's
    // minimum width keeps every header readable.
    const std::vector<THeaderCaption> captions = sectionCaptions();
    const QFontMetrics metrics = BodyHeader->fontMetrics();
    int needed = 0;
    for (const THeaderCaption& caption : captions) {
        // The short text, when there is one, is what the column must fit.
        const QString& text = caption.ShortText.isEmpty() ? caption.LongText : caption.ShortText;
        const int lines = caption.Group.isEmpty() ? 3 : 2;
        int width = 0;
        // Starts from the widest word plus 6 pixels; splitting at spaces lets a short text such as
        // "Мощ- ность, кВт" break after its hyphen.
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            width = std::max(width, metrics.horizontalAdvance(word) + 6);
        // linesAt counts the lines the text wraps to in w minus 4 pixels, rounded up, so a height
        // of 2.5 line spacings counts as 3. The loop below widens in 2-pixel steps until the text
        // fits, and stops at 40 average character widths.
        auto linesAt = [&](int w) {
            const QRect box = metrics.boundingRect(QRect(0, 0, w - 4, 100 * metrics.lineSpacing()),
                                                   Qt::AlignCenter | Qt::TextWordWrap, text);
            return (box.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing();
        };
        while (linesAt(width) > lines && width < 40 * metrics.averageCharWidth()) width += 2;
        columnNeeds_.push_back(width);
        needed += width;
    }
    // Leaves room for a vertical scroll bar, since horizontal scrolling is off.
    LineBodyGrid->setMinimumWidth(needed + 2 * LineBodyGrid->frameWidth() +
                                  LineBodyGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // With no document yet, every action starts disabled.
    UpdateActions();
}

void TFrameLinesGrid::AttachProject(TDocument* doc) {
    // Removes every connection from the previous document to this frame, so its signals stop
    // reaching a frame that now shows another document.
    if (doc_) disconnect(doc_, nullptr, this, nullptr);
    doc_ = doc;
    LinesModel->SetDocument(doc);
    SectionsModel->SetDocument(doc);
    // No line is shown until ShowChange, Refresh or Refill selects one.
    shownLine_ = -1;
    if (doc) {
        connect(doc, &TDocument::Changed, this, &TFrameLinesGrid::ShowChange);
        // Refill first forgets the shown line, so an index from the old document does not carry
        // over.
        connect(doc, &TDocument::Replaced, this, &TFrameLinesGrid::Refill);
    }
    layoutColumns();
    UpdateActions();
}

void TFrameLinesGrid::SetSectionDialog(std::function<TFormParcel*()> dialog) { givenParcelDlg_ = std::move(dialog); }

void TFrameLinesGrid::SetLineModifier(LineModifier modifier) { modifier_ = std::move(modifier); }

TFormParcel& TFrameLinesGrid::sectionDialog() {
    // Created on first use, from the factory given to SetSectionDialog if there is one; a factory
    // set after that is never called.
    if (!parcelDlg_) parcelDlg_ = givenParcelDlg_ ? givenParcelDlg_() : new TFormParcel(this);
    return *parcelDlg_;
}

TParcelList* TFrameLinesGrid::shown() {
    // Returns nullptr while no valid line is shown, which the commands treat as nothing to edit.
    if (!doc_ || shownLine_ < 0 || shownLine_ >= doc_->Work().LineCount()) return nullptr;
    return &doc_->Work().Lines[shownLine_];
}

void TFrameLinesGrid::Refill() {
    shownLine_ = -1;
    Refresh();
}

void TFrameLinesGrid::Refresh() { ShowChange({}); }

void TFrameLinesGrid::ShowChange(TDocumentPlace where) {
    if (!doc_) return;
    const int lines = doc_->Work().LineCount();
    // Uses the place's line when it names one, otherwise the shown line, clamped into range: after
    // deleting the last of 5 lines (index 4), index 3 is shown. The result is -1 when the project
    // has no lines.
    const int line = lines == 0 ? -1 : std::clamp(where.Line >= 0 ? where.Line : shownLine_, 0, lines - 1);
    {
        // The blocked signals and filling_ stop the reset from running lineRowChanged, which would
        // store a row and switch lines partway through.
        const QSignalBlocker block(LineGrid->selectionModel());
        filling_ = true;
        LinesModel->Reload();
        filling_ = false;
    }
    SelectLine(line);
    // The place's Row wins over its Parcel, and either one applies only when the place names a
    // line.
    if (where.Line >= 0 && where.Row >= 0)
        SelectRow(where.Row);
    else if (where.Line >= 0 && where.Parcel >= 0)
        SelectRow(rowOfParcel(where.Parcel));
    UpdateActions();
}

int TFrameLinesGrid::rowOfParcel(int parcel) const {
    // Picks the first row whose section index is at least `parcel`, so the place of a deleted
    // section lands on the row that now follows it.
    const auto& rows = SectionsModel->Rows().Items;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r].Parcel >= parcel) return static_cast<int>(r);
    // Past the end this gives the last row, or -1 when there are no rows, which SelectRow clamps
    // to 0.
    return static_cast<int>(rows.size()) - 1;
}

void TFrameLinesGrid::SelectLine(int line) {
    if (!doc_) return;
    shownLine_ = -1;  // the row the grid had is not stored into another line
    {
        const QSignalBlocker block(LineGrid->selectionModel());
        // With no line, the placeholder row 0 is selected.
        const int row = std::max(0, line);
        LineGrid->setCurrentIndex(LinesModel->index(row, 0));
        LineGrid->selectionModel()->select(LinesModel->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    ShowLine(line);
}

void TFrameLinesGrid::ShowLine(int line) {
    // An index outside the document is shown as no line.
    if (doc_ && (line < 0 || line >= doc_->Work().LineCount())) line = -1;
    shownLine_ = line;
    filling_ = true;
    // filling_ keeps the reset's row signals from writing into CurrentRow.
    SectionsModel->SetLine(line);
    filling_ = false;
    const auto* data = shown();
    // Restores the row that was last current in this line, or the first row if there is none.
    SelectRow(data ? data->CurrentRow : 0);
    UpdateActions();
}

void TFrameLinesGrid::SelectRow(int row) {
    // rowCount is at least 1, so the range is never empty; a remembered row past the end of a
    // shortened line goes to its last row.
    row = std::clamp(row, 0, SectionsModel->rowCount() - 1);
    LineBodyGrid->setCurrentIndex(SectionsModel->index(row, 0));
    LineBodyGrid->selectionModel()->select(SectionsModel->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    LineBodyGrid->scrollTo(SectionsModel->index(row, 0));
    // Called directly because currentRowChanged is not emitted when the row stays the same, yet
    // the row must still be stored.
    sectionRowChanged(row);
}

int TFrameLinesGrid::CurrentRow() const {
    const QModelIndex current = LineBodyGrid->currentIndex();
    // Returns 0 when nothing is current, which matches the placeholder row.
    return current.isValid() ? current.row() : 0;
}

void TFrameLinesGrid::lineRowChanged(int row) {
    if (filling_ || !doc_) return;
    // The row is stored into the line being left before ShowLine replaces shownLine_.
    if (auto* line = shown()) line->CurrentRow = CurrentRow();
    ShowLine(row);
}

void TFrameLinesGrid::sectionRowChanged(int row) {
    if (filling_) return;
    if (auto* line = shown(); line && row >= 0) line->CurrentRow = row;  // run-time state only
}

void TFrameLinesGrid::UpdateActions() {
    // `lines` is whether the project has any line, and `sections` is whether the shown line has
    // any section; commands that need a current section use `sections`.
    const bool lines = doc_ && doc_->Work().LineCount() > 0;
    const auto* line = doc_ ? shown() : nullptr;
    const bool sections = line && line->ParcelCount() > 0;
    ActLineNew->setEnabled(doc_ != nullptr);
    ActLineEdit->setEnabled(lines);
    ActLineModif->setEnabled(sections);  // the modification starts from the first section
    ActLineDel->setEnabled(lines);
    ActParcelAdd->setEnabled(lines);
    ActLineInsert->setEnabled(lines);
    ActParcelDel->setEnabled(sections);
    ActParcelEdit->setEnabled(sections);
    ActParcelIns->setEnabled(sections);
    ActCopy->setEnabled(sections);
}

std::optional<int> TFrameLinesGrid::askLineNumber(int proposed) {
    NewLineForm->SetNumber(proposed);
    NewLineForm->adjustSize();
    // Places the dialog at this frame's top-left corner, in screen coordinates.
    NewLineForm->move(mapToGlobal(QPoint(2, 0)));
    // Cancel gives nullopt, and the callers then change nothing.
    if (NewLineForm->exec() != QDialog::Accepted) return std::nullopt;
    return NewLineForm->Number();
}

// --- line commands ----------------------------------------------------------------------------

namespace {

// The project file holds no more lines and sections than a project can (kMaxProject...): the
// editor adds none beyond them, so that a saved project can always be opened again. True, after
// saying so, when another line (or section) would go beyond.
bool refusedBeyondLimits(QWidget* parent, const editor::TQuorv04_Project& doc, bool section) {
    // Sections are counted across all lines, because the limit applies to the whole project.
    int sections = 0;
    for (const auto& line : doc.Lines) sections += line.ParcelCount();
    if (section && sections >= editor::kMaxProjectSections) {
        showError(parent, QStringLiteral("В проекте %1 участков: больше файл проекта не хранит.").arg(sections));
        return true;
    }
    if (!section && doc.LineCount() >= editor::kMaxProjectLines) {
        showError(parent, QStringLiteral("В проекте %1 линий: больше файл проекта не хранит.").arg(doc.LineCount()));
        return true;
    }
    return false;
}

}  // namespace

void TFrameLinesGrid::LineNew() {
    if (!doc_ || refusedBeyondLimits(this, doc_->Work(), false)) return;
    const auto& lines = doc_->Work().Lines;
    // Proposes the number after the last line's: a last line numbered 7 gives 8, and an empty
    // project gives 1.
    const auto number = askLineNumber(lines.empty() ? 1 : lines.back().Numb + 1);
    if (!number) return;
    // The new line's index is the count before adding, so with 3 lines the place is index 3, the
    // fourth line.
    doc_->Change(QStringLiteral("Создать линию %1").arg(*number),
                 [n = *number](editor::TQuorv04_Project& doc) { doc.AddLine().Numb = n; },
                 {.Line = doc_->Work().LineCount()});
    LineGrid->setFocus();
}

void TFrameLinesGrid::LineInsert() {
    if (!doc_ || doc_->Work().LineCount() == 0 || refusedBeyondLimits(this, doc_->Work(), false)) return;
    // The new line goes before the current one; a current row of -1 becomes 0.
    const int at = std::clamp(LineGrid->currentIndex().row(), 0, doc_->Work().LineCount() - 1);
    const auto number = askLineNumber(doc_->Work().MaxLineNumber() + 1);
    if (!number) return;
    doc_->Change(QStringLiteral("Вставить линию %1").arg(*number),
                 [at, n = *number](editor::TQuorv04_Project& doc) { doc.InsertLine(at).Numb = n; }, {.Line = at});
    LineGrid->setFocus();
}

void TFrameLinesGrid::LineEdit() {
    if (!doc_ || doc_->Work().LineCount() == 0) return;
    const int at = std::clamp(LineGrid->currentIndex().row(), 0, doc_->Work().LineCount() - 1);
    const auto number = askLineNumber(doc_->Work().Lines[at].Numb);
    // Cancel or an unchanged number adds no undo step.
    if (!number || *number == doc_->Work().Lines[at].Numb) return;
    doc_->Change(QStringLiteral("Изменить номер линии %1").arg(*number),
                 [at, n = *number](editor::TQuorv04_Project& doc) { doc.Lines[at].Numb = n; }, {.Line = at});
    LineGrid->setFocus();
}

void TFrameLinesGrid::LineModif() {
    auto* line = shown();
    if (!line || line->ParcelCount() == 0 || !modifier_) return;
    const int at = shownLine_;
    const int row = CurrentRow();
    TParcelList changed = *line;
    // The modifier works on a copy; nothing changes if it returns false or leaves the sections
    // equal to the stored ones.
    if (!modifier_(this, changed) || changed == *line) return;
    // Only the sections are written back to the line; the label takes its number from the copy,
    // and the edit keeps the current section row as its place.
    doc_->Change(QStringLiteral("Модифицировать линию %1").arg(changed.Numb),
                 [at, parcels = changed.Parcels](editor::TQuorv04_Project& doc) { doc.Lines[at].Parcels = parcels; },
                 {.Line = at, .Row = row});
}

void TFrameLinesGrid::LineDel() {
    if (!doc_ || doc_->Work().LineCount() == 0) return;
    const int at = std::clamp(LineGrid->currentIndex().row(), 0, doc_->Work().LineCount() - 1);
    if (!askYesNo(this, QStringLiteral("Вопрос"), QStringLiteral("Вы уверены, что хотите удалить линию ?"))) return;
    // The label is built while the line still exists, because the arguments are evaluated before
    // Change runs.
    doc_->Change(QStringLiteral("Удалить линию %1").arg(doc_->Work().Lines[at].Numb),
                 [at](editor::TQuorv04_Project& doc) { doc.DeleteLine(at); }, {.Line = at});
    LineGrid->setFocus();
}

// --- section commands -------------------------------------------------------------------------

namespace {

// A section as the commands propose it before the user has entered anything: no wire is given,
// so nothing reaches the job as an existing wire unless the user picks it.
TParcel newSection() {
    TParcel section;
    // Every wire starts with section 0, which the grid shows as empty cells.
    for (editor::TProfileWires& wire : section.Wires) wire.Section = 0;
    return section;
}

}  // namespace

TParcel TFrameLinesGrid::proposedSection(int line) const {
    const TParcelList& data = doc_->Work().Lines[line];
    const auto& rows = SectionsModel->Rows();
    TParcel section = newSection();
    // An empty line proposes section 1-2.
    if (rows.Count() == 0 || data.ParcelCount() == 0) {
        section.Beg = 1;
        section.End = 2;
        return section;
    }
    // Continues from the last row's section: after 4-5 it proposes 5-6, with the same length,
    // lighting, phases and wires, and the first consumer's count, power and flag.
    const TParcel& last = data.Parcels[rows.Items.back().Parcel];
    section.Beg = last.End;
    section.End = section.Beg + 1;
    section.Length = last.Length;
    section.LighDemand = last.LighDemand;
    section.bIncLamp = last.bIncLamp;
    section.PhaseNumb = last.PhaseNumb;
    section.Wires = last.Wires;
    section.Users[0].numb = last.Users[0].numb;
    section.Users[0].FixPower = last.Users[0].FixPower;
    section.Users[0].bSpecific = last.Users[0].bSpecific;
    // Takes the nearest non-zero consumer code, searching back from the last row, so a last
    // section without a code still passes one on.
    for (auto it = rows.Items.rbegin(); it != rows.Items.rend(); ++it) {
        const int code = data.Parcels[it->Parcel].Users[0].code;
        if (code != 0) {
            section.Users[0].code = code;
            break;
        }
    }
    return section;
}

void TFrameLinesGrid::ParcelAdd() {
    // Refused when no line is shown or the project is at its section limit.
    if (!shown() || refusedBeyondLimits(this, doc_->Work(), true)) return;
    const int at = shownLine_;
    // rowCount is at least 1, so with no sections this is 0.
    const int lastRowBefore = SectionsModel->rowCount() - 1;
    TFormParcel& dlg = sectionDialog();
    dlg.FillFromParcel(proposedSection(at));
    if (dlg.exec() != QDialog::Accepted) return;
    TParcel section;
    dlg.ReadIntoParcel(section);
    // The new section's index is the section count before adding.
    const int parcel = doc_->Work().Lines[at].ParcelCount();
    // The place names both the new section and the last row before the add; ShowChange selects by
    // Row when both are set.
    doc_->Change(QStringLiteral("Добавить участок %1-%2").arg(section.Beg).arg(section.End),
                 [at, section](editor::TQuorv04_Project& doc) { doc.Lines[at].AddParcel() = section; },
                 {.Line = at, .Parcel = parcel, .Row = lastRowBefore});
    LineBodyGrid->setFocus();
}

void TFrameLinesGrid::ParcelIns() {
    const auto* line = shown();
    const int row = CurrentRow();
    // The placeholder row gives -1, and the command then does nothing.
    const int parcel = SectionsModel->ParcelOfRow(row);
    if (!line || parcel < 0 || refusedBeyondLimits(this, doc_->Work(), true)) return;
    const int at = shownLine_;
    TParcel proposed = newSection();
    // Before the first section, the line's number is proposed as the start.
    if (parcel == 0) proposed.Beg = line->Numb;
    TFormParcel& dlg = sectionDialog();
    dlg.FillFromParcel(proposed);
    if (dlg.exec() != QDialog::Accepted) return;
    TParcel section;
    dlg.ReadIntoParcel(section);
    // The new section takes index `parcel`, and the current section moves down by one.
    doc_->Change(QStringLiteral("Вставить участок %1-%2").arg(section.Beg).arg(section.End),
                 [at, parcel, section](editor::TQuorv04_Project& doc) { doc.Lines[at].InsertParcel(parcel) = section; },
                 {.Line = at, .Parcel = parcel, .Row = row});
    LineBodyGrid->setFocus();
}

void TFrameLinesGrid::ParcelEdit() {
    const auto* line = shown();
    const int row = CurrentRow();
    const int parcel = SectionsModel->ParcelOfRow(row);
    if (!line || parcel < 0) return;
    const int at = shownLine_;
    TFormParcel& dlg = sectionDialog();
    dlg.FillFromParcel(line->Parcels[parcel]);
    if (dlg.exec() != QDialog::Accepted) return;
    // Starts from the stored section, so an unchanged dialog compares equal and adds no undo step.
    TParcel section = doc_->Work().Lines[at].Parcels[parcel];
    dlg.ReadIntoParcel(section);
    if (section == doc_->Work().Lines[at].Parcels[parcel]) return;
    doc_->Change(QStringLiteral("Изменить участок %1-%2").arg(section.Beg).arg(section.End),
                 [at, parcel, section](editor::TQuorv04_Project& doc) { doc.Lines[at].Parcels[parcel] = section; },
                 {.Line = at, .Parcel = parcel, .Row = row});
    LineBodyGrid->setFocus();
}

void TFrameLinesGrid::ParcelDel() {
    const auto* line = shown();
    const int row = CurrentRow();
    const int parcel = SectionsModel->ParcelOfRow(row);
    if (!line || parcel < 0) return;
    const int at = shownLine_;
    if (!askYesNo(this, QStringLiteral("Вопрос"), QStringLiteral("Вы уверены, что хотите удалить участок линии ?")))
        return;
    // The label is read before Change runs, while the section still exists.
    const TParcel& p = line->Parcels[parcel];
    doc_->Change(QStringLiteral("Удалить участок %1-%2").arg(p.Beg).arg(p.End),
                 [at, parcel](editor::TQuorv04_Project& doc) { doc.Lines[at].DeleteParcel(parcel); },
                 {.Line = at, .Parcel = parcel, .Row = row});
    LineBodyGrid->setFocus();
}

QString TFrameLinesGrid::SectionsText() const {
    QStringList rows;
    QStringList header;
    // The first row holds the same group-and-caption texts that headerData gives.
    for (int c = 0; c < TSectionsModel::ColumnCount; ++c) header << SectionsModel->headerData(c, Qt::Horizontal).toString();
    rows << header.join(QLatin1Char('\t'));
    QList<int> selected;
    // selectedRows lists rows in the order they were selected; sorting puts them in grid order.
    for (const auto& index : LineBodyGrid->selectionModel()->selectedRows()) selected << index.row();
    std::sort(selected.begin(), selected.end());
    for (int row : selected) {
        // The placeholder row is skipped.
        if (SectionsModel->ParcelOfRow(row) < 0) continue;
        QStringList cells;
        for (int c = 0; c < TSectionsModel::ColumnCount; ++c) cells << SectionsModel->CopyText(row, c);
        rows << cells.join(QLatin1Char('\t'));
    }
    // Tab-separated cells, one row per line, with a final newline, the form spreadsheets paste.
    return rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TFrameLinesGrid::CopySections() { QApplication::clipboard()->setText(SectionsText()); }

// --- keys and layout --------------------------------------------------------------------------

bool TFrameLinesGrid::eventFilter(QObject* watched, QEvent* event) {
    if (!LineGrid || !LineBodyGrid) return QWidget::eventFilter(watched, event);  // still being built
    // Resize is passed on by returning false, so the viewport still handles it, and layoutColumns
    // fits the columns to the new width.
    if (watched == LineBodyGrid->viewport() && event->type() == QEvent::Resize) {
        layoutColumns();
        return false;
    }
    if (event->type() != QEvent::KeyPress || (watched != LineGrid && watched != LineBodyGrid))
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool lines = watched == LineGrid;
    QAction* command = nullptr;
    // The platform's copy keys work only in the sections grid. Insert and Delete need no
    // modifiers, while Return and Enter accept any.
    if (key->matches(QKeySequence::Copy) && !lines) command = ActCopy;
    else if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) command = lines ? ActLineNew : ActParcelAdd;
    else if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) command = lines ? ActLineDel : ActParcelDel;
    else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) command = lines ? ActLineEdit : ActParcelEdit;
    if (!command) return QWidget::eventFilter(watched, event);
    if (command->isEnabled()) command->trigger();
    // The key is consumed even when its command is disabled, so the grid never acts on it itself.
    return true;
}

void TFrameLinesGrid::layoutColumns() {
    const int width = LineBodyGrid->viewport()->width();
    // A viewport that is not laid out yet keeps the widths it has.
    if (width <= 0) return;
    // Each column its share of the width; one that would be narrower than its caption needs gets
    // what it needs, and the others share the rest.
    constexpr int n = TSectionsModel::ColumnCount;
    std::vector<bool> fixed(n, false);
    // Repeats until no further column falls below its need, because fixing one column leaves less
    // for the others. With width 600, a share of 56/922 gives about 36 pixels; a need of 45 fixes
    // that column at 45, and the other columns share the remaining 555.
    for (bool changed = true; changed;) {
        changed = false;
        int rest = width;
        double shares = 0;
        for (int c = 0; c < n; ++c) {
            if (fixed[c]) rest -= columnNeeds_[c];
            else shares += columnShares_[c];
        }
        for (int c = 0; c < n; ++c)
            if (!fixed[c] && shares > 0 && columnShares_[c] / shares * rest < columnNeeds_[c]) {
                fixed[c] = true;
                changed = true;
            }
    }
    int rest = width;
    double shares = 0;
    for (int c = 0; c < n; ++c) {
        if (fixed[c]) rest -= columnNeeds_[c];
        else shares += columnShares_[c];
    }
    int used = 0;
    for (int c = 0; c < n; ++c) {
        // A fixed column gets its need; every other column gets its share of what the fixed
        // columns leave.
        int w = fixed[c] ? columnNeeds_[c] : int(std::lround(columnShares_[c] / shares * rest));
        // The last column takes whatever rounding left, so the columns fill the viewport, but it
        // never gets less than its need (or 8 pixels if it is not fixed).
        if (c + 1 == n) w = std::max(fixed[c] ? columnNeeds_[c] : 8, width - used);
        // No column is set narrower than 8 pixels.
        LineBodyGrid->setColumnWidth(c, std::max(8, w));
        used += w;
    }
}

}  // namespace q04::ui
