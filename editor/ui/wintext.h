// Texts of the document and the reference lists are Windows-1251 bytes; the windows show
// and edit them as QString.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace q04::ui {

// Windows-1251 bytes as shown in a window.
QString fromWin(std::string_view bytes);
// A text typed in a window as Windows-1251 bytes; nothing when it holds a character the code
// page has not got (such a text could not be stored faithfully).
std::optional<std::string> toWin(const QString& text);

}  // namespace q04::ui
