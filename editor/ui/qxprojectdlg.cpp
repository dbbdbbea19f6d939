/*
 * Builds the project dialog and moves a project's general data between the document and its
 * widgets. The constructor lays out the object, transformer, load, loss, phase and
 * per-cross-section mark groups, and connects the new-build radio pair to RebuildPowers and the
 * zone list to ShowZoneHint. Fill copies a project into the widgets and must rebuild the power
 * list before it picks a power, because that list's positions depend on the radio pair. ReadBack
 * writes the values back and leaves alone any field whose drop-down has no selection. accept
 * closes only when Problem, drawn from the range-limited spin boxes, is empty.
 */
#include "editor/ui/qxprojectdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <limits>

#include "editor/qxdata.h"
#include "editor/qxjobcheck.h"
#include "editor/ui/cptext.h"
#include "editor/ui/limitspin.h"
#include "editor/ui/markcell.h"
#include "editor/ui/uiutil.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

namespace q04::ui {

namespace {

using enginerule::JobField;

// Thin helpers that let the constructor pass the parent first; the label and the JobField go to
// the limit spin box itself.
TLimitSpinBox* intSpin(QWidget* parent, const QString& label, JobField field) {
    return new TLimitSpinBox(label, field, parent);
}

TLimitRealSpinBox* realSpin(QWidget* parent, const QString& label, JobField field) {
    return new TLimitRealSpinBox(label, field, parent);
}

// The mark drop-down of the nominal cross-section at `position`: the wire marks, nothing
// typed; a mark the directory does not make in that cross-section, or that the costs cannot
// choose, is shown but not offered.
QComboBox* markCombo(QWidget* parent, int position) {
    auto* combo = new QComboBox(parent);
    // Row r of the list holds mark number r + 1, which is the 1-based MarkCode that Fill and
    // ReadBack convert to and from.
    for (const refdata::TMarkWires& mark : refdata::WireMarks()) combo->addItem(fromCp1251(mark.Mark));
    // Items can be disabled only through the QStandardItemModel a QComboBox uses by default; if
    // the cast fails, every mark stays selectable.
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model()))
        for (int row = 0; row < model->rowCount(); ++row)
            model->item(row)->setEnabled(editor::MarkOffered(row + 1, position));
    // An empty mark list gets index -1, no selection, so ReadBack keeps the stored mark.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

}  // namespace

