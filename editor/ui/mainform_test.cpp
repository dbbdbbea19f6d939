// The main window and its settings dialogs on the offscreen platform: project commands with
// the save prompt, the summaries, the dialogs' transfers, undo, the command line, and the
// picture of the window for the README.
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <functional>

#include "common/codepage.h"
#include "editor/qxcalccli.h"
#include "editor/qxdata.h"
#include "editor/ui/cptext.h"
#include "editor/ui/fileplaces.h"
#include "editor/ui/frlines.h"
#include "editor/ui/frproname.h"
#include "editor/ui/frsech.h"
#include "editor/ui/markcell.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/qxcableitemdlg.h"
#include "testing/uitestutil.h"
#include "editor/ui/qxlinemodifdlg.h"
#include "editor/ui/qxprojectdlg.h"
#include "editor/ui/qxzachitadlg.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"
#include "testing/uitestutil.h"

using q04::editor::TQuorv04_Project;
using q04::ui::TMainForm;

namespace {

// The sample project, found through the source-directory macro. Tests that save or delete copy it
// into a temporary folder first; the ones that only read it, or only pass it on the command line,
// use it where it lies.
const QString kSample = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");

// The main window with scripted answers in place of the user.
class TScriptedForm : public TMainForm {
public:
    // Returned by every save prompt. Cancel is the default, so a prompt no test expected stops the
    // command instead of writing or discarding anything.
    SaveAnswer answer = SaveAnswer::Cancel;
    // Handed to the main window as the file chosen in the open dialog; savePrompt points it at a
    // second copy of the sample.
    QString openPath;
    QString savePath;  // empty: the save dialog is cancelled
    bool confirm = true;
    // The default handler treats every dialog as cancelled. A test's handler may set the shown
    // dialog's widgets before returning true, which stands for OK.
    std::function<bool(QDialog&)> dialog = [](QDialog&) { return false; };
    // Counts save prompts: savePrompt expects exactly one per command, and
    // currentRowIsNotAModification expects none on close.
    int asked = 0;
    // Counts save dialogs, so a test can tell that a name was asked for even when the answer was a
    // cancel.
    int saveDialogs = 0;
    // Collects the texts the window would have shown as error boxes; tests check how many there
    // are and what they name.
    QStringList errors;

    SaveAnswer AskSave() override {
        ++asked;
        return answer;
    }
    QString ChooseOpenPath() override { return openPath; }
    QString proposed;  // what the last save dialog proposed
    // Records the proposed path for saveAsProposesFolderAndName, then returns savePath, where an
    // empty value reads as a cancelled dialog.
    QString ChooseSavePath(const QString& path) override {
        ++saveDialogs;
        proposed = path;
        return savePath;
    }
    int calculations = 0;
    // Counts calculations instead of running the engine, so menusAndKeys can count F9 presses and
    // menu choices.
    void CalcExecute() override { ++calculations; }
    bool viewer = false;  // whether the desktop has a PDF viewer
    QStringList opened;
    // Records the local path of every document the window tries to open. Returning viewer as false
    // makes the window fall back to a message box, as guideWithoutAViewer checks.
    bool OpenDocument(const QUrl& url) override {
        opened << url.toLocalFile();
        return viewer;
    }
    bool RunDialog(QDialog& shown) override { return dialog(shown); }
    // One answer for every yes/no question; undoRedoBackToClean switches it between No and Yes.
    bool Confirm(const QString&) override { return confirm; }
    void ReportError(const QString& text) override { errors << text; }

    // The name is changed through Document().Change, the same path real edits take, so the project
    // counts as modified afterwards. The UTF-8 text is converted with cp1251 because the project
    // keeps its name in that code page.
    void Rename(const char* utf8) {
        Document().Change(QStringLiteral("Имя"), [utf8](TQuorv04_Project& p) { p.Name = q04::cp1251(utf8); });
    }
};

// The reverse of Rename's conversion: cp1251 bytes back to a QString, so names can be compared
// with string literals.
QString nameOf(const TQuorv04_Project& project) { return q04::ui::fromCp1251(project.Name); }

// QFile::copy does not overwrite an existing file, so each caller copies into a fresh temporary
// folder or a new file name.
bool copySample(const QString& to) { return QFile::copy(kSample, to); }

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // The C locale keeps any locale-dependent formatting in the widgets the same on every machine
    // that runs these tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Slots with a _data companion are run once per row that the companion adds.
    void startsWithAFreshProject();
    void actions_data();
    void actions();
    void menusAndKeys();
    void guideWithoutAViewer();
    void saveAsProposesFolderAndName();
    void recentProjectsAreRemembered();
    void changedCablesAreSavedWhenEdited();
    void projectNameOfThePath_data();
    void projectNameOfThePath();
    void savePrompt_data();
    void savePrompt();
    void newForgetsTheFileName();
    void unreadableFileChangesNothing();
    void unwritableFileKeepsTheProjectModified();
    void currentRowIsNotAModification();
    void protectionSummaryAfterACancelledEdit();
    void projectDialogPowerAndZone_data();
    void projectDialogPowerAndZone();
    void projectDialogSwitchingRebuildsPowers();
    void projectDialogReset();
    void projectDialogRoundTripKeepsTheDocument();
    void protectionDialogMarksLines();
    void bulkModificationOfACableSection();
    void undoRedoBackToClean();
    void commandLine_data();
    void commandLine();
};

// The picture of the main window in the README, with the sample project: rendered by the
// `pictures` target (mainform_test pictures), not in a test run.
class MainFormPicture : public QObject {
    Q_OBJECT

private slots:
    void picture();
};

