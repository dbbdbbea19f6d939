// The lines and sections editor over a document session: the grids, every line and section command
// with its proposals, the remembered rows, the keys, and undo of each command.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QUndoStack>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include "common/codepage.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/fruserknot.h"
#include "editor/ui/qxnewlinedlg.h"
#include "editor/ui/qxparceldlg.h"
#include "editor/ui/qxdocument.h"
#include "editor/ui/twolevelheader.h"
#include "testing/uitestutil.h"

using namespace q04;
using namespace q04::ui;
using editor::TParcel;
using q04::ui::test::answerNextQuestion;
using q04::ui::test::onNextModal;

class LinesGridTest : public QObject {
    Q_OBJECT

    // A frame over a fresh document, shown, with testers watching both models.
    struct Fixture {
        TDocument doc;
        TFrameLinesGrid frame;
        QAbstractItemModelTester linesTester{frame.LinesModel, QAbstractItemModelTester::FailureReportingMode::QtTest};
        QAbstractItemModelTester sectionsTester{frame.SectionsModel,
                                                QAbstractItemModelTester::FailureReportingMode::QtTest};
        Fixture() {
            frame.AttachProject(&doc);
            frame.Refill();
            frame.resize(1100, 400);
            frame.show();
        }
        QString cell(int row, int column) const {
            return frame.SectionsModel->data(frame.SectionsModel->index(row, column)).toString();
        }
        QString lineCell(int row) const { return frame.LinesModel->data(frame.LinesModel->index(row, 0)).toString(); }
        // A line with `sections` sections 1-2, 2-3, ... of one consumer group each.
        void addLine(int number, int sections) {
            auto& line = doc.Work().AddLine();
            line.Numb = number;
            for (int i = 0; i < sections; ++i) {
                auto& p = line.AddParcel();
                p.Beg = i + 1;
                p.End = i + 2;
                p.Users[0] = {.code = 347, .numb = i + 1};
            }
        }
    };

    static void newLine(TFrameLinesGrid& frame, int number, int expectedProposal) {
        const auto answer = onNextModal<TNewLineForm>([=](TNewLineForm* dlg) {
            QCOMPARE(dlg->Number(), expectedProposal);
            dlg->SetNumber(number);
            dlg->accept();
        });
        frame.ActLineNew->trigger();
        QVERIFY(answer.Answered());
    }

    // Runs a section command; `fill` checks the proposal and sets values before OK.
    static void sectionCommand(QAction* command, std::function<void(TFormParcel*)> fill) {
        const auto answer = onNextModal<TFormParcel>([fill = std::move(fill)](TFormParcel* dlg) {
            fill(dlg);
            dlg->BtnOk->click();
        });
        command->trigger();
        QVERIFY(answer.Answered());
    }

private slots:
    void initTestCase() { q04::ui::test::quietOffscreenNotices(); }

    // The first section proposes 1 -> 2 and 45 m; the next the previous end node and its
    // length, lighting, lamps, phase count, wires and consumer data; Ctrl+Z takes each back.
    void sectionProposals() {
        Fixture f;
        QVERIFY(!f.frame.ActParcelAdd->isEnabled());
        newLine(f.frame, 1, 1);
        QVERIFY(f.frame.ActParcelAdd->isEnabled());
        QVERIFY(!f.frame.ActParcelEdit->isEnabled());
        QVERIFY(!f.frame.ActLineModif->isEnabled());  // a line without sections cannot be modified

        sectionCommand(f.frame.ActParcelAdd, [](TFormParcel* dlg) {
            QCOMPARE(dlg->NumEditBeg->value(), 1);
            QCOMPARE(dlg->NumEditEnd->value(), 2);
            QCOMPARE(dlg->seLength->value(), 45);
            dlg->seLength->setValue(120);
            dlg->sefLighDemand->setValue(360);
            dlg->rbLumLamp->setChecked(true);
            dlg->CbmWProf0->setCurrentIndex(4);  // 50
            dlg->sePhaseNumb->setValue(3);
            dlg->CmbMark0->setCurrentIndex(6);    // "АС"
            dlg->frUserKnot1->neCode->setText(QStringLiteral("347"));
            dlg->frUserKnot1->seNumb->setValue(6);
            dlg->frUserKnot1->sefFixPower->setValue(2.5);
        });
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 1);
        QCOMPARE(f.cell(0, TSectionsModel::ColPower), QStringLiteral("2.5"));
        QCOMPARE(f.cell(0, TSectionsModel::ColPhases), QStringLiteral("3"));
        QCOMPARE(f.cell(0, TSectionsModel::ColMark), QStringLiteral("АС"));

