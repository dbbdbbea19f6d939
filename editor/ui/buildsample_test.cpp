// The sample village project built from nothing in the main window, as a user does it, saved
// and compared with examples/village.q04 value by value; and the pictures of the lines editor
// and its dialogs for the README.
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <functional>

#include "common/codepage.h"
#include "common/textfile.h"
#include "editor/ui/frlines.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/fruserknot.h"
#include "editor/ui/markcell.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/qxeldemanddlg.h"
#include "editor/ui/qxnewlinedlg.h"
#include "editor/ui/qxparceldlg.h"
#include "editor/ui/qxprojectdlg.h"
#include "editor/ui/qxzachitadlg.h"
#include "testing/uitestutil.h"

using namespace q04;
using namespace q04::ui;
using q04::ui::test::onNextModal;

namespace {

const QString kSample = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");

// The main window with the project file dialogs answered by the test.
class TScriptedForm : public TMainForm {
public:
    QString savePath;
    std::function<bool(QDialog&)> dialog;
    SaveAnswer AskSave() override { return SaveAnswer::Discard; }
    QString ChooseSavePath(const QString&) override { return savePath; }
    bool RunDialog(QDialog& shown) override { return dialog ? dialog(shown) : TMainForm::RunDialog(shown); }
};

// Types `text` into a field as the user does: everything selected, then the keys.
void type(QWidget* field, const QString& text) {
    field->setFocus();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->selectAll();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
    if (auto* combo = qobject_cast<QComboBox*>(field)) combo->lineEdit()->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            QTest::keyClick(field, ch.toLatin1());
        } else {  // a Cyrillic letter: a key event with its text, as a Russian keyboard sends it
            QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
}

void type(QWidget* field, int value) { type(field, QString::number(value)); }

// One section as the sample has it, entered over what the dialog proposes.
struct SectionInput {
    int beg, end, length, lighting;
    bool incandescent = true;
    bool changeMarks = false;
    int code, count;
};

// The consumer group's motors, when it has any.
struct Motors {
    int work, start, powerFactor, startVoltage, workVoltage;
};

void enterConsumers(TFrameUserKnot* knot, int code, int count, const Motors* motors = nullptr) {
    type(knot->neCode, code);
    type(knot->seNumb, count);
    if (motors) {
        QStyleOptionGroupBox option;
        option.initFrom(knot->cbED);
        option.subControls = QStyle::SC_GroupBoxCheckBox | QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        option.features = QStyleOptionFrame::None;
        option.text = knot->cbED->title();
        const QRect box = knot->cbED->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                              QStyle::SC_GroupBoxCheckBox, knot->cbED);
        QTest::mouseClick(knot->cbED, Qt::LeftButton, {}, box.center());  // the check box in the caption
        QVERIFY(knot->cbED->isChecked());
        type(knot->seWorkCurrent, motors->work);
        type(knot->seInitCurrent, motors->start);
        type(knot->sePowerFactor, motors->powerFactor);
        type(knot->seInitLegVoltage, motors->startVoltage);
        type(knot->seWorkLegVoltage, motors->workVoltage);
    }
}

void enterSection(TFormParcel* dlg, const SectionInput& s) {
    type(dlg->NumEditBeg, s.beg);
    type(dlg->NumEditEnd, s.end);
    type(dlg->seLength, s.length);
    type(dlg->sefLighDemand, s.lighting);
    QRadioButton* lamps = s.incandescent ? dlg->rbIncLamp : dlg->rbLumLamp;
    QTest::mouseClick(lamps, Qt::LeftButton, {}, QPoint(6, lamps->height() / 2));
    QVERIFY(lamps->isChecked());
    if (dlg->CbChangeMarks->isChecked() != s.changeMarks) QTest::mouseClick(dlg->CbChangeMarks, Qt::LeftButton);
    // No wires are given: every cross-section blank and no mark.
    for (QComboBox* list : {dlg->CbmWProf0, dlg->CbmWProf1, dlg->CbmWProf2}) list->setCurrentIndex(0);
    type(dlg->CmbMark0, QString());
    enterConsumers(dlg->frUserKnot1, s.code, s.count);
}