void MainFormTest::startsWithAFreshProject() {
    TScriptedForm form;
    QVERIFY(!form.IsModified());
    QVERIFY(form.ProjectFileName().isEmpty());
    QCOMPARE(form.PanelProjectName->text(), QString());
    // Every mark is the first wire mark; the engine files wait in the private work directory
    // and the catalogue file is gone once read.
    QCOMPARE(nameOf(form.Work()).size(), 0);
    // Index 9 is the last of the ten marks that the other tests walk through with loops up to 10.
    QCOMPARE(form.Work().WMark[9].MarkName, q04::refdata::WireMarks().At(0).Mark);
    // The engine files are in place from construction onward, before any calculation is asked for.
    QVERIFY(QFile::exists(QString::fromStdString(form.MainReg().EnginePath())));
    QVERIFY(!QFile::exists(QString::fromStdString(form.MainReg().CatalogueFiles().At(0).Path)));
    QVERIFY(!form.Catalogue().Items().empty());
    // The information strip shows its fixed banner while no project has been loaded.
    QCOMPARE(form.LabInfo->text(), QStringLiteral("  Quorvex - расчёты распределительных электрических сетей"));
    QVERIFY(form.errors.isEmpty());

    // Closing removes the engine files.
    QVERIFY(form.close());
    // The engine path is read again after close, and the file it names must be gone by then.
    QVERIFY(!QFile::exists(QString::fromStdString(form.MainReg().EnginePath())));
}

// Each row holds an action's object name, its caption with the mnemonic '&' removed, its tool tip
// and its key. Rows without a key pass an empty sequence, and actions() then skips the key check.
void MainFormTest::actions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QKeySequence>("key");
    auto row = [](const char* name, const char* caption, const char* hint, QKeySequence key = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption) << QString::fromUtf8(hint) << key;
    };
    // The tool tip names the key.
    row("ActProjectNew", "Новый проект", "Новый проект (Ctrl+N)", QKeySequence(QStringLiteral("Ctrl+N")));
    row("ActProjectOpen", "Открыть проект", "Открыть проект (Ctrl+O)", QKeySequence(QStringLiteral("Ctrl+O")));
    row("ActProjectSave", "Сохранить проект", "Сохранить проект (Ctrl+S)", QKeySequence(QStringLiteral("Ctrl+S")));
    row("ActProjectSaveAs", "Сохранить проект как ...", "Сохранить проект как ... (Ctrl+Shift+S)",
        QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    row("ActProjectExit", "Выйти", "Выйти (Ctrl+Q)", QKeySequence(QStringLiteral("Ctrl+Q")));
    // The calculation's caption and its tool tip use different words: "Рассчитать" on the menu,
    // "Расчёт (F9)" in the hint.
    row("ActCalc", "Рассчитать", "Расчёт (F9)", QKeySequence(QStringLiteral("F9")));
    row("ActGuideCables", "Кабели", "Справочник кабелей");
    row("ActHelpAbout", "О программе", "О программе");
    row("ActHelpGuide", "Справка", "Справка (F1)", QKeySequence(QStringLiteral("F1")));
    row("ActEditUndo", "Отменить", "Отменить (Ctrl+Z)", QKeySequence(QStringLiteral("Ctrl+Z")));
    row("ActEditRedo", "Повторить", "Повторить (Ctrl+Shift+Z)", QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
}

// Every command is found in a menu with its key, the calculation in a menu of its own (not a
// bare menu-bar item); F9 runs it from the keyboard and from the menu.
void MainFormTest::menusAndKeys() {
    TScriptedForm form;
    QStringList titles;
    // Every item on the menu bar must open a menu; the '&' is stripped so that mnemonics do not
    // affect the comparison of titles.
    for (QAction* item : form.menuBar()->actions()) {
        QVERIFY2(item->menu() != nullptr, qPrintable(item->text()));
        titles << item->text().remove(QLatin1Char('&'));
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("Проект"), QStringLiteral("Правка"), QStringLiteral("Расчёт"),
                                  QStringLiteral("Помощь")}));
    auto* calc = form.findChild<QMenu*>(QStringLiteral("MenuCalc"));
    auto* help = form.findChild<QMenu*>(QStringLiteral("MenuHelp"));
    QVERIFY(calc && help);
    // ActCalc has to be the first entry, because the later Down key press starting from no
    // selection lands on the first item.
    QCOMPARE(calc->actions().first(), form.ActCalc);
    QVERIFY(help->actions().contains(form.ActHelpGuide));
    QCOMPARE(form.ActCalc->iconText(), QStringLiteral("Расчёт"));  // the tool bar's caption

    // Key shortcuts only reach an active window, so the test waits for activation before pressing
    // F9.
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F9);
    QCOMPARE(form.calculations, 1);
    // The menu opened from the menu bar, its first item chosen with Enter.
    form.menuBar()->setActiveAction(calc->menuAction());
    // The popup opens asynchronously, so the check is polled with QTRY rather than made once.
    QTRY_VERIFY(calc->isVisible());
    QTest::keyClick(calc, Qt::Key_Down);
    QTRY_COMPARE(calc->activeAction(), form.ActCalc);
    QTest::keyClick(calc, Qt::Key_Return);
    QTRY_COMPARE(form.calculations, 2);
    // A disabled action ignores its shortcut, so this F9 press leaves the count at 2.
    form.ActCalc->setEnabled(false);  // a calculation running
    QTest::keyClick(&form, Qt::Key_F9);
    QCOMPARE(form.calculations, 2);
}

