// Small helpers every window of the desktop program shares: questions, error boxes, the "."
// decimal separator of every number shown or read, and keeping every window on its screen.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>

class QToolBar;
class QWidget;

namespace q04::ui {

// A question as a warning box with the buttons Yes and No; true for Yes.
bool askYesNo(QWidget* parent, const QString& caption, const QString& question);

// An error box captioned "Ошибка".
void showError(QWidget* parent, const QString& text);

// A real number as shown in the windows: "." as the separator, `decimals` places.
QString numberText(double value, int decimals);

// The first entry of every wire cross-section list: no wire given.
inline const QString kNoWire = QStringLiteral("нет");

// The part of the screen a window may take: the available geometry of the screen the window is
// on (its parent's before it is shown), the primary screen's when there is none.
QRect availableArea(const QWidget* window);

// The size a window opens with: `preferred` (its size hint when empty) where the screen has
// room, else what the available area leaves after the window's frame.
QSize fittedSize(const QWidget* window, QSize preferred = {});

// The given shares of the available area of the window's screen: the size a main window opens
// with when nothing was saved.
QSize screenShare(const QWidget* window, double widthShare, double heightShare);

// Shrinks a top-level window to what its screen leaves and moves it so that its frame lies inside
// the screen's available area.
void keepOnScreen(QWidget* window);

// A window that keeps to its screen whenever it is shown: the first time, unless it was sized
// already (restored, or fixed), it opens with its size hint, or `preferred` where that is larger,
// or what the screen allows, centred on its parent or on the screen; every time its frame is kept inside the
// screen it opens on.
void fitOnShow(QWidget* window, QSize preferred = {});
// The same for a main window that opens with the given shares of its screen's available area,
// or with its size hint where that is larger.
void fitOnShow(QWidget* window, double widthShare, double heightShare);

// Restores a geometry saved with QWidget::saveGeometry and keeps the window on the screen it
// opens on: a size saved at a smaller scale or on a larger screen comes back shrunk, not cut.
// False, with nothing changed, for an empty or unreadable one.
bool restoreGeometryOnScreen(QWidget* window, const QByteArray& saved);

// A tool bar whose buttons drop their captions (keeping icon and tool tip) while its window is
// narrower than the bar with captions, instead of hiding buttons behind its overflow arrow.
void compactWhenNarrow(QToolBar* bar);

// A frameless scroll area holding `body` at its full size where there is room, scrolling it where
// a small screen leaves less: the window's minimum size no longer depends on the body's.
QScrollArea* scrollable(QWidget* body);

}  // namespace q04::ui
