#include "common/workdirs.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include "common/tempdirs.h"

namespace q04 {

QString TempDirPath() { return QFile::decodeName(QByteArray::fromStdString(TempDirName())); }

std::unique_ptr<QTemporaryDir> MakeWorkDir() {
    const QString temp = TempDirPath();
    if (temp.isEmpty()) return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(temp + QStringLiteral("Quorvex04-") + QString::number(::getpid()) +
                                               QStringLiteral("-XXXXXX"));
    if (!dir->isValid()) return nullptr;
    return dir;
}

}  // namespace q04