// F1 without a PDF viewer: a box that names the guide's path instead of a passing note.
void MainFormTest::guideWithoutAViewer() {
    TScriptedForm form;
    // The guide is looked for as QUORVEX04.pdf in the program's folder; the window is expected to
    // pass that path, cleaned, to OpenDocument.
    const QString guide = QDir(QString::fromStdString(form.MainReg().ExeDir())).filePath(QStringLiteral("QUORVEX04.pdf"));
    // When no guide exists, an empty one is created for the test and removed afterwards, so a real
    // guide is never overwritten.
    const bool placed = !QFile::exists(guide);
    if (placed) {
        QFile file(guide);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QString text;
    // The handler is registered before F1 is pressed, because the box is modal and would block the
    // key press until someone answers it. It keeps the box's text and accepts the box.
    const auto box = q04::ui::test::onNextModal<QMessageBox>([&text](QMessageBox* shown) {
        text = shown->text();
        shown->accept();
    });
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F1);
    // The placed file is removed before any check, so a failing QVERIFY cannot return early and
    // leave it behind.
    if (placed) QFile::remove(guide);
    QVERIFY(box.Answered());
    QCOMPARE(form.opened, QStringList{QDir::cleanPath(guide)});
    // The box shows the path with native separators, so the check converts before comparing.
    QVERIFY2(text.contains(QDir::toNativeSeparators(QDir::cleanPath(guide))), qPrintable(text));

    form.viewer = true;  // with a viewer nothing is asked
    if (placed) {
        QFile file(guide);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // With viewer true, OpenDocument reports success, and the only visible effect is a second
    // entry in opened.
    form.ActHelpGuide->trigger();
    if (placed) QFile::remove(guide);
    QCOMPARE(form.opened.size(), 2);
}

// "Сохранить как" proposes the project's folder (or the last folder used, never the program's
// own or the working directory) and a name made from the project's.
void MainFormTest::saveAsProposesFolderAndName() {
    QTemporaryDir dir;
    const QString last = dir.filePath(QStringLiteral("last"));
    QVERIFY(QDir().mkpath(last));
    // A file path is passed in, yet LastFolder later returns a folder, so the folder is what gets
    // remembered.
    q04::ui::RememberFolder(last + QStringLiteral("/old.q04"));
    {
        TScriptedForm form;
        form.Rename("Село Новое: ТП 5");
        // SaveProjectAs fails because savePath is empty, which stands for a cancelled dialog; the
        // proposal is still recorded.
        QVERIFY(!form.SaveProjectAs());
        // The ':' in "Село Новое: ТП 5" becomes '_', giving "Село Новое_ ТП 5.q04" in the
        // remembered folder.
        QCOMPARE(form.proposed, last + QStringLiteral("/Село Новое_ ТП 5.q04"));

        // Saved into a folder of its own: that folder and the file's name from then on.
        const QString project = dir.filePath(QStringLiteral("Село.q04"));
        form.savePath = project;
        // The project has no file yet, so SaveProject asks for a path and receives project.
        QVERIFY(form.SaveProject());
        form.savePath.clear();
        QVERIFY(!form.SaveProjectAs());
        // Once the project has a file, Save As proposes exactly that file.
        QCOMPARE(form.proposed, project);
        QCOMPARE(q04::ui::LastFolder(), dir.path());  // remembered
    }
    // Without a folder to remember: the documents folder or home, never the program's own.
    QSettings().remove(QStringLiteral("Files/LastFolder"));
    TScriptedForm form;
    QVERIFY(!form.SaveProjectAs());
    const QString folder = QFileInfo(form.proposed).absolutePath();
    // A project with no name is proposed as "проект.q04".
    QCOMPARE(QFileInfo(form.proposed).fileName(), QStringLiteral("проект.q04"));
    QVERIFY(folder != QDir::currentPath());
    QVERIFY(folder != QDir::cleanPath(QString::fromStdString(form.MainReg().ExeDir())));
    QVERIFY(folder == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) || folder == QDir::homePath());
}

void MainFormTest::actions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QKeySequence, key);
    TScriptedForm form;
    auto* act = form.findChild<QAction*>(name);
    QVERIFY(act != nullptr);
    QCOMPARE(act->text().remove(QLatin1Char('&')), caption);
    QCOMPARE(act->toolTip(), hint);
    // Only rows that name a key compare shortcuts.
    if (!key.isEmpty()) QCOMPARE(act->shortcut(), key);
    // The fresh window's title carries no project name; Qt shows the "[*]" marker only while
    // windowModified is set.
    QCOMPARE(form.windowTitle(),
             QStringLiteral("Quorvex04 - Расчёт сетей 0.4 кВ на потери напряжения и токи короткого замыкания[*]"));
}

void MainFormTest::recentProjectsAreRemembered() {
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.q04"));
    const QString second = dir.filePath(QStringLiteral("second.q04"));
    QVERIFY(copySample(first) && copySample(second));
    {
        TScriptedForm form;
        // Loading first, second, then first again puts the most recently opened file at the front:
        // {first, second}.
        QVERIFY(form.LoadProjectFile(first));
        QVERIFY(form.LoadProjectFile(second));
        QVERIFY(form.LoadProjectFile(first));
        // Closing the first window stores the list; the second window reads it at construction.
        QVERIFY(form.close());
    }
    TScriptedForm form;
    // Only the first two entries are compared, since entries from earlier runs may follow them.
    QCOMPARE(form.RecentProjects().mid(0, 2), (QStringList{first, second}));
    // A project that has gone away is reported and leaves the list.
    QVERIFY(QFile::remove(second));
    auto* menu = form.findChild<QMenu*>(QStringLiteral("RecentMenu"));
    QVERIFY(menu != nullptr);
    // The second entry's file has been deleted: choosing it reports one error and drops it from
    // the list, without loading anything.
    menu->actions().at(1)->trigger();
    QCOMPARE(form.errors.size(), 1);
    QVERIFY(!form.RecentProjects().contains(second));
    // After the removal the first entry still opens its project.
    menu->actions().at(0)->trigger();
    QCOMPARE(form.ProjectFileName(), first);
}

