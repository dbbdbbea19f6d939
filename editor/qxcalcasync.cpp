/*
 * Runs an external calculation engine as a child process, either in the background (Start, which
 * ends through OnFinished) or blocking (Run, which polls the process and returns the result). Both
 * go through launch, which refuses a second run while one is active, prepares the calculation and
 * starts the process. Both end in finished, which turns the process's state into an outcome and a
 * message. The flags timedOut_ and interrupted_ record why the engine was killed, and waiting_
 * tells finished whether Run is waiting for the result or OnFinished should get it.
 */
#include "editor/qxcalcasync.h"

#include <QFile>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>

#include "common/messages.h"

namespace q04::editor {
namespace {

// Longest single wait in Run between checks for cancellation and calls to WhileWaiting.
constexpr auto kWaitStep = std::chrono::milliseconds(100);
constexpr int kKillWaitMs = 5000;
// The end of what the engine wrote on its console that a failure's message shows.
constexpr qsizetype kConsoleShown = 2000;

// The message of a failed run: what happened, then the end of the engine's console.
QString withConsole(const QString& message, const std::string& console) {
    QString text = QString::fromLocal8Bit(console).trimmed();
    if (text.isEmpty()) return message;
    // Example: a 5000-character console keeps its last 2000 characters, preceded by "...".
    if (text.size() > kConsoleShown) text = QStringLiteral("...") + text.right(kConsoleShown);
    return message + QStringLiteral("\n") + text;
}

}  // namespace

TCalcJob::TCalcJob(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    // Only Start arms this timer; the kill then reaches finished through the process's finished
    // signal, and timedOut_ picks the outcome.
    connect(&timeout_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (process_) process_->kill();
    });
}

// stop disconnects the process before killing it, so a job destroyed mid-run never calls
// OnFinished.
TCalcJob::~TCalcJob() { stop(); }

qint64 TCalcJob::EnginePid() const { return process_ ? process_->processId() : 0; }

std::optional<TCalcResult> TCalcJob::launch(const TQuorv04_Project& project, const TCalcSetup& setup) {
    TCalcResult result;
    // A refused launch leaves the running job's process, setup and result untouched.
    if (process_) {
        result.Outcome = TCalcOutcome::EngineNotStarted;
        result.Message = QStringLiteral("Расчёт уже выполняется");
        return result;
    }
    if (!PrepareCalculation(project, setup, result)) return result;

    setup_ = setup;
    result_ = result;
    // Flags from an earlier run would otherwise decide this run's outcome in finished.
    timedOut_ = interrupted_ = false;
    ended_.reset();
    process_ = std::make_unique<QProcess>();
    process_->setProgram(PathOfName(setup.EnginePath));
    process_->setWorkingDirectory(PathOfName(setup.WorkDir));
    process_->setStandardInputFile(QProcess::nullDevice());  // corrections never wait for a console
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Should this program die without a chance to end the engine, the engine ends with it.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(process_.get(), &QProcess::finished, this, &TCalcJob::finished);
    // A process that fails to start emits no finished signal, so this is the only way its failure
    // reaches finished.
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finished();
    });
    process_->start(QIODevice::ReadOnly);
    return std::nullopt;
}

std::optional<TCalcResult> TCalcJob::Start(const TQuorv04_Project& project, const TCalcSetup& setup) {
    waiting_ = false;
    if (auto stopped = launch(project, setup)) return stopped;
    timeout_.start(setup.Timeout);
    return std::nullopt;
}

