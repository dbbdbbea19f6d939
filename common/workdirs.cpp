#include "common/workdirs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"

namespace q04 {
namespace {

const QString kPrefix = QStringLiteral("Quorvex04-");

bool usable(const QString& dir) {
    const QFileInfo info(dir);
    return !dir.isEmpty() && QDir::isAbsolutePath(dir) && info.isDir() && info.isWritable();
}

}  // namespace

QString TempDirPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    if (!usable(dir)) dir = QStringLiteral("/tmp");
    if (!usable(dir)) return QString();
    dir = QDir::fromNativeSeparators(dir);
    return dir.endsWith('/') ? dir : dir + '/';
}

std::unique_ptr<QTemporaryDir> MakeWorkDir() {
    const QString temp = TempDirPath();
    if (temp.isEmpty()) return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(temp + kPrefix + QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!dir->isValid()) return nullptr;
    return dir;
}

int RemoveDeadWorkDirs() {
    const QString temp = TempDirPath();
    if (temp.isEmpty()) return 0;
    // Read with readdir and a plain prefix test: this runs at every start of the program, in
    // a directory that may hold many entries of other programs.
    const std::string dirName = NameOfPath(temp).toStdString();
    const std::string prefix = NameOfPath(kPrefix).toStdString();
    std::vector<std::string> dead;
    if (DIR* d = ::opendir(dirName.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string_view name = e->d_name;
            if (!name.starts_with(prefix) || (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN)) continue;
            const std::string_view rest = name.substr(prefix.size());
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
        if (QDir(PathOfName(QByteArray::fromStdString(path))).removeRecursively()) ++removed;
    }
    return removed;
}

}  // namespace q04
