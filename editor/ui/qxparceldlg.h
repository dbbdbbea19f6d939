// The section dialog (Qxparceldlg): the nodes, length and street lighting of one section, the
// consumer groups at its end node and the wires given for it.
#pragma once

#include <QDialog>

#include "editor/qxdata.h"
#include "editor/ui/limitspin.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace q04::refdata {
class TElDemandList;
}

namespace q04::ui {

class TCableEditDlg;
class TElDenandDlg;
class TFrameUserKnot;

class TFormParcel : public QDialog {
    Q_OBJECT
public:
    explicit TFormParcel(QWidget* parent = nullptr);

    // The cable directory dialog behind the cable button (its list gives the type codes), the
    // catalogue and its dialog behind the code buttons. Any may be absent.
    void SetReferences(TCableEditDlg* cables, const refdata::TElDemandList* catalogue, TElDenandDlg* catalogueDlg);

    void FillFromParcel(const editor::TParcel& parcel);
    // The dialog's values into `parcel`; the fields it does not show keep theirs.
    void ReadIntoParcel(editor::TParcel& parcel) const;

    // Why the values cannot be stored, or "" when they can.
    QString Problem() const;

    QSpinBox* NumEditBeg = nullptr;
    QSpinBox* NumEditEnd = nullptr;
    TLimitSpinBox* seLength = nullptr;
    QRadioButton* rbIncLamp = nullptr;
    QRadioButton* rbLumLamp = nullptr;
    TLimitRealSpinBox* sefLighDemand = nullptr;
    QCheckBox* CbSection = nullptr;
    QCheckBox* CbChangeMarks = nullptr;
    TLimitSpinBox* seUcount = nullptr;
    QTabWidget* PageControlUsers = nullptr;
    TFrameUserKnot* frUserKnot1 = nullptr;
    TFrameUserKnot* frUserKnot2 = nullptr;
    QTabWidget* PageControlWires = nullptr;
    QComboBox* CmbMark0 = nullptr;
    QLineEdit* BeCableMark = nullptr;
    QToolButton* BtnCableMark = nullptr;
    QComboBox* CbmWProf0 = nullptr;
    QComboBox* CbmWProf1 = nullptr;
    QComboBox* CbmWProf2 = nullptr;
    QLabel* LabPhaseNumb = nullptr;
    TLimitSpinBox* sePhaseNumb = nullptr;
    QLabel* LabProblem = nullptr;
    QPushButton* BtnOk = nullptr;

    enum WirePage { PageWire = 0, PageCable = 1 };

public slots:
    // Closes with OK only when every value can be stored; otherwise the reason is shown and the
    // field to mend gets the focus.
    void accept() override;

private:
    void applyCountRule();
    void applyPhaseRule();
    // The cross-sections the directory makes in the chosen mark are offered; the others are not.
    void applyMarkRule();
    void checkValues();
    void pickCable();

    TCableEditDlg* cables_ = nullptr;
    // The mark shown for a stored wire without a mark name (the name of its mark number); an
    // unchanged field keeps the stored empty name.
    QString markOfCode_;
};

}  // namespace q04::ui
