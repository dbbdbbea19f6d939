#include "refdata/carried.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/codepage.h"
#include "common/engine_texts.h"

namespace q04::refdata {

extern const char kEmbeddedFilesHash[];  // embedded_hash.cpp, written by the build

namespace {

// The resource numbers and the names the files are written under; the build embeds each
// file as ":/embedded/<number>".
constexpr TEmbeddedFile kEmbeddedFiles[] = {
    {2001, "EI1.DAT", false},    {2002, "EI2.DAT", false},    {2003, "EI3.DAT", false},
    {2004, "EI4.DAT", false},    {2005, "EI5.DAT", false},    {2006, "FORMAT.DAT", false},
    {2017, "SPR5.DAT", false},   {2018, "SPRAV1.DAT", false}, {2023, "Z01.DAT", false},
    {2024, "Z02.DAT", false},    {2025, "Z03.DAT", false},    {2026, "Z04.DAT", false},
    {2027, "Z05.DAT", false},    {2028, "Z06.DAT", false},    {2029, "Z07.DAT", false},
    {2030, "Z08.DAT", false},    {2031, "Z09.DAT", false},    {2032, "Z10.DAT", false},
    {2033, "Z11.DAT", false},    {2034, "HAP.DAT", false},    {2036, "inputg.DAT", false},
    {kWorkFileResId, "WORK.FIL", false},   {2039, kEngineFileName, true}, {kCatalogueResId, "ElDemand.dat", false},
};

constexpr const char* kCacheLinkName = ".engine";  // in a work directory: the link to the cache

// A directory of our own that nobody else may write into (and no link to one).
bool privateDir(const std::string& dir) {
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

}  // namespace

std::span<const TEmbeddedFile> EmbeddedFiles() { return kEmbeddedFiles; }

const TEmbeddedFile* FindEmbeddedFile(std::int32_t resId) {
    for (const auto& file : kEmbeddedFiles)
        if (file.ResId == resId) return &file;
    return nullptr;
}

std::vector<const TEmbeddedFile*> CachedFiles() {
    std::vector<const TEmbeddedFile*> files;
    for (const TEmbeddedFile& f : kEmbeddedFiles)
        if (f.ResId != kWorkFileResId && f.ResId != kCatalogueResId) files.push_back(&f);
    return files;
}

std::string EmbeddedFilesHash() { return kEmbeddedFilesHash; }

std::string DefaultEngineCacheRoot() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        base = std::string(home) + "/.cache";
    } else {
        return {};
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + (base == "/" ? "" : "/") + "Quorvex04/";
}

bool EngineCacheStampLine(const std::string& dir, const TEmbeddedFile& file, std::string& line) {
    static const uid_t user = ::getuid();
    struct stat st {};
    const std::string path = dir + file.WrittenName;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != user || (st.st_mode & 0222) != 0)
        return false;
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " %lld %lld %ld\n", static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    line = std::string(file.WrittenName) + numbers;
    return true;
}

bool EngineCacheIntact(const std::string& dir) {
    if (!privateDir(dir)) return false;
    const std::string stampPath = dir + kEngineCacheStampName;
    struct stat st {};
    if (::lstat(stampPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0222) != 0 || st.st_size > 8192)
        return false;
    const int fd = ::open(stampPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    std::string text(static_cast<size_t>(st.st_size), '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(text.size())) return false;
    std::string expected, line;
    for (const TEmbeddedFile* f : CachedFiles()) {
        if (!EngineCacheStampLine(dir, *f, line)) return false;
        expected += line;
    }
    return text == expected;
}

std::string EngineCacheDir(const std::string& root) {
    return root + (root.ends_with('/') ? "" : "/") + "engine-" + EmbeddedFilesHash() + "/";
}

std::string IntactEngineCache(const std::string& root) {
    if (root.empty()) return {};
    const std::string dir = EngineCacheDir(root);
    if (!EngineCacheIntact(dir)) return {};
    ::utimensat(AT_FDCWD, dir.c_str(), nullptr, 0);  // in use: not to be pruned
    return dir;
}

bool LinkEngineFiles(const std::string& workDir, const std::string& cacheDir) {
    if (workDir.empty() || cacheDir.empty()) return false;
    const int dir = ::open(workDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return false;
    // A link made anew: whatever is at the name (a link included) goes first. Tried at once,
    // since a fresh work directory holds none of them.
    const auto link = [dir](const std::string& target, const char* name) {
        if (::symlinkat(target.c_str(), dir, name) == 0) return true;
        return errno == EEXIST && ::unlinkat(dir, name, 0) == 0 && ::symlinkat(target.c_str(), dir, name) == 0;
    };
    // One link to the cache directory, and the files as links through it: a link whose
    // target is that short lives in its inode, so making and removing it costs no disk
    // block (the cache's full path would).
    bool linked = link(cacheDir, kCacheLinkName);
    for (const TEmbeddedFile& file : kEmbeddedFiles) {
        if (!linked) break;
        if (file.ResId == kCatalogueResId) continue;
        if (file.ResId == kWorkFileResId) {
            ::unlinkat(dir, file.WrittenName, 0);  // the engine creates it
            continue;
        }
        linked = link(std::string(kCacheLinkName) + "/" + file.WrittenName, file.WrittenName);
    }
    if (!linked) ::unlinkat(dir, kCacheLinkName, 0);
    ::close(dir);
    return linked;
}

const std::string& NetworkBrokenKey() {
    static const std::string key = cp1251(enginetext::kNetworkBroken);
    return key;
}

const std::vector<std::string>& EngineDiagnosticKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const std::string_view text : enginetext::kDiagnosticKeys) k.push_back(cp1251(text));
        return k;
    }();
    return keys;
}

}  // namespace q04::refdata
