// ActCalc in the window: the checks in message boxes, the job, the engine as a child process
// under the wait window (Cancel ends it), then a results window per calculation. Results
// windows of earlier calculations stay open and say so in their title once the project changes.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

#include "editor/qxcalcasync.h"

namespace q04::ui {

class TMainForm;
class TFormWait;
class TFormResults;

class TCalcCommand : public QObject {
    Q_OBJECT
public:
    explicit TCalcCommand(TMainForm* main);

    // The command; nothing happens while a calculation runs.
    void Execute();
    bool Running() const { return job_.Running(); }
    TFormWait* WaitWindow() const { return wait_; }
    editor::TCalcJob& Job() { return job_; }
    // The results windows still open, oldest first.
    std::vector<TFormResults*> ResultWindows() const;

    // Selects a section of the project in the main window: line position and the section's
    // nodes as the user entered them.
    void SelectSection(int lineIndex, int userStart, int userEnd);

private:
    // Shows the section at `parcel` (or only the line, for -1) of the line at `lineIndex`.
    void showParcel(int lineIndex, int parcel);
    void finished(const editor::TCalcResult& result);
    void showResults(const editor::TCalcResult& result);

    TMainForm* main_;
    TFormWait* wait_;
    editor::TCalcJob job_;
    editor::TQuorv04_Project calculated_;  // the project as it was calculated
    struct Shown {
        QPointer<TFormResults> Window;
        editor::TQuorv04_Project Project;  // what it was calculated from
    };
    std::vector<Shown> windows_;
    void markOutdated();
};

}  // namespace q04::ui
