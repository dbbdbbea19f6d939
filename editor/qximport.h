// Import of a job file into a project, and the export of a project's job: the inverse of the
// job the calculation command writes (JobText). No windows here; the main window's command
// "Импорт задания..." and the command line both use these functions.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "editor/qxdata.h"

namespace q04::editor {

// The number of jobs in a job-file text, found as the engine finds them: a job is two name
// lines, tables 1 to 3 (one line each) and table 4 up to a blank line or the end of the file;
// the next job starts after the next line that begins with "*" or ":".
int JobCountOf(const std::string& text);

struct TImportResult {
    bool Ok = false;
    // Why the job was refused: the engine's own message for a bad value (with the rejected
    // line), or what the project cannot hold, naming the line of the job file.
    QString Message;
    // Imported, but worth telling the user, each naming its line: values the job file gives
    // more precisely than the calculation writes them, production marks of lines the job does
    // not have.
    QStringList Notes;
    TQuorv04_Project Project;  // the imported project when Ok
};

// Imports job `jobNumber` (1 ..) of a job-file text (Windows-1251, or UTF-8 from an editor
// of this platform; any line ends).
//   The job is first read by the engine's own job reader against the engine's directory files
//   in `engineDir` (file system encoding, ending with "/"; TMainReg::WorkDir once EngineFiles
//   are written): a bad value is refused with the engine's message.
//   Tables 1 to 3 become the project's settings. Table 4: every section starting at node 1
//   heads a line; the line holds the sections of that head's subtree in table order; lines are
//   numbered 1, 2, ... in the order of their heads. An extra-consumer line becomes its
//   section's second consumer group. Given wires become the section's wires (a cable mark
//   sets bCable). An empty street-lighting field becomes the engine's default, 3 W per metre.
//   Refused, naming the line: a construction-cost region other than 1, a transformer of the
//   "+" standard or a power the project does not offer, an odd section code (1 or 3), a third
//   consumer group, an end node that two sections share, a section not fed from node 1, a
//   neutral or lighting wire whose mark differs from the phase wire's or that is given
//   without a phase wire.
TImportResult ImportJob(const std::string& text, int jobNumber, const std::string& engineDir);

// The file's bytes; false with a message (UTF-8) when it cannot be read.
bool ReadJobFile(const QString& path, std::string& text, QString* error);

// The command-line forms; both return the process exit status and write their messages to
// standard error.
//   --import JOB --out P.q04 [--job N]: 0 the project was written; 1 it could not be written;
//   3 the job file cannot be read; 4 the job was refused (or there is no job N); 5 the
//   engine's directory files could not be written to the private work directory.
int ImportCommand(const QString& jobPath, const QString& projectPath, int jobNumber);
//   --export-job P.q04 --out JOB: 0 the job was written; 1 it could not be written; 3 the
//   project cannot be read; 4 the project fails a check of the calculation command.
int ExportJobCommand(const QString& projectPath, const QString& jobPath);

}  // namespace q04::editor
