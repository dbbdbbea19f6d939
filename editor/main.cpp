// Quorvex04: for now the calculation command from the command line; the desktop windows come
// later. Each run works in its own private work directory.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "editor/qxdata.h"
#include "editor/qxoutput.h"
#include "editor/qxsignals.h"
#include "refdata/qxreg.h"

namespace {

// Exit statuses.
constexpr int kDone = 0;             // the engine ran and ended normally
constexpr int kEngineFailed = 1;     // the engine failed, timed out or left no output; --out failed
constexpr int kUsage = 2;            // no calculation asked for, or bad arguments
constexpr int kProjectUnreadable = 3;
constexpr int kCheckFailed = 4;      // the project failed a check of the calculation command
constexpr int kNotPrepared = 5;      // work directory, engine files or job file not written
constexpr int kNoReport = 6;         // the engine ran, but a blocking diagnostic left no report

const char* const kUsageText =
    "Quorvex04: design of 0.38 kV overhead networks.\n"
    "\n"
    "Usage: Quorvex04 --calc <project.q04> [--out <file>]\n"
    "  Calculates the project with netcalc04 and writes the engine's output, as UTF-8,\n"
    "  to standard output or to <file>.\n"
    "\n"
    "The desktop windows are not part of this version yet.\n"
    "\n"
    "  The last line is a summary of the engine's diagnostics; when node numbers had to be\n"
    "  renumbered for the engine, a table before it maps them back to lines and nodes.\n"
    "\n"
    "Exit status: 0 the report was produced; 1 the engine failed, or its output could not be\n"
    "written; 2 usage; 3 project unreadable; 4 the project failed a check; 5 the work\n"
    "directory, the engine files or the job could not be written; 6 the engine ran but a\n"
    "blocking diagnostic left no report.\n";

struct Arguments {
    QString project;
    QString out;  // empty: standard output
};

void printError(const QString& text) { std::fprintf(stderr, "Quorvex04: %s\n", text.toUtf8().constData()); }

QString fromCp1251(const std::string& text) { return QString::fromStdString(q04::decode(text, q04::CodePage::Cp1251)); }

std::optional<Arguments> parseArguments(const QStringList& args) {
    Arguments parsed;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if ((arg == "--calc" || arg == "--out") && i + 1 < args.size()) {
            (arg == "--calc" ? parsed.project : parsed.out) = args[++i];
            continue;
        }
        return std::nullopt;
    }
    if (parsed.project.isEmpty()) return std::nullopt;
    return parsed;
}

// To `path` (never over the project; a device or FIFO in place), or standard output; when the
// file cannot be written the text goes to standard output all the same.
bool writeOutput(const std::string& utf8, const QString& path, const QString& project) {
    QString error;
    if (!path.isEmpty() && q04::editor::WriteOutputFile(utf8, path, project, &error)) return true;
    if (!path.isEmpty()) printError(error);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    return std::fflush(stdout) == 0 && path.isEmpty();
}

// What follows the engine's output: the node table when nodes were renumbered, then one line
// with the diagnostics the engine reported.
std::string summaryOf(const q04::editor::TCalcResult& result) {
    std::string text;
    auto utf8 = [](const std::string& cp1251) { return q04::decode(cp1251, q04::CodePage::Cp1251); };
    if (result.Nodes.Renumbered) {
        text += "\nУзлы расчёта: номер в отчёте = линия, узел\n";
        for (const auto& e : result.Nodes.Entries)
            text += "  " + std::to_string(e.EngineNode) + " = линия " + std::to_string(e.LineNumb) + ", узел " +
                    std::to_string(e.UserNode) + "\n";
    }
    std::vector<std::string> found;
    if (result.NetworkBroken) found.push_back(utf8(q04::refdata::NetworkBrokenKey()));
    for (const int key : result.Diagnostics) found.push_back(utf8(q04::refdata::EngineDiagnosticKeys()[static_cast<size_t>(key)]));
    for (const std::string& stop : result.EngineStops) found.push_back(utf8(stop));
    text += result.ReportWritten ? "Итог: отчёт получен; диагностика: " : "Итог: отчёт не получен; диагностика: ";
    if (found.empty()) text += "нет";
    for (size_t i = 0; i < found.size(); ++i) text += (i ? "; " : "") + found[i];
    return text + "\n";
}

int calculate(const Arguments& args) {
    q04::editor::TQuorv04_Project project;
    std::string error;
    if (!project.LoadFromFile(args.project, &error)) {
        printError(QString::fromStdString(error));
        return kProjectUnreadable;
    }
    // The registry works in a private directory of its own (mode 0700), removed at the end.
    q04::refdata::TMainReg reg;
    if (reg.WorkDir().empty()) {
        printError(QStringLiteral("cannot create a private work directory in the temporary directory"));
        return kNotPrepared;
    }
    QString extractError;
    const bool extracted = reg.EngineFiles().ExtractAll(&extractError);
    if (!extracted) printError(extractError);

    const q04::editor::TCalcResult result = q04::editor::RunCalculation(project, q04::editor::CalcSetupOf(reg, extracted));
    if (!result.Message.empty()) printError(fromCp1251(result.Message));
    if (!result.Output.empty()) {
        std::string text = q04::decode(result.Output, q04::CodePage::Cp1251);
        text += summaryOf(result);
        if (!writeOutput(text, args.out, args.project)) return kEngineFailed;
    }

    using q04::editor::TCalcOutcome;
    switch (result.Outcome) {
        case TCalcOutcome::Finished: return result.ReportWritten ? kDone : kNoReport;
        case TCalcOutcome::CheckFailed: return kCheckFailed;
        case TCalcOutcome::EngineNotReady:
        case TCalcOutcome::JobNotWritten: return kNotPrepared;
        case TCalcOutcome::EngineNotStarted:
        case TCalcOutcome::EngineTimedOut:
        case TCalcOutcome::EngineCrashed:
        case TCalcOutcome::EngineFailed:
        case TCalcOutcome::OutputUnreadable:
        case TCalcOutcome::Interrupted: return kEngineFailed;
    }
    return kEngineFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
    q04::editor::InstallTerminationHandlers();
    QCoreApplication app(argc, argv);
    const std::optional<Arguments> args = parseArguments(QCoreApplication::arguments());
    if (!args) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    return q04::editor::FinishTermination(calculate(*args));
}
