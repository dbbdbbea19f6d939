// The lines and sections editor (Frlinesgrid): the outgoing lines of the project on the left,
// the sections of the selected line on the right, one row per consumer group, and the
// commands that create, change and delete lines and sections.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "editor/qxdata.h"
#include "editor/ui/qxdocument.h"

class QAction;
class QGroupBox;
class QPushButton;
class QSplitter;
class QTableView;

namespace q04::ui {

class TFormParcel;
class TNewLineForm;
class TTwoLevelHeader;

// The line grid: one row per line showing its number, one empty row when there are none. A
// number outside 1..16 or used twice carries a warning: the protection settings and the
// production marks address lines 1..16.
class TLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TLinesModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetDocument(TDocument* doc);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The warning of a line, "" when its number is fine.
    QString Warning(int line) const;
    // The document changed.
    void Reload();

private:
    QPointer<TDocument> doc_;
};

// The sections grid of one line: a row per consumer group of each section (TParIndexList),
// one empty row when the line has no sections or there is no line.
class TSectionsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColBeg, ColEnd, ColLength, ColCode, ColCount, ColPower, ColLighting, ColMotors, ColMark, ColPhases,
        ColPhaseSection, ColNeutralSection, ColLampSection, ColumnCount
    };

    explicit TSectionsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void SetDocument(TDocument* doc);
    // Shows the line at `line` of the document, or none (-1); the rows are built anew.
    void SetLine(int line);
    int Line() const { return line_; }
    const editor::TParIndexList& Rows() const { return rows_; }
    // The section of a grid row, or -1 for the empty row.
    int ParcelOfRow(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The cell as text for a spreadsheet ("да" for motors).
    QString CopyText(int row, int column) const;

    // Silver: the section's own columns in the row of its second consumer group.
    static constexpr QRgb kSecondGroupColour = qRgb(192, 192, 192);

private:
    const editor::TParcelList* lineData() const;

    QPointer<TDocument> doc_;
    int line_ = -1;
    editor::TParIndexList rows_;
};

class TFrameLinesGrid : public QWidget {
    Q_OBJECT
public:
    explicit TFrameLinesGrid(QWidget* parent = nullptr);

    // The bulk modification of a line's sections: fills its dialog from the line, shows it,
    // and on OK applies it to every section of `line`; true when it did.
    using LineModifier = std::function<bool(QWidget* parent, editor::TParcelList& line)>;

    // Remembers the document and follows its changes; sets up the grids and the actions.
    void AttachProject(TDocument* doc);
    // The dialogs the commands use, given by the main window (which makes each on its first
    // use); the frame makes its own when none is given.
    void SetSectionDialog(std::function<TFormParcel*()> dialog);
    void SetLineModifier(LineModifier modifier);

    // Both grids anew from the document, the first line shown (after New and Open).
    void Refill();
    // Both grids anew from the document, the line and row shown before kept where they still
    // exist.
    void Refresh();
    // After a change of the document (an edit, undo or redo): both grids anew, once, showing
    // where it happened, or what was shown before when it names no place.
    void ShowChange(TDocumentPlace where);
    // Shows the sections of the line at `line` and selects its remembered row.
    void ShowLine(int line);
    void UpdateActions();

    // The line shown, -1 when there is none.
    int ShownLine() const { return shownLine_; }
    // The sections grid's current row.
    int CurrentRow() const;
    // Selects the line (shows it) and a row of its sections.
    void SelectLine(int line);
    void SelectRow(int row);
    // The sections grid's selected rows as tab-separated text under its captions.
    QString SectionsText() const;

    // The commands.
    void LineNew();
    void LineInsert();
    void LineEdit();
    void LineModif();
    void LineDel();
    void ParcelAdd();
    void ParcelIns();
    void ParcelEdit();
    void ParcelDel();
    void CopySections();

    QAction* ActLineNew = nullptr;
    QAction* ActLineInsert = nullptr;
    QAction* ActLineEdit = nullptr;
    QAction* ActLineModif = nullptr;
    QAction* ActLineDel = nullptr;
    QAction* ActParcelAdd = nullptr;
    QAction* ActParcelIns = nullptr;
    QAction* ActParcelEdit = nullptr;
    QAction* ActParcelDel = nullptr;
    QAction* ActCopy = nullptr;

    QTableView* LineGrid = nullptr;
    QTableView* LineBodyGrid = nullptr;
    TLinesModel* LinesModel = nullptr;
    TSectionsModel* SectionsModel = nullptr;
    TTwoLevelHeader* BodyHeader = nullptr;
    QSplitter* Splitter = nullptr;
    TNewLineForm* NewLineForm = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFormParcel& sectionDialog();
    // Runs the line number dialog with `proposed`; the number typed, or nothing on Cancel.
    std::optional<int> askLineNumber(int proposed);
    // The section proposed by "Добавить" for the line at `line`.
    editor::TParcel proposedSection(int line) const;
    void lineRowChanged(int row);
    void sectionRowChanged(int row);
    void layoutColumns();
    editor::TParcelList* shown();
    // The first grid row of the section at `parcel` of the line shown, or -1.
    int rowOfParcel(int parcel) const;

    QPointer<TDocument> doc_;
    std::function<TFormParcel*()> givenParcelDlg_;
    TFormParcel* parcelDlg_ = nullptr;
    LineModifier modifier_;
    int shownLine_ = -1;
    bool filling_ = false;
    std::vector<double> columnShares_;
    std::vector<int> columnNeeds_;  // the narrowest each column may be: its short caption's longest word
};

}  // namespace q04::ui
