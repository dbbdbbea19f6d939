// One consumer group at a section's end node (Fruserknot), a page of the section dialog.
#pragma once

#include <QWidget>

#include <optional>

#include "editor/qxdata.h"
#include "editor/ui/limitspin.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace q04::refdata {
class TElDemandList;
}

namespace q04::ui {

class TElDenandDlg;

class TFrameUserKnot : public QWidget {
    Q_OBJECT
public:
    explicit TFrameUserKnot(QWidget* parent = nullptr);

    // The catalogue that names the codes and its dialog behind the code button; either may be
    // absent (no names, the button does nothing).
    void SetCatalogue(const refdata::TElDemandList* catalogue, TElDenandDlg* dialog);

    void FillFromUser(const editor::TUserKnot& user);
    // The fields into `user`; the code is 0 when the count is 0. Call only when CodeProblem()
    // is empty: a code that is not a whole number leaves the code as it was.
    void ReadIntoUser(editor::TUserKnot& user) const;

    // Why the group cannot be stored, or "": with consumers counted, the code must be a whole
    // number.
    QString CodeProblem() const;
    // The first field whose value lies outside what the engine accepts and was not stored so,
    // as a message, or "".
    QString LimitProblem() const;

    // The catalogue name of a code, "" when the catalogue has no such code.
    QString CatalogueName(int code) const;

    QLineEdit* neCode = nullptr;
    QToolButton* BtnCode = nullptr;
    TLimitSpinBox* seNumb = nullptr;
    TLimitRealSpinBox* sefFixPower = nullptr;
    QCheckBox* cbSpecific = nullptr;
    QGroupBox* cbED = nullptr;  // the motors group, checked in its caption
    QGroupBox* GroupCurrents = nullptr;
    QGroupBox* GroupVoltages = nullptr;
    TLimitSpinBox* seWorkCurrent = nullptr;
    TLimitSpinBox* seInitCurrent = nullptr;
    TLimitSpinBox* seWorkLegVoltage = nullptr;
    TLimitSpinBox* seInitLegVoltage = nullptr;
    QLabel* LabPowerFactor = nullptr;
    TLimitSpinBox* sePowerFactor = nullptr;

signals:
    // The code, the count or a number changed, so CodeProblem() or LimitProblem() may have.
    void CodeChecked();

private:
    void applyPowerRule();
    void checkCode();
    void pickCode();

    const refdata::TElDemandList* catalogue_ = nullptr;
    TElDenandDlg* dialog_ = nullptr;
};

// The whole number a code field holds (blanks around it allowed), or nothing.
std::optional<int> CodeOfText(const QString& text);

}  // namespace q04::ui
