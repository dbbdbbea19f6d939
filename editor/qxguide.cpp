/*
 * Finds the user guide: candidate paths are built from the program's directory in a fixed order,
 * and the first that names an existing regular file wins. The form without an argument takes that
 * directory from refdata::ProgramDir().
 */
#include "editor/qxguide.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "refdata/qxreg.h"

namespace q04::editor {

namespace {
const char* const kGuideName = "QUORVEX04.pdf";
}

QStringList GuideCandidates(const QString& exeDir) {
    const QDir dir(exeDir);
    QStringList places{dir.filePath(kGuideName), dir.filePath(QStringLiteral("../share/doc/quorvex04/") + kGuideName),
                       dir.filePath(QStringLiteral("../doc/") + kGuideName)};
#ifdef Q04_INSTALL_DOCDIR
    places << QStringLiteral(Q04_INSTALL_DOCDIR "/") + kGuideName;
#endif
    // Resolves the ".." steps, so a returned path compares equal to a cleaned path built the same
    // way.
    for (QString& place : places) place = QDir::cleanPath(place);
    return places;
}

QString GuidePath(const QString& exeDir) {
    for (const QString& place : GuideCandidates(exeDir))
        if (QFileInfo(place).isFile()) return place;
    return {};
}

QString GuidePath() { return GuidePath(QString::fromStdString(refdata::ProgramDir())); }

}  // namespace q04::editor