TCalcResult TCalcJob::Run(const TQuorv04_Project& project, const TCalcSetup& setup) {
    // With a process present, launch always returns a refusal, so dereferencing it cannot fail.
    if (process_) return *launch(project, setup);  // refused: one runs already
    waiting_ = true;
    if (auto stopped = launch(project, setup)) return *stopped;
    process_->waitForStarted();  // a program that cannot start is reported from here
    const QDeadlineTimer deadline(setup.Timeout);
    while (process_) {
        if (setup.Cancelled && setup.Cancelled()) {
            interrupted_ = true;
            process_->kill();
            process_->waitForFinished(kKillWaitMs);
        } else if (deadline.hasExpired()) {
            timedOut_ = true;
            process_->kill();
            process_->waitForFinished(kKillWaitMs);
        } else {
            // Example: 250 ms left waits 100 ms; 40 ms left waits 40 ms.
            const auto step = std::clamp<qint64>(deadline.remainingTime(), 0, kWaitStep.count());
            // finished may already have run during the wait and cleared process_, so it is checked
            // again before calling back.
            if (!process_->waitForFinished(static_cast<int>(step)) && process_ && setup.WhileWaiting) setup.WhileWaiting();
        }
        // Catches an end whose signal was not delivered, such as after a kill, so the loop always
        // ends once the process stops.
        if (process_ && process_->state() == QProcess::NotRunning) finished();
    }
    // Frees the process that finished parked for this loop.
    ended_.reset();
    waiting_ = false;
    return result_;
}

void TCalcJob::Cancel() { stop(); }

void TCalcJob::stop() {
    timeout_.stop();
    if (!process_) return;
    // Taking the process out first makes any finished call that follows return at once.
    std::unique_ptr<QProcess> p = std::move(process_);
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(kKillWaitMs);
    }
}

void TCalcJob::finished() {
    timeout_.stop();
    // A second call for the same run, from the other signal or from Run's check, does nothing.
    if (!process_) return;
    std::unique_ptr<QProcess> p = std::move(process_);
    p->disconnect(this);
    TCalcResult r = result_;
    r.EngineConsole = p->readAll().toStdString();
    const auto fail = [&](TCalcOutcome outcome, const QString& message) {
        r.Outcome = outcome;
        r.Message = withConsole(message, r.EngineConsole);
    };
    // Checked in this order so a killed engine is reported as refused start, cancelled or timed
    // out rather than as a crash.
    if (p->error() == QProcess::FailedToStart) {
        fail(TCalcOutcome::EngineNotStarted, QStringLiteral("Не запускается расчётная программа %1: %2")
                                                 .arg(ShownPath(p->program()), QStringLiteral("нет файла или он не исполняемый")));
    } else if (interrupted_) {
        fail(TCalcOutcome::Interrupted, QStringLiteral("Расчёт прерван: программа завершается"));
    } else if (timedOut_) {
        fail(TCalcOutcome::EngineTimedOut, QStringLiteral("Расчётная программа не закончила работу за %1 с и остановлена")
                                               .arg(std::chrono::duration<double>(setup_.Timeout).count()));
    } else if (p->exitStatus() == QProcess::CrashExit) {
        fail(TCalcOutcome::EngineCrashed, QStringLiteral("Расчётная программа завершилась аварийно"));
    } else {
        // Exit code and output are read only when the engine exited on its own.
        r.ExitCode = p->exitCode();
        QFile out(PathOfName(setup_.OutputPath));
        const bool read = out.open(QIODevice::ReadOnly);
        if (read) r.Output = out.readAll().toStdString();
        FindDiagnostics(r);
        if (r.ExitCode != 0) {
            fail(TCalcOutcome::EngineFailed, QStringLiteral("Расчётная программа завершилась с кодом %1").arg(r.ExitCode));
        } else if (!read) {
            fail(TCalcOutcome::OutputUnreadable, QStringLiteral("Не читается файл %1").arg(ShownPath(out.fileName())));
        } else {
            FinishEndedRun(r);  // without a report, the records that stopped the job say why
        }
        // Only a run that ended normally has a report: what a failed one left is at most a part.
        if (r.Outcome != TCalcOutcome::Finished) r.ReportWritten = false;
    }
    result_ = r;
    // Deleting the process here would free it while its own signal is still running.
    if (waiting_) {
        ended_ = std::move(p);  // its signal is still being delivered; Run lets it go
        return;
    }
    // deleteLater, because this may run inside one of the process's signals.
    p.release()->deleteLater();
    if (OnFinished) OnFinished(r);
}

}  // namespace q04::editor
