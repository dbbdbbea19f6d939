#include "editor/qxcalccli.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "editor/qxdata.h"
#include "editor/qxexport.h"
#include "editor/qxoutput.h"
#include "refdata/qxreg.h"

namespace q04::editor {

const char* const kCliUsage =
    "Quorvex04: design of 0.38 kV overhead networks.\n"
    "\n"
    "Usage: Quorvex04 --calc <project.q04> [--out <file>] [--xlsx <file>] [--pdf <file>] [--json <file>]\n"
    "                 [--calc <project2.q04> [...]]\n"
    "  Calculates each project with netcalc04 and writes the engine's output, as UTF-8, to\n"
    "  standard output or to --out; --xlsx, --pdf and --json write the results as a workbook,\n"
    "  a PDF (summary, tables, voltage and short-circuit plots, network diagram) and JSON.\n"
    "  The options after a --calc belong to that project.\n"
    "\n"
    "  After each output a summary line lists the engine's diagnostics; when node numbers had\n"
    "  to be renumbered for the engine, a table before it maps them back to lines and nodes.\n"
    "\n"
    "       Quorvex04 --import <job.txt> --out <project.q04> [--job <n>]\n"
    "  Imports job n (default 1) of a job file into a new project file.\n"
    "       Quorvex04 --export-job <project.q04> --out <job.txt>\n"
    "  Writes the job the calculation would give the engine.\n"
    "       Quorvex04 --compare <A.q04> <B.q04> [--xlsx <file>] [--json <file>]\n"
    "  Calculates both projects and prints what changed from A to B.\n"
    "       Quorvex04 --help | --version\n"
    "\n"
    "       Quorvex04 [<project.q04>]\n"
    "  Opens the desktop window, with the project when one is given.\n"
    "\n"
    "Exit status, the worst of all projects: 0 the report was produced; 6 the engine ran but a\n"
    "blocking diagnostic left no report; 4 the project failed a check; 3 project unreadable;\n"
    "1 the engine failed, its output is damaged, or a file could not be written; 5 the work\n"
    "directory, the engine files or the job could not be written; 2 usage.\n"
    "--import: 0 written; 1 the project could not be written; 2 usage; 3 the job file cannot be\n"
    "read; 4 the job was refused (the reason is printed); 5 the engine's files could not be written.\n"
    "--export-job: 0 written; 1 the job could not be written; 2 usage; 3 project unreadable;\n"
    "4 the project failed a check.\n";

namespace {

using namespace cli;

void printError(const QString& text) { std::fprintf(stderr, "Quorvex04: %s\n", text.toUtf8().constData()); }
void printError(const QString& project, const QString& text) {
    std::fprintf(stderr, "Quorvex04: %s: %s\n", project.toUtf8().constData(), text.toUtf8().constData());
}
QString fromCp1251(const std::string& text) { return QString::fromStdString(decode(text, CodePage::Cp1251)); }

bool writeBytes(const QByteArray& bytes, const QString& path, const QString& project) {
    if (path.isEmpty()) {
        std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        return std::fflush(stdout) == 0;
    }
    // Never over the project; a device or FIFO is written in place, a regular file atomically.
    QString error;
    if (WriteOutputFile(bytes.toStdString(), path, project, &error)) return true;
    printError(project, error);
    return false;
}

// What follows the engine's output: the node table when nodes were renumbered, then one line
// with the diagnostics the engine reported.
std::string summaryOf(const TCalcResult& result) {
    std::string text;
    auto utf8 = [](const std::string& cp1251Text) { return decode(cp1251Text, CodePage::Cp1251); };
    if (result.Nodes.Renumbered) {
        text += "\nУзлы расчёта: номер в отчёте = линия, узел\n";
        for (const auto& e : result.Nodes.Entries)
            text += "  " + std::to_string(e.EngineNode) + " = линия " + std::to_string(e.LineNumb) + ", узел " +
                    std::to_string(e.UserNode) + "\n";
    }
    std::vector<std::string> found;
    if (result.NetworkBroken) found.push_back(utf8(refdata::NetworkBrokenKey()));
    for (const int key : result.Diagnostics)
        found.push_back(utf8(refdata::EngineDiagnosticKeys()[static_cast<std::size_t>(key)]));
    for (const std::string& stop : result.EngineStops) found.push_back(utf8(stop));
    text += result.ReportWritten ? "Итог: отчёт получен; диагностика: " : "Итог: отчёт не получен; диагностика: ";
    if (found.empty()) text += "нет";
    for (std::size_t i = 0; i < found.size(); ++i) text += (i ? "; " : "") + found[i];
    return text + "\n";
}

int statusOf(const TCalcResult& result) {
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

int calculate(const TCliProject& args, const refdata::TMainReg& reg, bool extracted, const TPdfWriter& pdf) {
    const QString name = args.Project;
    TQuorv04_Project project;
    std::string error;
    if (!project.LoadFromFile(args.Project, &error)) {
        printError(name, QString::fromStdString(error));
        return kProjectUnreadable;
    }
    const TCalcResult result = RunCalculation(project, CalcSetupOf(reg, extracted));
    if (!result.Message.empty()) printError(name, fromCp1251(result.Message));
    int status = statusOf(result);
    if (!result.Output.empty()) {
        std::string text = decode(result.Output, CodePage::Cp1251);
        text += summaryOf(result);
        if (!writeBytes(QByteArray::fromStdString(text), args.Out, name)) {
            // The report is not lost: it goes to standard output, the error to standard error.
            if (!args.Out.isEmpty()) writeBytes(QByteArray::fromStdString(text), QString(), name);
            status = CliWorst(status, kEngineFailed);
        }
    }
    const bool exports = !args.Xlsx.isEmpty() || !args.Pdf.isEmpty() || !args.Json.isEmpty();
    if (!exports || result.Outcome != TCalcOutcome::Finished) {
        if (exports && result.Outcome != TCalcOutcome::Finished) printError(name, QStringLiteral("no results to export"));
        return exports ? CliWorst(status, kEngineFailed) : status;
    }
    const TResultsOrigin origin = OriginOf(project, result.Nodes);
    const TReadResult read = ReadResults(result.Output, &origin);
    if (!read.Results) {
        printError(name, QString::fromStdString(read.Error));
        return CliWorst(status, kEngineFailed);
    }
    const TResultLimits limits = LimitsOf(project, result.Nodes);
    const std::string title = QFileInfo(name).completeBaseName().toStdString();
    if (!args.Json.isEmpty() && !writeBytes(ResultsJson(*read.Results, limits, title), args.Json, name))
        status = CliWorst(status, kEngineFailed);
    if (!args.Xlsx.isEmpty() &&
        !WriteXlsx(ResultTables(*read.Results, limits), QFile::encodeName(args.Xlsx).toStdString(), &error)) {
        printError(name, QString::fromStdString(error));
        status = CliWorst(status, kEngineFailed);
    }
    if (!args.Pdf.isEmpty()) {
        if (!pdf) {
            printError(name, QStringLiteral("PDF export is not available"));
            status = CliWorst(status, kEngineFailed);
        } else if (!pdf(*read.Results, limits, title, QFile::encodeName(args.Pdf).toStdString(), &error)) {
            printError(name, QString::fromStdString(error));
            status = CliWorst(status, kEngineFailed);
        }
    }
    return status;
}

const char* statusText(int status) {
    switch (status) {
        case kDone: return "report produced";
        case kNoReport: return "no report (blocking diagnostic)";
        case kCheckFailed: return "project check failed";
        case kProjectUnreadable: return "project unreadable";
        case kEngineFailed: return "failed";
        case kNotPrepared: return "not prepared";
    }
    return "failed";
}

}  // namespace

int CliWorst(int a, int b) {
    static constexpr int order[] = {kDone, kNoReport, kCheckFailed, kProjectUnreadable, kEngineFailed, kNotPrepared, kUsage};
    auto rank = [](int s) {
        for (int i = 0; i < static_cast<int>(std::size(order)); ++i)
            if (order[i] == s) return i;
        return static_cast<int>(std::size(order));
    };
    return rank(a) >= rank(b) ? a : b;
}

int CliStatus(const TCalcResult& result) { return statusOf(result); }

bool IsCliCall(const QStringList& arguments) { return arguments.contains(QStringLiteral("--calc")); }

std::optional<std::vector<TCliProject>> ParseCliArguments(const QStringList& args) {
    std::vector<TCliProject> projects;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (i + 1 >= args.size()) return std::nullopt;
        const QString& value = args[++i];
        if (arg == "--calc") {
            projects.push_back({value, {}, {}, {}, {}});
            continue;
        }
        if (projects.empty()) return std::nullopt;
        QString* slot = arg == "--out" ? &projects.back().Out
                        : arg == "--xlsx" ? &projects.back().Xlsx
                        : arg == "--pdf"  ? &projects.back().Pdf
                        : arg == "--json" ? &projects.back().Json
                                          : nullptr;
        if (!slot || !slot->isEmpty()) return std::nullopt;
        *slot = value;
    }
    if (projects.empty()) return std::nullopt;
    return projects;
}

int RunCli(const std::vector<TCliProject>& projects, const TPdfWriter& pdf) {
    // One private work directory (mode 0700) for the whole call: the engine files are written
    // once and removed at the end.
    refdata::TMainReg reg;
    if (reg.WorkDir().empty()) {
        printError(QStringLiteral("cannot create a private work directory in the temporary directory"));
        return kNotPrepared;
    }
    QString extractError;
    const bool extracted = reg.EngineFiles().ExtractAll(&extractError);
    if (!extracted) printError(extractError);
    int worst = kDone;
    for (const TCliProject& p : projects) {
        const int status = calculate(p, reg, extracted, pdf);
        if (projects.size() > 1)
            std::fprintf(stderr, "Quorvex04: %s: %s (%d)\n", p.Project.toUtf8().constData(), statusText(status), status);
        worst = CliWorst(worst, status);
    }
    return worst;
}

}  // namespace q04::editor
