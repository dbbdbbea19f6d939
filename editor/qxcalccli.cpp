#include "editor/qxcalccli.h"

#include <QFileInfo>

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

#include "common/codepage.h"
#include "common/messages.h"
#include "editor/qxcalc.h"
#include "editor/qxcalcasync.h"
#include "editor/qxcalcbatch.h"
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

TCalcSetup setupOf(const refdata::TMainReg& reg, bool extracted, const TBatchSettings& settings) {
    TCalcSetup setup = CalcSetupOf(reg, extracted);
    if (!settings.Engine.empty()) setup.EnginePath = settings.Engine;
    return setup;
}

// Calculates one project and writes what it gives. `loaded`: the project already read;
// `batched`: its result from a run of several projects (the engine is not started again).
int calculate(const TCliProject& args, const refdata::TMainReg& reg, bool extracted, const TPdfWriter& pdf,
              const TBatchSettings& settings, const TQuorv04_Project* loaded = nullptr,
              const TCalcResult* batched = nullptr) {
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
    TQuorv04_Project own;
    if (!loaded) {
        QString loadError;
        if (!own.LoadFromFile(args.Project, &loadError)) {
            PrintError(loadError);
            return kProjectUnreadable;
        }
    }
    const TQuorv04_Project& project = loaded ? *loaded : own;
    const TCalcResult result = batched ? *batched : RunCalculation(project, setupOf(reg, extracted, settings));
    if (!result.Message.isEmpty()) printError(name, result.Message);
    int status = statusOf(result);
    if (!result.Output.empty()) {
        std::string text = decode(result.Output, CodePage::Cp1251);
        text += RunSummary(result, result.Nodes, result.Outcome == TCalcOutcome::Finished);
        if (!WriteRunText(text, NameOfPath(args.Out).toStdString(), NameOfPath(name).toStdString()))
            status = CliWorst(status, kEngineFailed);
    }
    // Asked to end (while the output waited for its reader, say): nothing more is made.
    if (TerminationRequested()) return CliWorst(status, kEngineFailed);
    const bool exports = !args.Xlsx.isEmpty() || !args.Pdf.isEmpty() || !args.Json.isEmpty() || !args.Dxf.isEmpty();
    if (!exports || result.Outcome != TCalcOutcome::Finished) {
        if (exports && result.Outcome != TCalcOutcome::Finished) printError(name, QStringLiteral("нет результатов для экспорта"));
        return exports ? CliWorst(status, kEngineFailed) : status;
    }
    const TResultsOrigin origin = OriginOf(project, result.Nodes);
    TReadResult read = ReadResults(result.Output, &origin);
    if (!read.Results) {
        printError(name, QString::fromStdString(read.Error));
        return CliWorst(status, kEngineFailed);
    }
    // The substation's number is the project's own; a run stopped before its report did not
    // print it.
    if (!read.Results->ReportWritten) read.Results->Substation.Number = project.NumbTP;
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

// A project of a call that may join a run of several: its outputs may be written, it reads,
// and it passes every check of the calculation command.
std::optional<TQuorv04_Project> batchable(const TCliProject& args) {
    const TWriteRules rules{{args.Project}};
    for (const QString* out : {&args.Out, &args.Xlsx, &args.Pdf, &args.Json, &args.Dxf})
        if (!out->isEmpty() && !MayWriteFile(*out, nullptr, rules)) return std::nullopt;
    TQuorv04_Project project;
    if (!project.LoadFromFile(args.Project, nullptr) || CheckProject(project) || !NodeNumbering(project))
        return std::nullopt;
    return project;
}

// The projects of a call in order, as units: a run of several projects, or one project
// calculated alone (it failed a check, or no run of several can be had).
struct TUnit {
    std::vector<std::size_t> Members;
    std::vector<std::optional<TQuorv04_Project>> Projects;  // batch: read and checked
    bool Batch = false;
    std::unique_ptr<TBatchRun> Run;
    int Slot = -1;
};

// Several projects: the checked ones go in files of up to JobsPerFile jobs, each calculated by
// one engine run, as many runs at once as there are engines (each in a work directory of its
// own); the others, and those of a run that failed, are calculated alone. Every project is
// written and reported in its turn, exactly as when it is calculated alone.
int runSeveral(const std::vector<TCliProject>& projects, const TPdfWriter& pdf, const TBatchSettings& settings,
               const refdata::TMainReg& reg, bool extracted) {
    const int engines = settings.Engines > 0 ? settings.Engines : std::max(1, QThread::idealThreadCount());
    const std::size_t perFile = static_cast<std::size_t>(std::clamp(
        std::min<int>(settings.JobsPerFile, static_cast<int>((projects.size() + engines - 1) / engines)), 1,
        kMaxJobsPerFile));
    std::vector<std::unique_ptr<refdata::TMainReg>> slotRegs(static_cast<std::size_t>(engines));
    std::vector<bool> slotPlaced(static_cast<std::size_t>(engines), false), slotBusy(slotPlaced);
    std::deque<TUnit> units;
    std::size_t next = 0;  // the first project not yet in a unit

    const auto stage = [&] {
        TUnit unit;
        while (next < projects.size() && unit.Members.size() < perFile) {
            std::optional<TQuorv04_Project> project = extracted ? batchable(projects[next]) : std::nullopt;
            if (!project) {
                if (unit.Members.empty()) unit.Members.push_back(next++);
                break;
            }
            unit.Batch = true;
            unit.Members.push_back(next++);
            unit.Projects.push_back(std::move(project));
        }
        units.push_back(std::move(unit));
    };
    // Starts the unit's run in a free work directory. False when none is free (the unit waits
    // for one) or when no run can be had (Batch cleared: its projects are calculated alone).
    const auto start = [&](TUnit& unit) {
        const auto free = std::find(slotBusy.begin(), slotBusy.end(), false);
        if (free == slotBusy.end()) return false;
        const auto slot = static_cast<std::size_t>(free - slotBusy.begin());
        if (!slotRegs[slot]) {
            slotRegs[slot] = std::make_unique<refdata::TMainReg>();
            slotPlaced[slot] = !slotRegs[slot]->WorkDir().empty() && refdata::PlaceEngineFiles(*slotRegs[slot], nullptr);
        }
        if (!slotPlaced[slot]) {
            unit.Batch = false;
            return false;
        }
        std::vector<const TQuorv04_Project*> members;
        for (const auto& p : unit.Projects) members.push_back(&*p);
        unit.Run = std::make_unique<TBatchRun>();
        if (!unit.Run->Start(members, setupOf(*slotRegs[slot], true, settings))) {
            unit.Run.reset();
            unit.Batch = false;
            return false;
        }
        slotBusy[slot] = true;
        unit.Slot = static_cast<int>(slot);
        return true;
    };

    int worst = kDone;
    const auto report = [&](std::size_t index, int status) {
        printError(projects[index].Project, QStringLiteral("%1 (%2)").arg(statusText(status)).arg(status));
        worst = CliWorst(worst, status);
    };
    while (!TerminationRequested()) {
        // Keep every engine busy: runs are started ahead of the unit being written, in order.
        for (std::size_t u = 0; u < 2 * static_cast<std::size_t>(engines) + 1; ++u) {
            if (u == units.size()) {
                if (next == projects.size()) break;
                stage();
            }
            TUnit& unit = units[u];
            if (unit.Batch && !unit.Run && !start(unit) && unit.Batch) break;  // no free engine yet
            if (std::count(slotBusy.begin(), slotBusy.end(), true) == engines) break;
        }
        if (units.empty()) break;
        TUnit unit = std::move(units.front());
        units.pop_front();
        if (!unit.Run) {
            // Alone: a project that failed a check (its messages come from the command as
            // always), or one of a run that could not be started.
            for (std::size_t i = 0; i < unit.Members.size(); ++i) {
                if (TerminationRequested()) break;
                const auto& loaded = i < unit.Projects.size() ? unit.Projects[i] : std::nullopt;
                report(unit.Members[i], calculate(projects[unit.Members[i]], reg, extracted, pdf, settings,
                                                  loaded ? &*loaded : nullptr));
            }
            continue;
        }
        bool interrupted = false;
        std::vector<std::optional<TCalcResult>> results = unit.Run->Wait(&interrupted);
        slotBusy[static_cast<std::size_t>(unit.Slot)] = false;
        for (std::size_t i = 0; i < unit.Members.size(); ++i) {
            if (TerminationRequested() && !interrupted) break;
            const TCliProject& args = projects[unit.Members[i]];
            if (interrupted) {
                TCalcResult stopped;
                stopped.Outcome = TCalcOutcome::Interrupted;
                stopped.Message = QStringLiteral("Расчёт прерван: программа завершается");
                report(unit.Members[i], calculate(args, reg, extracted, pdf, settings, &*unit.Projects[i], &stopped));
                break;
            }
            // A project whose run failed, or whose part did not come apart, is calculated alone.
            report(unit.Members[i], calculate(args, reg, extracted, pdf, settings, &*unit.Projects[i],
                                              results[i] ? &*results[i] : nullptr));
        }
        if (interrupted) break;
    }
    return TerminationRequested() ? CliWorst(worst, kEngineFailed) : worst;
}

}  // namespace

int RunCalculations(const std::vector<TCliProject>& projects, const TPdfWriter& pdf, const TBatchSettings& settings) {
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
    if (projects.size() > 1) return runSeveral(projects, pdf, settings, reg, extracted);
    int worst = kDone;
    for (const TCliProject& p : projects) {
        if (TerminationRequested()) break;
        worst = CliWorst(worst, calculate(p, reg, extracted, pdf, settings));
    }
    return worst;
}

namespace {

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
            return RunCalculations(request.Projects, pdf);
        case TCommand::Desktop:
            break;
    }
    std::fputs(kCliUsage, stderr);
    return kUsage;
}

}  // namespace q04::editor