// "Добавить" on the shown line with the section dialog answered by `fill`.
void addSection(TMainForm& form, std::function<void(TFormParcel*)> fill) {
    const auto answer = onNextModal<TFormParcel>([fill = std::move(fill)](TFormParcel* dlg) {
        fill(dlg);
        QTest::mouseClick(dlg->BtnOk, Qt::LeftButton);
    });
    QTest::mouseClick(form.LinesGrid->findChild<QPushButton*>(QStringLiteral("ButParcelAdd")), Qt::LeftButton);
    QVERIFY(answer.Answered());
}

void newLine(TMainForm& form, int expected) {
    const auto answer = onNextModal<TNewLineForm>([expected](TNewLineForm* dlg) {
        QCOMPARE(dlg->Number(), expected);
        QTest::keyClick(dlg->LineNumEdit, Qt::Key_Return);
    });
    QTest::mouseClick(form.LinesGrid->findChild<QPushButton*>(QStringLiteral("ButLineNew")), Qt::LeftButton);
    QVERIFY(answer.Answered());
}

// The file as (section, key, value) in file order.
QList<QStringList> entriesOf(const QString& path) {
    const auto bytes = readFileBytes(QFile::encodeName(path).toStdString());
    QList<QStringList> entries;
    QString section;
    for (const auto& raw : splitLines(bytes.value_or(std::string()))) {
        const QString line = QString::fromStdString(decode(raw, CodePage::Cp1251));
        if (line.startsWith(QLatin1Char('['))) {
            section = line;
        } else if (const int eq = line.indexOf(QLatin1Char('=')); eq > 0) {
            entries << QStringList{section, line.left(eq), line.mid(eq + 1)};
        }
    }
    return entries;
}

QString pictureDir() { return qEnvironmentVariable("Q04_PICTURE_DIR", QDir::tempPath()); }

void savePicture(QWidget& widget, const char* name) {
    QVERIFY(QDir().mkpath(pictureDir()));
    QVERIFY(widget.grab().save(QDir(pictureDir()).filePath(QLatin1String(name))));
}

}  // namespace

class BuildSampleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        q04::ui::test::quietOffscreenNotices();
    }

    void buildsTheSampleFromNothing() {
        QTemporaryDir dir;
        TScriptedForm form;
        form.resize(1200, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.Work().LineCount(), 0);

        // General settings.
        form.dialog = [](QDialog& shown) {
            auto* d = qobject_cast<TFormProject*>(&shown);
            if (!d) return false;
            type(d->EditName, QStringLiteral("Поселок Лесной. ВЛ 0,38 кВ от ТП 1"));
            type(d->neTP, 1);
            type(d->seTransNumb, 1);
            // Y/Zн-11: the single-phase fault currents of long rural lines stay high.
            d->CmbWireSplice->setFocus();
            QTest::keyClick(d->CmbWireSplice, Qt::Key_Down);
            QTest::keyClick(d->CmbWireSplice, Qt::Key_Down);  // the saved file shows which one
            type(d->seMidTemp, -10);
            type(d->seMaxNumbProfile, 3);
            type(d->sefNegProfitF, QStringLiteral("7.5"));
            type(d->sefNegProfitL, 5);
            // Only the sizes a designer builds on a village main: СИП 35..120 mm2.
            for (int i = 2; i <= 6; ++i) QTest::mouseClick(d->Grid[i], Qt::LeftButton);
            return true;
        };
        QTest::mouseClick(form.ButProjectEdit, Qt::LeftButton);

        // Protection: line 2 is a production line; neutral raising and device replacement allowed.
        form.dialog = [](QDialog& shown) {
            auto* d = qobject_cast<TFormZachita*>(&shown);
            if (!d) return false;
            QTest::mouseClick(d->ZLines->Cell(2), Qt::LeftButton);
            QTest::mouseClick(d->rbIncSection_S, Qt::LeftButton);
            QTest::mouseClick(d->rbReplDevice_S, Qt::LeftButton);
            type(d->seSpan, 40);
            return true;
        };
        QTest::mouseClick(form.ButZachEdit, Qt::LeftButton);
        form.dialog = nullptr;

        // Line 1: four sections of houses; the dialog proposes the next section each time.
        newLine(form, 1);
        addSection(form, [](TFormParcel* d) {
            QCOMPARE(d->NumEditBeg->value(), 1);
            QCOMPARE(d->seLength->value(), 45);
            enterSection(d, {1, 2, 120, 360, true, false, 349, 6});
        });
        addSection(form, [](TFormParcel* d) {
            QCOMPARE(d->NumEditBeg->value(), 2);
            QCOMPARE(d->frUserKnot1->neCode->text(), QStringLiteral("349"));
            QCOMPARE(d->CbmWProf0->currentIndex(), 0);  // the wires of the section before
            enterSection(d, {2, 3, 160, 480, true, false, 349, 8});
        });
        addSection(form, [](TFormParcel* d) { enterSection(d, {3, 4, 200, 600, true, true, 355, 4}); });
        addSection(form, [](TFormParcel* d) {
            QVERIFY(!d->CbChangeMarks->isChecked());
            enterSection(d, {3, 5, 120, 360, true, false, 349, 5});
        });

        // Line 2: a school, then a calf house with a motor and three houses at one node.
        newLine(form, 2);
        addSection(form, [](TFormParcel* d) { enterSection(d, {1, 6, 80, 0, true, false, 184, 1}); });
        addSection(form, [](TFormParcel* d) {
            enterSection(d, {6, 7, 240, 720, false, false, 111, 1});
            const Motors motor{15, 75, 40, 80, 80};
            enterConsumers(d->frUserKnot1, 111, 1, &motor);
            type(d->seUcount, 2);
            d->PageControlUsers->setCurrentIndex(1);
            enterConsumers(d->frUserKnot2, 349, 3);
        });
        QCOMPARE(form.LinesGrid->SectionsModel->rowCount(), 3);  // two rows for the second section
        QVERIFY(form.IsModified());

        form.savePath = dir.filePath(QStringLiteral("village.q04"));
        QVERIFY(form.SaveProjectAs());
        QVERIFY(!form.IsModified());

        const auto expected = entriesOf(kSample);
        const auto saved = entriesOf(form.savePath);
        QVERIFY(!expected.isEmpty());
        for (int i = 0; i < std::min(expected.size(), saved.size()); ++i)
            QCOMPARE(saved[i].join(QLatin1Char(' ')), expected[i].join(QLatin1Char(' ')));
        QCOMPARE(saved.size(), expected.size());

        // Every step can be taken back: undo to the empty project.
        while (form.UndoStack()->canUndo()) form.UndoStack()->undo();
        QCOMPARE(form.Work().LineCount(), 0);
        QCOMPARE(form.LinesGrid->LinesModel->rowCount(), 1);
    }
};

