/*
 * Converts between QString and the Windows-1251 bytes of the document through the shared encode
 * and decode. toCp1251 never fails and puts "?" in place of any character it cannot store;
 * exactCp1251 and the validator turn such a character into nothing and Invalid instead.
 */
#include "editor/ui/cptext.h"

#include "common/codepage.h"

namespace q04::ui {

QString fromCp1251(const std::string& bytes) { return QString::fromStdString(decode(bytes, CodePage::Cp1251)); }

std::string toCp1251(const QString& text) {
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (const QChar c : text) {
        // Each character is encoded on its own, so one character the code page lacks costs only
        // itself; an empty result also counts as a failure.
        const std::optional<std::string> one = encode(QString(c).toStdString(), CodePage::Cp1251);
        out += one && !one->empty() ? *one : std::string("?");
    }
    return out;
}

std::optional<std::string> exactCp1251(const QString& text) { return encode(text.toStdString(), CodePage::Cp1251); }

QValidator::State Cp1251Validator::validate(QString& input, int&) const {
    return encode(input.toStdString(), CodePage::Cp1251) ? Acceptable : Invalid;
}

}  // namespace q04::ui
