// The protection dialog (TFormZachita): the typical protection scheme, the design span and
// minimum zone, how devices are selected, and which outgoing lines feed production consumers.
#pragma once

#include <QDialog>

#include "editor/ui/limitspin.h"

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace q04::editor {
class TQuorv04_Project;
}
namespace q04::refdata {
class TFNameList;
}

namespace q04::ui {

class TFrameLines;


class TFormZachita : public QDialog {
    Q_OBJECT
public:
    // `schemes` is the registry's scheme list; it must outlive the dialog.
    explicit TFormZachita(const refdata::TFNameList& schemes, QWidget* parent = nullptr);

    void Fill(const editor::TQuorv04_Project& project);
    // On OK. A scheme that the list does not hold, and so is shown unselected, stays as it was.
    void ReadBack(editor::TQuorv04_Project& project) const;

    QComboBox* CmbTypeZ;
    TLimitSpinBox* seSpan;
    TLimitSpinBox* seMinZone;
    QLabel* LabProblem;

    // Why the values cannot be stored (a number typed outside its range), or "".
    QString Problem() const;
    // Closes with OK only when Problem() is empty; otherwise LabProblem says why.
    void accept() override;
    QRadioButton* rbSelStandard_S;
    QRadioButton* rbSelStandard_U;
    QRadioButton* rbIncSection_S;
    QRadioButton* rbIncSection_U;
    QRadioButton* rbReplDevice_S;
    QRadioButton* rbReplDevice_U;
    TFrameLines* ZLines;

private:
    void ShowSchemeHint();

    const refdata::TFNameList& schemes_;
};

}  // namespace q04::ui
