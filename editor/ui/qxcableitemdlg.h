// One cable of the cable directory, added or changed (Qxcableitemdlg).
#pragma once

#include <QDialog>

#include "refdata/qxcablesdata.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace q04::ui {

class TCableItemDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCableItemDlg(QWidget* parent = nullptr);

    // The mark into the edit field, material and insulation selected in their lists.
    void SetCable(const refdata::TCable& cable);
    // The mark exactly as typed, the two list positions.
    void GetCable(refdata::TCable& cable) const;

    // Why the typed mark cannot be stored, or "" when it can. A mark with ";" would be read
    // back cut at it, a leading blank would be dropped, and the file is Windows-1251.
    QString MarkProblem() const;

    QLineEdit* EditMark = nullptr;
    QComboBox* CmbMaterial = nullptr;
    QComboBox* CmbInsulation = nullptr;
    QLabel* LabProblem = nullptr;
    QDialogButtonBox* Buttons = nullptr;
    QPushButton* BtnOk = nullptr;

public slots:
    void accept() override;

private:
    void checkMark();
};

}  // namespace q04::ui
