// The calculation from the command line:
//   Quorvex04 --calc P.q04 [--out FILE] [--xlsx FILE] [--pdf FILE] [--json FILE] [--calc P2.q04 ...]
// Every project is calculated in turn with the engine files written once for the whole call;
// each is reported, and the exit status is the worst of them.
#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/qxcalc.h"
#include "editor/qxresults.h"

namespace q04::editor {

// Exit statuses, from the best to the worst (see CliWorst).
namespace cli {
constexpr int kDone = 0;             // the engine ran and ended normally, the report was read
constexpr int kEngineFailed = 1;     // the engine failed, timed out, left a damaged output; a file not written
constexpr int kUsage = 2;            // no calculation asked for, or bad arguments
constexpr int kProjectUnreadable = 3;
constexpr int kCheckFailed = 4;      // the project failed a check of the calculation command
constexpr int kNotPrepared = 5;      // work directory, engine files or job file not written
constexpr int kNoReport = 6;         // the engine ran, but a blocking diagnostic left no report
}  // namespace cli

// The worse of two exit statuses: done < no report < check failed < project unreadable <
// engine failed < not prepared < usage.
int CliWorst(int a, int b);

struct TCliProject {
    QString Project;
    QString Out;   // the engine's output as UTF-8; empty: standard output
    QString Xlsx, Pdf, Json;
};

// The projects of a command line (arguments without the program name); nothing when the
// arguments are wrong or ask for no calculation.
std::optional<std::vector<TCliProject>> ParseCliArguments(const QStringList& arguments);

// The exit status a calculation's outcome gives.
int CliStatus(const TCalcResult& result);

// True when the arguments ask for a calculation (the program then runs without windows).
bool IsCliCall(const QStringList& arguments);

extern const char* const kCliUsage;

// Writes a PDF of the results; supplied by the windows' library, which needs a
// QGuiApplication.
using TPdfWriter = std::function<bool(const TResults&, const TResultLimits&, const std::string& title,
                                      const std::string& path, std::string* error)>;

// Runs the calculations; messages go to standard error, outputs to their files or to
// standard output. Returns the exit status.
int RunCli(const std::vector<TCliProject>& projects, const TPdfWriter& pdf);

}  // namespace q04::editor
