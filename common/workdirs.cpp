/*
 * Exposes the temporary and work directories of common/tempdirs.h to the Qt windows, decoding
 * file-system bytes into QString; QTemporaryDir fills the pattern's X's and creates the directory.
 */
#include "common/workdirs.h"

#include <QDir>
#include <QFile>

#include "common/tempdirs.h"

namespace q04 {

QString TempDirPath() { return QFile::decodeName(QByteArray::fromStdString(TempDirName())); }

std::unique_ptr<QTemporaryDir> MakeWorkDir() {
    const std::string pattern = WorkDirPattern();
    if (pattern.empty()) return nullptr;
    auto dir = std::make_unique<QTemporaryDir>(QFile::decodeName(QByteArray::fromStdString(pattern)));
    if (!dir->isValid()) return nullptr;
    return dir;
}

}  // namespace q04
