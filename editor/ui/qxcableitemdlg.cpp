/*
 * Edits one cable's mark, conductor material and insulation. SetCable fills the fields from a
 * TCable and GetCable writes them back into one. Every change of the mark text runs checkMark,
 * which asks MarkProblem for the first problem found. It shows that problem below the form, as a
 * tooltip and as a red border, and disables OK. accept repeats the check, so no call to accept
 * closes the dialog while the mark has a problem.
 */
#include "editor/ui/qxcableitemdlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editor/ui/cptext.h"
#include "editor/ui/uiutil.h"

namespace q04::ui {

TCableItemDlg::TCableItemDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Добавление / изменение"));
    auto* group = new QGroupBox(QStringLiteral("Кабель"));
    auto* form = new QFormLayout(group);
    EditMark = new QLineEdit;
    EditMark->setObjectName(QStringLiteral("EditMark"));
    EditMark->setMaxLength(74);  // a file line holds at most 78 characters with its numbers
    CmbMaterial = new QComboBox;
    CmbMaterial->setObjectName(QStringLiteral("CmbMaterial"));
    // Combo rows follow the order of the name lists, so a row index is the number stored in
    // Material or Insulation.
    for (const auto& name : refdata::ConductorNames()) CmbMaterial->addItem(fromCp1251(name));
    CmbInsulation = new QComboBox;
    CmbInsulation->setObjectName(QStringLiteral("CmbInsulation"));
    for (const auto& name : refdata::InsulationNames()) CmbInsulation->addItem(fromCp1251(name));
    form->addRow(QStringLiteral("&Марка:"), EditMark);
    form->addRow(QStringLiteral("Материал &жил:"), CmbMaterial);
    form->addRow(QStringLiteral("&Изоляция:"), CmbInsulation);
    LabProblem = new QLabel;
    LabProblem->setObjectName(QStringLiteral("LabProblem"));
    LabProblem->setWordWrap(true);
    LabProblem->setStyleSheet(QStringLiteral("color: #b00000"));
    LabProblem->hide();
    form->addRow(LabProblem);

    Buttons = new QDialogButtonBox;
    BtnOk = Buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    BtnOk->setDefault(true);
    Buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TCableItemDlg::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TCableItemDlg::reject);
    connect(EditMark, &QLineEdit::textChanged, this, &TCableItemDlg::checkMark);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(Buttons);
    fitOnShow(this, QSize(350, 182));
}

void TCableItemDlg::SetCable(const refdata::TCable& cable) {
    EditMark->setText(fromCp1251(cable.Mark));
    // Clamping makes an out-of-range stored value select the first or last entry instead of
    // nothing; for example, Material 9 with 3 names selects row 2.
    CmbMaterial->setCurrentIndex(qBound(0, int(cable.Material), CmbMaterial->count() - 1));
    CmbInsulation->setCurrentIndex(qBound(0, int(cable.Insulation), CmbInsulation->count() - 1));
    // Called directly because setText sends no textChanged when the text stays the same, and the
    // check state must still match the new cable.
    checkMark();
    EditMark->setFocus();
    EditMark->selectAll();
}

void TCableItemDlg::GetCable(refdata::TCable& cable) const {
    // A mark that cannot be written exactly in Windows-1251 becomes an empty string. Once the
    // dialog has closed with OK, such a mark cannot reach this point.
    cable.Mark = exactCp1251(EditMark->text()).value_or(std::string());
    cable.Material = static_cast<std::int16_t>(CmbMaterial->currentIndex());
    cable.Insulation = static_cast<std::int16_t>(CmbInsulation->currentIndex());
}

// The checks run in order: the encoding, then the ";" separator, then IsStorableMark. Only the
// first failure is reported, and an empty result means the mark is accepted.
QString TCableItemDlg::MarkProblem() const {
    const QString text = EditMark->text();
    const auto bytes = exactCp1251(text);
    if (!bytes) return QStringLiteral("Марка содержит знаки, которых нет в кодировке Windows-1251.");
    if (bytes->find(';') != std::string::npos)
        return QStringLiteral("Марка не может содержать «;»: этот знак разделяет поля в справочнике.");
    if (!refdata::IsStorableMark(*bytes))
        return QStringLiteral("Марка не может начинаться с пробела или содержать управляющие знаки.");
    return {};
}

void TCableItemDlg::checkMark() {
    const QString problem = MarkProblem();
    LabProblem->setText(problem);
    LabProblem->setVisible(!problem.isEmpty());
    EditMark->setToolTip(problem);
    EditMark->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("QLineEdit { border: 1px solid #d00000; }"));
    // A disabled OK button keeps the button box from accepting, and accept covers every other
    // path.
    BtnOk->setEnabled(problem.isEmpty());
}

void TCableItemDlg::accept() {
    // The dialog stays open with the focus in the mark field, where the message already explains
    // the problem.
    if (!MarkProblem().isEmpty()) {
        EditMark->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace q04::ui
