/*
 * Builds the dialog that edits one section of a line (a TParcel) and moves data between the form
 * and the section. SetReferences supplies the cable directory dialog and the consumer catalogue.
 * FillFromParcel loads a section, and ReadIntoParcel writes the form back after OK. Changes to the
 * wired inputs call checkValues, which shows the first problem from Problem in LabProblem; accept
 * refuses to close while one remains. applyCountRule, applyPhaseRule and applyMarkRule keep the
 * second consumer tab, the phase count and the offered cross-sections consistent with the consumer
 * count, the phase section and the mark.
 */
#include "editor/ui/qxparceldlg.h"

#include <QCheckBox>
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
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "editor/qxjobcheck.h"
#include "editor/ui/fruserknot.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/cptext.h"
#include "editor/ui/uiutil.h"
#include "refdata/qxwiresdata.h"

namespace q04::ui {

namespace {

using enginerule::JobField;

// The whole int range with no arrows means a node number is typed rather than stepped; the width
// cap keeps the field short.
QSpinBox* numberField(const char* name) {
    auto* box = new QSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignRight);
    box->setMaximumWidth(110);
    return box;
}

// A cross-section list: "нет" (no wire), then the ten nominal cross-sections.
QComboBox* sectionList(const char* name) {
    auto* box = new QComboBox;
    box->setObjectName(QLatin1String(name));
    box->addItem(kNoWire);
    // Position i + 1 holds NominalSections[i]; FillFromParcel and ReadIntoParcel add or subtract
    // that 1.
    for (int s : refdata::NominalSections) box->addItem(QString::number(s));
    box->setCurrentIndex(0);
    return box;
}

// extraLabel is used only when extra is given, so the neutral and lamp groups get a single row.
QWidget* sectionGroup(const QString& title, QComboBox* list, QWidget* extraLabel = nullptr, QWidget* extra = nullptr) {
    auto* group = new QGroupBox(title);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("Сечение"), list);
    if (extra) form->addRow(extraLabel, extra);
    return group;
}

}  // namespace