void MainFormTest::changedCablesAreSavedWhenEdited() {
    QString path;
    {
        TScriptedForm form;
        // Written to the user's data directory (the test's own, see CMakeLists.txt).
        path = QFile::decodeName(QByteArray::fromStdString(q04::refdata::UserCableFilePath()));
        // Any cable file left by an earlier run is removed, so the check that nothing was written
        // means something.
        QFile::remove(path);
        QVERIFY(form.close());
        QVERIFY(!QFile::exists(path));  // unchanged: nothing written
    }
    {
        TScriptedForm form;
        // The handler acts only on the cable directory dialog. It registers the answer for the
        // item dialog before clicking Create, because that dialog is modal.
        form.dialog = [](QDialog& shown) {
            auto* cables = qobject_cast<q04::ui::TCableEditDlg*>(&shown);
            if (!cables) return false;
            q04::ui::test::onNextModal<q04::ui::TCableItemDlg>([](q04::ui::TCableItemDlg* item) {
                item->EditMark->setText(QStringLiteral("АВВГ 4х16"));
                item->BtnOk->click();
            });
            cables->BtnCreate->click();
            return true;
        };
        form.ActGuideCables->trigger();
        // The file exists while the window is still open, so the change was written at the edit
        // itself.
        QVERIFY(QFile::exists(path));  // written with the change, not only at the end
        QVERIFY(form.close());
    }
    q04::refdata::TCableList cables;
    QVERIFY(cables.Load(path.toStdString()));
    QFile::remove(path);
    // Sixteen default cables plus the new one give 17; the new cable sits last, at index 16.
    QCOMPARE(cables.Count(), 17);  // the default directory the program carries, and the new one
    QCOMPARE(q04::ui::fromCp1251(cables.At(16).Mark), QStringLiteral("АВВГ 4х16"));
}

void MainFormTest::projectNameOfThePath_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("panel");
    // The project name is cut at the first dot: "Село.Новое.q04" gives "Село".
    QTest::newRow("several dots") << QStringLiteral("Село.Новое.q04") << QStringLiteral("Проект: Село");
    QTest::newRow("one dot") << QStringLiteral("village.q04") << QStringLiteral("Проект: village");
    QTest::newRow("no dot") << QStringLiteral("Деревня") << QStringLiteral("Проект: Деревня");
}

void MainFormTest::projectNameOfThePath() {
    QFETCH(QString, fileName);
    QFETCH(QString, panel);
    QTemporaryDir dir;
    const QString path = dir.filePath(fileName);
    QVERIFY(copySample(path));
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(path));
    QCOMPARE(form.PanelProjectName->text(), panel);
    // mid(8) strips the 8-character prefix "Проект: ", so the title must begin with the bare name,
    // followed by the modification marker and the program's name.
    QVERIFY(form.windowTitle().startsWith(panel.mid(8) + QStringLiteral("[*] - Quorvex04 - ")));
    QVERIFY(!form.isWindowModified());
    // The recent list stores the absolute path, whatever form the path was loaded under.
    QCOMPARE(form.RecentProjects().value(0), QFileInfo(path).absoluteFilePath());
}

// What follows a save prompt: does the command go on, and what reaches the disk.
enum class Command { New, Open, Close };
// None leaves savePath as it is; Chosen has the dialog return the work file; Cancelled has the
// dialog return an empty path; Unwritable aims every save at a place that cannot be written.
enum class SaveTarget { None, Chosen, Cancelled, Unwritable };
// QTest columns and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(SaveTarget)
Q_DECLARE_METATYPE(TMainForm::SaveAnswer)

void MainFormTest::savePrompt_data() {
    using A = TMainForm::SaveAnswer;
    QTest::addColumn<Command>("command");
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<A>("answer");
    QTest::addColumn<SaveTarget>("target");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    // Eight rows for each of the three commands make 24 cases. Cancel appears only with a file,
    // since the outcome does not depend on one.
    for (const auto& [command, label] : {std::pair{Command::New, "new"}, {Command::Open, "open"}, {Command::Close, "close"}}) {
        const QByteArray c(label);
        // With a file, Save writes to the existing path without asking for one, so the target
        // stays None.
        QTest::newRow(c + ", file, save") << command << true << A::Save << SaveTarget::None << true << true;
        QTest::newRow(c + ", file, save fails") << command << true << A::Save << SaveTarget::Unwritable << false << false;
        QTest::newRow(c + ", file, discard") << command << true << A::Discard << SaveTarget::None << true << false;
        QTest::newRow(c + ", file, cancel") << command << true << A::Cancel << SaveTarget::None << false << false;
        QTest::newRow(c + ", no file, save as") << command << false << A::Save << SaveTarget::Chosen << true << true;
        QTest::newRow(c + ", no file, save dialog cancelled")
            << command << false << A::Save << SaveTarget::Cancelled << false << false;
        QTest::newRow(c + ", no file, save as fails")
            << command << false << A::Save << SaveTarget::Unwritable << false << false;
        QTest::newRow(c + ", no file, discard") << command << false << A::Discard << SaveTarget::None << true << false;
    }
}

