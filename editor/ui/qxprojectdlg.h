// The project dialog (TFormProject): the object, the substation and its transformers, the
// prevailing load, the allowed voltage losses, the phase option and the wire mark of each
// nominal cross-section with its "allowed" mark.
#pragma once

#include <QDialog>

#include <array>

#include "editor/ui/limitspin.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace q04::editor {
class TQuorv04_Project;
}
namespace q04::refdata {
class TFNameList;
}

namespace q04::ui {

class TMarkCell;

class TFormProject : public QDialog {
    Q_OBJECT
public:
    // `zones` is the registry's zone list; it must outlive the dialog.
    explicit TFormProject(const refdata::TFNameList& zones, QWidget* parent = nullptr);

    // Document -> dialog.
    void Fill(const editor::TQuorv04_Project& project);
    // Dialog -> document (on OK). A drop-down without a selection (a zone, power or mark the
    // lists do not hold) leaves its field as it was.
    void ReadBack(editor::TQuorv04_Project& project) const;

    QLineEdit* EditName;
    QRadioButton* rbNewBuild;
    QRadioButton* rbSuchTP;
    QComboBox* CmbZone;
    TLimitSpinBox* neTP;
    TLimitSpinBox* seTransNumb;
    QComboBox* CmbWireSplice;
    QComboBox* CmbFixPower;
    TLimitSpinBox* seTypeLoading;
    TLimitSpinBox* seMidTemp;
    TLimitSpinBox* seMaxNumbProfile;
    TLimitRealSpinBox* sefNegProfitF;
    TLimitRealSpinBox* sefNegProfitL;
    QRadioButton* rbPhase0;
    QRadioButton* rbPhase1;
    std::array<QComboBox*, 10> CmbMark{};
    std::array<TMarkCell*, 10> Grid{};
    QLabel* LabProblem;

    // Why the values cannot be stored (a number typed outside its range), or "".
    QString Problem() const;

public slots:
    // Closes with OK only when Problem() is empty; otherwise LabProblem says why.
    void accept() override;

private:
    // The power list for the state of the radio pair: "Авто" and the powers for a new
    // substation, the powers alone for an existing one; the first item selected.
    void RebuildPowers();
    void ShowZoneHint();

    const refdata::TFNameList& zones_;
};

}  // namespace q04::ui