        sectionCommand(f.frame.ActParcelAdd, [](TFormParcel* dlg) {
            QCOMPARE(dlg->NumEditBeg->value(), 2);
            QCOMPARE(dlg->NumEditEnd->value(), 3);
            QCOMPARE(dlg->seLength->value(), 120);
            QCOMPARE(dlg->sefLighDemand->value(), 360.0);
            QVERIFY(dlg->rbLumLamp->isChecked());
            QCOMPARE(dlg->CbmWProf0->currentIndex(), 4);
            QCOMPARE(dlg->sePhaseNumb->value(), 3);
            QCOMPARE(dlg->CmbMark0->currentText(), QStringLiteral("АС"));
            QCOMPARE(dlg->frUserKnot1->neCode->text(), QStringLiteral("347"));
            QCOMPARE(dlg->frUserKnot1->seNumb->value(), 6);
            QCOMPARE(dlg->frUserKnot1->sefFixPower->value(), 2.5);
            dlg->frUserKnot1->neCode->setText(QStringLiteral("0"));
        });
        // A third section takes the last non-zero code met walking up the rows.
        sectionCommand(f.frame.ActParcelAdd, [](TFormParcel* dlg) {
            QCOMPARE(dlg->frUserKnot1->neCode->text(), QStringLiteral("347"));
            QCOMPARE(dlg->NumEditBeg->value(), 3);
        });
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 3);
        QCOMPARE(f.frame.CurrentRow(), 1);  // the row that was the last one before

        // One undo step per command.
        QCOMPARE(f.doc.UndoStack()->count(), 4);
        f.doc.UndoStack()->undo();
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 2);
        QCOMPARE(f.frame.SectionsModel->rowCount(), 2);
        f.doc.UndoStack()->undo();
        f.doc.UndoStack()->undo();
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 0);
        QCOMPARE(f.frame.SectionsModel->rowCount(), 1);
        QVERIFY(!f.frame.ActParcelDel->isEnabled());
        f.doc.UndoStack()->redo();
        QCOMPARE(f.cell(0, TSectionsModel::ColLength), QStringLiteral("120"));
    }

    // The keys the guide lists, pressed on the grids: Insert adds a line or a section, Enter
    // opens the section, Ctrl+C copies the selected sections, Delete deletes after the question.
    void keysOfTheGrids() {
        Fixture f;
        f.addLine(1, 2);
        f.frame.Refill();
        const auto line = onNextModal<TNewLineForm>([](TNewLineForm* dlg) {
            dlg->SetNumber(2);
            dlg->accept();
        });
        f.frame.LineGrid->setFocus();
        QTest::keyClick(f.frame.LineGrid, Qt::Key_Insert);
        QVERIFY(line.Answered());
        QCOMPARE(f.doc.Work().LineCount(), 2);

        f.frame.SelectLine(0);
        f.frame.SelectRow(1);
        auto key = [&f](Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
            f.frame.LineBodyGrid->setFocus();
            QTest::keyClick(f.frame.LineBodyGrid, k, modifiers);
        };
        const auto added = onNextModal<TFormParcel>([](TFormParcel* dlg) { dlg->BtnOk->click(); });
        key(Qt::Key_Insert);
        QVERIFY(added.Answered());
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 3);
        f.frame.SelectRow(2);
        const auto edited = onNextModal<TFormParcel>([](TFormParcel* dlg) {
            dlg->seLength->setValue(91);
            dlg->BtnOk->click();
        });
        key(Qt::Key_Return);
        QVERIFY(edited.Answered());
        QCOMPARE(f.doc.Work().Lines[0].Parcels[2].Length, 91);
        QApplication::clipboard()->clear();
        key(Qt::Key_C, Qt::ControlModifier);
        QVERIFY2(QApplication::clipboard()->text().contains(QStringLiteral("\t91\t")),
                 qPrintable(QApplication::clipboard()->text()));
        answerNextQuestion(QMessageBox::Yes);
        key(Qt::Key_Delete);
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 2);
    }

    // A change refreshes the sections grid once; its undo shows the line and the row it
    // changed, also when another line is shown, and so does its redo.
    void oneRefreshPerChangeAndUndoShowsIt() {
        Fixture f;
        f.addLine(1, 3);
        f.addLine(2, 2);
        f.frame.Refill();
        f.frame.SelectRow(2);
        QSignalSpy resets(f.frame.SectionsModel, &QAbstractItemModel::modelReset);
        sectionCommand(f.frame.ActParcelEdit, [](TFormParcel* dlg) { dlg->seLength->setValue(77); });
        QCOMPARE(f.doc.Work().Lines[0].Parcels[2].Length, 77);
        QCOMPARE(resets.count(), 1);

        f.frame.SelectLine(1);
        resets.clear();
        f.doc.UndoStack()->undo();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(f.frame.ShownLine(), 0);
        QCOMPARE(f.frame.CurrentRow(), 2);
        f.frame.SelectLine(1);
        f.doc.UndoStack()->redo();
        QCOMPARE(f.frame.ShownLine(), 0);
        QCOMPARE(f.frame.CurrentRow(), 2);
        QCOMPARE(f.cell(2, TSectionsModel::ColLength), QStringLiteral("77"));
    }

    // A section with two consumer groups has two rows, the second with its section columns in
    // silver; editing or deleting from either row acts on the section.
    void twoConsumerGroups() {
        Fixture f;
        f.addLine(1, 3);
        f.doc.Work().Lines[0].Parcels[1].Ucount = 2;
        f.doc.Work().Lines[0].Parcels[1].Users[1] = {.code = 219, .numb = 1, .bED = true};
        f.frame.Refill();
        QCOMPARE(f.frame.SectionsModel->rowCount(), 4);
        const auto silver = [&](int row, int column) {
            return f.frame.SectionsModel->data(f.frame.SectionsModel->index(row, column), Qt::ForegroundRole) ==
                   QVariant(QColor(TSectionsModel::kSecondGroupColour));
        };
        for (int c : {TSectionsModel::ColBeg, TSectionsModel::ColLength, TSectionsModel::ColLighting,
                      TSectionsModel::ColMark, TSectionsModel::ColLampSection}) {
            QVERIFY(silver(2, c));
            QVERIFY(!silver(1, c));
        }
        QVERIFY(!silver(2, TSectionsModel::ColCode));
        QCOMPARE(f.cell(2, TSectionsModel::ColCode), QStringLiteral("219"));
        QCOMPARE(f.cell(2, TSectionsModel::ColMotors), QStringLiteral("\u25C6"));
        QCOMPARE(f.cell(1, TSectionsModel::ColMotors), QString());

        f.frame.SelectRow(2);
        sectionCommand(f.frame.ActParcelEdit, [](TFormParcel* dlg) {
            QCOMPARE(dlg->NumEditBeg->value(), 2);
            dlg->seLength->setValue(77);
        });
        QCOMPARE(f.doc.Work().Lines[0].Parcels[1].Length, 77);
        QCOMPARE(f.frame.CurrentRow(), 2);

        // Copy: the selected rows under the captions, tab-separated.
        const QStringList copied = f.frame.SectionsText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), 2);
        QVERIFY(copied[0].startsWith(QStringLiteral("Участок: Начало\tУчасток: Конец\tУчасток: Длина, м\tШифр")));
        QCOMPARE(copied[1].split(QLatin1Char('\t')).mid(0, 8),
                 QStringList({"2", "3", "77", "219", "1", "0.0", "0", "да"}));

        answerNextQuestion(QMessageBox::Yes);
        f.frame.ActParcelDel->trigger();
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 2);
        QCOMPARE(f.frame.SectionsModel->rowCount(), 2);
        QCOMPARE(f.frame.CurrentRow(), 1);  // the same row, or the last when fewer
    }

    // Inserting before the first section of line 5 proposes start node 5; before a later one
    // a default section.
    void insertProposesTheLineNumber() {
        Fixture f;
        f.addLine(5, 2);
        f.frame.Refill();
        f.frame.SelectRow(0);
        sectionCommand(f.frame.ActParcelIns, [](TFormParcel* dlg) {
            QCOMPARE(dlg->NumEditBeg->value(), 5);
            QCOMPARE(dlg->seLength->value(), 45);
            dlg->NumEditEnd->setValue(1);
        });
        QCOMPARE(f.doc.Work().Lines[0].Parcels[0].Beg, 5);
        QCOMPARE(f.doc.Work().Lines[0].Parcels[1].Beg, 1);
        QCOMPARE(f.frame.CurrentRow(), 0);
        f.frame.SelectRow(2);
        sectionCommand(f.frame.ActParcelIns, [](TFormParcel* dlg) { QCOMPARE(dlg->NumEditBeg->value(), 0); });
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 4);
        QCOMPARE(f.doc.Work().Lines[0].Parcels[2].Beg, 0);
    }

    // Line commands: insert before the current line with the largest number + 1, renumber,
    // the remembered row of each line, repeated numbers in list order with a warning, and
    // deleting down to an empty project.
    void lineCommands() {
        Fixture f;
        f.addLine(3, 4);
        f.addLine(1, 2);
        f.frame.Refill();
        QCOMPARE(f.frame.ShownLine(), 0);
        f.frame.SelectRow(3);
        f.frame.SelectLine(1);
        QCOMPARE(f.frame.SectionsModel->rowCount(), 2);
        f.frame.SelectRow(1);
        QTest::mouseClick(f.frame.LineGrid->viewport(), Qt::LeftButton, {},
                          f.frame.LineGrid->visualRect(f.frame.LinesModel->index(0, 0)).center());
        QCOMPARE(f.frame.ShownLine(), 0);
        QCOMPARE(f.frame.CurrentRow(), 3);  // the row selected before switching
        QCOMPARE(f.doc.Work().Lines[1].CurrentRow, 1);

        onNextModal<TNewLineForm>([](TNewLineForm* dlg) {
            QCOMPARE(dlg->Number(), 4);  // the largest number + 1
            dlg->SetNumber(3);
            dlg->accept();
        });
        f.frame.ActLineInsert->trigger();
        QCOMPARE(f.doc.Work().Lines[0].Numb, 3);
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), 0);
        QCOMPARE(f.frame.ShownLine(), 0);
        QStringList shown;
        for (int r = 0; r < 3; ++r) shown << f.lineCell(r);
        QCOMPARE(shown, QStringList({"3", "3", "1"}));
        QVERIFY(f.frame.LinesModel->Warning(0).contains(QStringLiteral("повторяется")));
        QVERIFY(f.frame.LinesModel->Warning(2).isEmpty());

        // Enter renumbers the current line; a number above 16 is kept but warned about.
        onNextModal<TNewLineForm>([](TNewLineForm* dlg) {
            QCOMPARE(dlg->Number(), 3);
            dlg->SetNumber(17);
            dlg->accept();
        });
        f.frame.LineGrid->setFocus();
        QTest::keyClick(f.frame.LineGrid, Qt::Key_Return);
        QCOMPARE(f.doc.Work().Lines[0].Numb, 17);
        QVERIFY(f.frame.LinesModel->Warning(0).contains(QStringLiteral("1..16")));
        QVERIFY(f.frame.LinesModel->Warning(1).isEmpty());

        // The modification goes through the document as one step.
        f.frame.SetLineModifier([](QWidget*, editor::TParcelList& line) {
            for (auto& p : line.Parcels) p.Wires[0].Section = 70;
            return true;
        });
        f.frame.SelectLine(1);
        QVERIFY(f.frame.ActLineModif->isEnabled());
        f.frame.ActLineModif->trigger();
        QCOMPARE(f.doc.Work().Lines[1].Parcels[3].Wires[0].Section, 70);
        QCOMPARE(f.cell(0, TSectionsModel::ColPhaseSection), QStringLiteral("70"));
        f.doc.UndoStack()->undo();
        QCOMPARE(f.doc.Work().Lines[1].Parcels[3].Wires[0].Section, 16);

        // Delete with the key, the question answered; the last line leaves one empty row in
        // both grids and only "Создать".
        for (int i = 0; i < 3; ++i) {
            answerNextQuestion(QMessageBox::Yes);
            f.frame.LineGrid->setFocus();
            QTest::keyClick(f.frame.LineGrid, Qt::Key_Delete);
        }
        QCOMPARE(f.doc.Work().LineCount(), 0);
        QCOMPARE(f.frame.LinesModel->rowCount(), 1);
        QCOMPARE(f.lineCell(0), QString());
        QCOMPARE(f.frame.SectionsModel->rowCount(), 1);
        QCOMPARE(f.cell(0, 0), QString());
        QVERIFY(f.frame.ActLineNew->isEnabled());
        for (QAction* a : {f.frame.ActLineInsert, f.frame.ActLineEdit, f.frame.ActLineModif, f.frame.ActLineDel,
                           f.frame.ActParcelAdd, f.frame.ActParcelIns, f.frame.ActParcelEdit, f.frame.ActParcelDel})
            QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));

        // Undo brings the lines back one by one; "No" deletes nothing.
        f.doc.UndoStack()->undo();
        QCOMPARE(f.doc.Work().LineCount(), 1);
        answerNextQuestion(QMessageBox::No);
        f.frame.ActLineDel->trigger();
        QCOMPARE(f.doc.Work().LineCount(), 1);
    }

    // The editor adds no section and no line beyond what a project file holds, so that a saved
    // project can always be opened again; it says why.
    void nothingBeyondWhatTheProjectFileHolds() {
        Fixture f;
        f.addLine(1, editor::kMaxProjectSections);
        f.frame.Refill();
        QString said;
        onNextModal<QMessageBox>([&said](QMessageBox* box) {
            said = box->text();
            box->accept();
        });
        f.frame.ActParcelAdd->trigger();
        QCOMPARE(said, QStringLiteral("В проекте 998 участков: больше файл проекта не хранит."));
        QCOMPARE(f.doc.Work().Lines[0].ParcelCount(), editor::kMaxProjectSections);

        f.doc.Work().Lines[0].Parcels.pop_back();
        for (int n = 2; n <= editor::kMaxProjectLines; ++n) f.doc.Work().AddLine().Numb = n;
        f.frame.Refill();
        said.clear();
        onNextModal<QMessageBox>([&said](QMessageBox* box) {
            said = box->text();
            box->accept();
        });
        f.frame.ActLineNew->trigger();
        QCOMPARE(said, QStringLiteral("В проекте 999 линий: больше файл проекта не хранит."));
        QCOMPARE(f.doc.Work().LineCount(), editor::kMaxProjectLines);
    }

    // The captions take their long form in wide columns and their short form in narrow ones.
    void captionsFollowTheWidth() {
        Fixture f;
        f.frame.resize(1600, 400);
        QTRY_COMPARE(f.frame.BodyHeader->CaptionShown(TSectionsModel::ColLighting), QStringLiteral("Осветительная нагрузка, Вт"));
        QCOMPARE(f.frame.BodyHeader->CaptionShown(TSectionsModel::ColLampSection), QStringLiteral("Осветительный"));
        f.frame.resize(600, 400);
        QApplication::processEvents();
        QCOMPARE(f.frame.BodyHeader->CaptionShown(TSectionsModel::ColLighting),
                 QStringLiteral("Освети- тельная нагрузка, Вт"));
        QCOMPARE(f.frame.BodyHeader->CaptionShown(TSectionsModel::ColLampSection), QStringLiteral("Осв."));
        QCOMPARE(f.frame.BodyHeader->CaptionShown(TSectionsModel::ColBeg), QStringLiteral("Начало"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LinesGridTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "linesgrid_test.moc"
