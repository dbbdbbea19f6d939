/*
 * Wraps the shared project rules for the calculation command. CheckProjectAt runs ProjectProblem
 * against the carried reference files and turns the result into Qt text with the line and section
 * positions; CheckProject keeps only the message. PrepareCalculation does what comes before the
 * engine, in a fixed order: checks, node numbering, the engine files' presence, the job written,
 * the old output removed, the name lines noted. Each step that fails sets Outcome and Message and
 * stops there. RunCalculation hands the whole run to a TCalcJob.
 */
#include "editor/qxcalc.h"

#include <QFile>

#include "common/messages.h"
#include "editor/qxcalcasync.h"
#include "editor/qxjobcheck.h"
#include "editor/qxsignals.h"
#include "refdata/qxreg.h"

namespace q04::editor {
namespace {

// On failure the error text of WriteJobFile replaces *message; on success *message is left as it
// was.
bool writeJob(const std::string& text, const std::string& jobPath, QString* message) {
    std::string error;
    if (WriteJobFile(text, jobPath, &error)) return true;
    *message = QString::fromStdString(error);
    return false;
}

}  // namespace

std::optional<TCheckFailure> CheckProjectAt(const TQuorv04_Project& p) {
    auto problem = ProjectProblem(p, CarriedReferences());
    if (!problem) return std::nullopt;
    return TCheckFailure{QString::fromStdString(problem->Message), problem->Line, problem->Parcel};
}

std::optional<QString> CheckProject(const TQuorv04_Project& p) {
    if (auto failed = CheckProjectAt(p)) return std::move(failed->Message);
    return std::nullopt;
}

QString TooManyNodesMessage() { return QString::fromStdString(TooManyNodesText()); }

TCalcSetup CalcSetupOf(const refdata::TMainReg& reg, bool engineFilesOnDisk) {
    TCalcSetup setup;
    setup.WorkDir = reg.WorkDir();
    setup.JobPath = reg.JobPath();
    setup.OutputPath = reg.OutputPath();
    setup.EnginePath = reg.EnginePath();
    setup.EngineFilesOnDisk = engineFilesOnDisk;
    // The flag is process-wide, so a termination signal to the program ends a running engine
    // through this callback.
    setup.Cancelled = [] { return TerminationRequested() != 0; };
    return setup;
}

void FindDiagnostics(TCalcResult& result) { FindDiagnostics(result, result.Output); }

// Runs after the engine ended normally. Without a report, each stop record is decoded from
// Windows-1251 and appended on its own line; any message already there stays first.
void FinishEndedRun(TCalcResult& r) {
    r.Outcome = TCalcOutcome::Finished;
    if (r.ReportWritten) return;
    for (const std::string& stop : r.EngineStops)
        r.Message += (r.Message.isEmpty() ? QString() : QStringLiteral("\n")) + FromCp1251(stop);
}

// Until a check or the numbering passes, and until the engine files are present, nothing is
// written to disk. A failed write of the job leaves the old output in place, since it is removed
// only after the job is written.
bool PrepareCalculation(const TQuorv04_Project& project, const TCalcSetup& setup, TCalcResult& result) {
    if (auto failed = CheckProject(project)) {
        result.Outcome = TCalcOutcome::CheckFailed;
        result.Message = *failed;
        return false;
    }
    const std::optional<TNodeMap> nodes = NodeNumbering(project);
    if (!nodes) {
        result.Outcome = TCalcOutcome::CheckFailed;
        result.Message = TooManyNodesMessage();
        return false;
    }
    result.Nodes = *nodes;
    if (!setup.EngineFilesOnDisk) {
        result.Outcome = TCalcOutcome::EngineNotReady;
        result.Message = QStringLiteral("Файлы расчётной программы не записаны в каталог %1").arg(ShownPath(PathOfName(setup.WorkDir)));
        return false;
    }
    if (!writeJob(JobText(project), setup.JobPath, &result.Message)) {
        result.Outcome = TCalcOutcome::JobNotWritten;
        return false;
    }
    // An output left by an earlier run must never be taken for this run's.
    QFile::remove(PathOfName(setup.OutputPath));
    // The name lines the engine echoes: its diagnostics are looked for only after them.
    result.NameLines = JobNameLines(project.Name);
    return true;
}

TCalcResult RunCalculation(const TQuorv04_Project& project, const TCalcSetup& setup) {
    TCalcJob job;
    return job.Run(project, setup);
}

}  // namespace q04::editor
