#include "editor/qxcalccli.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#include "common/codepage.h"
#include "common/messages.h"
#include "editor/qxcalc.h"
#include "editor/qxcalcasync.h"
#include "editor/qxdata.h"
#include "editor/qxdrawing.h"
#include "editor/qxdxf.h"
#include "editor/qxexport.h"
#include "editor/qximport.h"
#include "refdata/enginecache.h"
#include "refdata/qxreg.h"

namespace q04::editor {

const char* const kCliUsage =
    "Quorvex04: расчёт сетей 0,38 кВ на потери напряжения и токи короткого замыкания.\n"
    "\n"
    "Запуск: Quorvex04 --calc <проект.q04> [--out <файл>] [--xlsx <файл>] [--pdf <файл>] [--json <файл>]\n"
    "                  [--dxf <файл>] [--calc <проект2.q04> [...]]\n"
    "  Рассчитывает каждый проект программой netcalc04 и пишет её вывод (UTF-8) на стандартный\n"
    "  вывод или в --out; --xlsx, --pdf и --json пишут результаты как книгу Excel, как PDF\n"
    "  (сводка, таблицы, графики потерь напряжения и токов КЗ, схема сети) и как JSON.\n"
    "  --dxf пишет однолинейную схему сети с основной надписью как чертёж DXF.\n"
    "  Параметры после --calc относятся к этому проекту.\n"
    "\n"
    "  После каждого вывода строка итога перечисляет диагностику расчёта; если узлы пришлось\n"
    "  перенумеровать для расчётной программы, перед ней таблица связывает их с линиями и узлами.\n"
    "\n"
    "       Quorvex04 --import <задание.txt> --out <проект.q04> [--job <n>]\n"
    "  Переносит задание n (по умолчанию 1) файла заданий в новый файл проекта.\n"
    "       Quorvex04 --export-job <проект.q04> --out <задание.txt>\n"
    "  Пишет задание, которое расчёт дал бы расчётной программе.\n"
    "       Quorvex04 --compare <A.q04> <B.q04> [--xlsx <файл>] [--json <файл>]\n"
    "  Рассчитывает оба проекта и выводит, что изменилось от варианта А к варианту Б.\n"
    "       Quorvex04 --help | --version\n"
    "\n"
    "       Quorvex04 [<проект.q04>]\n"
    "  Открывает окно программы, с проектом, если он указан.\n"
    "\n"
    "Код завершения, худший по всем проектам: 0 отчёт получен; 6 расчёт выполнен, но блокирующая\n"
    "диагностика не дала отчёта; 4 проект не прошёл проверку; 3 проект не читается; 1 расчётная\n"
    "программа завершилась с ошибкой, её вывод повреждён или файл не записан; 5 не записаны\n"
    "рабочий каталог, файлы расчётной программы или задание; 2 неверные параметры.\n"
    "--import: 0 записан; 1 проект не записан; 2 неверные параметры; 3 файл заданий не читается;\n"
    "4 задание отвергнуто (причина выводится); 5 не записаны файлы расчётной программы.\n"
    "--export-job: 0 записано; 1 задание не записано; 2 неверные параметры; 3 проект не читается;\n"
    "4 проект не прошёл проверку.\n";

namespace {

using namespace cli;

// ---- the command line: a table of commands and of the options each takes ----------------------

struct TCommandDef {
    const char* Name;
    TCommand Command;
    bool Repeats;  // may come again, each time with an input of its own
};

constexpr TCommandDef kCommands[] = {
    {"--calc", TCommand::Calc, true},
    {"--import", TCommand::Import, false},
    {"--export-job", TCommand::ExportJob, false},
};

constexpr unsigned bit(TCommand c) { return 1u << static_cast<unsigned>(c); }

struct TOptionDef {
    const char* Name;
    QString TCliProject::*Slot;  // nullptr: --job, a number
    unsigned Commands;           // the commands that take it (bit per command)
};

const TOptionDef kOptions[] = {
    {"--out", &TCliProject::Out, bit(TCommand::Calc) | bit(TCommand::Import) | bit(TCommand::ExportJob)},
    {"--xlsx", &TCliProject::Xlsx, bit(TCommand::Calc)},
    {"--pdf", &TCliProject::Pdf, bit(TCommand::Calc)},
    {"--json", &TCliProject::Json, bit(TCommand::Calc)},
    {"--dxf", &TCliProject::Dxf, bit(TCommand::Calc)},
    {"--job", nullptr, bit(TCommand::Import)},
};

template <typename Def, std::size_t N>
const Def* lookup(const Def (&table)[N], const QString& name) {
    for (const Def& d : table)
        if (name == QLatin1String(d.Name)) return &d;
    return nullptr;
}

// ---- the calculation ---------------------------------------------------------------------------

void printError(const QString& project, const QString& text) { PrintError(project + QStringLiteral(": ") + text); }

// The engine's output (UTF-8) to standard output or to its file, never over the project.
bool writeOutput(const QByteArray& bytes, const QString& path, const QString& project) {
    if (path.isEmpty()) {
        std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stdout);
        return std::fflush(stdout) == 0;
    }
    QString error;
    if (WriteFileSafely(path, bytes, &error, {{project}})) return true;
    PrintError(error);
    return false;
}

// What follows the engine's output: the node table when nodes were renumbered, then one line
// with how the run ended and the diagnostics the engine reported.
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
    if (result.Outcome != TCalcOutcome::Finished)
        text += "Итог: расчёт не завершён, отчёт неполон и не может быть использован; диагностика: ";
    else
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
    const TWriteRules rules{{args.Project}};
    // Outputs that can never be written are refused before the calculation.
    for (const QString* out : {&args.Out, &args.Xlsx, &args.Pdf, &args.Json}) {
        QString error;
        if (!out->isEmpty() && !MayWriteFile(*out, &error, rules)) {
            PrintError(error);
            return kEngineFailed;
        }
    }
    TQuorv04_Project project;
    QString loadError;
    if (!project.LoadFromFile(args.Project, &loadError)) {
        PrintError(loadError);
        return kProjectUnreadable;
    }
    const TCalcResult result = RunCalculation(project, CalcSetupOf(reg, extracted));
    if (!result.Message.isEmpty()) printError(name, result.Message);
    int status = statusOf(result);
    if (!result.Output.empty()) {
        std::string text = decode(result.Output, CodePage::Cp1251);
        text += summaryOf(result);
        if (!writeOutput(QByteArray::fromStdString(text), args.Out, name)) {
            // The report is not lost: it goes to standard output, the error to standard error.
            if (!args.Out.isEmpty()) writeOutput(QByteArray::fromStdString(text), QString(), name);
            status = CliWorst(status, kEngineFailed);
        }
    }
    // Asked to end (while the output waited for its reader, say): nothing more is made.
    if (TerminationRequested()) return CliWorst(status, kEngineFailed);
    const bool exports = !args.Xlsx.isEmpty() || !args.Pdf.isEmpty() || !args.Json.isEmpty() || !args.Dxf.isEmpty();
    if (!exports || result.Outcome != TCalcOutcome::Finished) {
        if (exports && result.Outcome != TCalcOutcome::Finished) printError(name, QStringLiteral("нет результатов для экспорта"));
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
    QString error;
    if (!args.Json.isEmpty() && !WriteFileSafely(args.Json, ResultsJson(*read.Results, limits, title), &error, rules)) {
        PrintError(error);
        status = CliWorst(status, kEngineFailed);
    }
    if (!args.Xlsx.isEmpty() && !WriteXlsx(ResultTables(*read.Results, limits), args.Xlsx, &error, rules)) {
        PrintError(error);
        status = CliWorst(status, kEngineFailed);
    }
    if (!args.Dxf.isEmpty()) {
        const TDrawing drawing = BuildNetworkDrawing(*read.Results, limits, DrawingTitleOf(project, title));
        std::string dxfError;
        const std::optional<std::string> dxf = DxfBytes(drawing, &dxfError);
        if (!dxf) PrintError(QStringLiteral("%1: %2").arg(name, QString::fromStdString(dxfError)));
        if (!dxf || !WriteFileSafely(args.Dxf, QByteArray::fromStdString(*dxf), &error, rules)) {
            if (dxf) PrintError(error);
            status = CliWorst(status, kEngineFailed);
        }
    }
    if (!args.Pdf.isEmpty()) {
        if (!pdf) {
            printError(name, QStringLiteral("PDF не может быть построен: нет библиотеки окон"));
            status = CliWorst(status, kEngineFailed);
        } else if (!pdf(*read.Results, limits, title, args.Pdf, &error, rules)) {
            PrintError(error);
            status = CliWorst(status, kEngineFailed);
        }
    }
    return status;
}

QString statusText(int status) {
    switch (status) {
        case kDone: return QStringLiteral("отчёт получен");
        case kNoReport: return QStringLiteral("отчёта нет (блокирующая диагностика)");
        case kCheckFailed: return QStringLiteral("проект не прошёл проверку");
        case kProjectUnreadable: return QStringLiteral("проект не читается");
        case kNotPrepared: return QStringLiteral("расчёт не подготовлен");
    }
    return QStringLiteral("ошибка");
}

int runCalculations(const std::vector<TCliProject>& projects, const TPdfWriter& pdf) {
    // One private work directory (mode 0700) for the whole call: the engine files are written
    // once and removed at the end.
    refdata::TMainReg reg;
    if (reg.WorkDir().empty()) {
        PrintError(QStringLiteral("Не удаётся создать рабочий каталог во временном каталоге"));
        return kNotPrepared;
    }
    QString extractError;
    const bool extracted = refdata::PlaceEngineFiles(reg, &extractError);  // links to the per-user cache
    if (!extracted) PrintError(extractError);
    int worst = kDone;
    for (const TCliProject& p : projects) {
        if (TerminationRequested()) break;
        const int status = calculate(p, reg, extracted, pdf);
        if (projects.size() > 1) printError(p.Project, QStringLiteral("%1 (%2)").arg(statusText(status)).arg(status));
        worst = CliWorst(worst, status);
    }
    return worst;
}

TCliProject projectOf(const QString& input) {
    TCliProject p;
    p.Project = input;
    return p;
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

bool TCliRequest::NeedsPainting() const {
    for (const TCliProject& p : Projects)
        if (!p.Pdf.isEmpty()) return true;
    return false;
}

int CliStatus(const TCalcResult& result) { return statusOf(result);
}

bool IsDesktopCall(const QStringList& arguments) {
    return arguments.size() <= 1 || (arguments.size() == 2 && !arguments[1].startsWith(QStringLiteral("--")));
}

std::optional<TCliRequest> ParseArguments(const QStringList& arguments) {
    TCliRequest request;
    if (IsDesktopCall(arguments)) {
        if (arguments.size() == 2) request.Projects.push_back(projectOf(arguments[1]));
        return request;
    }
    const QStringList args = arguments.mid(1);
    if (args.size() == 1 && args[0] == QLatin1String("--help")) return TCliRequest{TCommand::Help, {}};
    if (args.size() == 1 && args[0] == QLatin1String("--version")) return TCliRequest{TCommand::Version, {}};
    const TCommandDef* command = lookup(kCommands, args[0]);
    if (!command) return std::nullopt;
    request.Command = command->Command;
    std::vector<bool> jobGiven;
    for (qsizetype i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return std::nullopt;
        const QString& value = args[i + 1];
        if (const TCommandDef* again = lookup(kCommands, args[i])) {
            if (again != command || (!command->Repeats && !request.Projects.empty())) return std::nullopt;
            if (value.isEmpty() || value.startsWith(QStringLiteral("--"))) return std::nullopt;
            request.Projects.push_back(projectOf(value));
            jobGiven.push_back(false);
            continue;
        }
        const TOptionDef* option = lookup(kOptions, args[i]);
        if (!option || !(option->Commands & bit(command->Command))) return std::nullopt;
        TCliProject& p = request.Projects.back();
        if (!option->Slot) {
            bool ok = false;
            p.Job = value.toInt(&ok);
            if (!ok || p.Job < 1 || jobGiven.back()) return std::nullopt;
            jobGiven.back() = true;
            continue;
        }
        QString& slot = p.*(option->Slot);
        if (!slot.isEmpty() || value.isEmpty()) return std::nullopt;
        slot = value;
    }
    // Import and export write to a file, always named.
    if (request.Command != TCommand::Calc && request.Projects.front().Out.isEmpty()) return std::nullopt;
    return request;
}

int RunRequest(const TCliRequest& request, const TPdfWriter& pdf) {
    switch (request.Command) {
        case TCommand::Help:
            std::fputs(kCliUsage, stdout);
            return kDone;
        case TCommand::Version:
            std::printf("Quorvex04 %s\n", Q04_VERSION);
            return kDone;
        case TCommand::Import:
            return ImportCommand(request.Projects[0].Project, request.Projects[0].Out, request.Projects[0].Job);
        case TCommand::ExportJob:
            return ExportJobCommand(request.Projects[0].Project, request.Projects[0].Out);
        case TCommand::Calc:
            return runCalculations(request.Projects, pdf);
        case TCommand::Desktop:
            break;
    }
    std::fputs(kCliUsage, stderr);
    return kUsage;
}

}  // namespace q04::editor
