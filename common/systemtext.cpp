/*
 * Turns errno values into Russian UTF-8 reasons for the program's messages, and writes error lines
 * to standard error with the program's name in front.
 */
#include "common/systemtext.h"

#include <cerrno>
#include <cstdio>

namespace q04 {

// EACCES and EPERM share one text, as do EMFILE and ENFILE.
std::string SystemReasonText(int error) {
    switch (error) {
        case ENOSPC: return ("Нет места на диске");
        case EDQUOT: return ("Превышена дисковая квота");
        case EFBIG: return ("Файл больше, чем разрешено");
        case EACCES:
        case EPERM: return ("Нет прав доступа");
        case EROFS: return ("Файловая система только для чтения");
        case ENOENT: return ("Нет такого файла или каталога");
        case ENOTDIR: return ("Часть пути не является каталогом");
        case EISDIR: return ("Это каталог");
        case EIO: return ("Ошибка ввода-вывода");
        case ENAMETOOLONG: return ("Слишком длинное имя");
        case ELOOP: return ("Слишком много символических ссылок");
        case EEXIST: return ("Файл уже существует");
        case ENXIO: return ("Нет такого устройства или читателя канала");
        case EPIPE: return ("Читающая сторона канала закрыта");
        case EINTR: return ("Прервано сигналом");
        case ETXTBSY: return ("Файл занят выполняемой программой");
        case EMFILE:
        case ENFILE: return ("Слишком много открытых файлов");
        case ENOMEM: return ("Недостаточно памяти");
        case EBUSY: return ("Устройство или ресурс занят");
        case EXDEV: return ("Файлы на разных файловых системах");
        case ENODEV: return ("Нет такого устройства");
        case EAGAIN: return ("Ресурс временно недоступен");
    }
    // Any number not listed falls through to a generic text with the number appended; an unlisted
    // 22, for example, ends in "22".
    return "Системная ошибка " + std::to_string(error);
}

// Builds the whole line first and writes it with a single fwrite, rather than in three pieces. The
// flush makes it reach stderr at once, even when stderr is buffered.
void PrintErrorText(std::string_view text) {
    std::string line = "Quorvex04: ";
    line.append(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace q04
