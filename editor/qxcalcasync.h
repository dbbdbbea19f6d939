// The one engine runner of the program. The window starts it and goes on with its event loop
// (the wait window stays painted, the user may cancel); the command line and the tests wait for
// it (Run). Either way one classification of how the engine ended and one set of texts.
#pragma once

#include <QDeadlineTimer>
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
    // engine was started: OnFinished follows from the event loop, unless Cancel comes first.
    // Refused (with EngineNotStarted) while a calculation runs.
    std::optional<TCalcResult> Start(const TQuorv04_Project& project, const TCalcSetup& setup);
    // The same, waiting for the engine without an event loop: WhileWaiting and Cancelled are
    // asked about every 100 ms, the time-out is kept. Returns the result (OnFinished is not
    // called).
    TCalcResult Run(const TQuorv04_Project& project, const TCalcSetup& setup);
    // Ends the engine child; OnFinished is not called for this run.
    void Cancel();
    bool Running() const { return process_ != nullptr; }
    qint64 EnginePid() const;

    // The engine ended (normally or not) or was stopped by the time-out.
    std::function<void(const TCalcResult&)> OnFinished;

private:
    std::optional<TCalcResult> launch(const TQuorv04_Project& project, const TCalcSetup& setup);
    void finished();
    void stop();

    std::unique_ptr<QProcess> process_;
    std::unique_ptr<QProcess> ended_;  // the process whose signal is being delivered
    QTimer timeout_;
    TCalcSetup setup_;
    TCalcResult result_;
    bool timedOut_ = false;
    bool interrupted_ = false;
    bool waiting_ = false;  // Run: the result is kept, not handed to OnFinished
};

}  // namespace q04::editor
