#include "editor/qxcalcbatch.h"

#include <QDeadlineTimer>
#include <QFile>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "common/codepage.h"
#include "common/messages.h"
#include "editor/qxjobcheck.h"

namespace q04::editor {
namespace {

constexpr int kWaitStepMs = 100;
constexpr int kKillWaitMs = 5000;
const char* const kEnd = "\r\n";

// A job list of the answers file as the engine echoes it: 16 numbers, right-aligned in 8.
std::string listRecord(int jobs) {
    std::string record;
    char field[16];
    for (int n = 1; n <= kMaxJobsPerFile; ++n) {
        std::snprintf(field, sizeof field, "%8d", n <= jobs ? n : 0);
        record += field;
    }
    return record;
}

// The report's record of the listed jobs and the job's own bit (one blank, widths 7 and 12).
std::string jobBitsRecord(int listed, int bit) {
    char record[40];
    std::snprintf(record, sizeof record, " %7d%12d", listed, bit);
    return record;
}

// Replaces every whole line `from` of `text` (lines ending in CR LF) by `to`; the number of
// lines replaced.
int replaceLines(std::string& text, const std::string& from, const std::string& to) {
    int count = 0;
    const std::string needle = from + kEnd;
    for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos;) {
        if (at != 0 && text[at - 1] != '\n') {
            ++at;
            continue;
        }
        text.replace(at, from.size(), to);
        at += to.size() + 2;
        ++count;
    }
    return count;
}

// Every line of the output that ends a job, as byte offsets just past it.
std::vector<std::size_t> jobEnds(std::string_view output) {
    static const std::string end = cp1251(" КОНЕЦ ЗАДАНИЯ") + kEnd;
    std::vector<std::size_t> ends;
    for (std::size_t at = 0; (at = output.find(end, at)) != std::string_view::npos; at += end.size())
        if (at == 0 || output[at - 1] == '\n') ends.push_back(at + end.size());
    return ends;
}

}  // namespace

std::optional<std::string> BatchAnswers(int jobs) {
    const std::optional<std::string> carried = CarriedReferences()("inputg.DAT");
    if (!carried || jobs < 1 || jobs > kMaxJobsPerFile) return std::nullopt;
    if (jobs == 1) return carried;
    // The carried file lists job 1 on lines of their own ("1"): those lists name them all.
    std::string answers = *carried;
    if (replaceLines(answers, "1", listRecord(jobs)) == 0) return std::nullopt;
    return answers;
}

std::optional<std::vector<std::string>> SplitBatchOutput(std::string_view output, int jobs) {
    // The dialogue ends with the answer to its sixth question; the jobs follow.
    static const std::string dialogueEnd =
        cp1251("$НЕСООТ-ВИЯ ИХ ПАРАМЕТРОВ РАСЧЕТНЫМ ПАР-РАМ СЕТИ ? [Y/N D:N] ") + kEnd + " Y" + kEnd;
    const std::size_t dialogue = output.find(dialogueEnd);
    if (dialogue == std::string_view::npos || jobs < 1 || jobs > kMaxJobsPerFile) return std::nullopt;
    std::string header(output.substr(0, dialogue + dialogueEnd.size()));
    // Both job lists (extended report, table of selected protections) as a single run echoes them.
    if (jobs > 1 && replaceLines(header, listRecord(jobs), listRecord(1)) != 2) return std::nullopt;

    const std::string_view jobsText = output.substr(dialogue + dialogueEnd.size());
    const std::vector<std::size_t> ends = jobEnds(jobsText);
    // Every job the engine read was accepted, so each ends with its own end record, and
    // nothing follows the last one.
    if (static_cast<int>(ends.size()) != jobs || ends.back() != jobsText.size()) return std::nullopt;
    const int listed = (1 << jobs) - 1;
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (int j = 0; j < jobs; ++j) {
        std::string part = header;
        part.append(jobsText.substr(begin, ends[static_cast<std::size_t>(j)] - begin));
        begin = ends[static_cast<std::size_t>(j)];
        // A report carries the record once; a name that reads like it leaves the part unsure.
        if (jobs > 1 && replaceLines(part, jobBitsRecord(listed, 1 << j), jobBitsRecord(1, 1)) > 1) part.clear();
        parts.push_back(std::move(part));
    }
    return parts;
}