void MainFormTest::savePrompt() {
    QFETCH(Command, command);
    QFETCH(bool, hasFile);
    QFETCH(TMainForm::SaveAnswer, answer);
    QFETCH(SaveTarget, target);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);

    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.q04"));
    QVERIFY(copySample(other));
    // written is the place a successful save would land, and the place read back at the end. The
    // Unwritable case points it somewhere else.
    QString written = dir.filePath(QStringLiteral("work.q04"));
    TScriptedForm form;
    if (hasFile) {
        form.savePath = written;
        // The first save gives the project its file and makes it clean; Rename then makes it
        // modified, so the prompt is due.
        QVERIFY(form.SaveProjectAs());
    }
    form.Rename("Изменённый");
    QVERIFY(form.IsModified());
    form.answer = answer;
    if (target == SaveTarget::Cancelled) form.savePath.clear();
    if (target == SaveTarget::Chosen) form.savePath = written;
    if (target == SaveTarget::Unwritable) {
        written = dir.filePath(QStringLiteral("missing/work.q04"));
        form.savePath = written;
        // With a file, the project's own path is turned into a folder (the real file moves to
        // gone.q04), so saving there fails. Without a file, savePath points into a folder that
        // does not exist.
        if (hasFile) QVERIFY(QDir(dir.path()).rename(QStringLiteral("work.q04"), QStringLiteral("gone.q04")) &&
                             QDir(dir.path()).mkpath(QStringLiteral("work.q04")));  // a folder in its place
    }
    form.openPath = other;

    bool wentOn = false;
    switch (command) {
        case Command::New: wentOn = form.NewProject(); break;
        case Command::Open: wentOn = form.OpenProject(); break;
        // close() returns false when the window refuses to close, which is how a cancelled or
        // failed save shows up here.
        case Command::Close: wentOn = form.close(); break;
    }
    QCOMPARE(form.asked, 1);
    QCOMPARE(wentOn, goesOn);
    QCOMPARE(form.errors.size(), target == SaveTarget::Unwritable ? 1 : 0);
    TQuorv04_Project onDisk;
    // In the Unwritable case written lies in a folder that does not exist, so readable is false
    // and saved must be too.
    const bool readable = onDisk.LoadFromFile(written);
    QCOMPARE(readable && nameOf(onDisk) == QStringLiteral("Изменённый"), saved);
    if (!goesOn) {
        // Nothing lost: the edit is still there and still counts as unsaved.
        QCOMPARE(nameOf(form.Work()), QStringLiteral("Изменённый"));
        QVERIFY(form.IsModified());
        QVERIFY(form.isWindowModified());
        return;
    }
    // Closing without saving leaves the document modified. New and Open replace it, and a save
    // clears the mark.
    QCOMPARE(form.IsModified(), command == Command::Close && !saved);  // closed without saving
    if (command == Command::Open) QCOMPARE(form.ProjectFileName(), other);
    if (command == Command::New) QVERIFY(nameOf(form.Work()).isEmpty());
}

void MainFormTest::newForgetsTheFileName() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("village.q04"));
    QVERIFY(copySample(path));
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(path));
    QVERIFY(form.NewProject());
    QVERIFY(form.ProjectFileName().isEmpty());
    QCOMPARE(form.PanelProjectName->text(), QString());
    QVERIFY(form.Work().Lines.empty());
    form.Rename("Новый");
    // The project has no file after New, so SaveProject asks for a path; the cancel must not write
    // to the file that was open before.
    QVERIFY(!form.SaveProject());  // asks for a name; the dialog is cancelled
    QCOMPARE(form.saveDialogs, 1);
    TQuorv04_Project onDisk;
    QVERIFY(onDisk.LoadFromFile(path));
    QVERIFY(!onDisk.Lines.empty());  // the file that was open is untouched
}

void MainFormTest::unreadableFileChangesNothing() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("village.q04"));
    QVERIFY(copySample(path));
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(path));
    form.Rename("Правка");
    const TQuorv04_Project before = form.Work();
    const QString title = form.windowTitle();
    // Two failures: a file that does not exist and a folder. Each is reported, which makes two
    // errors, and neither may touch the document, the path or the title.
    for (const QString& bad : {dir.filePath(QStringLiteral("нет такого.q04")), dir.path()}) {
        QVERIFY(!form.LoadProjectFile(bad));
        QVERIFY(form.Work().Equals(before));
        QCOMPARE(form.ProjectFileName(), path);
        QCOMPARE(form.windowTitle(), title);
        QVERIFY(form.IsModified());
    }
    QCOMPARE(form.errors.size(), 2);
}

void MainFormTest::unwritableFileKeepsTheProjectModified() {
    QTemporaryDir dir;
    TScriptedForm form;
    form.Rename("Проект");
    form.savePath = dir.filePath(QStringLiteral("missing/p.q04"));
    QVERIFY(!form.SaveProject());
    QCOMPARE(form.errors.size(), 1);
    // The error names the path that could not be written.
    QVERIFY(form.errors[0].contains(QStringLiteral("missing")));
    QVERIFY(form.IsModified());
    QVERIFY(form.ProjectFileName().isEmpty());
}

void MainFormTest::currentRowIsNotAModification() {
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(kSample));
    // The change goes through the same Change path as edits, yet it leaves no undo step and no
    // modification, so close asks nothing.
    form.Document().Change(QStringLiteral("Строка"), [](TQuorv04_Project& p) { p.Lines[0].CurrentRow = 3; });
    QCOMPARE(form.Work().Lines[0].CurrentRow, 3);
    QVERIFY(!form.UndoStack()->canUndo());
    QVERIFY(!form.IsModified());
    QVERIFY(!form.isWindowModified());
    QVERIFY(form.close());
    QCOMPARE(form.asked, 0);
}

