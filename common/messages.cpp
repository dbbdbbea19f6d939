#include "common/messages.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>

#include "common/codepage.h"

namespace q04 {

QString FromCp1251(std::string_view bytes) { return QString::fromStdString(decode(bytes, CodePage::Cp1251)); }

std::string ToCp1251(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4()) {
        const std::optional<std::string> one = encode(QString::fromUcs4(&c, 1).toStdString(), CodePage::Cp1251);
        out += one ? *one : std::string("?");
    }
    return out;
}

QString PathOfName(const QByteArray& name) { return QFile::decodeName(name); }
QByteArray NameOfPath(const QString& path) { return QFile::encodeName(path); }
bool NameIsText(const QByteArray& name) { return NameOfPath(PathOfName(name)) == name; }

QString ShownPath(const QString& path) { return QDir::toNativeSeparators(path); }

QString SystemReason(int error) {
    switch (error) {
        case ENOSPC: return QStringLiteral("Нет места на диске");
        case EDQUOT: return QStringLiteral("Превышена дисковая квота");
        case EFBIG: return QStringLiteral("Файл больше, чем разрешено");
        case EACCES:
        case EPERM: return QStringLiteral("Нет прав доступа");
        case EROFS: return QStringLiteral("Файловая система только для чтения");
        case ENOENT: return QStringLiteral("Нет такого файла или каталога");
        case ENOTDIR: return QStringLiteral("Часть пути не является каталогом");
        case EISDIR: return QStringLiteral("Это каталог");
        case EIO: return QStringLiteral("Ошибка ввода-вывода");
        case ENAMETOOLONG: return QStringLiteral("Слишком длинное имя");
        case ELOOP: return QStringLiteral("Слишком много символических ссылок");
        case EEXIST: return QStringLiteral("Файл уже существует");
        case ENXIO: return QStringLiteral("Нет такого устройства или читателя канала");
        case EPIPE: return QStringLiteral("Читающая сторона канала закрыта");
        case EINTR: return QStringLiteral("Прервано сигналом");
        case ETXTBSY: return QStringLiteral("Файл занят выполняемой программой");
        case EMFILE:
        case ENFILE: return QStringLiteral("Слишком много открытых файлов");
        case ENOMEM: return QStringLiteral("Недостаточно памяти");
        case EBUSY: return QStringLiteral("Устройство или ресурс занят");
        case EXDEV: return QStringLiteral("Файлы на разных файловых системах");
        case ENODEV: return QStringLiteral("Нет такого устройства");
        case EAGAIN: return QStringLiteral("Ресурс временно недоступен");
    }
    return QStringLiteral("Системная ошибка %1").arg(error);
}

void PrintError(const QString& text) {
    const QByteArray line = QByteArrayLiteral("Quorvex04: ") + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace q04
