#include "common/tempdirs.h"

#include <dirent.h>
#include <ftw.h>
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

std::string MakeWorkDirName() {
    const std::string temp = TempDirName();
    if (temp.empty()) return {};
    std::string pattern = temp + std::string(kPrefix) + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) return {};  // mkdtemp makes it with mode 0700
    return pattern + '/';
}

bool RemoveTree(const std::string& dir) {
    if (dir.empty()) return true;
    const auto remove = [](const char* path, const struct stat*, int type, FTW*) {
        if (type == FTW_DP) ::rmdir(path);
        else ::unlink(path);
        return 0;  // what cannot go is found by the look below
    };
    ::nftw(dir.c_str(), remove, 16, FTW_DEPTH | FTW_PHYS);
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
