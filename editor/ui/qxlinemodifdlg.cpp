/*
 * Builds the bulk-modification dialog for a line and converts between its controls and the wire
 * records of the line's sections. FillFromLine loads the controls from the line's first section.
 * The user picks a mark and three cross-sections, and accept checks the phase count. ApplyToLine
 * then writes that phase count and the three records from Wires() into every section.
 * ApplyPhaseRule and ApplyMarkRule keep the phase-count field and the offered cross-sections in
 * step with the chosen phase section and mark; they run on each relevant change and again after
 * every fill.
 */
#include "editor/ui/qxlinemodifdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "editor/qxjobcheck.h"
#include "editor/ui/cptext.h"
#include "editor/ui/limitspin.h"
#include "editor/ui/uiutil.h"
#include "refdata/qxcablesdata.h"
#include "refdata/qxwiresdata.h"

namespace q04::ui {

namespace {

// "нет" (no wire) and the ten nominal cross-sections.
QComboBox* sectionCombo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItem(kNoWire);
    // Position i + 1 holds SectionOf(i), so the list has kNominalSectionCount + 1 entries and
    // position 0 always means no wire.
    for (int i = 0; i < refdata::kNominalSectionCount; ++i) combo->addItem(QString::number(refdata::SectionOf(i)));
    combo->setCurrentIndex(0);
    return combo;
}

// Position 0 is "нет"; position p > 0 is NominalSections position p - 1.
int sectionAt(const QComboBox* combo) { return combo->currentIndex() > 0 ? refdata::SectionOf(combo->currentIndex() - 1) : 0; }

// The +1 skips the "нет" entry at position 0, mirroring the -1 in sectionAt.
void selectSection(QComboBox* combo, int section) { combo->setCurrentIndex(refdata::IndexOfSection(section) + 1); }

}  // namespace

TFormLineModif::TFormLineModif(const refdata::TCableList* cables, QWidget* parent) : QDialog(parent), cables_(cables) {
    setObjectName("FormLineModif");
    // The first letter is a Latin capital M, as the program has always shown it.
    setWindowTitle(QStringLiteral("Mассовая модификация данных на участках линии"));

    CmbMark0 = new QComboBox(this);
    CmbMark0->setEditable(true);
    // NoInsert keeps typed text out of the list, so findText in Wires can tell a listed mark from
    // a typed one.
    CmbMark0->setInsertPolicy(QComboBox::NoInsert);
    CmbMark0->lineEdit()->setValidator(new Cp1251Validator(CmbMark0));
    // List position p holds the mark with code p + 1; Wires and FillFromLine both rely on this
    // offset.
    for (const refdata::TMarkWires& mark : refdata::WireMarks()) CmbMark0->addItem(fromCp1251(mark.Mark));
    CbmWProf0 = sectionCombo(this);
    CbmWProf1 = sectionCombo(this);
    CbmWProf2 = sectionCombo(this);
    LabPhaseNumb = new QLabel(QStringLiteral("&Число фаз"), this);
    sePhaseNumb = new TLimitSpinBox(QStringLiteral("Число фаз"), enginerule::JobField::ExistingPhases, this);
    LabPhaseNumb->setBuddy(sePhaseNumb);

    auto* wires = new QGroupBox(QStringLiteral("Провода"), this);
    auto* markForm = new QFormLayout;
    markForm->addRow(QStringLiteral("&Марка"), CmbMark0);

    auto* phase = new QGroupBox(QStringLiteral("Фазный"), wires);
    auto* phaseForm = new QFormLayout(phase);
    phaseForm->addRow(QStringLiteral("&Сечение"), CbmWProf0);
    phaseForm->addRow(LabPhaseNumb, sePhaseNumb);
    auto* neutral = new QGroupBox(QStringLiteral("Нулевой"), wires);
    auto* neutralForm = new QFormLayout(neutral);
    neutralForm->addRow(QStringLiteral("С&ечение"), CbmWProf1);
    auto* lamp = new QGroupBox(QStringLiteral("Фонарный"), wires);
    auto* lampForm = new QFormLayout(lamp);
    lampForm->addRow(QStringLiteral("Се&чение"), CbmWProf2);

    auto* groups = new QHBoxLayout;
    groups->addWidget(phase);
    groups->addWidget(neutral, 0, Qt::AlignTop);
    groups->addWidget(lamp, 0, Qt::AlignTop);
    auto* wiresBox = new QVBoxLayout(wires);
    wiresBox->addLayout(markForm);
    wiresBox->addLayout(groups);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormLineModif::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wires);
    layout->addStretch(1);
    LabProblem = AddProblemRow(this, layout, buttons);
    fitOnShow(this);

    // Connected only after the combos are filled, so the setup above triggers no rule; the two
    // explicit calls below set the initial state instead.
    connect(CbmWProf0, &QComboBox::currentIndexChanged, this, &TFormLineModif::ApplyPhaseRule);
    connect(CmbMark0, &QComboBox::currentIndexChanged, this, &TFormLineModif::ApplyMarkRule);
    // editTextChanged covers a mark typed without picking an entry, which changes no index.
    connect(CmbMark0, &QComboBox::editTextChanged, this, &TFormLineModif::ApplyMarkRule);
    ApplyPhaseRule();
    ApplyMarkRule();
}

