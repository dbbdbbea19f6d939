/*
 * Builds a two-row grid for the protection dialog. The first row numbers the lines, the second
 * holds one TMarkCell per line, and the first column labels both rows. The cells are kept in
 * cells_ in line order, so line n sits at index n - 1. IsMarked, SetMarked and SetToggles only
 * pass through to those cells, which lets the dialog address the marks by line number.
 */
#include "editor/ui/frlines.h"

#include <QGridLayout>
#include <QLabel>

#include "editor/ui/markcell.h"

namespace q04::ui {

TFrameLines::TFrameLines(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    // No margins or spacing, so the raised header panels touch and read as one table.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    auto header = [this](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        label->setMargin(2);
        return label;
    };
    grid->addWidget(header(QStringLiteral("Номер линии от ТП")), 0, 0);
    grid->addWidget(header(QStringLiteral("Производственные")), 1, 0);
    // Lines 1..16 share the width left of the first column.
    for (int n = 1; n <= kLines; ++n) {
        QLabel* number = header(QString::number(n));
        number->setAlignment(Qt::AlignCenter);
        grid->addWidget(number, 0, n);
        auto* cell = new TMarkCell(this);
        cell->setObjectName(QStringLiteral("LineCell%1").arg(n));
        // Wide enough for the two-digit "16" plus 8 pixels in the cell's own font.
        cell->setMinimumWidth(cell->fontMetrics().horizontalAdvance(QStringLiteral("16")) + 8);
        cell->setToolTip(QStringLiteral("Линия %1: производственные потребители (щелчок или пробел)").arg(n));
        grid->addWidget(cell, 1, n);
        grid->setColumnStretch(n, 1);
        // Line n is stored at index n - 1, which is where Cell(n) looks.
        cells_[static_cast<size_t>(n - 1)] = cell;
    }
}

// Cell uses std::array::at, so a number outside 1..kLines throws std::out_of_range instead of
// reaching another line's cell.
bool TFrameLines::IsMarked(int lineNumber) const { return Cell(lineNumber)->IsMarked(); }

void TFrameLines::SetMarked(int lineNumber, bool marked) { Cell(lineNumber)->SetMarked(marked); }

void TFrameLines::SetToggles(bool toggles) {
    for (TMarkCell* cell : cells_) cell->SetToggles(toggles);
}

}  // namespace q04::ui
