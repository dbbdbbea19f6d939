/*
 * Builds the read-only project summary as a grid of captions over framed value labels. ShowProject
 * fills the labels from the project record, converting the name from CP1251. Each label repeats
 * its own text as its tooltip, except the zone, whose tooltip is the zone's caption looked up in
 * `zones`.
 */
#include "editor/ui/frproname.h"

#include <QGridLayout>
#include <QLabel>

#include "editor/qxdata.h"
#include "editor/ui/cptext.h"
#include "refdata/qxreg.h"

namespace q04::ui {

namespace {

// Every value label gets the same look: a sunken panel whose text can be selected with the mouse,
// and at least seven digits wide so short numbers keep a steady width.
QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    return label;
}

}  // namespace

TFrameProName::TFrameProName(QWidget* parent) : QWidget(parent) {
    LbName = valueLabel(this);
    LbName->setObjectName("LbName");
    // Only the name wraps, because it spans both columns and can be long.
    LbName->setWordWrap(true);
    LbTP = valueLabel(this);
    LbTP->setObjectName("LbTP");
    LbZone = valueLabel(this);
    LbZone->setObjectName("LbZone");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Наименование проекта"), this), 0, 0, 1, 2);
    grid->addWidget(LbName, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("№ ТП"), this), 2, 0);
    grid->addWidget(LbTP, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Зона проекта"), this), 3, 0);
    grid->addWidget(LbZone, 3, 1);
    grid->setColumnStretch(1, 1);
    // The empty row 4 takes the spare height, so the labels stay packed at the top of a taller
    // frame.
    grid->setRowStretch(4, 1);
}

void TFrameProName::ShowProject(const editor::TQuorv04_Project& project, const refdata::TFNameList& zones) {
    LbName->setText(fromCp1251(project.Name));
    LbName->setToolTip(LbName->text());
    LbTP->setText(QString::number(project.NumbTP));
    LbTP->setToolTip(LbTP->text());
    LbZone->setText(QString::number(project.Zone));
    const int zone = zones.IndexOfNumber(project.Zone);
    // A caption is fetched only for an index below Count; any other index leaves the zone's
    // tooltip empty.
    LbZone->setToolTip(zone < zones.Count() ? fromCp1251(zones.At(zone).Caption) : QString());
}

}  // namespace q04::ui