void TFormLineModif::accept() {
    // The phase count is the only value checked before the dialog closes.
    const QString problem = sePhaseNumb->Problem();
    if (ShowProblem(LabProblem, problem)) QDialog::accept();
}

void TFormLineModif::ApplyMarkRule() {
    // Uses the effective phase code from Wires(), so a typed mark or cable name counts as well as
    // a picked entry.
    const int mark = Wires()[editor::PhaseWire].MarkCode;
    for (QComboBox* list : {CbmWProf0, CbmWProf1, CbmWProf2}) {
        // Items of the default QComboBox model can be disabled one by one; a combo with another
        // model is skipped.
        auto* model = qobject_cast<QStandardItemModel*>(list->model());
        if (!model) continue;
        // Item position + 1 holds nominal position `position`, so the "нет" item stays enabled;
        // disabling an item does not change a section that is already chosen.
        for (int position = 0; position < refdata::kNominalSectionCount; ++position)
            if (QStandardItem* item = model->item(position + 1)) item->setEnabled(editor::WireMade(mark, position));
    }
}

void TFormLineModif::ApplyPhaseRule() {
    // Index 0 is "нет", meaning no phase wire, so the phase count is greyed out.
    const bool given = CbmWProf0->currentIndex() > 0;
    LabPhaseNumb->setEnabled(given);
    sePhaseNumb->setEnabled(given);
}

void TFormLineModif::FillFromLine(const editor::TParcelList& line) {
    // An empty line fills the dialog from a default-constructed TParcel.
    const editor::TParcel first = line.Parcels.empty() ? editor::TParcel() : line.Parcels.front();
    sePhaseNumb->Fill(first.PhaseNumb);
    // Hides a message left over from a previous use of the dialog.
    LabProblem->hide();
    // Mark codes start at 1 and list positions at 0, so code 3 selects position 2. A code beyond
    // the list gives -1 and leaves no entry selected.
    const int mark = first.Wires[editor::PhaseWire].MarkCode - 1;
    CmbMark0->setCurrentIndex(mark >= 0 && mark < CmbMark0->count() ? mark : -1);
    selectSection(CbmWProf0, first.Wires[editor::PhaseWire].Section);
    selectSection(CbmWProf1, first.Wires[editor::NeutralWire].Section);
    selectSection(CbmWProf2, first.Wires[editor::LampWire].Section);
    // Called explicitly because setCurrentIndex signals only on a change; when the loaded values
    // equal the current ones, no rule would run otherwise.
    ApplyPhaseRule();
    ApplyMarkRule();
}

std::array<editor::TProfileWires, editor::kSectionWires> TFormLineModif::Wires() const {
    std::array<editor::TProfileWires, editor::kSectionWires> wires{};
    editor::TProfileWires& phase = wires[editor::PhaseWire];
    const QString markText = CmbMark0->currentText();
    phase.MarkName = toCp1251(markText);
    // A typed mark of the list counts as chosen; a typed cable name of the cable directory
    // takes its type code; otherwise the selected position stands.
    const int listed = CmbMark0->findText(markText, Qt::MatchExactly);
    // With cables_ null, no typed name is ever looked up as a cable.
    const int cableCode = cables_ != nullptr ? cables_->TypeCodeOf(phase.MarkName) : 0;
    // Example: typing the list entry at position 4 gives code 5 even if another position is
    // selected. A text found neither in the list nor in the cable directory, with no current entry
    // (index -1), falls back to code 1.
    if (listed >= 0)
        phase.MarkCode = listed + 1;
    else if (cableCode > 0)
        phase.MarkCode = cableCode;
    else
        phase.MarkCode = CmbMark0->currentIndex() + 1 > 0 ? CmbMark0->currentIndex() + 1 : 1;
    phase.Section = sectionAt(CbmWProf0);
    // The neutral and lamp wires carry only a cross-section: their name is cleared and their code
    // set to 1.
    for (const int k : {editor::NeutralWire, editor::LampWire}) {
        wires[static_cast<size_t>(k)].MarkName.clear();
        wires[static_cast<size_t>(k)].MarkCode = 1;
    }
    wires[editor::NeutralWire].Section = sectionAt(CbmWProf1);
    wires[editor::LampWire].Section = sectionAt(CbmWProf2);
    // Every record leaves here with Allowed false, whatever the section held before.
    for (editor::TProfileWires& wire : wires) wire.Allowed = false;
    return wires;
}

void TFormLineModif::ApplyToLine(editor::TParcelList& line) const {
    // Computed once; every section receives a copy of the same three records.
    const auto wires = Wires();
    for (editor::TParcel& section : line.Parcels) {
        // The phase count is written even when the spin box is disabled because the phase section
        // is "нет".
        section.PhaseNumb = sePhaseNumb->value();
        section.Wires = wires;
    }
}

}  // namespace q04::ui
