#include "editor/ui/qxcalccmd.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>

#include "common/messages.h"
#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "editor/qxresults.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxresultswnd.h"
#include "editor/ui/qxwaitdlg.h"
#include "refdata/qxreg.h"

namespace q04::ui {
TCalcCommand::TCalcCommand(TMainForm* main)
    : QObject(main), main_(main), wait_(new TFormWait(main)) {
    setObjectName(QStringLiteral("CalcCommand"));
    connect(wait_, &TFormWait::cancelled, this, [this] {
        job_.Cancel();  // the engine child ends; its output is never shown
        main_->ActCalc->setEnabled(true);
    });
    job_.OnFinished = [this](const editor::TCalcResult& r) { finished(r); };
    // Results windows of earlier calculations say so once the project changes.
    connect(&main_->Document(), &TDocument::Changed, this, &TCalcCommand::markOutdated);
    connect(&main_->Document(), &TDocument::Replaced, this, &TCalcCommand::markOutdated);
}

std::vector<TFormResults*> TCalcCommand::ResultWindows() const {
    std::vector<TFormResults*> out;
    for (const auto& w : windows_)
        if (w.Window) out.push_back(w.Window);
    return out;
}

void TCalcCommand::markOutdated() {
    for (const Shown& s : windows_)
        if (s.Window) s.Window->SetOutdated(editor::IsModified(main_->Document().Work(), s.Project));
}

void TCalcCommand::Execute() {
    if (job_.Running()) return;
    refdata::TMainReg& reg = main_->MainReg();
    editor::TCalcSetup setup = editor::CalcSetupOf(reg, QFileInfo(QFile::decodeName(reg.EnginePath().c_str())).isExecutable());
    calculated_ = main_->Document().Work();
    if (const auto stopped = job_.Start(calculated_, setup)) {
        // A failed check, the job file that cannot be written, the engine that is not there. A
        // check about a line or a section shows it in the window behind the message.
        if (const auto failed = editor::CheckProjectAt(calculated_); failed && failed->Line >= 0)
            showParcel(failed->Line, failed->Parcel);
        main_->ReportError(stopped->Message);
        return;
    }
    main_->ActCalc->setEnabled(false);
    wait_->ShowOver(main_);
}

void TCalcCommand::finished(const editor::TCalcResult& result) {
    wait_->hide();
    main_->ActCalc->setEnabled(true);
    if (result.Outcome != editor::TCalcOutcome::Finished) {
        // Timed out, crashed or failed: its output is not shown; the message holds the end of
        // what the engine said on its console.
        main_->ReportError(result.Message);
        return;
    }
    showResults(result);
}

void TCalcCommand::showResults(const editor::TCalcResult& result) {
    const editor::TResultsOrigin origin = editor::OriginOf(calculated_, result.Nodes);
    editor::TReadResult read = editor::ReadResults(result.Output, &origin);
    if (!read.Results) {
        main_->ReportError(QString::fromStdString(read.Error));
        return;
    }
    // The substation's number is the project's own; a run stopped before its report did not
    // print it.
    if (!read.Results->ReportWritten) read.Results->Substation.Number = calculated_.NumbTP;
    const QString name = main_->Document().FileName().isEmpty() ? FromCp1251(calculated_.Name).trimmed()
                                                            : editor::ProjectNameOf(main_->Document().FileName());
    auto* window = new TFormResults(std::move(*read.Results), editor::LimitsOf(calculated_, result.Nodes), name,
                                    QDateTime::currentDateTime(), main_);
    window->SetDrawingTitle(editor::DrawingTitleOf(calculated_, name.toStdString()));
    window->SetProjectFile(main_->Document().FileName());
    connect(window, &TFormResults::sectionActivated, this, &TCalcCommand::SelectSection);
    std::erase_if(windows_, [](const Shown& s) { return s.Window.isNull(); });
    windows_.push_back({window, calculated_});
    markOutdated();  // the project may have been edited while the engine ran
    window->show();
    window->raise();
}

void TCalcCommand::SelectSection(int lineIndex, int userStart, int userEnd) {
    const editor::TQuorv04_Project& p = main_->Document().Work();
    if (lineIndex < 0 || lineIndex >= static_cast<int>(p.Lines.size()) || !main_->LinesGrid) return;
    const editor::TParcelList& line = p.Lines[static_cast<std::size_t>(lineIndex)];
    // The section that ends at the node (a section split by the engine: the one that starts
    // where the user's section starts).
    int parcel = -1;
    for (int i = 0; i < static_cast<int>(line.Parcels.size()) && parcel < 0; ++i)
        if (line.Parcels[static_cast<std::size_t>(i)].End == userEnd) parcel = i;
    for (int i = 0; i < static_cast<int>(line.Parcels.size()) && parcel < 0; ++i)
        if (line.Parcels[static_cast<std::size_t>(i)].Beg == userStart) parcel = i;
    if (parcel < 0) return;
    showParcel(lineIndex, parcel);
    main_->raise();
    main_->activateWindow();
}

void TCalcCommand::showParcel(int lineIndex, int parcel) {
    const editor::TQuorv04_Project& p = main_->Document().Work();
    if (lineIndex < 0 || lineIndex >= p.LineCount() || !main_->LinesGrid) return;
    const editor::TParcelList& line = p.Lines[static_cast<std::size_t>(lineIndex)];
    editor::TParIndexList rows;
    rows.Build(line);
    int row = -1;
    for (int r = 0; r < rows.Count() && row < 0; ++r)
        if (rows.Items[static_cast<std::size_t>(r)].Parcel == parcel) row = r;
    main_->LinesGrid->SelectLine(lineIndex);
    if (row >= 0) main_->LinesGrid->SelectRow(row);
}

}  // namespace q04::ui
