#include "refdata/enginecache.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

extern const char kEmbeddedFilesHash[];  // embedded_hash.cpp, written by the build

namespace {

constexpr std::int32_t kWorkFileResId = 2038;   // WORK.FIL: the engine writes it, never reads it
constexpr std::int32_t kCatalogueResId = 2040;  // read by the window from its own copy
constexpr const char* kStampName = ".complete";
constexpr const char* kCacheLinkName = ".engine";  // in a work directory: the link to the cache

// What the stamp records of one cached file.
struct Stamped {
    std::string name;
    long long size = 0;
    long long mtimeSec = 0;
    long mtimeNsec = 0;
};

// The files the cache holds: every carried file the engine reads.
std::vector<const TEmbeddedFile*> cachedFiles() {
    std::vector<const TEmbeddedFile*> files;
    for (const TEmbeddedFile& f : EmbeddedFiles())
        if (f.ResId != kWorkFileResId && f.ResId != kCatalogueResId) files.push_back(&f);
    return files;
}

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A directory of our own that nobody else may write into (and no link to one).
bool privateDir(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

bool stampOf(const std::string& path, Stamped& s) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 0222) != 0)
        return false;
    s.size = static_cast<long long>(st.st_size);
    s.mtimeSec = static_cast<long long>(st.st_mtim.tv_sec);
    s.mtimeNsec = st.st_mtim.tv_nsec;
    return true;
}

std::string stampLine(const Stamped& s) {
    char line[160];
    std::snprintf(line, sizeof line, " %lld %lld %ld\n", s.size, s.mtimeSec, s.mtimeNsec);
    return s.name + line;
}

// The cheap look: the directory is private, the stamp is there, and every file the cache
// should hold is a read-only regular file of ours with the size and time the stamp records.
bool cacheIntact(const std::string& dir) {
    if (!privateDir(dir)) return false;
    const std::string stampPath = dir + kStampName;
    Stamped self;
    if (!stampOf(stampPath, self) || self.size > 8192) return false;
    const int fd = ::open(stampPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text(static_cast<size_t>(self.size), '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(text.size())) return false;
    std::string expected;
    for (const TEmbeddedFile* f : cachedFiles()) {
        Stamped s;
        s.name = f->WrittenName;
        if (!stampOf(dir + s.name, s)) return false;
        expected += stampLine(s);
    }
    return text == expected;
}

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
    for (const TEmbeddedFile* f : cachedFiles()) {
        const std::optional<QByteArray> bytes = EmbeddedBytes(f->ResId);
        if (!bytes) {
            if (error) *error = QString::fromUtf8("В программе нет встроенного файла %1").arg(f->ResId);
            removeTree(fresh);
            return {};
        }
        Stamped s;
        s.name = f->WrittenName;
        if (!writeFile(fresh + s.name, *bytes, f->Executable ? 0500 : 0400, error) || !stampOf(fresh + s.name, s)) {
            removeTree(fresh);
            return {};
        }
        stamp += stampLine(s);
    }
    if (!writeFile(fresh + kStampName, QByteArray::fromStdString(stamp), 0400, error)) {
        removeTree(fresh);
        return {};
    }
    const std::string freshName = fresh.substr(0, fresh.size() - 1);
    if (::rename(freshName.c_str(), name.c_str()) == 0) return dir;
    // Something is in the way: another run that has just written the cache, or a damaged
    // cache. The damaged one is moved aside (onto an empty directory of ours) and removed.
    if (cacheIntact(dir)) {
        removeTree(fresh);
        return dir;
    }
    const std::string aside = freshDir(name + ".old");
    if (!aside.empty()) ::rename(name.c_str(), aside.substr(0, aside.size() - 1).c_str());
    const bool placed = ::rename(freshName.c_str(), name.c_str()) == 0;
    if (!aside.empty()) removeTree(aside);
    if (placed || cacheIntact(dir)) {
        if (!placed) removeTree(fresh);
        return dir;
    }
    if (error) *error = QString::fromUtf8("Не удаётся заменить каталог %1: %2").arg(QFile::decodeName(name.c_str()), systemError(errno));
    removeTree(fresh);
    return {};
}

}  // namespace

std::string EmbeddedFilesHash() { return kEmbeddedFilesHash; }

std::string DefaultEngineCacheRoot() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) return {};
    return QFile::encodeName(QDir::cleanPath(base) + QStringLiteral("/Quorvex04/")).toStdString();
}

std::string EnsureEngineCache(const std::string& rootIn, QString* error) {
    std::string root = rootIn;
    if (root.empty()) {
        if (error) *error = QString::fromUtf8("Нет каталога для кэша расчётной программы");
        return {};
    }
    if (root.back() != '/') root += '/';
    const std::string dir = root + "engine-" + EmbeddedFilesHash() + "/";
    if (cacheIntact(dir)) {  // the usual case: a few stats
        ::utimensat(AT_FDCWD, dir.c_str(), nullptr, 0);  // in use: not to be pruned
        return dir;
    }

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
    if (!cache.empty()) {
        // One link to the cache directory, and the files as links through it: a link whose
        // target is that short lives in its inode, so making and removing it costs no disk
        // block (the cache's full path would).
        const std::string dirLink = reg.WorkDir() + kCacheLinkName;
        ::unlink(dirLink.c_str());
        bool linked = ::symlink(cache.c_str(), dirLink.c_str()) == 0;
        for (const TResourceItem& item : reg.EngineFiles()) {
            if (!linked) break;
            const TEmbeddedFile* file = FindEmbeddedFile(item.ResId);
            if (!file || item.Path.empty()) {
                linked = false;
                break;
            }
            ::unlink(item.Path.c_str());  // whatever was there, a link included, goes
            if (item.ResId == kWorkFileResId) continue;
            if (::symlink((std::string(kCacheLinkName) + "/" + file->WrittenName).c_str(), item.Path.c_str()) != 0)
                linked = false;
        }
        if (linked) return true;
        ::unlink(dirLink.c_str());
    }
    // No cache to be had: the files themselves, as before.
    return reg.EngineFiles().ExtractAll(error);
}

}  // namespace q04::refdata
