// The calculation command (ActCalc) without its windows: checks the project, writes it as the
// engine's job "untitled1.txt", runs netcalc04 in the work directory and reads back "outputg.DAT".
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editor/qxdata.h"
#include "editor/qxjob.h"

namespace q04::refdata {
class TMainReg;
}

namespace q04::editor {

// The first failed consistency check of the project, in the order the command makes them, as
// the Windows-1251 text shown to the user; nothing when the project may be calculated.
//   no line; a line without sections; no allowed cross-section in WMark; a line whose first
//   section does not start at node 1 (the busbar); NegProfitF < NegProfitL; then every limit
//   and range of the engine (CheckJobLimits), so that the engine never refuses the job; then the
//   existing wires against the network model's rule (CheckExistingWires).
std::optional<QString> CheckProject(const TQuorv04_Project& project);

// The same check with the place it concerns, so that the window can show it: the line's
// position in the project and the section's position in the line, -1 where none is named.
// The messages about a line or section name its number and nodes.
struct TCheckFailure {
    QString Message;
    int Line = -1;
    int Parcel = -1;
};
std::optional<TCheckFailure> CheckProjectAt(const TQuorv04_Project& project);

// Why NodeNumbering gave nothing.
QString TooManyNodesMessage();

// Where the command works, in the file system's encoding (TMainReg's paths).
struct TCalcSetup {
    std::string WorkDir;     // the engine's working directory
    std::string JobPath;     // written before the run
    std::string OutputPath;  // removed before the run, read after it
    std::string EnginePath;  // the engine program
    // The engine files were written to WorkDir (EngineFiles.ExtractAll succeeded); without
    // them nothing is written and nothing started.
    bool EngineFilesOnDisk = false;
    // The engine is killed and the run reported as failed after this long. Generous: a full
    // job of 159 sections ends within a second or two.
    std::chrono::milliseconds Timeout{kEngineTimeoutMs};
    // Called about every 100 ms while the engine runs, e.g. to keep a wait window painted.
    std::function<void()> WhileWaiting;
    // Asked as often: true ends the engine at once and the run as Interrupted (a termination
    // signal to the program; CalcSetupOf asks TerminationRequested).
    std::function<bool()> Cancelled;
};

// The setup of the registry's work directory.
TCalcSetup CalcSetupOf(const refdata::TMainReg& reg, bool engineFilesOnDisk);

enum class TCalcOutcome {
    Finished,          // the engine ended normally (exit status 0); Output holds what it wrote
    CheckFailed,       // a check failed; nothing written
    EngineNotReady,    // the engine files are not on disk; nothing written, nothing started
    JobNotWritten,     // the job file could not be written
    EngineNotStarted,  // the engine program could not be started
    EngineTimedOut,    // the engine did not end within Timeout and was killed
    EngineCrashed,     // the engine ended abnormally
    EngineFailed,      // the engine ended with a non-zero status (its message is in Output)
    OutputUnreadable,  // the engine ended normally but left no readable output
    Interrupted,       // the program was asked to end (Cancelled); the engine was ended
};

// What the window presents after the command.
struct TCalcResult : TEngineFindings {
    TCalcOutcome Outcome = TCalcOutcome::CheckFailed;
    // Why the command stopped: the check's text, "Не открывается файл " + path + the reason (or
    // "Не записывается файл " + path + the reason), or what happened to the engine followed by
    // the end of what the engine wrote on its console; when Finished without a report, the
    // engine's records that stopped the job; otherwise empty.
    QString Message;
    int ExitCode = -1;   // the engine's exit status when it ended by itself
    std::string Output;  // the text of OutputPath, Windows-1251, whenever the engine ended by itself
    std::string EngineConsole;  // what the engine wrote to its console (stdout and stderr)
    TNodeMap Nodes;              // how the project's nodes were numbered for the engine

    bool EndedNormally() const { return Outcome == TCalcOutcome::Finished; }
};

// FindDiagnostics (editor/qxjob.h) on the result's Output.
void FindDiagnostics(TCalcResult& result);

// A run that ended normally with its output read and its diagnostics found: Finished, and,
// without a report, the records that stopped the job as the message.
void FinishEndedRun(TCalcResult& result);

// The command: check, write the job, remove the old output, run the engine in WorkDir without
// arguments and with standard input closed, wait for it, read the output (TCalcJob::Run).
TCalcResult RunCalculation(const TQuorv04_Project& project, const TCalcSetup& setup);
// The part of a calculation before the engine runs: the checks, the node numbering, the job
// written and an old output removed. False, with Outcome and Message set, when it cannot go on.
bool PrepareCalculation(const TQuorv04_Project& project, const TCalcSetup& setup, TCalcResult& result);

}  // namespace q04::editor