TFormParcel::TFormParcel(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Ввод данных по узлу (участку)"));

    // The section.
    auto* section = new QGroupBox(QStringLiteral("Участок"));
    auto* sectionForm = new QFormLayout(section);
    NumEditBeg = numberField("NumEditBeg");
    NumEditEnd = numberField("NumEditEnd");
    seLength = new TLimitSpinBox(QStringLiteral("Длина, м"), JobField::Length);
    seLength->setObjectName(QStringLiteral("seLength"));
    sectionForm->addRow(QStringLiteral("&Начало"), NumEditBeg);
    sectionForm->addRow(QStringLiteral("&Конец"), NumEditEnd);
    sectionForm->addRow(QStringLiteral("&Длина, м"), seLength);
    auto* lamps = new QGroupBox(QStringLiteral("Лампы"));
    auto* lampsLayout = new QVBoxLayout(lamps);
    rbIncLamp = new QRadioButton(QStringLiteral("Накаливания"));
    rbIncLamp->setObjectName(QStringLiteral("rbIncLamp"));
    rbLumLamp = new QRadioButton(QStringLiteral("Люминесцентные"));
    rbLumLamp->setObjectName(QStringLiteral("rbLumLamp"));
    lampsLayout->addWidget(rbIncLamp);
    lampsLayout->addWidget(rbLumLamp);
    sectionForm->addRow(lamps);
    sefLighDemand = new TLimitRealSpinBox(QStringLiteral("Осветительная нагрузка, Вт"), JobField::Lighting);
    sefLighDemand->setObjectName(QStringLiteral("sefLighDemand"));
    sectionForm->addRow(QStringLiteral("&Осветительная нагрузка, Вт"), sefLighDemand);
    CbSection = new QCheckBox(QStringLiteral("Сечение проводов на участке не менее 35 мм2"));
    CbSection->setObjectName(QStringLiteral("CbSection"));
    CbChangeMarks = new QCheckBox(QStringLiteral("Смена марок и сечений в узле конца участка"));
    CbChangeMarks->setObjectName(QStringLiteral("CbChangeMarks"));
    sectionForm->addRow(CbSection);
    sectionForm->addRow(CbChangeMarks);

    // The consumer groups.
    auto* consumers = new QGroupBox;
    auto* consumersLayout = new QVBoxLayout(consumers);
    seUcount = new TLimitSpinBox(QStringLiteral("Потребители в узле"), 1, editor::kUserGroups);
    seUcount->setObjectName(QStringLiteral("seUcount"));
    auto* countRow = new QHBoxLayout;
    auto* countLabel = new QLabel(QStringLiteral("Потребители в узле ("));
    countLabel->setBuddy(seUcount);
    countRow->addWidget(countLabel);
    countRow->addWidget(seUcount);
    countRow->addWidget(new QLabel(QStringLiteral(")")));
    countRow->addStretch();
    PageControlUsers = new QTabWidget;
    PageControlUsers->setObjectName(QStringLiteral("PageControlUsers"));
    frUserKnot1 = new TFrameUserKnot;
    frUserKnot1->setObjectName(QStringLiteral("frUserKnot1"));
    frUserKnot2 = new TFrameUserKnot;
    frUserKnot2->setObjectName(QStringLiteral("frUserKnot2"));
    PageControlUsers->addTab(frUserKnot1, QStringLiteral("Первый по шифру"));
    PageControlUsers->addTab(frUserKnot2, QStringLiteral("Другой по шифру"));
    consumersLayout->addLayout(countRow);
    consumersLayout->addWidget(PageControlUsers);

    // The wires.
    auto* note = new QLabel(QStringLiteral("  Существующие провода, кабели, не подлежащие замене.\n"
                                           "  Провода, кабели, задаваемые пользователем.\n"
                                           "  Отмечайте смену марок и сечений в узле конца участка."));
    note->setAutoFillBackground(true);
    QPalette notePalette = note->palette();
    // The note takes the tooltip colours of the current palette rather than fixed colours.
    notePalette.setColor(QPalette::Window, notePalette.color(QPalette::ToolTipBase));
    notePalette.setColor(QPalette::WindowText, notePalette.color(QPalette::ToolTipText));
    note->setPalette(notePalette);
    note->setFrameShape(QFrame::StyledPanel);

    PageControlWires = new QTabWidget;
    PageControlWires->setObjectName(QStringLiteral("PageControlWires"));
    auto* wirePage = new QWidget;
    auto* wireForm = new QFormLayout(wirePage);
    CmbMark0 = new QComboBox;
    CmbMark0->setObjectName(QStringLiteral("CmbMark0"));
    CmbMark0->setEditable(true);
    // NoInsert keeps typed marks out of the list, so findText can tell a typed mark from a listed
    // one.
    CmbMark0->setInsertPolicy(QComboBox::NoInsert);
    // Position p holds the mark with code p + 1.
    for (const auto& mark : refdata::WireMarks()) CmbMark0->addItem(fromCp1251(mark.Mark));
    CmbMark0->setCurrentIndex(0);
    wireForm->addRow(QStringLiteral("Марка"), CmbMark0);
    auto* cablePage = new QWidget;
    auto* cableForm = new QFormLayout(cablePage);
    BeCableMark = new QLineEdit;
    BeCableMark->setObjectName(QStringLiteral("BeCableMark"));
    BtnCableMark = new QToolButton;
    BtnCableMark->setObjectName(QStringLiteral("BtnCableMark"));
    BtnCableMark->setText(QStringLiteral("…"));
    BtnCableMark->setToolTip(QStringLiteral("Выбрать кабель в справочнике кабелей"));
    auto* cableRow = new QHBoxLayout;
    cableRow->setSpacing(0);
    cableRow->addWidget(BeCableMark);
    cableRow->addWidget(BtnCableMark);
    cableForm->addRow(QStringLiteral("Марка"), cableRow);
    // This tab order is what every currentIndex comparison with PageWire and PageCable relies on.
    PageControlWires->addTab(wirePage, QStringLiteral("   Провод   "));
    PageControlWires->addTab(cablePage, QStringLiteral("   Кабель   "));

    CbmWProf0 = sectionList("CbmWProf0");
    CbmWProf1 = sectionList("CbmWProf1");
    CbmWProf2 = sectionList("CbmWProf2");
    LabPhaseNumb = new QLabel(QStringLiteral("Число фаз"));
    sePhaseNumb = new TLimitSpinBox(QStringLiteral("Число фаз"), JobField::ExistingPhases);
    sePhaseNumb->setObjectName(QStringLiteral("sePhaseNumb"));
    LabPhaseNumb->setBuddy(sePhaseNumb);
    auto* sections = new QHBoxLayout;
    sections->addWidget(sectionGroup(QStringLiteral("Фазный"), CbmWProf0, LabPhaseNumb, sePhaseNumb));
    sections->addWidget(sectionGroup(QStringLiteral("Нулевой"), CbmWProf1));
    sections->addWidget(sectionGroup(QStringLiteral("Фонарный"), CbmWProf2));

    auto* wires = new QGroupBox;
    auto* wiresLayout = new QGridLayout(wires);
    wiresLayout->addWidget(note, 0, 0);
    wiresLayout->addWidget(PageControlWires, 1, 0);
    // The cross-section groups span both grid rows beside the note and the mark tabs and take up
    // the extra width.
    wiresLayout->addLayout(sections, 0, 1, 2, 1);
    wiresLayout->setColumnStretch(1, 1);

    LabProblem = new QLabel;
    LabProblem->setObjectName(QStringLiteral("LabProblem"));
    LabProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    LabProblem->hide();
    auto* buttons = new QDialogButtonBox;
    BtnOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnOk->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormParcel::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFormParcel::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabProblem, 1);
    bottom->addWidget(buttons);

    // Everything above the buttons scrolls where a small screen (or a large scale) leaves less
    // room than it needs; the buttons stay in view.
    auto* body = new QWidget;
    auto* upper = new QHBoxLayout;
    upper->addWidget(section);
    upper->addWidget(consumers, 1);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->addLayout(upper);
    bodyLayout->addWidget(wires);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scrollable(body), 1);
    layout->addLayout(bottom);
    fitOnShow(this, QSize(876, 427));

    // The rule and check connections come last, after all widgets exist with their defaults; the
    // three rule calls at the end set the initial enabled and visible states.
    connect(seUcount, &QSpinBox::valueChanged, this, &TFormParcel::applyCountRule);
    connect(CbmWProf0, &QComboBox::currentIndexChanged, this, &TFormParcel::applyPhaseRule);
    connect(BtnCableMark, &QToolButton::clicked, this, &TFormParcel::pickCable);
    connect(frUserKnot1, &TFrameUserKnot::CodeChecked, this, &TFormParcel::checkValues);
    connect(frUserKnot2, &TFrameUserKnot::CodeChecked, this, &TFormParcel::checkValues);
    // Each of these inputs feeds Problem, so LabProblem updates while the user types; the consumer
    // frames report through CodeChecked.
    connect(BeCableMark, &QLineEdit::textChanged, this, &TFormParcel::checkValues);
    connect(CmbMark0, &QComboBox::editTextChanged, this, &TFormParcel::checkValues);
    connect(PageControlWires, &QTabWidget::currentChanged, this, &TFormParcel::checkValues);
    for (QSpinBox* box : {seLength, seUcount, sePhaseNumb})
        connect(box, &QSpinBox::valueChanged, this, &TFormParcel::checkValues);
    connect(sefLighDemand, &QDoubleSpinBox::valueChanged, this, &TFormParcel::checkValues);
    // Both mark signals are needed because typing a mark changes no index; switching tabs changes
    // which mark counts.
    connect(CmbMark0, &QComboBox::currentIndexChanged, this, &TFormParcel::applyMarkRule);
    connect(CmbMark0, &QComboBox::editTextChanged, this, &TFormParcel::applyMarkRule);
    connect(BeCableMark, &QLineEdit::textChanged, this, &TFormParcel::applyMarkRule);
    connect(PageControlWires, &QTabWidget::currentChanged, this, &TFormParcel::applyMarkRule);
    applyCountRule();
    applyPhaseRule();
    applyMarkRule();
}

