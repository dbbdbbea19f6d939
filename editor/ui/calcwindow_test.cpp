// F9 in the main window on the offscreen platform: the checks, the wait window, Cancel, the
// results window and a diagnostic that selects its section in the lines grid.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <csignal>

#include "common/codepage.h"
#include "testing/results_testing.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxcalccmd.h"
#include "editor/ui/qxresultswnd.h"
#include "editor/ui/qxwaitdlg.h"
#include "refdata/qxreg.h"

using q04::editor::TQuorv04_Project;
using q04::ui::TCalcCommand;
using q04::ui::TFormResults;
using q04::ui::TMainForm;

namespace {

class TScriptedForm : public TMainForm {
public:
    QStringList errors;
    void ReportError(const QString& text) override { errors << text; }
    void Replace(const TQuorv04_Project& project) {
        Document().Change(QStringLiteral("Проект"), [&](TQuorv04_Project& p) { p = project; });
    }
    TCalcCommand* Command() { return findChild<TCalcCommand*>(QStringLiteral("CalcCommand")); }
};

bool waitFor(const std::function<bool()>& done, int ms = 30000) { return QTest::qWaitFor(done, ms); }

}  // namespace

class CalcWindowTest : public QObject {
    Q_OBJECT
private slots:
    void failingCheckShowsItsMessageAndWritesNoJob();
    void f9OpensTheResultsAndADiagnosticSelectsItsSection();
    void existingWiresThatDifferStopAtTheirSection();
    void blockedRunShowsNoZerosAsFacts();
    void cancelEndsTheEngineAndShowsNothing();
};

void CalcWindowTest::failingCheckShowsItsMessageAndWritesNoJob() {
    TScriptedForm form;
    const QString job = QFile::decodeName(form.MainReg().JobPath().c_str());
    QFile::remove(job);
    form.ActCalc->trigger();
    QCOMPARE(form.errors, QStringList{QStringLiteral("Не введены линии.")});
    QVERIFY(!QFile::exists(job));
    QVERIFY(!form.Command()->WaitWindow()->isVisible());
}

void CalcWindowTest::f9OpensTheResultsAndADiagnosticSelectsItsSection() {
    TScriptedForm form;
    form.show();
    form.Replace(q04::editor::testing::twoLineProject());
    form.ActCalc->trigger();
    TCalcCommand* command = form.Command();
    QVERIFY(command);
    QVERIFY(command->WaitWindow()->isVisible());
    QVERIFY(!form.ActCalc->isEnabled());  // no second calculation while one runs
    QVERIFY(waitFor([&] { return !command->ResultWindows().empty(); }));
    QVERIFY(!command->WaitWindow()->isVisible());
    QVERIFY(form.ActCalc->isEnabled());
    QVERIFY2(form.errors.isEmpty(), qPrintable(form.errors.join('\n')));
    TFormResults* results = command->ResultWindows().front();
    QCOMPARE(results->Tabs()->count(), 6);
    QVERIFY(!results->Outdated());

    // The diagnostic about the section that ends at node 3 of line 1 (the engine split it).
    QListWidget* list = results->DiagnosticsList();
    int item = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole + 1).toInt() >= 0) item = i;
    QVERIFY(item >= 0);
    form.LinesGrid->SelectLine(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(item)).center());
    const int k = list->item(item)->data(Qt::UserRole + 1).toInt();
    const auto& s = results->Results().Sections[static_cast<std::size_t>(k)];
    QCOMPARE(form.LinesGrid->ShownLine(), s.LineIndex);
    const auto& parcels = form.Work().Lines[static_cast<std::size_t>(s.LineIndex)].Parcels;
    int parcel = -1;
    for (int i = 0; i < static_cast<int>(parcels.size()); ++i)
        if (parcels[static_cast<std::size_t>(i)].End == s.UserEnd) parcel = i;
    QVERIFY(parcel >= 0);
    QCOMPARE(form.LinesGrid->CurrentRow(), parcel);  // one consumer group per section here

    // The PDF holds every diagnostic's whole text and whole place, as the window shows them.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("village.pdf"));
    QVERIFY(results->ExportPdf(pdf));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(60000) && text.exitCode() == 0);
    const auto squeezed = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString pdfText = squeezed(QString::fromUtf8(text.readAllStandardOutput()));
    QVERIFY(!results->Results().Diagnostics.empty());
    for (const auto& d : results->Results().Diagnostics) {
        const QString message = squeezed(QString::fromStdString(d.Text));
        QVERIFY2(pdfText.contains(message), qPrintable(message));
    }
    const QString place = QStringLiteral("линия %1, участок %2-%3")
                              .arg(s.LineNumb)
                              .arg(QString::fromStdString(q04::editor::UserNodeText(s.UserStart, s.AddedStart)),
                                   QString::fromStdString(q04::editor::UserNodeText(s.UserEnd, s.AddedEnd)));
    QVERIFY2(pdfText.contains(squeezed(place)), qPrintable(place));

    // The project changes: the window says it belongs to the project as it was.
    TQuorv04_Project changed = form.Work();
    changed.NegProfitF = 6.0f;
    form.Replace(changed);
    QVERIFY(results->Outdated());
    QVERIFY(results->windowTitle().contains(QStringLiteral("изменён")));

    // Ctrl+Z takes the project back to what was calculated: the note goes again.
    QApplication::setActiveWindow(&form);  // the results window is the active one
    QTRY_VERIFY(QApplication::activeWindow() == &form);
    QTest::keySequence(&form, QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(!results->Outdated());
    QVERIFY(!results->windowTitle().contains(QStringLiteral("изменён")));
}

