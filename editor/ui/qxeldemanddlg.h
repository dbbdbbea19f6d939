// The consumer load catalogue dialog (Qxeldemanddlg): typical consumers by group, the loads of
// the one picked and its seasonal load graph; the section dialog takes over its code.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>

#include <vector>

#include "refdata/qxeldemanddata.h"

class QComboBox;
class QListWidget;
class QPushButton;
class QTableView;

class QChart;
class QChartView;
class QGraphicsSimpleTextItem;
class QLineSeries;

namespace q04::ui {

class TTwoLevelHeader;

// The one row of values of the consumer shown.
class TElDemandRowModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ColCode, ColInstalled, ColDayPower, ColDayCos, ColEveningPower, ColEveningCos,
        ColWinter, ColSpring, ColSummer, ColAutumn, ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The consumer whose values the row shows; nullptr for an empty row.
    void SetEntry(const refdata::TElDemand* entry);
    // The text of a cell, as shown.
    QString CellText(int column) const;

private:
    const refdata::TElDemand* entry_ = nullptr;
};

class TElDenandDlg : public QDialog {
    Q_OBJECT
public:
    explicit TElDenandDlg(const refdata::TElDemandList& catalogue, QWidget* parent = nullptr);

    // The entry shown first at the next show: the first with this code, or none.
    void PresetCode(int code);
    // The code of the consumer shown; valid after the dialog closed with OK.
    int SelectedCode() const;
    // The consumer shown, or nullptr when the catalogue or the group is empty.
    const refdata::TElDemand* Current() const { return current_; }

    int PresetIndex = -1;  // position in the catalogue of the entry to show first; -1 none

    QComboBox* CmbGroup = nullptr;
    QListWidget* ListObjects = nullptr;
    QTableView* Grid = nullptr;
    TElDemandRowModel* RowModel = nullptr;
    QChartView* ChartView = nullptr;
    QChart* Chart = nullptr;
    QLineSeries* Series = nullptr;
    // The values written at the graph's points, one for each point shown (none for an empty
    // group), kept inside the plot area.
    std::vector<QGraphicsSimpleTextItem*> PointLabels;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancel = nullptr;

public slots:
    // Closes with OK only when a consumer is shown.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void groupChanged();
    void objectClicked();
    void drawChart();
    void placePointLabels();

    const refdata::TElDemandList& catalogue_;
    const refdata::TElDemand* current_ = nullptr;
};

}  // namespace q04::ui
