// The main window driven as a new user drives it (keys and clicks), checked on what reaches
// the disk: the saved project, the job written from it, and the messages shown. Each case
// stands for a way a design could get values the user never chose, or a file could be lost.
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include "common/codepage.h"
#include "editor/qxcalc.h"
#include "editor/qxdata.h"
#include "refdata/qxcablesdata.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/qxcableitemdlg.h"
#include "editor/ui/qxnewlinedlg.h"
#include "editor/ui/qxparceldlg.h"
#include "testing/uitestutil.h"

using namespace q04;
using namespace q04::ui;
using editor::TQuorv04_Project;
using q04::ui::test::onNextModal;

namespace {

const QString kSample = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");

// The main window with the file dialogs and the error box answered by the test.
class TUserForm : public TMainForm {
public:
    QString openPath;
    QString savePath;  // empty: the save dialog is cancelled
    QStringList errors;
    DiskAnswer diskAnswer = DiskAnswer::Cancel;
    int diskAsked = 0;
    SaveAnswer AskSave() override { return SaveAnswer::Discard; }
    DiskAnswer AskChangedOnDisk(const QString&) override {
        ++diskAsked;
        return diskAnswer;
    }
    QString ChooseOpenPath() override { return openPath; }
    QString ChooseSavePath(const QString&) override { return savePath; }
    void ReportError(const QString& text) override { errors << text; }
};

void showActive(QWidget& window) {
    window.resize(1100, 720);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A shortcut of the window. The offscreen platform leaves a closed dialog the active window,
// so the window is made active first, as the user's click on it would.
void press(QWidget& window, const QKeySequence& keys) {
    QApplication::setActiveWindow(&window);
    QTRY_VERIFY(QApplication::activeWindow() == &window);
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &window;
    QTest::keySequence(target, keys);
}

QPushButton* button(TMainForm& form, const char* name) {
    return form.LinesGrid->findChild<QPushButton*>(QLatin1String(name));
}

// "Создать" with the proposed number taken.
void newLine(TMainForm& form) {
    onNextModal<TNewLineForm>([](TNewLineForm* dlg) { QTest::keyClick(dlg->LineNumEdit, Qt::Key_Return); });
    QTest::mouseClick(button(form, "ButLineNew"), Qt::LeftButton);
}

// "Добавить" with the section dialog answered by `fill`, then OK.
void addSection(TMainForm& form, const std::function<void(TFormParcel*)>& fill) {
    onNextModal<TFormParcel>([fill](TFormParcel* dlg) {
        fill(dlg);
        QTest::mouseClick(dlg->BtnOk, Qt::LeftButton);
    });
    QTest::mouseClick(button(form, "ButParcelAdd"), Qt::LeftButton);
}

// Types `text` into a field as the user does: everything selected, then the keys.
void type(QAbstractSpinBox* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void clickRow(QTableView* view, int row) {
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A copy of the sample the test may write over.
QString sampleCopy(const QTemporaryDir& dir, const QString& name = QStringLiteral("village.q04")) {
    const QString path = dir.filePath(name);
    QFile::remove(path);
    if (!writeBytes(path, bytesOf(kSample))) return {};
    return path;
}

// The section lines of table 4 of a job (section lines and extra-consumer lines, 21 values each).
QList<QStringList> sectionLinesOf(const std::string& job) {
    QList<QStringList> out;
    for (const QString& line : QString::fromStdString(decode(job, CodePage::Cp1251)).split(QLatin1Char('\n'))) {
        QStringList values = line.trimmed().split(QLatin1Char(','));
        if (values.size() == 22 && values.last().isEmpty()) {
            values.removeLast();
            out << values;
        }
    }
    return out;
}

}  // namespace

class UserPathsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        q04::ui::test::quietOffscreenNotices();
    }

    // A section added with nothing chosen for its wires gives no existing wires to the job: the
    // three cross-section lists offer "нет" and show it, and the mark field is never blank.
    void newSectionHasNoWiresUnlessChosen() {
        QTemporaryDir dir;
        const QString path = sampleCopy(dir);
        TUserForm form;
        showActive(form);
        form.openPath = path;
        press(form, QKeySequence::Open);
        QVERIFY(form.errors.isEmpty());
        const int lines = form.Work().LineCount();

        newLine(form);
        addSection(form, [](TFormParcel* dlg) {
            for (QComboBox* list : {dlg->CbmWProf0, dlg->CbmWProf1, dlg->CbmWProf2}) {
                QCOMPARE(list->itemText(0), QStringLiteral("нет"));
                QCOMPARE(list->currentText(), QStringLiteral("нет"));
            }
            QVERIFY(!dlg->CmbMark0->currentText().isEmpty());
            QVERIFY(!dlg->sePhaseNumb->isEnabled());
        });
        // The next one proposes what the first has: still no wires.
        addSection(form, [](TFormParcel* dlg) { QCOMPARE(dlg->CbmWProf0->currentText(), QStringLiteral("нет")); });
        press(form, QKeySequence::Save);
        QVERIFY(form.errors.isEmpty());

        TQuorv04_Project saved;
        QVERIFY(saved.LoadFromFile(path));
        QCOMPARE(saved.LineCount(), lines + 1);
        QCOMPARE(saved.Lines.back().ParcelCount(), 2);
        for (const auto& section : saved.Lines.back().Parcels)
            for (const auto& wire : section.Wires) QCOMPARE(wire.Section, 0);

        const QList<QStringList> job = sectionLinesOf(editor::JobText(saved));
        QVERIFY(job.size() >= 2);
        for (const QStringList& values : job)
            QCOMPARE(values.mid(14), QStringList(7, QStringLiteral("0")));
    }

    // Open refuses what is not a project, or what cannot be read whole: one message naming the
    // file, the open project as it was, nothing in the recent list, and Save writes nothing there.
    void openRefusesWhatIsNotAWholeProject_data() {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray sample = bytesOf(kSample);
        QVERIFY(sample.contains("LineCount=2"));
        QTest::newRow("picture") << QByteArray::fromHex(
            "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8ffff3f0005fe02fe"
            "a7d6a4a30000000049454e44ae426082");
        QTest::newRow("text") << QByteArray("Zone=3\r\nNumbTP=12\r\n");
        QTest::newRow("other settings") << QByteArray("[General]\r\nZone=3\r\n[Project]\r\n");
        QTest::newRow("line missing") << QByteArray(sample).replace("LineCount=2", "LineCount=3");
        QTest::newRow("cut short") << sample.left(sample.size() * 2 / 3);
        QTest::newRow("key of a newer program") << QByteArray(sample).replace("[PL_0]", "Voltage=0.4\r\n[PL_0]");
        QTest::newRow("value that does not parse") << QByteArray(sample).replace("Span=40", "Span=4O");
    }
    void openRefusesWhatIsNotAWholeProject() {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString project = sampleCopy(dir);
        const QString foreign = dir.filePath(QStringLiteral("чужой.q04"));
        QVERIFY(writeBytes(foreign, bytes));
        TUserForm form;
        showActive(form);
        form.openPath = project;
        press(form, QKeySequence::Open);
        const TQuorv04_Project before = form.Work();

        form.openPath = foreign;
        press(form, QKeySequence::Open);
        QCOMPARE(form.errors.size(), 1);
        QVERIFY2(form.errors[0].contains(QDir::toNativeSeparators(foreign)), qPrintable(form.errors[0]));
        QVERIFY(form.Work().Equals(before));
        QCOMPARE(form.ProjectFileName(), QFileInfo(project).absoluteFilePath());
        QVERIFY(!form.RecentProjects().contains(QFileInfo(foreign).absoluteFilePath()));

        press(form, QKeySequence::Save);
        QCOMPARE(bytesOf(foreign), bytes);
    }

    // Undo and redo of an edit made on another line show that line and the section they
    // changed, so the user sees what came back.
    void undoShowsWhatItChanged() {
        QTemporaryDir dir;
        TUserForm form;
        showActive(form);
        form.openPath = sampleCopy(dir);
        press(form, QKeySequence::Open);
        QVERIFY(form.Work().LineCount() >= 2 && form.Work().Lines[0].ParcelCount() >= 3);
        TFrameLinesGrid* grid = form.LinesGrid;
        clickRow(grid->LineGrid, 0);
        clickRow(grid->LineBodyGrid, 2);
        QCOMPARE(grid->CurrentRow(), 2);
        const int parcel = grid->SectionsModel->ParcelOfRow(2);
        const int length = form.Work().Lines[0].Parcels[parcel].Length;
        onNextModal<TFormParcel>([length](TFormParcel* dlg) {
            type(dlg->seLength, QString::number(length + 5));
            QTest::mouseClick(dlg->BtnOk, Qt::LeftButton);
        });
        QTest::keyClick(grid->LineBodyGrid, Qt::Key_Return);
        QCOMPARE(form.Work().Lines[0].Parcels[parcel].Length, length + 5);

        clickRow(grid->LineGrid, 1);
        QCOMPARE(grid->ShownLine(), 1);
        press(form, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(form.Work().Lines[0].Parcels[parcel].Length, length);
        QCOMPARE(grid->ShownLine(), 0);
        QCOMPARE(grid->CurrentRow(), 2);

        clickRow(grid->LineGrid, 1);
        press(form, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(form.Work().Lines[0].Parcels[parcel].Length, length + 5);
        QCOMPARE(grid->ShownLine(), 0);
        QCOMPARE(grid->CurrentRow(), 2);
        QVERIFY(form.errors.isEmpty());
    }

    // A check that concerns a line or a section names it and shows it in the window.
    void checkMessagesSayWhere() {
        TUserForm form;
        showActive(form);
        newLine(form);  // line 1, left without sections
        newLine(form);  // line 2
        addSection(form, [](TFormParcel*) {});
        press(form, QKeySequence(Qt::Key_F9));
        QCOMPARE(form.errors.size(), 1);
        QVERIFY2(form.errors[0].contains(QStringLiteral("линия 1")), qPrintable(form.errors[0]));
        QCOMPARE(form.LinesGrid->ShownLine(), 0);

        // Line 1 gets a first section from node 2; the cross-sections are allowed.
        clickRow(form.LinesGrid->LineGrid, 0);
        addSection(form, [](TFormParcel* dlg) {
            type(dlg->NumEditBeg, QStringLiteral("2"));
            type(dlg->NumEditEnd, QStringLiteral("3"));
        });
        form.Document().Change(QStringLiteral("Сечения"), [](TQuorv04_Project& p) {
            for (auto& mark : p.WMark) mark.Allowed = true;
        });
        clickRow(form.LinesGrid->LineGrid, 1);
        press(form, QKeySequence(Qt::Key_F9));
        QCOMPARE(form.errors.size(), 2);
        QVERIFY2(form.errors[1].contains(QStringLiteral("линия 1, участок 2-3")), qPrintable(form.errors[1]));
        QCOMPARE(form.LinesGrid->ShownLine(), 0);
        QCOMPARE(form.LinesGrid->CurrentRow(), 0);
    }

    // Two windows, one project: B deletes a line and saves; A, without an edit, saves and is
    // asked first. Cancel keeps B's file, reload shows it, overwrite is the user's choice.
    void twoWindowsOneProject() {
        QTemporaryDir dir;
        const QString path = sampleCopy(dir);
        TUserForm a;
        TUserForm b;
        for (TUserForm* form : {&a, &b}) {
            showActive(*form);
            form->openPath = path;
            press(*form, QKeySequence::Open);
        }
        const int lines = a.Work().LineCount();
        test::answerNextQuestion(QMessageBox::Yes);
        QTest::mouseClick(button(b, "ButLineDel"), Qt::LeftButton);
        press(b, QKeySequence::Save);
        QCOMPARE(b.diskAsked, 0);
        const QByteArray written = bytesOf(path);

        press(a, QKeySequence::Save);
        QCOMPARE(a.diskAsked, 1);
        QCOMPARE(bytesOf(path), written);

        a.diskAnswer = TMainForm::DiskAnswer::Reload;
        press(a, QKeySequence::Save);
        QCOMPARE(a.diskAsked, 2);
        QCOMPARE(a.Work().LineCount(), lines - 1);
        QVERIFY(!a.IsModified());
        QCOMPARE(bytesOf(path), written);

        // Now A knows the file: its own save asks nothing; B is asked in turn.
        newLine(a);
        press(a, QKeySequence::Save);
        QCOMPARE(a.diskAsked, 2);
        b.diskAnswer = TMainForm::DiskAnswer::Overwrite;
        press(b, QKeySequence::Save);
        QCOMPARE(b.diskAsked, 1);
        QCOMPARE(bytesOf(path), written);
        QVERIFY(a.errors.isEmpty() && b.errors.isEmpty());
    }

    // Two windows, one cable directory: each adds a cable and closes; both cables are there.
    void twoWindowsOneCableDirectory() {
        const QString path = QFile::decodeName(QByteArray::fromStdString(refdata::UserCableFilePath()));
        QFile::remove(path);
        auto addCable = [](TMainForm& form, const QString& mark) {
            onNextModal<TCableEditDlg>([mark](TCableEditDlg* dlg) {
                onNextModal<TCableItemDlg>([mark](TCableItemDlg* item) {
                    QTest::keyClicks(item->EditMark, mark);
                    QTest::mouseClick(item->BtnOk, Qt::LeftButton);
                });
                QTest::mouseClick(dlg->BtnCreate, Qt::LeftButton);
                QTest::mouseClick(dlg->BtnClose, Qt::LeftButton);
            });
            form.ActGuideCables->trigger();
        };
        {
            TUserForm a;
            TUserForm b;
            showActive(a);
            showActive(b);
            addCable(a, QStringLiteral("AVVG 4x16"));
            addCable(b, QStringLiteral("AVVG 4x25"));
            QVERIFY(a.close());
            QVERIFY(b.close());
        }
        refdata::TCableList onDisk;
        QVERIFY(onDisk.Load(refdata::UserCableFilePath()));
        QVERIFY(onDisk.IndexOfMark("AVVG 4x16") >= 0);
        QVERIFY(onDisk.IndexOfMark("AVVG 4x25") >= 0);
        QFile::remove(path);
    }
};

QTEST_MAIN(UserPathsTest)
#include "userpaths_test.moc"
