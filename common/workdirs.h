// The program's private work directories in the system's temporary directory: one per running
// program (the engine and its files, the workbook's parts), named "Quorvex04-<pid>-XXXXXX",
// mode 0700, removed when the program ends. One left behind by a program that was killed is
// removed by the next program that starts.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "common/tempdirs.h"

namespace q04 {

// The temporary directory: the one the environment names (TMPDIR) when it is a writable
// directory, otherwise the system's own; never the current directory. Ends with "/"; empty
// when there is none.
QString TempDirPath();

// A new private work directory; nothing when none can be made.
std::unique_ptr<QTemporaryDir> MakeWorkDir();


}  // namespace q04
