// The bulk modification of a line (TFormLineModif): one phase count and one set of phase,
// neutral and street-lighting wires for every section of the line.
#pragma once

#include <QDialog>

#include <array>

#include "editor/qxdata.h"
#include "editor/ui/limitspin.h"

class QComboBox;
class QLabel;
class QSpinBox;

namespace q04::refdata {
class TCableList;
}

namespace q04::ui {


class TFormLineModif : public QDialog {
    Q_OBJECT
public:
    // `cables` (may be null) gives the type code of a cable name typed as the mark.
    explicit TFormLineModif(const refdata::TCableList* cables, QWidget* parent = nullptr);

    // From the line's first section (a default section when the line has none).
    void FillFromLine(const editor::TParcelList& line);
    // On OK: every section of the line gets the phase count and the three wires of the
    // dialog; everything else, a cable section's bCable included, stays.
    void ApplyToLine(editor::TParcelList& line) const;
    // The three wire records the dialog describes.
    std::array<editor::TProfileWires, editor::kSectionWires> Wires() const;

    QComboBox* CmbMark0;
    QComboBox* CbmWProf0;
    QComboBox* CbmWProf1;
    QComboBox* CbmWProf2;
    QLabel* LabPhaseNumb;
    TLimitSpinBox* sePhaseNumb;
    QLabel* LabProblem;

    // Closes with OK only when the phase count lies in its range; otherwise LabProblem says why.
    void accept() override;

private:
    // The phase count means something only for a given phase cross-section.
    void ApplyPhaseRule();
    // The cross-sections the directory makes in the chosen mark are offered; the others are not.
    void ApplyMarkRule();

    const refdata::TCableList* cables_;
};

}  // namespace q04::ui