void MainFormTest::protectionSummaryAfterACancelledEdit() {
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(kSample));
    const QString scheme = form.RzLabelTypeZach->text();
    QVERIFY(scheme.startsWith(QStringLiteral("1 - ")));
    // The handler changes the dialog's widgets but answers Cancel. The summary labels must stay as
    // they were, so they are built from the document and not from the dialog.
    form.dialog = [&](QDialog&) {
        // Combo index 4 is scheme 5: the label becomes "5 - …", its tool tip is
        // Schemes().At(4).Caption, and TypeZach becomes 5.
        form.FormZachita->CmbTypeZ->setCurrentIndex(4);
        form.FormZachita->rbSelStandard_S->setChecked(true);
        return false;
    };
    form.EditProtection();
    QCOMPARE(form.RzLabelTypeZach->text(), scheme);
    QCOMPARE(form.RzLabelZach->text(), QStringLiteral("По расчётному току"));
    QVERIFY(!form.IsModified());

    form.dialog = [&](QDialog&) {
        form.FormZachita->CmbTypeZ->setCurrentIndex(4);
        form.FormZachita->rbSelStandard_S->setChecked(true);
        return true;
    };
    form.EditProtection();
    QVERIFY(form.RzLabelTypeZach->text().startsWith(QStringLiteral("5 - ")));
    QCOMPARE(form.RzLabelTypeZach->toolTip(), q04::ui::fromCp1251(form.MainReg().Schemes().At(4).Caption));
    QCOMPARE(form.RzLabelZach->text(), QStringLiteral("Типовая"));
    QCOMPARE(form.Work().TypeZach, 5);
}

void MainFormTest::projectDialogPowerAndZone_data() {
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("newBuild");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("shownPower");  // position in the power list, -1 none
    QTest::addColumn<QString>("shownText");
    // A new build with power 0 selects "Авто", the first entry.
    QTest::newRow("zone 4") << 4 << true << 0 << 0 << QStringLiteral("Авто");
    // An existing substation has no "Авто" entry, so power 0 leaves nothing selected: index -1 and
    // empty text.
    QTest::newRow("existing substation, no power") << 1 << false << 0 << -1 << QString();
    // The new-build list has one entry more, "Авто" at the front, so 630 sits at index 8 there and
    // at index 7 for an existing substation.
    QTest::newRow("new substation, 630 kVA") << 2 << true << 630 << 8 << QStringLiteral("630");
    QTest::newRow("existing substation, 630 kVA") << 5 << false << 630 << 7 << QStringLiteral("630");
    // 2500 is at index 11, the last of the 12 entries.
    QTest::newRow("existing substation, 2500 kVA") << 3 << false << 2500 << 11 << QStringLiteral("2500");
}

void MainFormTest::projectDialogPowerAndZone() {
    QFETCH(int, zone);
    QFETCH(bool, newBuild);
    QFETCH(int, power);
    QFETCH(int, shownPower);
    QFETCH(QString, shownText);
    q04::refdata::TMainReg reg;
    q04::ui::TFormProject dialog(reg.Zones());
    TQuorv04_Project project;
    project.Zone = zone;
    project.bNewBuild = newBuild;
    project.FixPower = power;
    dialog.Fill(project);
    QCOMPARE(dialog.CmbZone->currentText(), QString::number(zone));
    // 13 entries for a new build and 12 for an existing substation.
    QCOMPARE(dialog.CmbFixPower->count(), newBuild ? 13 : 12);
    QCOMPARE(dialog.CmbFixPower->currentIndex(), shownPower);
    QCOMPARE(dialog.CmbFixPower->currentText(), shownText);
    TQuorv04_Project back = project;
    // ReadBack must return exactly the zone, power and build type that Fill showed.
    dialog.ReadBack(back);
    QCOMPARE(back.Zone, zone);
    QCOMPARE(back.FixPower, power);
    QCOMPARE(back.bNewBuild, newBuild);
}

void MainFormTest::projectDialogSwitchingRebuildsPowers() {
    q04::refdata::TMainReg reg;
    q04::ui::TFormProject dialog(reg.Zones());
    TQuorv04_Project project;
    project.FixPower = 630;
    dialog.Fill(project);
    // Index 8 is 630's place in the new-build list, so a default project fills the dialog as a new
    // build.
    QCOMPARE(dialog.CmbFixPower->currentIndex(), 8);
    // Switching the build type rebuilds the list and selects "25" instead of keeping 630.
    dialog.rbSuchTP->click();
    QCOMPARE(dialog.CmbFixPower->count(), 12);
    QCOMPARE(dialog.CmbFixPower->currentText(), QStringLiteral("25"));
    dialog.rbNewBuild->click();
    QCOMPARE(dialog.CmbFixPower->currentText(), QStringLiteral("Авто"));
    dialog.rbSuchTP->click();
    dialog.ReadBack(project);
    // What ReadBack stores is the selection after the last switch: 25, as an existing substation.
    QCOMPARE(project.FixPower, 25);
    QVERIFY(!project.bNewBuild);
}