// With null cables, pickCable does nothing and every cable mark falls back to kFirstCableMark.
void TFormParcel::SetReferences(TCableEditDlg* cables, const refdata::TElDemandList* catalogue,
                                TElDenandDlg* catalogueDlg) {
    cables_ = cables;
    frUserKnot1->SetCatalogue(catalogue, catalogueDlg);
    frUserKnot2->SetCatalogue(catalogue, catalogueDlg);
}

void TFormParcel::FillFromParcel(const editor::TParcel& parcel) {
    NumEditBeg->setValue(parcel.Beg);
    NumEditEnd->setValue(parcel.End);
    seLength->Fill(parcel.Length);
    sefLighDemand->Fill(parcel.LighDemand);
    seUcount->Fill(parcel.Ucount);
    sePhaseNumb->Fill(parcel.PhaseNumb);
    (parcel.bIncLamp ? rbIncLamp : rbLumLamp)->setChecked(true);
    CbSection->setChecked(parcel.bSection);
    CbChangeMarks->setChecked(parcel.bChangeMarks);

    const auto& phase = parcel.Wires[editor::PhaseWire];
    // This switch fires currentChanged, so checkValues and applyMarkRule already run on a
    // half-filled form; the calls at the end recompute from the finished state.
    PageControlWires->setCurrentIndex(parcel.bCable ? PageCable : PageWire);
    if (parcel.bCable) {
        // A cable section resets the wire mark to position 0 and shows the stored name in the
        // cable field.
        CmbMark0->setCurrentIndex(0);
        BeCableMark->setText(fromCp1251(phase.MarkName));
    } else {
        // A code maps to position code - 1. A code outside 1..count falls back to position 0, with
        // the stored name, even an empty one, as the edit text.
        const bool listed = phase.MarkCode >= 1 && phase.MarkCode <= CmbMark0->count();
        CmbMark0->setCurrentIndex(listed ? phase.MarkCode - 1 : 0);
        // The mark as stored, also when it was typed; a record without a name shows the mark its
        // number stands for, never an empty field: confirming the dialog unchanged changes nothing.
        if (!phase.MarkName.empty() || !listed) CmbMark0->setEditText(fromCp1251(phase.MarkName));
        BeCableMark->clear();
    }
    // Remembers the text shown for a record without a name. Example: code 2 with an empty name
    // shows the mark at position 1; if that text is still there on OK, ReadIntoParcel stores an
    // empty name again rather than the text.
    markOfCode_ = !parcel.bCable && phase.MarkName.empty() ? CmbMark0->currentText() : QString();
    QComboBox* lists[editor::kSectionWires] = {CbmWProf0, CbmWProf1, CbmWProf2};
    for (int k = 0; k < editor::kSectionWires; ++k) {
        // The +1 skips "нет" at position 0.
        lists[k]->setCurrentIndex(refdata::IndexOfSection(parcel.Wires[k].Section) + 1);
    }
    frUserKnot1->FillFromUser(parcel.Users[0]);
    frUserKnot2->FillFromUser(parcel.Users[1]);
    // setCurrentIndex signals only on a change, so the rules are run explicitly.
    applyCountRule();
    applyPhaseRule();
    applyMarkRule();
    PageControlUsers->setCurrentIndex(0);
    NumEditBeg->setFocus();
    // Shows at once any problem the loaded values already have.
    checkValues();
}

