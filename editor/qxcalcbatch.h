// Several projects calculated by one engine run: their jobs written one after another into one
// job file (the engine's own form of several jobs, each but the last followed by a "*" line),
// and the engine's output cut back into the outputs that one run per project would have given.
//
// The engine marks at most 16 jobs of a file for the extended report and the table of selected
// protections (its answers file lists job numbers 1..16), so a file holds at most 16 jobs. What
// the engine writes differently for job n of a file than for a job alone (the echo of the job
// lists in its dialogue, and the report's record of the listed jobs and the job's own bit) is
// written back as a single run writes it; a project whose part does not come apart cleanly is
// calculated again on its own. Only projects that pass every check of the calculation command
// (the engine's own job reader among them) go into a file, so none can stop the engine's run.
#pragma once

#include <QProcess>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/qxcalc.h"

namespace q04::editor {

// The most jobs one file may hold: the job numbers the engine's answers file can list.
inline constexpr int kMaxJobsPerFile = 16;

// The answers file for a file of `jobs` jobs (1..kMaxJobsPerFile): the carried one with every
// job list naming jobs 1..jobs. Nothing when the program carries no answers file.
std::optional<std::string> BatchAnswers(int jobs);

// The outputs single runs would have given for the `jobs` jobs of a batch run's output, in job
// order; nothing when the output does not come apart into exactly that many jobs.
// A part whose report record of the listed jobs cannot be told apart (a project name posing as
// it) is left empty: that project is calculated alone.
std::optional<std::vector<std::string>> SplitBatchOutput(std::string_view output, int jobs);

// One engine run over a file of several projects, in a work directory of its own (the engine
// files already there, as for a single calculation). Start returns at once; Wait waits.
class TBatchRun {
public:
    TBatchRun() = default;
    ~TBatchRun();
    TBatchRun(const TBatchRun&) = delete;
    TBatchRun& operator=(const TBatchRun&) = delete;

    // The projects must have passed CheckProject (PrepareBatchItem). False, with nothing
    // started, when the files cannot be written or the engine cannot be started.
    bool Start(const std::vector<const TQuorv04_Project*>& projects, const TCalcSetup& setup);
    // Waits for the engine (Cancelled asked about every 100 ms, the time-out kept) and returns
    // one result per project: a Finished result, exactly as a single calculation would have
    // given it, or nothing for a project to be calculated alone (the whole run failed, was
    // interrupted, or its part did not come apart). `interrupted` tells that Cancelled ended it.
    std::vector<std::optional<TCalcResult>> Wait(bool* interrupted = nullptr);

private:
    std::unique_ptr<QProcess> process_;
    TCalcSetup setup_;
    std::vector<TCalcResult> prepared_;  // per project: nodes and name lines
};

}  // namespace q04::editor
