/*
 * A push button serves as a grid cell. It keeps a mark flag and shows kDiamond while marked, or an
 * empty caption otherwise. A click flips the mark and emits MarkToggled, unless toggling has been
 * turned off. SetMarked changes the mark without emitting anything.
 */
#include "editor/ui/markcell.h"

#include "editor/ui/cptext.h"

namespace q04::ui {

TMarkCell::TMarkCell(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMM")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A flat white cell with a thin border, as in a grid; the focused cell is framed.
    setStyleSheet(QStringLiteral(
        "QPushButton { background: palette(base); color: palette(text); border: 1px solid palette(mid);"
        " padding: 2px; }"
        "QPushButton:focus { border: 2px solid palette(highlight); }"
        "QPushButton:disabled { color: palette(mid); }"));
    setText(QString());
    // A click on a read-only cell changes nothing. The mark is set before the emit, so receivers
    // already see the new state through IsMarked.
    connect(this, &QPushButton::clicked, this, [this] {
        if (!toggles_) return;
        SetMarked(!marked_);
        emit MarkToggled(marked_);
    });
}

void TMarkCell::SetMarked(bool marked) {
    marked_ = marked;
    setText(marked ? kDiamond : QString());
}

void TMarkCell::SetToggles(bool toggles) {
    toggles_ = toggles;
    setFocusPolicy(toggles ? Qt::StrongFocus : Qt::NoFocus);
}

}  // namespace q04::ui