void TFormParcel::ReadIntoParcel(editor::TParcel& parcel) const {
    parcel.Beg = NumEditBeg->value();
    parcel.End = NumEditEnd->value();
    parcel.Length = seLength->value();
    // Truncated toward zero: 59.9 W is stored as 59.
    parcel.LighDemand = static_cast<int>(std::trunc(sefLighDemand->Exact()));
    parcel.Ucount = seUcount->value();
    parcel.PhaseNumb = sePhaseNumb->value();
    parcel.bIncLamp = rbIncLamp->isChecked();
    parcel.bSection = CbSection->isChecked();
    parcel.bChangeMarks = CbChangeMarks->isChecked();
    // The active tab alone decides whether the section is a cable.
    parcel.bCable = PageControlWires->currentIndex() == PageCable;

    auto& phase = parcel.Wires[editor::PhaseWire];
    if (parcel.bCable) {
        // A name that cannot be written in Windows-1251 becomes empty here; Problem reports such a
        // name, so accept does not close with it.
        phase.MarkName = exactCp1251(BeCableMark->text()).value_or(std::string());
        const int code = cables_ ? cables_->Cables().TypeCodeOf(phase.MarkName) : 0;
        // A zero code, which is also what a null cables_ gives, becomes kFirstCableMark.
        phase.MarkCode = code != 0 ? code : refdata::kFirstCableMark;
    } else {
        const QString text = CmbMark0->currentText();
        // If the text of a nameless record is unchanged, the name stays empty; see markOfCode_ in
        // FillFromParcel.
        phase.MarkName = text == markOfCode_ ? std::string() : exactCp1251(text).value_or(std::string());
        const int listed = CmbMark0->findText(text, Qt::MatchExactly);
        // A listed text gives its position + 1. A typed text gives the current position + 1, or
        // code 1 when no entry is current (index -1).
        phase.MarkCode = (listed >= 0 ? listed : std::max(0, CmbMark0->currentIndex())) + 1;
    }
    const QComboBox* lists[editor::kSectionWires] = {CbmWProf0, CbmWProf1, CbmWProf2};
    for (int k = 0; k < editor::kSectionWires; ++k) {
        const int position = lists[k]->currentIndex();
        // Position 0 ("нет") and -1 both give section 0.
        parcel.Wires[k].Section = position <= 0 ? 0 : refdata::SectionOf(position - 1);
    }
    // Both frames are read, whatever seUcount says.
    frUserKnot1->ReadIntoUser(parcel.Users[0]);
    frUserKnot2->ReadIntoUser(parcel.Users[1]);
}

