/*
 * Converts between Windows-1251 bytes and QString and between file-system names and paths. It also
 * hands system error texts and error printing to the helpers in systemtext.h.
 */
#include "common/messages.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include "common/codepage.h"
#include "common/systemtext.h"

namespace q04 {

QString FromCp1251(std::string_view bytes) { return QString::fromStdString(decode(bytes, CodePage::Cp1251)); }

std::string ToCp1251(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        // Each character is encoded alone, so one that Windows-1251 lacks becomes "?" and the rest
        // of the text is kept.
        const std::optional<std::string> one = encode(QString::fromUcs4(&c, 1).toStdString(), CodePage::Cp1251);
        out += one ? *one : std::string("?");
    }
    return out;
}

QString PathOfName(const QByteArray& name) { return QFile::decodeName(name); }
QByteArray NameOfPath(const QString& path) { return QFile::encodeName(path); }
// A name counts as text only if decoding and re-encoding give back identical bytes.
bool NameIsText(const QByteArray& name) { return NameOfPath(PathOfName(name)) == name; }

QString ShownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString SystemReason(int error) { return QString::fromStdString(SystemReasonText(error)); }

void PrintError(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    PrintErrorText(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace q04
