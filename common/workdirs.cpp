#include "common/workdirs.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
    int removed = 0;
    const QStringList names = QDir(temp).entryList({kPrefix + QStringLiteral("*-*")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString rest = name.mid(kPrefix.size());
        bool number = false;
        const qint64 pid = rest.left(rest.indexOf('-')).toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to ask
        const QString path = temp + name;
        struct stat st {};
        if (::lstat(NameOfPath(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        if (QDir(path).removeRecursively()) ++removed;
    }
    return removed;
}

}  // namespace q04
