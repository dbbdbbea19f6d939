/*
 * Edits one consumer group (TUserKnot): a catalogue code and a count, the load of one consumer,
 * and an optional motors group with currents, voltages and a starting power factor. FillFromUser
 * loads a record into the widgets and ReadIntoUser writes them back, while CodeProblem and
 * LimitProblem report input that should not be accepted. SetCatalogue supplies the list and picker
 * dialog; until it is called, the code tooltip shows no name and the "…" button does nothing.
 * Edits of the code, the count and the numeric boxes emit CodeChecked so an owner can revalidate.
 */
#include "editor/ui/fruserknot.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor/ui/qxeldemanddlg.h"
#include "editor/ui/cptext.h"
#include "refdata/qxeldemanddata.h"

namespace q04::ui {

// The text is trimmed and then parsed as an integer; empty or non-integer text gives nothing. For
// example, " 12 " gives 12, while "12a" gives nullopt.
std::optional<int> CodeOfText(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

namespace {

using enginerule::JobField;

// Creates a TLimitSpinBox from its label and job field and gives it an object name.
TLimitSpinBox* spin(const char* name, const QString& label, JobField field) {
    auto* box = new TLimitSpinBox(label, field);
    box->setObjectName(QLatin1String(name));
    return box;
}

}  // namespace

TFrameUserKnot::TFrameUserKnot(QWidget* parent) : QWidget(parent) {
    auto* consumers = new QGroupBox(QStringLiteral("Потребители"));
    auto* consumersForm = new QFormLayout(consumers);
    neCode = new QLineEdit;
    neCode->setObjectName(QStringLiteral("neCode"));
    BtnCode = new QToolButton;
    BtnCode->setObjectName(QStringLiteral("BtnCode"));
    BtnCode->setText(QStringLiteral("…"));
    BtnCode->setToolTip(QStringLiteral("Выбрать шифр в справочнике потребительских нагрузок"));
    auto* codeRow = new QHBoxLayout;
    codeRow->setSpacing(0);
    codeRow->addWidget(neCode);
    codeRow->addWidget(BtnCode);
    seNumb = spin("seNumb", QStringLiteral("Количество, шт."), JobField::ConsumerCount);
    neCode->setMaximumWidth(90);
    auto* codeLabel = new QLabel(QStringLiteral("&Шифр"));
    codeLabel->setBuddy(neCode);
    consumersForm->addRow(codeLabel, codeRow);
    consumersForm->addRow(QStringLiteral("&Количество, шт."), seNumb);

    auto* load = new QGroupBox(QStringLiteral("Нагрузка одного потребителя"));
    auto* loadForm = new QFormLayout(load);
    sefFixPower = new TLimitRealSpinBox(QStringLiteral("Мощность одного потребителя, кВт"), JobField::ConsumerLoad);
    sefFixPower->setObjectName(QStringLiteral("sefFixPower"));
    cbSpecific = new QCheckBox(QStringLiteral("&Удельная"));
    cbSpecific->setObjectName(QStringLiteral("cbSpecific"));
    loadForm->addRow(QStringLiteral("Установленная\n(или максимальная дневная), кВт "), sefFixPower);
    // The typed power replaces the catalogue's day maximum: an installed power overstates the
    // load several times.
    sefFixPower->setToolTip(QStringLiteral("Максимальная дневная нагрузка одного потребителя, кВт, — не его установленная "
                                           "мощность (она в несколько раз больше и завысит нагрузку).\n"
                                           "0 — нагрузка берётся из каталога по шифру."));
    loadForm->addRow(cbSpecific);

    cbED = new QGroupBox(QStringLiteral("&Электродвигатели"));
    cbED->setObjectName(QStringLiteral("cbED"));
    // The motors group is checkable and starts unchecked; its check state is what ReadIntoUser
    // stores as bED.
    cbED->setCheckable(true);
    cbED->setChecked(false);
    GroupCurrents = new QGroupBox(QStringLiteral("Номинальный ток"));
    auto* currents = new QFormLayout(GroupCurrents);
    seWorkCurrent = spin("seWorkCurrent", QStringLiteral("Рабочий ток, А"), JobField::MotorRunCurrent);
    seInitCurrent = spin("seInitCurrent", QStringLiteral("Ток запуска, А"), JobField::MotorStartCurrent);
    currents->addRow(QStringLiteral("Рабочий, А"), seWorkCurrent);
    currents->addRow(QStringLiteral("Запуска, А"), seInitCurrent);
    // A group caption has one line: the three lines of this one stand in a label inside.
    GroupVoltages = new QGroupBox;
    auto* voltages = new QFormLayout(GroupVoltages);
    voltages->addRow(new QLabel(QStringLiteral("Допустимое относительное\nнапряжение на зажимах\nдвигателя")));
    seWorkLegVoltage = spin("seWorkLegVoltage", QStringLiteral("Напряжение работающего, %"), JobField::MotorPercent);
    seInitLegVoltage = spin("seInitLegVoltage", QStringLiteral("Напряжение запускаемого, %"), JobField::MotorPercent);
    voltages->addRow(QStringLiteral("Работающего, %"), seWorkLegVoltage);
    voltages->addRow(QStringLiteral("Запускаемого, %"), seInitLegVoltage);
    LabPowerFactor = new QLabel(QStringLiteral("Пусковой коэффициент мощности, %"));
    sePowerFactor = spin("sePowerFactor", QStringLiteral("Пусковой коэффициент мощности, %"), JobField::MotorPercent);
    // As the buddy, the power factor label's text targets the spin box placed beside it in the
    // motors grid.
    LabPowerFactor->setBuddy(sePowerFactor);
    auto* motors = new QGridLayout(cbED);
    motors->addWidget(GroupCurrents, 0, 0);
    motors->addWidget(GroupVoltages, 0, 1);
    motors->addWidget(LabPowerFactor, 1, 0);
    motors->addWidget(sePowerFactor, 1, 1);

    auto* left = new QVBoxLayout;
    left->addWidget(consumers);
    left->addWidget(load);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(cbED, 1);

    connect(sefFixPower, &QDoubleSpinBox::valueChanged, this, &TFrameUserKnot::applyPowerRule);
    connect(neCode, &QLineEdit::textChanged, this, &TFrameUserKnot::checkCode);
    connect(seNumb, &QSpinBox::valueChanged, this, &TFrameUserKnot::checkCode);
    connect(BtnCode, &QToolButton::clicked, this, &TFrameUserKnot::pickCode);
    // The motor boxes and the power signal CodeChecked directly. The code and the count go through
    // checkCode instead, which updates the code field's marking before emitting.
    for (QSpinBox* box : {seWorkCurrent, seInitCurrent, seWorkLegVoltage, seInitLegVoltage, sePowerFactor})
        connect(box, &QSpinBox::valueChanged, this, &TFrameUserKnot::CodeChecked);
    connect(sefFixPower, &QDoubleSpinBox::valueChanged, this, &TFrameUserKnot::CodeChecked);
    // Called once here so the specific checkbox starts enabled or disabled to match the initial
    // power.
    applyPowerRule();
}

void TFrameUserKnot::SetCatalogue(const refdata::TElDemandList* catalogue, TElDenandDlg* dialog) {
    catalogue_ = catalogue;
    dialog_ = dialog;
}

QString TFrameUserKnot::CatalogueName(int code) const {
    if (!catalogue_) return {};
    const int i = catalogue_->IndexOfCode(code);
    // Gives an empty name when no catalogue is set or the code is not in it (a negative index).
    return i < 0 ? QString() : fromCp1251(catalogue_->Items()[i].Name);
}

void TFrameUserKnot::FillFromUser(const editor::TUserKnot& user) {
    neCode->setText(QString::number(user.code));
    seNumb->Fill(user.numb);
    cbED->setChecked(user.bED);
    cbSpecific->setChecked(user.bSpecific);
    sefFixPower->Fill(user.FixPower);
    seWorkCurrent->Fill(user.WorkCurrent);
    seInitCurrent->Fill(user.InitCurrent);
    sePowerFactor->Fill(user.PowerFactor);
    seInitLegVoltage->Fill(user.InitLegVoltage);
    seWorkLegVoltage->Fill(user.WorkLegVoltage);
    // Whatever signals the Fill calls raised, these closing calls recompute the specific checkbox
    // and the code field's marking from the filled values.
    applyPowerRule();
    checkCode();
}

void TFrameUserKnot::ReadIntoUser(editor::TUserKnot& user) const {
    user.numb = seNumb->value();
    // A count of 0 stores code 0 whatever was typed. Otherwise the code is stored only when the
    // text parses, so unparsable text keeps the record's previous code. For example, count 3 with
    // text "x" leaves user.code unchanged.
    if (user.numb == 0) {
        user.code = 0;
    } else if (const auto code = CodeOfText(neCode->text())) {
        user.code = *code;
    }
    user.bED = cbED->isChecked();
    user.bSpecific = cbSpecific->isChecked();
    // FixPower is read through Exact() rather than value(), then narrowed to float.
    user.FixPower = static_cast<float>(sefFixPower->Exact());
    user.WorkCurrent = seWorkCurrent->value();
    user.InitCurrent = seInitCurrent->value();
    user.PowerFactor = sePowerFactor->value();
    user.InitLegVoltage = seInitLegVoltage->value();
    user.WorkLegVoltage = seWorkLegVoltage->value();
}

QString TFrameUserKnot::CodeProblem() const {
    // There is no problem when the count is 0, because the code is then ignored. For example,
    // count 0 with text "abc" passes, while count 2 with "abc" fails.
    if (seNumb->value() == 0 || CodeOfText(neCode->text())) return {};
    return QStringLiteral("Шифр потребителя должен быть целым числом.");
}

QString TFrameUserKnot::LimitProblem() const {
    // Passes the seven limited boxes to FirstProblem in this order: count, power, currents, power
    // factor, then voltages.
    return FirstProblem({seNumb, sefFixPower, seWorkCurrent, seInitCurrent, sePowerFactor, seInitLegVoltage,
                         seWorkLegVoltage});
}

// A power of 0 means the catalogue load applies, as the power tooltip says, so the specific
// checkbox is enabled only for a typed power above 0.
void TFrameUserKnot::applyPowerRule() { cbSpecific->setEnabled(sefFixPower->value() > 0); }

void TFrameUserKnot::checkCode() {
    const QString problem = CodeProblem();
    const auto code = CodeOfText(neCode->text());
    // With a problem, the tooltip shows the problem. Otherwise it shows the catalogue name of the
    // parsed code, or stays empty when the code is unknown or the text does not parse, which can
    // only happen with count 0.
    neCode->setToolTip(problem.isEmpty() ? (code ? CatalogueName(*code) : QString()) : problem);
    // Input with a problem gets a red border; clearing the style sheet removes the border once the
    // problem is gone.
    neCode->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 1px solid #d00000; }"));
    emit CodeChecked();
}

void TFrameUserKnot::pickCode() {
    // Without a dialog from SetCatalogue, the button does nothing.
    if (!dialog_) return;
    if (const auto code = CodeOfText(neCode->text())) {
        dialog_->PresetCode(*code);
    } else {
        dialog_->PresetIndex = -1;  // not a code: the catalogue opens at its first entry
    }
    if (dialog_->exec() != QDialog::Accepted) return;
    // Changing the text fires textChanged and so checkCode, which refreshes the tooltip and border
    // for the picked code; if the same code was picked, the text does not change and no signal
    // fires.
    neCode->setText(QString::number(dialog_->SelectedCode()));
    neCode->setFocus();
}

}  // namespace q04::ui