void MainFormTest::projectDialogReset() {
    q04::refdata::TMainReg reg;
    q04::ui::TFormProject dialog(reg.Zones());
    TQuorv04_Project project;
    QVERIFY(project.LoadFromFile(kSample));
    const auto lines = project.Lines;
    // The reset gives every mark the first wire mark, code 1, section 16 and no allowance, and
    // leaves the lines untouched, as the following checks confirm.
    q04::ui::TDocument::ResetSettings(project);
    dialog.Fill(project);
    const std::string first = q04::refdata::WireMarks().At(0).Mark;
    QCOMPARE(q04::ui::fromCp1251(first), QStringLiteral("СИП"));
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(project.WMark[i].MarkName, first);
        QCOMPARE(project.WMark[i].MarkCode, 1);
        QCOMPARE(project.WMark[i].Section, 16);
        QVERIFY(!project.WMark[i].Allowed);
        QVERIFY(!dialog.Grid[i]->IsMarked());
        QCOMPARE(dialog.CmbMark[i]->currentIndex(), 0);
    }
    QVERIFY(project.Lines == lines);
    dialog.ReadBack(project);
    // After ReadBack each section is SectionOf(i), taken from the dialog's column, not the 16 the
    // reset wrote.
    for (int i = 0; i < 10; ++i) QCOMPARE(project.WMark[i].Section, q04::refdata::SectionOf(i));
    QCOMPARE(project.TransNumb, 0);  // kept: the engine reads 0 as one transformer
}

void MainFormTest::projectDialogRoundTripKeepsTheDocument() {
    // A project as the dialog can show it: Fill then ReadBack changes nothing; a click on a
    // cell toggles it, and so does the space key.
    q04::refdata::TMainReg reg;
    q04::ui::TFormProject dialog(reg.Zones());
    TQuorv04_Project project;
    QVERIFY(project.LoadFromFile(kSample));
    // Values away from the defaults make the round trip cover these fields as well.
    project.WireSplice = 2;
    project.bPhase = 1;
    project.NegProfitF = 2.5f;
    dialog.Fill(project);
    TQuorv04_Project back = project;
    dialog.ReadBack(back);
    QVERIFY(back.Equals(project));

    dialog.show();
    // The grid toggles on a mouse click, and on Space only when it has focus. Cells 3 and 5 start
    // allowed and end not allowed, while cell 4 is left alone.
    QTest::mouseClick(dialog.Grid[3], Qt::LeftButton);
    dialog.Grid[5]->setFocus();
    QTest::keyClick(dialog.Grid[5], Qt::Key_Space);
    dialog.ReadBack(back);
    QVERIFY(!back.WMark[3].Allowed);
    QVERIFY(!back.WMark[5].Allowed);
    QVERIFY(back.WMark[4].Allowed);
}

void MainFormTest::protectionDialogMarksLines() {
    q04::refdata::TMainReg reg;
    q04::ui::TFormZachita dialog(reg.Schemes());
    TQuorv04_Project project;
    QVERIFY(project.LoadFromFile(kSample));
    // After the reset no line from 1 to 16 is marked.
    q04::ui::TDocument::ResetProtection(project);
    dialog.Fill(project);
    // Set after Fill, so ReadBack must keep a byte that the dialog never showed.
    project.ZachMask[3] = 0x77;  // bytes outside lines 1..16 are left alone
    for (int n = 1; n <= 16; ++n) QVERIFY2(!dialog.ZLines->IsMarked(n), qPrintable(QString::number(n)));
    dialog.show();
    QTest::mouseClick(dialog.ZLines->Cell(3), Qt::LeftButton);
    dialog.ReadBack(project);
    QCOMPARE(int(project.ZachMask[8]), 0xfb);
    QCOMPARE(int(project.ZachMask[9]), 0xff);
    QCOMPARE(int(project.ZachMask[3]), 0x77);
    // The values ResetProtection left in place: scheme 1, span 45, minimum zone 1000.
    QCOMPARE(project.TypeZach, 1);
    QCOMPARE(project.Span, 45);
    QCOMPARE(project.MinZone, 1000);
    dialog.Fill(project);
    QVERIFY(dialog.ZLines->IsMarked(3));
    // A marked cell shows the diamond character.
    QCOMPARE(dialog.ZLines->Cell(3)->text(), q04::ui::kDiamond);
}

void MainFormTest::bulkModificationOfACableSection() {
    q04::ui::TFormLineModif dialog(nullptr);
    q04::editor::TParcelList line;
    q04::editor::TParcel& cable = line.AddParcel();
    cable.bCable = true;
    cable.Length = 120;
    cable.PhaseNumb = 3;
    cable.Wires[0] = {q04::cp1251("ААБл 4х95"), 95, 8, false};
    // The second wire is empty, and a second parcel is added whose first wire has section 0.
    cable.Wires[1] = {"", 0, 1, false};
    line.AddParcel().Wires[0].Section = 0;

    dialog.FillFromLine(line);
    // The dialog is filled from the first parcel: section 95 for wire 0, index 0 for the empty
    // wire 1.
    QCOMPARE(dialog.CbmWProf0->currentText(), QStringLiteral("95"));
    QCOMPARE(dialog.CbmWProf1->currentIndex(), 0);
    QCOMPARE(dialog.sePhaseNumb->value(), 3);
    QVERIFY(dialog.sePhaseNumb->isEnabled());
    dialog.CmbMark0->setCurrentIndex(0);  // the first wire mark
    // Section index 0 disables the phase count and its label; section 50 enables them again.
    dialog.CbmWProf0->setCurrentIndex(0);
    QVERIFY(!dialog.sePhaseNumb->isEnabled());
    QVERIFY(!dialog.LabPhaseNumb->isEnabled());
    dialog.CbmWProf0->setCurrentIndex(4);  // 50
    QVERIFY(dialog.sePhaseNumb->isEnabled());
    dialog.sePhaseNumb->setValue(2);
    dialog.CbmWProf2->setCurrentIndex(1);  // 16
    // ApplyToLine writes to every parcel, including the second, which was never a cable.
    dialog.ApplyToLine(line);

    for (const q04::editor::TParcel& section : line.Parcels) {
        QCOMPARE(section.PhaseNumb, 2);
        QCOMPARE(section.Wires[0].MarkName, q04::refdata::WireMarks().At(0).Mark);
        QCOMPARE(section.Wires[0].MarkCode, 1);
        QCOMPARE(section.Wires[0].Section, 50);
        // Wire 1 was left alone and keeps section 0. Wire 2 gets section 16 but no mark name.
        QCOMPARE(section.Wires[1].Section, 0);
        QCOMPARE(section.Wires[2].Section, 16);
        QVERIFY(section.Wires[2].MarkName.empty());
    }
    // Only the fields the dialog edits are written; the first parcel's cable flag and length
    // survive.
    QVERIFY(line.Parcels[0].bCable);
    QCOMPARE(line.Parcels[0].Length, 120);
}

