// The calculation command for the window: the same checks, job and engine as RunCalculation,
// but the engine runs as an asynchronous child process that the user can cancel, so the event
// loop (and the wait window) keeps running.
#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "editor/qxcalc.h"

namespace q04::editor {

class TCalcJob : public QObject {
    Q_OBJECT
public:
    explicit TCalcJob(QObject* parent = nullptr);
    ~TCalcJob() override;

    // Checks the project, writes the job and starts the engine. The result when the command
    // stops before the engine runs (a check, the job file, the engine files); nothing when the
    // engine was started: OnFinished follows, unless Cancel comes first. Refused (with
    // EngineNotStarted) while a calculation runs.
    std::optional<TCalcResult> Start(const TQuorv04_Project& project, const TCalcSetup& setup);
    // Ends the engine child; OnFinished is not called for this run.
    void Cancel();
    bool Running() const { return process_ != nullptr; }
    qint64 EnginePid() const;

    // The engine ended (normally or not) or was stopped by the time-out.
    std::function<void(const TCalcResult&)> OnFinished;

private:
    void finished();
    void stop();

    std::unique_ptr<QProcess> process_;
    QTimer timeout_;
    TCalcSetup setup_;
    TCalcResult result_;
    bool timedOut_ = false;
};

}  // namespace q04::editor