TBatchRun::~TBatchRun() {
    if (process_ && process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(kKillWaitMs);
    }
}

bool TBatchRun::Start(const std::vector<const TQuorv04_Project*>& projects, const TCalcSetup& setup) {
    const int jobs = static_cast<int>(projects.size());
    const std::optional<std::string> answers = BatchAnswers(jobs);
    if (!answers || !setup.EngineFilesOnDisk) return false;
    setup_ = setup;
    prepared_.clear();
    std::string jobText;
    for (const TQuorv04_Project* project : projects) {
        TCalcResult result;
        const std::optional<TNodeMap> nodes = NodeNumbering(*project);
        if (!nodes) return false;
        result.Nodes = *nodes;
        result.NameLines = JobNameLines(project->Name);
        prepared_.push_back(std::move(result));
        if (!jobText.empty()) jobText += std::string("*") + kEnd;
        jobText += JobText(*project);
    }
    // The work directory is this run's own: whatever is at these names (the carried answers
    // file is a link to the cache) is replaced, never written through.
    const auto put = [](const std::string& name, const std::string& bytes) {
        const QString path = PathOfName(name);
        QFile::remove(path);
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
               file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
               file.flush();
    };
    const std::string answersPath = setup.WorkDir + "inputg.DAT";
    if (!put(answersPath, *answers) || !put(setup.JobPath, jobText)) return false;
    QFile::remove(PathOfName(setup.OutputPath));

    process_ = std::make_unique<QProcess>();
    process_->setProgram(PathOfName(setup.EnginePath));
    process_->setWorkingDirectory(PathOfName(setup.WorkDir));
    process_->setStandardInputFile(QProcess::nullDevice());
    // A failed run is calculated again project by project, whose messages show the console.
    process_->setStandardOutputFile(QProcess::nullDevice());
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_->start(QIODevice::ReadOnly);
    if (!process_->waitForStarted()) {
        process_.reset();
        return false;
    }
    return true;
}

std::vector<std::optional<TCalcResult>> TBatchRun::Wait(bool* interrupted) {
    std::vector<std::optional<TCalcResult>> results(prepared_.size());
    if (interrupted) *interrupted = false;
    if (!process_) return results;
    const QDeadlineTimer deadline(setup_.Timeout);
    while (process_->state() != QProcess::NotRunning) {
        const bool cancelled = setup_.Cancelled && setup_.Cancelled();
        if (cancelled || deadline.hasExpired()) {
            if (cancelled && interrupted) *interrupted = true;
            process_->kill();
            process_->waitForFinished(kKillWaitMs);
            process_.reset();
            return results;
        }
        if (!process_->waitForFinished(kWaitStepMs) && setup_.WhileWaiting) setup_.WhileWaiting();
    }
    const bool ended = process_->exitStatus() == QProcess::NormalExit && process_->exitCode() == 0;
    process_.reset();
    if (!ended) return results;
    QFile out(PathOfName(setup_.OutputPath));
    if (!out.open(QIODevice::ReadOnly)) return results;
    const std::string output = out.readAll().toStdString();
    const auto parts = SplitBatchOutput(output, static_cast<int>(prepared_.size()));
    if (!parts) return results;
    for (std::size_t i = 0; i < prepared_.size(); ++i) {
        if ((*parts)[i].empty()) continue;
        TCalcResult r = prepared_[i];
        r.ExitCode = 0;
        r.Output = (*parts)[i];
        FindDiagnostics(r);
        FinishEndedRun(r);
        results[i] = std::move(r);
    }
    return results;
}

}  // namespace q04::editor