// Existing wires that differ inside a run of sections: F9 stops before the engine runs, the
// message names the line and the section, and the lines grid shows it.
void CalcWindowTest::existingWiresThatDifferStopAtTheirSection() {
    TScriptedForm form;
    form.show();
    TQuorv04_Project project = q04::editor::testing::twoLineProject();
    auto& given = project.Lines[0].Parcels[1];
    given.PhaseNumb = 1;
    for (auto& wire : given.Wires) wire.Section = 16;
    form.Replace(project);
    form.LinesGrid->SelectLine(1);
    const QString job = QFile::decodeName(form.MainReg().JobPath().c_str());
    QFile::remove(job);
    QApplication::setActiveWindow(&form);
    QTRY_VERIFY(QApplication::activeWindow() == &form);
    QTest::keyClick(&form, Qt::Key_F9);
    QCOMPARE(form.errors.size(), 1);
    QVERIFY2(form.errors[0].startsWith(QStringLiteral("Линия 1, участок 2-3: существующие провода не такие, как на "
                                                      "участке 1-2")),
             qPrintable(form.errors[0]));
    QCOMPARE(form.LinesGrid->ShownLine(), 0);
    QCOMPARE(form.LinesGrid->CurrentRow(), 1);
    QVERIFY(!QFile::exists(job));
    QVERIFY(form.Command()->ResultWindows().empty());
}

// A run the engine stops before its report (no transformer carries the load): the summary
// shows the project's substation number and no transformer it never chose.
void CalcWindowTest::blockedRunShowsNoZerosAsFacts() {
    TScriptedForm form;
    form.show();
    TQuorv04_Project project = q04::editor::testing::twoLineProject();
    project.NumbTP = 12;
    project.Lines[0].Parcels[0].Users[0].FixPower = 5000.0f;  // 6 consumers of 5 MW each
    form.Replace(project);
    QApplication::setActiveWindow(&form);
    QTRY_VERIFY(QApplication::activeWindow() == &form);
    QTest::keyClick(&form, Qt::Key_F9);
    TCalcCommand* command = form.Command();
    QVERIFY(command);
    QVERIFY(waitFor([&] { return !command->ResultWindows().empty(); }));
    TFormResults* results = command->ResultWindows().front();
    QVERIFY(!results->Results().ReportWritten);
    QStringList texts;
    for (const QLabel* label : results->findChildren<QLabel*>()) texts << label->text();
    QVERIFY2(texts.contains(QStringLiteral("12")), qPrintable(texts.join('|')));
    QVERIFY2(!texts.join('|').contains(QStringLiteral("0 × 0")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("—")));
}

void CalcWindowTest::cancelEndsTheEngineAndShowsNothing() {
    TScriptedForm form;
    form.show();
    form.Replace(q04::editor::testing::twoLineProject());
    // The engine in the work directory replaced by one that never ends.
    const QString engine = QFile::decodeName(form.MainReg().EnginePath().c_str());
    QFile::remove(engine);
    QFile f(engine);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexec sleep 60\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    form.ActCalc->trigger();
    TCalcCommand* command = form.Command();
    QVERIFY(command->Running());
    QVERIFY(command->WaitWindow()->isVisible());
    const qint64 pid = command->Job().EnginePid();
    QVERIFY(pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0);
    // A second calculation while one runs is refused.
    const auto second = command->Job().Start(q04::editor::testing::twoLineProject(), q04::editor::CalcSetupOf(form.MainReg(), true));
    QVERIFY(second);
    QCOMPARE(second->Outcome, q04::editor::TCalcOutcome::EngineNotStarted);
    QTest::mouseClick(command->WaitWindow()->CancelButton(), Qt::LeftButton);
    QVERIFY(!command->Running());
    QVERIFY(!command->WaitWindow()->isVisible());
    QVERIFY(form.ActCalc->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0, 20000);
    QVERIFY(command->ResultWindows().empty());
    QVERIFY(form.errors.isEmpty());
}

QTEST_MAIN(CalcWindowTest)
#include "calcwindow_test.moc"
