// Quorvex04: for now the calculation command from the command line; the desktop windows come
// later. Each run works in its own private work directory.
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <string>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "editor/qxdata.h"
#include "refdata/qxreg.h"

namespace {

// Exit statuses.
constexpr int kDone = 0;             // the engine ran and ended normally
constexpr int kEngineFailed = 1;     // the engine failed, timed out or left no output
constexpr int kUsage = 2;            // no calculation asked for, or bad arguments
constexpr int kProjectUnreadable = 3;
constexpr int kCheckFailed = 4;      // the project failed a check of the calculation command
constexpr int kNotPrepared = 5;      // work directory, engine files or job file not written

const char* const kUsageText =
    "Quorvex04: design of 0.38 kV overhead networks.\n"
    "\n"
    "Usage: Quorvex04 --calc <project.q04> [--out <file>]\n"
    "  Calculates the project with netcalc04 and writes the engine's output, as UTF-8,\n"
    "  to standard output or to <file>.\n"
    "\n"
    "The desktop windows are not part of this version yet.\n"
    "\n"
    "Exit status: 0 calculated, 1 the engine failed, 2 usage, 3 project unreadable,\n"
    "4 the project failed a check, 5 the work directory, engine files or job not written.\n";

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

bool writeOutput(const std::string& utf8, const QString& path) {
    if (path.isEmpty()) {
        std::fwrite(utf8.data(), 1, utf8.size(), stdout);
        return std::fflush(stdout) == 0;
    }
    QSaveFile file(path);
    const auto size = static_cast<qint64>(utf8.size());
    if (file.open(QIODevice::WriteOnly) && file.write(utf8.data(), size) == size && file.commit()) return true;
    printError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return false;
}

int calculate(const Arguments& args) {
    q04::editor::TQuorv04_Project project;
    std::string error;
    if (!project.LoadFromFile(args.project, &error)) {
        printError(QString::fromStdString(error));
        return kProjectUnreadable;
    }
    // A private directory (mode 0700) per run: nothing of another user's in the shared
    // temporary directory is read, run or overwritten.
    QTemporaryDir workDir;
    if (!workDir.isValid()) {
        printError(QStringLiteral("cannot create a work directory: %1").arg(workDir.errorString()));
        return kNotPrepared;
    }
    q04::refdata::TMainReg reg;
    reg.SetWorkDir(QFile::encodeName(workDir.path()).toStdString());
    QString extractError;
    const bool extracted = reg.EngineFiles().ExtractAll(&extractError);
    if (!extracted) printError(extractError);

    const q04::editor::TCalcResult result = q04::editor::RunCalculation(project, q04::editor::CalcSetupOf(reg, extracted));
    if (!result.Output.empty() && !writeOutput(q04::decode(result.Output, q04::CodePage::Cp1251), args.out))
        return kEngineFailed;
    if (!result.Message.empty()) printError(fromCp1251(result.Message));
    // The engine's diagnostics, so that a script sees them without reading the report.
    const QString note = QString::fromUtf8("диагностика расчёта: ");
    if (result.NetworkBroken) printError(note + fromCp1251(q04::refdata::NetworkBrokenKey()));
    for (const int key : result.Diagnostics) printError(note + fromCp1251(q04::refdata::EngineDiagnosticKeys()[key]));

    using q04::editor::TCalcOutcome;
    switch (result.Outcome) {
        case TCalcOutcome::Finished: return kDone;
        case TCalcOutcome::CheckFailed: return kCheckFailed;
        case TCalcOutcome::EngineNotReady:
        case TCalcOutcome::JobNotWritten: return kNotPrepared;
        case TCalcOutcome::EngineNotStarted:
        case TCalcOutcome::EngineTimedOut:
        case TCalcOutcome::EngineCrashed:
        case TCalcOutcome::EngineFailed:
        case TCalcOutcome::OutputUnreadable: return kEngineFailed;
    }
    return kEngineFailed;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const std::optional<Arguments> args = parseArguments(QCoreApplication::arguments());
    if (!args) {
        std::fputs(kUsageText, stderr);
        return kUsage;
    }
    return calculate(*args);
}