TFormProject::TFormProject(const refdata::TFNameList& zones, QWidget* parent) : QDialog(parent), zones_(zones) {
    setObjectName("FormProject");
    setWindowTitle(QStringLiteral("Ввод общих данных по проекту"));

    // Object.
    EditName = new QLineEdit(this);
    EditName->setValidator(new Cp1251Validator(EditName));
    rbNewBuild = new QRadioButton(QStringLiteral("&Новое строительство"), this);
    rbSuchTP = new QRadioButton(QStringLiteral("Существующая &ТП"), this);
    CmbZone = new QComboBox(this);
    // Combo position i matches zones_ position i, which ShowZoneHint and Fill rely on; ReadBack
    // turns the shown number back into the zone.
    for (const refdata::TFNameItem& zone : zones_) CmbZone->addItem(QString::number(zone.Number));
    CmbZone->setCurrentIndex(CmbZone->count() > 0 ? 0 : -1);
    // Called by hand because the currentIndexChanged connection is made only at the end of the
    // constructor.
    ShowZoneHint();
    neTP = intSpin(this, QStringLiteral("№ ТП"), JobField::SubstationNumber);

    auto* object = new QGroupBox(QStringLiteral("Объект"), this);
    auto* objectForm = new QGridLayout(object);
    auto* nameLabel = new QLabel(QStringLiteral("Наи&менование"), object);
    nameLabel->setBuddy(EditName);
    objectForm->addWidget(nameLabel, 0, 0);
    objectForm->addWidget(EditName, 0, 1, 1, 3);
    objectForm->addWidget(rbNewBuild, 1, 0, 1, 2);
    objectForm->addWidget(rbSuchTP, 2, 0, 1, 2);
    auto* zoneLabel = new QLabel(QStringLiteral("&Зона проекта"), object);
    zoneLabel->setBuddy(CmbZone);
    objectForm->addWidget(zoneLabel, 1, 2);
    objectForm->addWidget(CmbZone, 1, 3);
    auto* tpLabel = new QLabel(QStringLiteral("№ ТП"), object);
    tpLabel->setBuddy(neTP);
    objectForm->addWidget(tpLabel, 2, 2);
    objectForm->addWidget(neTP, 2, 3);
    objectForm->setColumnStretch(1, 1);

    // Transformers.
    seTransNumb = intSpin(this, QStringLiteral("Количество трансформаторов"), JobField::TransformerCount);
    CmbWireSplice = new QComboBox(this);
    // The winding item's position is the stored WireSplice value; Fill and ReadBack use it
    // directly.
    for (int i = 0; i < editor::kWindingCount; ++i) CmbWireSplice->addItem(fromCp1251(editor::WindingText(i)));
    CmbWireSplice->setCurrentIndex(0);
    CmbFixPower = new QComboBox(this);
    auto* trans = new QGroupBox(QStringLiteral("Трансформаторы"), this);
    auto* transForm = new QFormLayout(trans);
    transForm->addRow(QStringLiteral("&Количество"), seTransNumb);
    transForm->addRow(QStringLiteral("&Соединение обмоток"), CmbWireSplice);
    transForm->addRow(QStringLiteral("&Установленная мощность, кВА"), CmbFixPower);

    // Load, temperature, number of cross-sections.
    seTypeLoading = intSpin(this, QStringLiteral("Тип преобладающей нагрузки"), JobField::LoadKind);
    seMidTemp = intSpin(this, QStringLiteral("Среднесуточная температура"), JobField::SeasonTemperature);
    seMaxNumbProfile = intSpin(this, QStringLiteral("Максимальное число сечений"), JobField::CrossSectionsUsed);
    auto* general = new QFormLayout;
    general->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    general->addRow(QStringLiteral("&Тип преобладающей нагрузки"), seTypeLoading);
    general->addRow(QStringLiteral("Среднесуточная &температура воздуха расчётного сезона, °С"), seMidTemp);
    general->addRow(QStringLiteral("Максимальное &желаемое число сечений проводов"), seMaxNumbProfile);

    // Allowed losses and the phase option.
    sefNegProfitF = realSpin(this, QStringLiteral("Потери в фазных проводах, %"), JobField::AllowedLossPhase);
    sefNegProfitL = realSpin(this, QStringLiteral("Потери от осветительной нагрузки, %"), JobField::AllowedLossLighting);
    auto* losses = new QGroupBox(QStringLiteral("Допустимые потери напряжения, %"), this);
    auto* lossesForm = new QFormLayout(losses);
    lossesForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    lossesForm->addRow(QStringLiteral("в &фазных проводах"), sefNegProfitF);
    lossesForm->addRow(QStringLiteral("от &осветительной нагрузки"), sefNegProfitL);
    rbPhase0 = new QRadioButton(QStringLiteral("&Все участки - 3 фазы плюс 0"), this);
    rbPhase1 = new QRadioButton(QStringLiteral("По &концам линий 2, 1 фаза плюс 0"), this);
    auto* phases = new QGroupBox(QStringLiteral("Число фаз"), this);
    auto* phasesBox = new QVBoxLayout(phases);
    phasesBox->addWidget(rbPhase0);
    phasesBox->addWidget(rbPhase1);
    auto* lossesAndPhases = new QHBoxLayout;
    lossesAndPhases->addWidget(losses, 1);
    lossesAndPhases->addWidget(phases, 1);

    // Marks of the nominal cross-sections.
    auto* marks = new QGroupBox(QStringLiteral("Марки проводов, применяемые по разрешённым сечениям"), this);
    auto* marksGrid = new QGridLayout(marks);
    marksGrid->setHorizontalSpacing(2);
    // Column i stacks the section caption, the mark drop-down and the "allowed" cell for nominal
    // section i.
    for (int i = 0; i < refdata::kNominalSectionCount; ++i) {
        auto* caption = new QLabel(QString::number(refdata::SectionOf(i)), marks);
        caption->setAlignment(Qt::AlignCenter);
        marksGrid->addWidget(caption, 0, i);
        QComboBox* combo = markCombo(marks, i);
        combo->setObjectName(QStringLiteral("CmbMark%1").arg(i));
        // CmbMark[i] and Grid[i] share their index with project.WMark[i] in Fill and ReadBack.
        CmbMark[static_cast<size_t>(i)] = combo;
        marksGrid->addWidget(combo, 1, i);
        auto* cell = new TMarkCell(marks);
        cell->setObjectName(QStringLiteral("GridCell%1").arg(i));
        cell->setToolTip(QStringLiteral("Сечение %1 мм² разрешено (щелчок или пробел)").arg(refdata::SectionOf(i)));
        Grid[static_cast<size_t>(i)] = cell;
        marksGrid->addWidget(cell, 2, i);
        marksGrid->setColumnStretch(i, 1);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // OK goes to the overridden accept so the values are checked; Cancel rejects at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormProject::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(object, 3);
    top->addWidget(trans, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(general);
    layout->addLayout(lossesAndPhases);
    layout->addWidget(marks);
    layout->addStretch(1);
    LabProblem = AddProblemRow(this, layout, buttons);


    // clicked fires only on a user click, not on setChecked, so Fill and the defaults below call
    // RebuildPowers themselves.
    connect(rbNewBuild, &QRadioButton::clicked, this, &TFormProject::RebuildPowers);
    connect(rbSuchTP, &QRadioButton::clicked, this, &TFormProject::RebuildPowers);
    connect(CmbZone, &QComboBox::currentIndexChanged, this, &TFormProject::ShowZoneHint);
    // The defaults are a new build and three phases everywhere; setChecked emits no clicked, hence
    // the explicit RebuildPowers.
    rbNewBuild->setChecked(true);
    rbPhase0->setChecked(true);
    RebuildPowers();
    fitOnShow(this, QSize(571, 516));
}

void TFormProject::RebuildPowers() {
    // Position p of a new build's list maps to PowerTable index p, with "Авто" at 0. For an
    // existing substation the entries start at index 1, so position p maps to p + 1.
    CmbFixPower->clear();
    if (rbNewBuild->isChecked()) CmbFixPower->addItem(QStringLiteral("Авто"));
    for (size_t i = 1; i < editor::PowerTable.size(); ++i) CmbFixPower->addItem(QString::number(editor::PowerTable[i]));
    CmbFixPower->setCurrentIndex(0);
}

void TFormProject::ShowZoneHint() {
    const int position = CmbZone->currentIndex();
    // Guards against index -1 (empty list or no selection) and against a list shorter than the
    // combo; either case clears the tooltip.
    CmbZone->setToolTip(position >= 0 && position < zones_.Count() ? fromCp1251(zones_.At(position).Caption) : QString());
}

void TFormProject::Fill(const editor::TQuorv04_Project& project) {
    EditName->setText(fromCp1251(project.Name));
    const int zone = zones_.IndexOfNumber(project.Zone);
    // A zone not found in the list leaves no selection, so ReadBack keeps the stored zone.
    CmbZone->setCurrentIndex(zone < zones_.Count() ? zone : -1);
    ShowZoneHint();
    for (size_t i = 0; i < CmbMark.size(); ++i) {
        const editor::TProfileWires& mark = project.WMark[i];
        // A MarkCode of 0, or one past the list, becomes no selection and is left unchanged by
        // ReadBack.
        const int position = mark.MarkCode - 1;
        CmbMark[i]->setCurrentIndex(position >= 0 && position < CmbMark[i]->count() ? position : -1);
        Grid[i]->SetMarked(mark.Allowed);
    }
    seTransNumb->Fill(project.TransNumb);
    // In an auto-exclusive pair only the call that checks a button takes effect; writing both
    // covers either value.
    rbNewBuild->setChecked(project.bNewBuild);
    rbSuchTP->setChecked(!project.bNewBuild);
    neTP->Fill(project.NumbTP);
    const int splice = project.WireSplice;
    CmbWireSplice->setCurrentIndex(splice >= 0 && splice < CmbWireSplice->count() ? splice : -1);
    seTypeLoading->Fill(project.TypeLoading);
    seMidTemp->Fill(project.MidTemp);
    sefNegProfitF->Fill(project.NegProfitF);
    sefNegProfitL->Fill(project.NegProfitL);
    seMaxNumbProfile->Fill(project.MaxNumbProfile);
    // Hides a reason left over from an earlier accept.
    LabProblem->hide();
    // The list must match the radio pair just set before a power position is chosen.
    RebuildPowers();
    // The list of an existing substation has no "Авто", so its positions are one less.
    const int power = editor::IndexOfPower(project.FixPower) - (project.bNewBuild ? 0 : 1);
    CmbFixPower->setCurrentIndex(power >= 0 && power < CmbFixPower->count() ? power : -1);
    // A bPhase other than 0 or 1 unchecks neither, so the button checked before stays.
    rbPhase0->setChecked(project.bPhase == 0);
    rbPhase1->setChecked(project.bPhase == 1);
}

void TFormProject::ReadBack(editor::TQuorv04_Project& project) const {
    project.Name = toCp1251(EditName->text());
    // Stores the zone number parsed from the shown text, not the combo position.
    if (CmbZone->currentIndex() >= 0) project.Zone = CmbZone->currentText().toInt();
    for (size_t i = 0; i < CmbMark.size(); ++i) {
        editor::TProfileWires& mark = project.WMark[i];
        const int position = CmbMark[i]->currentIndex();
        if (position >= 0) {
            // The name and the 1-based code come from the same registry position the combo row was
            // built from.
            mark.MarkName = refdata::WireMarks().At(position).Mark;
            mark.MarkCode = position + 1;
        }
        // Section and Allowed are written even when the mark has no selection.
        mark.Section = refdata::SectionOf(static_cast<int>(i));
        mark.Allowed = Grid[i]->IsMarked();
    }
    project.TransNumb = seTransNumb->value();
    project.bNewBuild = rbNewBuild->isChecked();
    project.NumbTP = neTP->value();
    if (CmbWireSplice->currentIndex() >= 0) project.WireSplice = CmbWireSplice->currentIndex();
    project.TypeLoading = seTypeLoading->value();
    project.MidTemp = seMidTemp->value();
    project.NegProfitF = static_cast<float>(sefNegProfitF->Exact());
    project.NegProfitL = static_cast<float>(sefNegProfitL->Exact());
    project.MaxNumbProfile = seMaxNumbProfile->value();
    // The inverse of Fill's offset: an existing substation's position 0 stores PowerOf(1), and a
    // new build's position 0 stores PowerOf(0), the "Авто" entry.
    if (const int power = CmbFixPower->currentIndex(); power >= 0)
        project.FixPower = editor::PowerOf(project.bNewBuild ? power : power + 1);
    // Stores only 0 or 1, whatever value Fill was given.
    project.bPhase = rbPhase1->isChecked() ? 1 : 0;
}

QString TFormProject::Problem() const {
    // Only the seven limit spin boxes are checked; drop-downs and radio buttons cannot hold a
    // value outside their lists.
    return FirstProblem({neTP, seTransNumb, seTypeLoading, seMidTemp, seMaxNumbProfile, sefNegProfitF, sefNegProfitL});
}

void TFormProject::accept() {
    const QString problem = Problem();
    // When Problem is non-empty the reason is shown in LabProblem and the dialog stays open;
    // otherwise it closes with OK.
    if (ShowProblem(LabProblem, problem)) QDialog::accept();
}

}  // namespace q04::ui
