// The main window's command "Импорт задания..." and its guide command on the offscreen platform.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "editor/qxdata.h"
#include "editor/qxguide.h"
#include "editor/ui/qx4main.h"

using q04::editor::TQuorv04_Project;
using q04::ui::TMainForm;

namespace {

// Tests the import command through a main window whose questions and reports are replaced by
// scripted answers and recorded messages, so no dialog opens. The path chooser returns jobPath,
// the job-number question records the count it was offered and returns jobNumber, and errors and
// notes collect in lists that each test checks afterwards. Job files are built from the example
// project with JobText and written byte for byte with write().
const QString kSample = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");

class TImportForm : public TMainForm {
public:
    QString jobPath;
    int jobNumber = 0;  // the answer to the question; 0 cancels
    int askedCount = 0;
    QStringList errors, notes;

    // Discarding any unsaved project keeps the import from stopping at the save question.
    SaveAnswer AskSave() override { return SaveAnswer::Discard; }
    QString ChooseJobPath() override { return jobPath; }
    int AskJobNumber(int count) override {
        askedCount = count;
        return jobNumber;
    }
    void ReportError(const QString& text) override { errors << text; }
    void ReportNotes(const QString& text) override { notes << text; }
};

// True only when the file opens and every byte is written; the bytes go out as given, so cp1251
// text stays in that code page.
bool write(const QString& path, const std::string& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

}  // namespace

class ImportCommandTest : public QObject {
    Q_OBJECT

private slots:
    void theMenuCarriesTheCommand() {
        TImportForm form;
        QAction* import = form.findChild<QAction*>("ActProjectImport");
        QVERIFY(import);
        QCOMPARE(import->text(), QStringLiteral("&Импорт задания..."));
        // The command counts as placed when some top-level menu of the menu bar contains it.
        bool inProjectMenu = false;
        for (QAction* menu : form.menuBar()->actions())
            if (menu->menu() && menu->menu()->actions().contains(import)) inProjectMenu = true;
        QVERIFY(inProjectMenu);
    }

    // A file of two jobs asks which one; the chosen job becomes an unsaved project without a name.
    void aMultiJobFileAsksWhichJob() {
        TQuorv04_Project sample;
        QVERIFY(sample.LoadFromFile(kSample));
        TQuorv04_Project second = sample;
        second.Name = q04::cp1251("Второй объект");
        // Dropping the last line makes the second job's text differ from the first, so the later
        // comparison shows that job 2 was taken and not job 1.
        second.Lines.pop_back();
        QTemporaryDir dir;
        const QString path = dir.filePath("jobs.txt");
        // The two job texts are joined by a line holding "*", and the import then offers a choice
        // of two jobs.
        QVERIFY(write(path, q04::editor::JobText(sample) + "*\r\n" + q04::editor::JobText(second)));

        TImportForm form;
        form.jobPath = path;
        form.jobNumber = 2;
        QVERIFY(form.ImportJob());
        QCOMPARE(form.askedCount, 2);
        QVERIFY(form.errors.isEmpty());
        QCOMPARE(q04::editor::JobText(form.Work()), q04::editor::JobText(second));
        QVERIFY(form.IsModified());
        QVERIFY(form.ProjectFileName().isEmpty());

        // A zero answer makes ImportJob return false and leaves the project imported before as it
        // was.
        form.jobNumber = 0;  // cancelled: nothing changes
        QVERIFY(!form.ImportJob());
        QCOMPARE(q04::editor::JobText(form.Work()), q04::editor::JobText(second));
    }

    void aRefusedJobIsReportedAndChangesNothing() {
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.txt");
        // A one-job text that the import refuses with a single error naming column 11 of row 1 of
        // table 4.
        QVERIFY(write(path, q04::cp1251("ТЕСТ\n\n1,0,1,0,0,1,1,0,0,\n1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,5.0,\n"
                                        "1,40,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                                        "1,2,50,219,1,0.0,0,0,0,28,28,0,0,0,0,0,0,0,0,0,0,\n")));
        TImportForm form;
        const TQuorv04_Project before = form.Work();
        form.jobPath = path;
        QVERIFY(!form.ImportJob());
        QCOMPARE(form.errors.size(), 1);
        QVERIFY(form.errors[0].contains(QStringLiteral("ОШИБКА В ГРАФЕ 11 СТРОКИ   1 ТАБЛИЦЫ 4")));
        // Comparing with the copy taken before the command shows a refused job leaves the project
        // untouched.
        QVERIFY(form.Work() == before);
    }
};

QTEST_MAIN(ImportCommandTest)
#include "importcmd_test.moc"
