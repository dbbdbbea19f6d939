/*
 * Shows a one-field dialog for a line number: the caller presets a value with SetNumber, runs the
 * dialog and reads Number() after OK.
 */
#include "editor/ui/qxnewlinedlg.h"
#include "editor/ui/uiutil.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace q04::ui {

TNewLineForm::TNewLineForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Новая линия"));
    auto* prompt = new QLabel(QStringLiteral("Введите &номер линии\n(1, 2 символа)"));
    LineNumEdit = new QSpinBox;
    LineNumEdit->setObjectName(QStringLiteral("LineNumEdit"));
    // The full int range with no arrows turns the spin box into a plain number field; any limit is
    // left to the caller.
    LineNumEdit->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    LineNumEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    LineNumEdit->setAlignment(Qt::AlignRight);
    prompt->setBuddy(LineNumEdit);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    // OK accepts without any check of the number.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(LineNumEdit);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    fitOnShow(this);
}

void TNewLineForm::SetNumber(int number) { LineNumEdit->setValue(number); }

int TNewLineForm::Number() const { return LineNumEdit->value(); }

// On every show, after the base handler, the field takes focus with its whole text selected, so
// typing replaces the preset number.
void TNewLineForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    LineNumEdit->setFocus();
    LineNumEdit->selectAll();
}

}  // namespace q04::ui
