#include "common/tempdirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace q04 {
namespace {

constexpr std::string_view kPrefix = "Quorvex04-";

bool usable(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && dir.front() == '/' && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

std::string TempDirName() {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    if (!usable(dir)) dir = "/tmp";
    if (!usable(dir)) return {};
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir == "/" ? dir : dir + '/';
}

std::string WorkDirPattern() {
    const std::string temp = TempDirName();
    return temp.empty() ? temp : temp + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
}

std::string MakeWorkDirName() {
    std::string pattern = WorkDirPattern();
    if (pattern.empty() || !::mkdtemp(pattern.data())) return {};  // mkdtemp makes it with mode 0700
    return pattern + '/';
}

namespace {

// Empties the directory open as `fd` (closed here), entry by entry: the kind each entry's
// listing gives is enough (no look at every entry); links are removed, never followed.
void emptyDir(int fd, int depth) {
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        bool isDir = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            isDir = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        }
        if (isDir && depth < 64) {
            const int sub = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) emptyDir(sub, depth + 1);
        }
        ::unlinkat(::dirfd(d), e->d_name, isDir ? AT_REMOVEDIR : 0);
    }
    ::closedir(d);
}

}  // namespace

bool RemoveTree(const std::string& dir) {
    if (dir.empty()) return true;
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) emptyDir(fd, 0);
    // The directory itself (or a link or file at its name).
    if (::rmdir(dir.c_str()) != 0 && errno == ENOTDIR) ::unlink(dir.c_str());
    struct stat st {};
    return ::lstat(dir.c_str(), &st) != 0 && errno == ENOENT;
}

int RemoveDeadWorkDirs() {
    const std::string dirName = TempDirName();
    if (dirName.empty()) return 0;
    // Read with readdir and a plain prefix test: this runs at every start of the program, in
    // a directory that may hold many entries of other programs.
    std::vector<std::string> dead;
    if (DIR* d = ::opendir(dirName.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (!name.starts_with(kPrefix) || (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)) continue;
            const std::string_view rest = name.substr(kPrefix.size());
            const std::size_t dash = rest.find('-');
            if (dash == std::string_view::npos || dash == 0) continue;
            long long pid = 0;
            const auto [end, ec] = std::from_chars(rest.data(), rest.data() + dash, pid);
            if (ec != std::errc() || end != rest.data() + dash || pid <= 0 || pid == ::getpid()) continue;
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to ask
            dead.emplace_back(name);
        }
        ::closedir(d);
    }
    int removed = 0;
    for (const std::string& name : dead) {
        const std::string path = dirName + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (RemoveTree(path)) ++removed;
    }
    return removed;
}

}  // namespace q04
