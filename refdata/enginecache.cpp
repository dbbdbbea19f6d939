#include "refdata/enginecache.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "refdata/qxreg.h"

namespace q04::refdata {

namespace {

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool writeAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= n;
    }
    return true;
}

// Writes one file anew (never through a link) and makes it read-only.
bool writeFile(const std::string& path, const QByteArray& bytes, mode_t mode, QString* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = QString::fromUtf8("Не удаётся создать файл %1: %2").arg(QFile::decodeName(path.c_str()), systemError(errno));
        return false;
    }
    const bool ok = writeAll(fd, bytes);
    const int err = errno;
    if (::close(fd) != 0 || !ok || ::chmod(path.c_str(), mode) != 0) {
        if (error)
            *error = QString::fromUtf8("Не удаётся записать файл %1: %2").arg(QFile::decodeName(path.c_str()), systemError(ok ? errno : err));
        return false;
    }
    return true;
}

void removeTree(const std::string& dir) { QDir(QFile::decodeName(dir.c_str())).removeRecursively(); }

// Caches of other builds unused for 30 days, and directories that crashed writes left behind
// for a day, are removed when a cache is written (every use marks its cache's time).
void pruneOthers(const std::string& root, const std::string& keep) {
    const QDir dir(QFile::decodeName(root.c_str()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList entries =
        dir.entryInfoList({QStringLiteral("engine-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& e : entries) {
        const std::string name = QFile::encodeName(e.fileName()).toStdString();
        if (name == keep) continue;
        const bool leftOver = name.find(".new-") != std::string::npos || name.find(".old-") != std::string::npos;
        const qint64 idleDays = e.lastModified().toUTC().daysTo(now);
        if (idleDays >= (leftOver ? 1 : 30)) removeTree(root + name + "/");
    }
}

// A fresh private directory beside the cache, named after `stem`.
std::string freshDir(const std::string& stem) {
    std::string pattern = stem + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

// Writes the whole cache into a fresh directory and puts it in place of `dir` in one rename,
// so no run ever sees a half-written cache.
std::string writeCache(const std::string& root, const std::string& dir, QString* error) {
    const std::string name = dir.substr(0, dir.size() - 1);  // without the final "/"
    const std::string fresh = freshDir(name + ".new");
    if (fresh.empty()) {
        if (error) *error = QString::fromUtf8("Не удаётся создать каталог в %1: %2").arg(QFile::decodeName(root.c_str()), systemError(errno));
        return {};
    }
    std::string stamp;
    for (const TEmbeddedFile* f : CachedFiles()) {
        const std::optional<QByteArray> bytes = EmbeddedBytes(f->ResId);
        if (!bytes) {
            if (error) *error = QString::fromUtf8("В программе нет встроенного файла %1").arg(f->ResId);
            removeTree(fresh);
            return {};
        }
        std::string line;
        if (!writeFile(fresh + f->WrittenName, *bytes, f->Executable ? 0500 : 0400, error) ||
            !EngineCacheStampLine(fresh, *f, line)) {
            removeTree(fresh);
            return {};
        }
        stamp += line;
    }
    if (!writeFile(fresh + kEngineCacheStampName, QByteArray::fromStdString(stamp), 0400, error)) {
        removeTree(fresh);
        return {};
    }
    const std::string freshName = fresh.substr(0, fresh.size() - 1);
    if (::rename(freshName.c_str(), name.c_str()) == 0) return dir;
    // Something is in the way: another run that has just written the cache, or a damaged
    // cache. The damaged one is moved aside (onto an empty directory of ours) and removed.
    if (EngineCacheIntact(dir)) {
        removeTree(fresh);
        return dir;
    }
    const std::string aside = freshDir(name + ".old");
    if (!aside.empty()) ::rename(name.c_str(), aside.substr(0, aside.size() - 1).c_str());
    const bool placed = ::rename(freshName.c_str(), name.c_str()) == 0;
    if (!aside.empty()) removeTree(aside);
    if (placed || EngineCacheIntact(dir)) {
        if (!placed) removeTree(fresh);
        return dir;
    }
    if (error) *error = QString::fromUtf8("Не удаётся заменить каталог %1: %2").arg(QFile::decodeName(name.c_str()), systemError(errno));
    removeTree(fresh);
    return {};
}

}  // namespace

std::string EnsureEngineCache(const std::string& rootIn, QString* error) {
    std::string root = rootIn;
    if (root.empty()) {
        if (error) *error = QString::fromUtf8("Нет каталога для кэша расчётной программы");
        return {};
    }
    if (root.back() != '/') root += '/';
    if (std::string intact = IntactEngineCache(root); !intact.empty()) return intact;  // the usual case: a few stats
    const std::string dir = EngineCacheDir(root);

    // The root: made private when it is new; an existing one must be ours and private.
    const std::string rootName = root.substr(0, root.size() - 1);
    QDir().mkpath(QFileInfo(QFile::decodeName(rootName.c_str())).absolutePath());
    if (::mkdir(rootName.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = QString::fromUtf8("Не удаётся создать каталог %1: %2").arg(QFile::decodeName(rootName.c_str()), systemError(errno));
        return {};
    }
    struct stat st {};
    if (::lstat(rootName.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        if (error) *error = QString::fromUtf8("Каталог %1 не принадлежит пользователю").arg(QFile::decodeName(rootName.c_str()));
        return {};
    }
    if ((st.st_mode & 077) != 0 && ::chmod(rootName.c_str(), 0700) != 0) {
        if (error) *error = QString::fromUtf8("Не удаётся закрыть каталог %1: %2").arg(QFile::decodeName(rootName.c_str()), systemError(errno));
        return {};
    }
    pruneOthers(root, "engine-" + EmbeddedFilesHash());
    return writeCache(root, dir, error);
}

bool PlaceEngineFiles(const TMainReg& reg, QString* error, const std::string& cacheRoot) {
    if (reg.WorkDir().empty()) {
        if (error) *error = QString::fromUtf8("Нет рабочего каталога для расчётной программы");
        return false;
    }
    const std::string root = cacheRoot.empty() ? DefaultEngineCacheRoot() : cacheRoot;
    const std::string cache = root.empty() ? std::string() : EnsureEngineCache(root, nullptr);
    if (!cache.empty() && LinkEngineFiles(reg.WorkDir(), cache)) return true;
    // No cache to be had: the files themselves, as before.
    return reg.EngineFiles().ExtractAll(error);
}

}  // namespace q04::refdata
