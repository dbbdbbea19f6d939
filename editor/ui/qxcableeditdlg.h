// The cable directory dialog (Qxcableeditdlg): the user's cables listed, added, changed and
// deleted (edit mode, the main window's "Кабели"), or one of them chosen for a section (select
// mode, the cable button of the section dialog).
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <string>

#include "refdata/qxcablesdata.h"

class QPushButton;
class QTableView;
class QWidget;

namespace q04::ui {

class TCableItemDlg;

// The directory as a table of three columns; an empty directory shows one empty row.
class TCableTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColMark, ColMaterial, ColInsulation, ColumnCount };

    explicit TCableTableModel(const refdata::TCableList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The list changed: every row anew.
    void Reload();
    // One entry changed in place.
    void RowChanged(int row);

private:
    const refdata::TCableList& list_;
};

class TCableEditDlg : public QDialog {
    Q_OBJECT
public:
    TCableEditDlg(refdata::TCableList& list, TCableItemDlg& itemDlg, QWidget* parent = nullptr);

    // Reads the directory: the user's copy when there is one, else one beside the program, else
    // the default the program carries (refdata::CableFileToRead).
    // From then on each confirmed change is written at once, into the directory as it is on
    // disk at that moment, so that what another window wrote meanwhile stays.
    void LoadDirectory(const std::string& exeDir);
    // The entry at SelRow, after the dialog closed with OK in select mode; an empty cable when
    // the directory is empty.
    refdata::TCable GetSelected() const;

    void FillGrid();
    void UpdateButtons();

    const refdata::TCableList& Cables() const { return list_; }

    bool SelectMode = false;  // set by the caller before the dialog is shown
    int SelRow = 0;           // the grid row last selected

    QTableView* Grid = nullptr;
    TCableTableModel* Model = nullptr;
    QWidget* PanelSelect = nullptr;
    QWidget* PanelEdit = nullptr;
    QPushButton* BtnSelect = nullptr;
    QPushButton* BtnCancelSelect = nullptr;
    QPushButton* BtnSelectCreate = nullptr;  // "Создать" and "Исправить" while choosing
    QPushButton* BtnSelectEdit = nullptr;
    QPushButton* BtnCreate = nullptr;
    QPushButton* BtnEdit = nullptr;
    QPushButton* BtnDelete = nullptr;
    QPushButton* BtnClose = nullptr;

    void Create();
    void Edit();
    void Delete();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Applies one confirmed change to the directory on disk as it is now and writes it; the
    // dialog then shows that merged directory. When it cannot be written the change stays in
    // this window only and the user is told.
    bool store(const std::function<void(refdata::TCableList&)>& change);
    std::string exeDir_;

    void selectRow(int row);
    void onDoubleClick();

    refdata::TCableList& list_;
    TCableItemDlg& itemDlg_;
};

}  // namespace q04::ui
