// The desktop program's one convention for what it tells the user: every message is a Russian
// QString; Windows-1251 bytes appear only where texts cross into the job or come out of the
// engine, and file names stay in the file system's own encoding until they are shown.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace q04 {

// Windows-1251 bytes (the document, the engine's texts) as text, and back; a character the
// code page lacks becomes "?" on the way back.
QString FromCp1251(std::string_view bytes);
std::string ToCp1251(const QString& text);

// A file name in the file system's encoding as text, and back.
QString PathOfName(const QByteArray& name);
inline QString PathOfName(const std::string& name) { return PathOfName(QByteArray::fromStdString(name)); }
QByteArray NameOfPath(const QString& path);
// True when the bytes of a name survive the round trip through text: only such a name can be
// used as a file name by the program.
bool NameIsText(const QByteArray& name);

// A path as shown in a message.
QString ShownPath(const QString& path);

// The system's reason for an error number (errno), in Russian.
QString SystemReason(int error);

// Prints "Quorvex04: <text>" and a line end to standard error, as UTF-8.
void PrintError(const QString& text);

}  // namespace q04
