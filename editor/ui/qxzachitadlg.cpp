/*
 * Builds the protection dialog: a scheme combo filled from the registry's name list, span and
 * minimum-zone spin boxes, three exclusive two-way choices, and a frame of line marks. Fill copies
 * a project into the widgets, and ReadBack copies them back on OK. Line marks are stored inverted:
 * a marked line means its mask bit is cleared. The combo's tooltip follows the chosen scheme's
 * caption through ShowSchemeHint. accept closes the dialog only when Problem finds no out-of-range
 * value; otherwise LabProblem shows the reason.
 */
#include "editor/ui/qxzachitadlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "editor/qxdata.h"
#include "editor/ui/cptext.h"
#include "editor/ui/frlines.h"
#include "editor/ui/limitspin.h"
#include "editor/ui/uiutil.h"
#include "refdata/qxreg.h"

namespace q04::ui {

namespace {

// A titled group with two exclusive choices; the title may take two lines.
QGroupBox* choicePair(QWidget* parent, const QString& title, QRadioButton*& first, const QString& firstText,
                      QRadioButton*& second, const QString& secondText) {
    auto* group = new QGroupBox(parent);
    auto* box = new QVBoxLayout(group);
    auto* caption = new QLabel(title, group);
    box->addWidget(caption);
    first = new QRadioButton(firstText, group);
    second = new QRadioButton(secondText, group);
    // The button group, owned by the box, keeps the two choices exclusive of each other.
    auto* exclusive = new QButtonGroup(group);
    exclusive->addButton(first);
    exclusive->addButton(second);
    box->addWidget(first);
    box->addWidget(second);
    box->addStretch(1);
    return group;
}

}  // namespace

TFormZachita::TFormZachita(const refdata::TFNameList& schemes, QWidget* parent) : QDialog(parent), schemes_(schemes) {
    setObjectName("FormZachita");
    setWindowTitle(QStringLiteral("Ввод данных по защите линий"));

    CmbTypeZ = new QComboBox(this);
    // Combo rows follow the list's order, so a combo index equals a list position; ShowSchemeHint
    // and Fill rely on this.
    for (const refdata::TFNameItem& scheme : schemes_) CmbTypeZ->addItem(fromCp1251(scheme.DisplayText()));
    // An empty list leaves the combo with no row selected (index -1).
    CmbTypeZ->setCurrentIndex(CmbTypeZ->count() > 0 ? 0 : -1);
    CmbTypeZ->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CmbTypeZ->setMinimumContentsLength(40);
    // Called once here, before the signal is connected below, so the tooltip matches the initial
    // row.
    ShowSchemeHint();
    seSpan = new TLimitSpinBox(QStringLiteral("Расчётный пролёт, м"), enginerule::JobField::Span, this);
    seMinZone = new TLimitSpinBox(QStringLiteral("Минимальная зона, м"), enginerule::JobField::MinProtectedLength, this);

    auto* protection = new QGroupBox(QStringLiteral("Защита"), this);
    auto* protectionForm = new QFormLayout(protection);
    protectionForm->addRow(QStringLiteral("&Тип"), CmbTypeZ);
    protectionForm->addRow(QStringLiteral("Расчётный &пролёт, м"), seSpan);
    protectionForm->addRow(QStringLiteral("&Минимальная зона, м"), seMinZone);

    QGroupBox* selection = choicePair(this, QStringLiteral("Выбор"), rbSelStandard_S, QStringLiteral("Т&иповая"),
                                      rbSelStandard_U, QStringLiteral("По &расчётному току"));
    QGroupBox* increase = choicePair(this, QStringLiteral("Увеличение сечения нулевого\nпровода по условиям защиты"),
                                     rbIncSection_S, QStringLiteral("Р&азрешается"), rbIncSection_U,
                                     QStringLiteral("&Не разрешается"));
    QGroupBox* replace =
        choicePair(this, QStringLiteral("Замена типового аппарата защиты \nна типовой аппарат с меньшим током"),
                   rbReplDevice_S, QStringLiteral("Ра&зрешается"), rbReplDevice_U, QStringLiteral("Н&е разрешается"));
    auto* choices = new QHBoxLayout;
    choices->addWidget(selection, 1);
    choices->addWidget(increase, 1);
    choices->addWidget(replace, 1);

    ZLines = new TFrameLines(this);
    ZLines->setObjectName("ZLines");

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormZachita::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(protection);
    layout->addLayout(choices);
    layout->addWidget(ZLines);
    layout->addStretch(1);
    LabProblem = AddProblemRow(this, layout, buttons);

    connect(CmbTypeZ, &QComboBox::currentIndexChanged, this, &TFormZachita::ShowSchemeHint);
    // Each pair starts on its second choice until Fill sets the project's values.
    rbSelStandard_U->setChecked(true);
    rbIncSection_U->setChecked(true);
    rbReplDevice_U->setChecked(true);
    fitOnShow(this, QSize(647, 328));
}

void TFormZachita::ShowSchemeHint() {
    const int position = CmbTypeZ->currentIndex();
    // A position outside the list, such as -1 when nothing is selected, clears the tooltip.
    CmbTypeZ->setToolTip(position >= 0 && position < schemes_.Count() ? fromCp1251(schemes_.At(position).Caption)
                                                                      : QString());
}

void TFormZachita::Fill(const editor::TQuorv04_Project& project) {
    // Lines are numbered 1 to kLines; a line is marked exactly when its mask bit is not set.
    for (int n = 1; n <= TFrameLines::kLines; ++n) ZLines->SetMarked(n, !project.IsLineMaskSet(n));
    const int scheme = schemes_.IndexOfNumber(project.TypeZach);
    // A position at or past Count leaves the combo without a selection, and ReadBack then keeps
    // TypeZach unchanged.
    CmbTypeZ->setCurrentIndex(scheme < schemes_.Count() ? scheme : -1);
    ShowSchemeHint();
    (project.bIncSection ? rbIncSection_S : rbIncSection_U)->setChecked(true);
    (project.bReplDevice ? rbReplDevice_S : rbReplDevice_U)->setChecked(true);
    (project.bSelStandard ? rbSelStandard_S : rbSelStandard_U)->setChecked(true);
    seSpan->Fill(project.Span);
    seMinZone->Fill(project.MinZone);
    // Hides any problem text left over from an earlier showing.
    LabProblem->hide();
}

void TFormZachita::ReadBack(editor::TQuorv04_Project& project) const {
    // Both mask bytes from kFirstLineMaskByte are zeroed first, so the loop below writes each
    // line's bit starting from a cleared mask.
    project.ZachMask[editor::kFirstLineMaskByte] = 0;
    project.ZachMask[editor::kFirstLineMaskByte + 1] = 0;
    for (int n = 1; n <= TFrameLines::kLines; ++n) project.SetLineMask(n, !ZLines->IsMarked(n));
    // The stored number is the position plus one; for example, the second row (position 1) stores
    // 2. With no row selected, TypeZach keeps its value.
    if (const int scheme = CmbTypeZ->currentIndex(); scheme >= 0) project.TypeZach = scheme + 1;
    project.bIncSection = rbIncSection_S->isChecked();
    project.bReplDevice = rbReplDevice_S->isChecked();
    project.bSelStandard = rbSelStandard_S->isChecked();
    project.Span = seSpan->value();
    project.MinZone = seMinZone->value();
}

QString TFormZachita::Problem() const { return FirstProblem({seSpan, seMinZone}); }

void TFormZachita::accept() {
    const QString problem = Problem();
    // The dialog closes only when ShowProblem reports nothing to show.
    if (ShowProblem(LabProblem, problem)) QDialog::accept();
}

}  // namespace q04::ui