// The pictures of the README: the main window with the sample's lines and sections, the section
// dialog, the cable directory and the consumer catalogue with its graph. Rendered by the
// `pictures` target (buildsample_test pictures), not in a test run.
class BuildSamplePictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QLocale::setDefault(QLocale::c());
        q04::ui::test::quietOffscreenNotices();
    }

    void pictures() {
        TScriptedForm form;
        QVERIFY(form.LoadProjectFile(kSample));
        form.resize(1200, 760);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LinesGrid->SelectLine(1);
        form.LinesGrid->SelectRow(1);
        QApplication::processEvents();
        QCOMPARE(form.LinesGrid->SectionsModel->rowCount(), 3);
        savePicture(form, "lines-editor.png");

        TFormParcel& parcel = *form.FormParcel;
        parcel.FillFromParcel(form.Work().Lines[1].Parcels[1]);
        parcel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parcel));
        savePicture(parcel, "section-dialog.png");
        parcel.hide();

        // The directory a first run shows: the default the program carries.
        form.CableEditDlg->SelectMode = false;
        form.CableEditDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.CableEditDlg));
        savePicture(*form.CableEditDlg, "cable-directory.png");
        form.CableEditDlg->hide();

        form.ElDemandDlg->PresetCode(355);
        form.ElDemandDlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.ElDemandDlg));
        QCOMPARE(form.ElDemandDlg->SelectedCode(), 355);
        // The graph is laid out and its point values placed.
        QTRY_VERIFY(!form.ElDemandDlg->Chart->plotArea().isEmpty() && form.ElDemandDlg->PointLabels.size() == 4);
        savePicture(*form.ElDemandDlg, "consumer-catalogue.png");
        form.ElDemandDlg->hide();
    }
};

int main(int argc, char** argv) {
    return q04::ui::test::testsOrPicturesMain<BuildSampleTest, BuildSamplePictures>(argc, argv);
}
#include "buildsample_test.moc"