void MainFormTest::undoRedoBackToClean() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("village.q04"));
    QVERIFY(copySample(path));
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(path));
    const TQuorv04_Project opened = form.Work();
    QVERIFY(!form.ActEditUndo->isEnabled());

    form.dialog = [&](QDialog&) {
        form.FormProject->EditName->setText(QStringLiteral("Новое имя"));
        return true;
    };
    // One step for the name. With Confirm answering No, the two cleaning commands add no step, so
    // the count stays at 1.
    form.EditProjectSettings();
    form.confirm = false;  // "No" to the question leaves the settings
    form.CleanProtection();
    form.CleanProjectSettings();
    QCOMPARE(form.UndoStack()->count(), 1);
    form.confirm = true;
    form.CleanProtection();
    // A confirmed CleanProtection is the second step and resets the protection summary.
    QCOMPARE(form.UndoStack()->count(), 2);
    QCOMPARE(form.RzLabelZach->text(), QStringLiteral("По расчётному току"));
    QVERIFY(form.isWindowModified());
    QCOMPARE(form.ProName->LbName->text(), QStringLiteral("Новое имя"));

    form.ActEditUndo->trigger();
    form.ActEditUndo->trigger();
    // Two undos return to the loaded project, which counts as clean, so the window is no longer
    // modified.
    QVERIFY(form.Work().Equals(opened));
    QVERIFY(!form.isWindowModified());
    QCOMPARE(form.ProName->LbName->text(), nameOf(opened));

    form.ActEditRedo->trigger();
    QVERIFY(form.isWindowModified());
    QVERIFY(form.SaveProject());
    QVERIFY(!form.isWindowModified());
    // Saving marks the redone state as clean, so undoing past the save makes the project modified
    // again.
    form.ActEditUndo->trigger();  // back before the save: modified again
    QVERIFY(form.isWindowModified());

    // A dialog confirmed without a change is no step.
    form.dialog = [](QDialog&) { return true; };
    const int steps = form.UndoStack()->count();
    form.EditProtection();
    QCOMPARE(form.UndoStack()->count(), steps);
    // Still modified (undone to before the save): New asks, and Cancel keeps the work.
    const int asked = form.asked;
    // NewProject asks because the project is modified; the default answer, Cancel, stops it and
    // keeps every step.
    QVERIFY(!form.NewProject());
    QCOMPARE(form.asked, asked + 1);
    QCOMPARE(form.UndoStack()->count(), steps);
}

void MainFormTest::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("desktop");
    // Only a bare call or a call with exactly one project path is a desktop call; options, --calc
    // and two paths are not.
    QTest::newRow("none") << QStringList{"Quorvex04"} << true;
    QTest::newRow("a project") << QStringList{"Quorvex04", kSample} << true;
    QTest::newRow("--calc") << QStringList{"Quorvex04", "--calc", kSample} << false;
    QTest::newRow("an option alone") << QStringList{"Quorvex04", "--help"} << false;
    QTest::newRow("two projects") << QStringList{"Quorvex04", kSample, kSample} << false;
}

void MainFormTest::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, desktop);
    QCOMPARE(q04::editor::IsDesktopCall(arguments), desktop);
    // Rows that are not desktop calls end after the classification.
    if (!desktop) return;
    TScriptedForm form;
    form.OpenFromCommandLine(arguments);
    // With one argument after the program name, that project is loaded; with none, no file is set.
    QCOMPARE(form.ProjectFileName(), arguments.size() == 2 ? kSample : QString());
    if (arguments.size() == 2) QCOMPARE(form.PanelProjectName->text(), QStringLiteral("Проект: village"));
}

void MainFormPicture::picture() {
    TScriptedForm form;
    QVERIFY(form.LoadProjectFile(kSample));
    form.resize(1000, 640);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The section cells and the scheme label are checked before grabbing, so the picture shows a
    // loaded project.
    for (int i = 0; i < 10; ++i) QVERIFY(!form.Sech->Cell(i)->text().isEmpty());
    QVERIFY(!form.RzLabelTypeZach->text().isEmpty());
    // Q04_PICTURE_DIR chooses where the picture goes; without it, the temporary folder is used.
    const QString dir = qEnvironmentVariable("Q04_PICTURE_DIR", QDir::tempPath());
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(form.grab().save(QDir(dir).filePath(QStringLiteral("main-window.png"))));
}

// Both test classes are handed to testsOrPicturesMain, which chooses which class to run from argc
// and argv.
int main(int argc, char** argv) { return q04::ui::test::testsOrPicturesMain<MainFormTest, MainFormPicture>(argc, argv); }
#include "mainform_test.moc"
