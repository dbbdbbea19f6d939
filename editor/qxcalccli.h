// The program's command line, parsed in one place from a table of commands and options:
//   Quorvex04 [P.q04]                                          the desktop window
//   Quorvex04 --calc P.q04 [--out F] [--xlsx F] [--pdf F] [--json F] [--dxf F] [--calc P2.q04 ...]
//   Quorvex04 --import JOB --out P.q04 [--job N]
//   Quorvex04 --export-job P.q04 --out JOB
//   Quorvex04 --help | --version
// Every project of --calc is reported in turn, and the exit status is the worst of them; several
// projects are calculated together as the jobs of shared engine runs (RunCalculations).
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/safefile.h"
#include "editor/exitcodes.h"
#include "editor/qxcalc.h"
#include "editor/qxresults.h"
#include "editor/qxsignals.h"

namespace q04::editor {

// The worse of two exit statuses: done < no report < check failed < project unreadable <
// engine failed < not prepared < usage.
int CliWorst(int a, int b);

enum class TCommand { Desktop, Calc, Import, ExportJob, Help, Version };

// One input of a command and the files it writes.
struct TCliProject {
    QString Project;  // --calc, --export-job: the project; --import: the job file
    QString Out;      // the engine's output as UTF-8 (empty: standard output), the project or the job
    QString Xlsx, Pdf, Json;
    int Job = 1;      // --import: the job's number in the file
    QString Dxf;   // the single-line diagram as a DXF drawing
};

struct TCliRequest {
    TCommand Command = TCommand::Desktop;
    std::vector<TCliProject> Projects;  // Calc: one or more; Import, ExportJob: one; Desktop: at most one
    // A PDF is asked for: the windows' classes paint it.
    bool NeedsPainting() const;
};

// The exit status a calculation's outcome gives.
int CliStatus(const TCalcResult& result);

// The desktop program: no arguments, or one that is not an option (the project to open).
// `arguments` begin with the program's name.
bool IsDesktopCall(const QStringList& arguments);

// The request of a command line (arguments begin with the program's name); nothing when the
// arguments are wrong.
std::optional<TCliRequest> ParseArguments(const QStringList& arguments);

// The help text, printed by --help and, on standard error, after wrong arguments.
extern const char* const kCliUsage;

// Writes a PDF of the results by the program's write rules; supplied by the windows' library,
// which needs a QGuiApplication.
using TPdfWriter = std::function<bool(const TResults&, const TResultLimits&, const std::string& title,
                                      const QString& path, QString* error, const TWriteRules& rules)>;

// How a call with several projects calculates them: the checked ones as the jobs of shared job
// files, up to JobsPerFile jobs a file, with Engines engine runs at once (0: one per core).
struct TBatchSettings {
    int Engines = 0;
    int JobsPerFile = 16;
    std::string Engine;  // a program run instead of the carried engine (tests); empty: the engine
};

// The --calc command: every project calculated, written and reported in its turn; the exit
// status is the worst of them.
int RunCalculations(const std::vector<TCliProject>& projects, const TPdfWriter& pdf,
                    const TBatchSettings& settings = {});

// Runs a request other than Desktop: messages go to standard error (in Russian), outputs to
// their files or standard output. Returns the exit status.
int RunRequest(const TCliRequest& request, const TPdfWriter& pdf);

// What the program hands the windows' module: its parsed request. The module shares the
// program's core, so it notes the same signals through the same state.
struct TModuleCall {
    static constexpr int kVersion = 2;
    int Version = kVersion;
    int* Argc = nullptr;
    char** Argv = nullptr;
    const TCliRequest* Request = nullptr;
};
// The module's one entry, named so for dlsym.
using TModuleEntry = int (*)(const TModuleCall*);
inline constexpr const char* kModuleEntryName = "q04_run";

}  // namespace q04::editor