QString TFormParcel::Problem() const {
    // Problems are checked in a fixed order and the first one found is returned: consumer codes,
    // then the mark's encoding, then the four fields' limits, then the consumers' limits. An empty
    // string means none.
    if (QString p = frUserKnot1->CodeProblem(); !p.isEmpty()) return QStringLiteral("Первый по шифру: ") + p;
    if (QString p = frUserKnot2->CodeProblem(); !p.isEmpty()) return QStringLiteral("Другой по шифру: ") + p;
    const bool cable = PageControlWires->currentIndex() == PageCable;
    if (!exactCp1251(cable ? BeCableMark->text() : CmbMark0->currentText()))
        return QStringLiteral("Марка содержит знаки, которых нет в кодировке Windows-1251.");
    if (QString p = FirstProblem({seLength, sefLighDemand, seUcount, sePhaseNumb}); !p.isEmpty()) return p;
    if (QString p = frUserKnot1->LimitProblem(); !p.isEmpty()) return QStringLiteral("Первый по шифру: ") + p;
    // The second consumer's limits count only when there is more than one consumer, while its code
    // is checked above regardless.
    if (seUcount->value() > 1)
        if (QString p = frUserKnot2->LimitProblem(); !p.isEmpty()) return QStringLiteral("Другой по шифру: ") + p;
    return {};
}

void TFormParcel::checkValues() {
    const QString problem = Problem();
    LabProblem->setText(problem);
    LabProblem->setVisible(!problem.isEmpty());
}

void TFormParcel::accept() {
    checkValues();
    // A code problem also switches to that consumer's tab and focuses its code field.
    if (!frUserKnot1->CodeProblem().isEmpty()) {
        PageControlUsers->setCurrentIndex(0);
        frUserKnot1->neCode->setFocus();
        return;
    }
    if (!frUserKnot2->CodeProblem().isEmpty()) {
        PageControlUsers->setTabVisible(1, true);  // reachable to be mended, whatever the count
        PageControlUsers->setCurrentIndex(1);
        frUserKnot2->neCode->setFocus();
        return;
    }
    // Any other problem only keeps the dialog open; checkValues above has already shown its
    // message.
    if (!Problem().isEmpty()) return;
    QDialog::accept();
}

void TFormParcel::applyCountRule() {
    // Switching to tab 0 first keeps the tab about to be hidden from staying current.
    if (seUcount->value() == 1) PageControlUsers->setCurrentIndex(0);
    PageControlUsers->setTabVisible(1, seUcount->value() > 1);
}

void TFormParcel::applyPhaseRule() {
    const bool given = CbmWProf0->currentIndex() > 0;
    LabPhaseNumb->setEnabled(given);
    sePhaseNumb->setEnabled(given);
}

void TFormParcel::applyMarkRule() {
    int mark = 0;
    if (PageControlWires->currentIndex() == PageCable) {
        // A name that fails the Windows-1251 conversion is treated like one missing from the
        // directory.
        const auto name = exactCp1251(BeCableMark->text());
        mark = cables_ && name ? cables_->Cables().TypeCodeOf(*name) : 0;
        if (mark == 0) mark = refdata::kFirstCableMark;
    } else {
        const int listed = CmbMark0->findText(CmbMark0->currentText(), Qt::MatchExactly);
        // Uses the same code rule as ReadIntoParcel, so the offered sections match the code that
        // would be stored.
        mark = (listed >= 0 ? listed : std::max(0, CmbMark0->currentIndex())) + 1;
    }
    for (QComboBox* list : {CbmWProf0, CbmWProf1, CbmWProf2}) {
        auto* model = qobject_cast<QStandardItemModel*>(list->model());
        if (!model) continue;
        // Item position + 1 skips "нет", which stays enabled.
        for (int position = 0; position < refdata::kNominalSectionCount; ++position)
            if (QStandardItem* item = model->item(position + 1)) item->setEnabled(editor::WireMade(mark, position));
    }
}

void TFormParcel::pickCable() {
    if (!cables_) return;
    // The shared cable dialog is in selection mode only for this modal run and is restored
    // afterwards, whatever the result.
    cables_->SelectMode = true;
    const bool chosen = cables_->exec() == QDialog::Accepted;
    cables_->SelectMode = false;
    // Setting the text fires textChanged, which reruns checkValues and applyMarkRule for the new
    // cable.
    if (chosen) BeCableMark->setText(fromCp1251(cables_->GetSelected().Mark));
}

}  // namespace q04::ui
