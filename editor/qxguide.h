// Where the user guide QUORVEX04.pdf is: the command "Справка" (F1) of the main window opens it.
#pragma once

#include <QString>
#include <QStringList>

namespace q04::editor {

// The places looked at, in order, for a program in `exeDir`: beside the program; the installed
// guide relative to it (<prefix>/bin -> <prefix>/share/doc/quorvex04); the guide of the build
// tree (<build>/editor -> <build>/doc); the installation directory the program was built for.
QStringList GuideCandidates(const QString& exeDir);
// The first of them that exists, or an empty string when none does.
QString GuidePath(const QString& exeDir);
// The same for the running program (QCoreApplication::applicationDirPath()).
QString GuidePath();

}  // namespace q04::editor
