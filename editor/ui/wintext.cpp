/*
 * Converts between QString and Windows-1251 bytes through the common code page's decode and
 * encode.
 */
#include "editor/ui/wintext.h"

#include "common/codepage.h"

namespace q04::ui {

QString fromWin(std::string_view bytes) { return QString::fromStdString(decode(bytes, CodePage::Cp1251)); }

std::optional<std::string> toWin(const QString& text) { return encode(text.toStdString(), CodePage::Cp1251); }

}  // namespace q04::ui
