/*
 * Builds the wire mark summary as a three-row grid: a title across all columns, then a raised
 * caption for each nominal cross-section position above a boxed mark cell. The constructor keeps
 * the cells in cells_, and ShowProject writes each position's entry of the project's WMark array
 * into the cell of the same position. Allowed marks are shown bold and black, the others grey.
 */
#include "editor/ui/frsech.h"

#include <QGridLayout>
#include <QLabel>

#include "editor/qxdata.h"
#include "editor/ui/cptext.h"
#include "refdata/qxwiresdata.h"

namespace q04::ui {

TFrameSech::TFrameSech(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Zero spacing lets the caption boxes and cell boxes touch, so the block reads like a table.
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    auto* title = new QLabel(QStringLiteral("Марки проводов по разрешённым сечениям"), this);
    title->setToolTip(QStringLiteral("Марки проводов, применяемые по разрешённым сечениям"));
    grid->addWidget(title, 0, 0, 1, refdata::kNominalSectionCount);
    for (int i = 0; i < refdata::kNominalSectionCount; ++i) {
        // The caption shows the cross-section value that SectionOf gives for position i, not the
        // position itself.
        auto* caption = new QLabel(QString::number(refdata::SectionOf(i)), this);
        caption->setAlignment(Qt::AlignCenter);
        caption->setFrameShape(QFrame::Panel);
        caption->setFrameShadow(QFrame::Raised);
        grid->addWidget(caption, 1, i);
        auto* cell = new QLabel(this);
        cell->setObjectName(QStringLiteral("SechCell%1").arg(i));
        cell->setAlignment(Qt::AlignCenter);
        cell->setFrameShape(QFrame::Box);
        cell->setAutoFillBackground(true);
        cell->setBackgroundRole(QPalette::Base);
        // The minimum width fits a sample mark plus 8 pixels, so cells stay readable when the
        // frame narrows.
        cell->setMinimumWidth(cell->fontMetrics().horizontalAdvance(QStringLiteral("АПвЭ")) + 8);
        grid->addWidget(cell, 2, i);
        grid->setColumnStretch(i, 1);
        // Cells are stored by position, so Cell(i) and ShowProject address the same label.
        cells_[static_cast<size_t>(i)] = cell;
    }
    grid->setRowStretch(3, 1);
}

void TFrameSech::ShowProject(const editor::TQuorv04_Project& project) {
    for (int i = 0; i < refdata::kNominalSectionCount; ++i) {
        const editor::TProfileWires& mark = project.WMark[static_cast<size_t>(i)];
        QLabel* cell = Cell(i);
        cell->setText(fromCp1251(mark.MarkName));
        // Font and palette are copied, changed and set back on each call, so a mark that stops
        // being allowed loses its bold and turns grey again.
        QFont font = cell->font();
        font.setBold(mark.Allowed);
        cell->setFont(font);
        QPalette palette = cell->palette();
        palette.setColor(QPalette::WindowText, mark.Allowed ? QColor(Qt::black) : QColor(Qt::gray));
        cell->setPalette(palette);
    }
}

}  // namespace q04::ui
