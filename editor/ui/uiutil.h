// Small helpers every window of the desktop program shares: questions, error boxes and the
// "." decimal separator of every number shown or read.
#pragma once

#include <QString>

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

}  // namespace q04::ui
