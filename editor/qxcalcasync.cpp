#include "editor/qxcalcasync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/prctl.h>

#include <csignal>

#include "common/codepage.h"

namespace q04::editor {
namespace {

QString fromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// Text the program composes, in Windows-1251; a character the code page lacks becomes "?".
std::string toMessage(const QString& text) {
    std::string out;
    for (const char32_t c : text.toUcs4()) {
        const auto one = encode(QString::fromUcs4(&c, 1).toStdString(), CodePage::Cp1251);
        out += one ? *one : std::string("?");
    }
    return out;
}

}  // namespace

TCalcJob::TCalcJob(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        if (process_) process_->kill();
    });
}

TCalcJob::~TCalcJob() { stop(); }

qint64 TCalcJob::EnginePid() const { return process_ ? process_->processId() : 0; }

std::optional<TCalcResult> TCalcJob::Start(const TQuorv04_Project& project, const TCalcSetup& setup) {
    TCalcResult result;
    if (process_) {
        result.Outcome = TCalcOutcome::EngineNotStarted;
        result.Message = cp1251("Расчёт уже выполняется");
        return result;
    }
    if (!PrepareCalculation(project, setup, result)) return result;

    setup_ = setup;
    result_ = result;
    timedOut_ = false;
    process_ = std::make_unique<QProcess>();
    process_->setProgram(fromPath(setup.EnginePath));
    process_->setWorkingDirectory(fromPath(setup.WorkDir));
    process_->setStandardInputFile(QProcess::nullDevice());
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Should this program die without a chance to end the engine, the engine ends with it.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    connect(process_.get(), &QProcess::finished, this, &TCalcJob::finished);
    connect(process_.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) finished();
    });
    process_->start(QIODevice::ReadOnly);
    timeout_.start(setup.Timeout);
    return std::nullopt;
}

void TCalcJob::Cancel() { stop(); }

void TCalcJob::stop() {
    timeout_.stop();
    if (!process_) return;
    std::unique_ptr<QProcess> p = std::move(process_);
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
    }
}

void TCalcJob::finished() {
    timeout_.stop();
    if (!process_) return;
    std::unique_ptr<QProcess> p = std::move(process_);
    p->disconnect(this);
    TCalcResult r = result_;
    r.EngineConsole = p->readAll().toStdString();
    if (p->error() == QProcess::FailedToStart) {
        r.Outcome = TCalcOutcome::EngineNotStarted;
        r.Message = toMessage(QStringLiteral("Не запускается расчётная программа %1: %2")
                                  .arg(QDir::toNativeSeparators(p->program()), p->errorString()));
    } else if (timedOut_) {
        r.Outcome = TCalcOutcome::EngineTimedOut;
        r.Message = toMessage(QStringLiteral("Расчётная программа не закончила работу за %1 с и остановлена")
                                  .arg(std::chrono::duration<double>(setup_.Timeout).count()));
    } else if (p->exitStatus() == QProcess::CrashExit) {
        r.Outcome = TCalcOutcome::EngineCrashed;
        r.Message = toMessage(QStringLiteral("Расчётная программа завершилась аварийно"));
    } else {
        r.ExitCode = p->exitCode();
        QFile out(fromPath(setup_.OutputPath));
        const bool read = out.open(QIODevice::ReadOnly);
        if (read) r.Output = out.readAll().toStdString();
        FindDiagnostics(r);
        if (r.ExitCode != 0) {
            r.Outcome = TCalcOutcome::EngineFailed;
            r.Message = toMessage(QStringLiteral("Расчётная программа завершилась с кодом %1").arg(r.ExitCode));
        } else if (!read) {
            r.Outcome = TCalcOutcome::OutputUnreadable;
            r.Message = cp1251("Не читается файл ") + toMessage(QDir::toNativeSeparators(out.fileName()));
        } else {
            r.Outcome = TCalcOutcome::Finished;
        }
    }
    p.release()->deleteLater();  // its signal is still being delivered
    if (OnFinished) OnFinished(r);
}

}  // namespace q04::editor
