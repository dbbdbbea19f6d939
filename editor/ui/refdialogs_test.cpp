// The cable directory dialogs, the consumer catalogue dialog, the section dialog and its
// consumer frames.
#include <QAbstractItemModelTester>
#include <QChart>
#include <QLegend>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "common/codepage.h"
#include "common/textfile.h"
#include "editor/ui/fruserknot.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/qxcableitemdlg.h"
#include "editor/ui/qxeldemanddlg.h"
#include "editor/ui/qxparceldlg.h"
#include "testing/uitestutil.h"
#include "editor/ui/cptext.h"

using namespace q04;
using namespace q04::ui;
using q04::ui::test::answerNextQuestion;
using q04::ui::test::onNextModal;

class RefDialogsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    refdata::TElDemandList catalogue_;

    std::string exeDir() const { return home_.path().toStdString() + "/exe/"; }

    // A cable dialog pair over `list`, loaded from the program directory of the test.
    struct Cables {
        refdata::TCableList list;
        TCableItemDlg item;
        TCableEditDlg dlg{list, item};
    };

    static void createCable(TCableEditDlg& dlg, const QString& mark, int material, int insulation,
                            QPushButton* create = nullptr) {
        onNextModal<TCableItemDlg>([=](TCableItemDlg* item) {
            item->EditMark->setText(mark);
            item->CmbMaterial->setCurrentIndex(material);
            item->CmbInsulation->setCurrentIndex(insulation);
            item->BtnOk->click();
        });
        (create ? create : dlg.BtnCreate)->click();
    }

    // The user's directory emptied of every cable (an empty file): the default is not read.
    static void startEmpty() {
        QVERIFY2(QDir().mkpath(QFileInfo(QString::fromStdString(refdata::UserCableFilePath())).absolutePath()), "data directory");
        QVERIFY2(writeFileBytes(refdata::UserCableFilePath(), ""), "empty file");
    }

private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path() + QStringLiteral("/data")));
        QDir().mkpath(QString::fromStdString(exeDir()));
        QString error;
        QVERIFY(catalogue_.Load(Q04_DEFAULT_SHIPPED_DIR "/ElDemand.dat", &error));
    }

    void cleanup() { QFile::remove(QString::fromStdString(refdata::UserCableFilePath())); }

    // A first run (no file of the user's, none beside the program): the default directory the
    // program carries, the common 0.4 kV cables of each kind; closing without a confirmed change
    // writes nothing.
    void defaultCableDirectory() {
        Cables c;
        c.dlg.LoadDirectory(exeDir());
        QCOMPARE(c.list.Count(), 16);
        QCOMPARE(c.dlg.Model->data(c.dlg.Model->index(0, 0)).toString(), QStringLiteral("ААБл-1 (4 жилы)"));
        int perTypeCode[12] = {};
        for (const refdata::TCable& cable : c.list) {
            QVERIFY(refdata::IsStorableMark(cable.Mark));
            QCOMPARE(c.list.IndexOfMark(cable.Mark), int(&cable - &*c.list.begin()));  // no mark twice
            ++perTypeCode[cable.TypeCode()];
        }
        for (int code = 8; code <= 11; ++code) QCOMPARE(perTypeCode[code], 4);
        QVERIFY(c.dlg.BtnSelect->isEnabled());

        c.dlg.show();
        c.dlg.BtnClose->click();
        QVERIFY(!QFile::exists(QString::fromStdString(refdata::UserCableFilePath())));
    }

    // An empty directory: one empty row, the three buttons that need a cable disabled.
    void cableDirectoryEmpty() {
        startEmpty();
        Cables c;
        QAbstractItemModelTester tester(c.dlg.Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        c.dlg.LoadDirectory(exeDir());
        QCOMPARE(c.dlg.Grid->model()->rowCount(), 1);
        QCOMPARE(c.dlg.Model->data(c.dlg.Model->index(0, 0)).toString(), QString());
        QVERIFY(!c.dlg.BtnSelect->isEnabled());
        QVERIFY(!c.dlg.BtnEdit->isEnabled());
        QVERIFY(!c.dlg.BtnDelete->isEnabled());
        QVERIFY(c.dlg.BtnCreate->isEnabled());
        QCOMPARE(c.dlg.GetSelected(), refdata::TCable{});
    }

    // Create, change and delete through the dialog; each confirmed change is written to the
    // user's data directory at once.
    void cableCreateEditDelete() {
        startEmpty();
        Cables c;
        QAbstractItemModelTester tester(c.dlg.Model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        c.dlg.LoadDirectory(exeDir());
        c.dlg.show();
        createCable(c.dlg, QStringLiteral("МБ"), 1, 0);        // copper, paper
        createCable(c.dlg, QStringLiteral("АСБл 4х95"), 0, 1);
        createCable(c.dlg, QStringLiteral("МБ"), 1, 1);        // the same mark again
        QCOMPARE(readFileBytes(refdata::UserCableFilePath()), cp1251("МБ;1;0\r\nАСБл 4х95;0;1\r\nМБ;1;1\r\n"));
        QCOMPARE(c.dlg.SelRow, 2);  // the new last row is the current one
        QCOMPARE(c.dlg.Grid->currentIndex().row(), 2);
        QVERIFY(c.dlg.BtnDelete->isEnabled());
        QCOMPARE(c.list.TypeCodeOf(cp1251("МБ")), 9);  // the first of the two equal marks
        QCOMPARE(c.dlg.Model->data(c.dlg.Model->index(0, 1)).toString(), QStringLiteral("медный"));
        QCOMPARE(c.dlg.Model->data(c.dlg.Model->index(1, 2)).toString(), QStringLiteral("сшитый полиэтилен"));

        // Cancel in the item dialog changes nothing.
        onNextModal<TCableItemDlg>([](TCableItemDlg* item) { item->reject(); });
        c.dlg.BtnCreate->click();
        QCOMPARE(c.list.Count(), 3);

        // Change the middle cable in place.
        QTest::mouseClick(c.dlg.Grid->viewport(), Qt::LeftButton, {},
                          c.dlg.Grid->visualRect(c.dlg.Model->index(1, 0)).center());
        QCOMPARE(c.dlg.SelRow, 1);
        onNextModal<TCableItemDlg>([](TCableItemDlg* item) {
            QCOMPARE(item->EditMark->text(), QStringLiteral("АСБл 4х95"));
            item->EditMark->setText(QStringLiteral("АСБл 4х120"));
            item->BtnOk->click();
        });
        c.dlg.BtnEdit->click();
        QCOMPARE(c.list.At(1).Mark, cp1251("АСБл 4х120"));

        // Deleting the last row selects the new last row; "No" keeps the cable.
        c.dlg.Grid->setCurrentIndex(c.dlg.Model->index(2, 0));
        answerNextQuestion(QMessageBox::No);
        c.dlg.BtnDelete->click();
        QCOMPARE(c.list.Count(), 3);
        answerNextQuestion(QMessageBox::Yes);
        c.dlg.BtnDelete->click();
        QCOMPARE(c.list.Count(), 2);
        QCOMPARE(c.dlg.SelRow, 1);
        QCOMPARE(c.dlg.Grid->currentIndex().row(), 1);
        c.dlg.BtnClose->click();
        QCOMPARE(readFileBytes(refdata::UserCableFilePath()), cp1251("МБ;1;0\r\nАСБл 4х120;0;1\r\n"));

        // Select mode: the chosen cable is handed over.
        Cables again;
        again.dlg.LoadDirectory(exeDir());  // the user's copy now
        QCOMPARE(again.list.Count(), 2);
        again.dlg.SelectMode = true;
        again.dlg.show();
        QVERIFY(again.dlg.BtnSelect->isVisible());
        QVERIFY(!again.dlg.BtnDelete->isVisible());
        again.dlg.Grid->setCurrentIndex(again.dlg.Model->index(1, 0));
        again.dlg.BtnSelect->click();
        QCOMPARE(again.dlg.result(), int(QDialog::Accepted));
        QCOMPARE(again.dlg.GetSelected().Mark, cp1251("АСБл 4х120"));
    }

    // A hand-edited file: blanks around a line are dropped, a blank before ";" stays in the mark.
    void cableFileWithBlanks() {
        QVERIFY(writeFileBytes(refdata::CableFilePath(exeDir()), cp1251("  АБПИ ;1;0  \r\n")));
        Cables c;
        c.dlg.LoadDirectory(exeDir());
        QFile::remove(QString::fromStdString(refdata::CableFilePath(exeDir())));
        QCOMPARE(c.dlg.Model->data(c.dlg.Model->index(0, 0)).toString(), QStringLiteral("АБПИ "));
        QCOMPARE(c.list.TypeCodeOf(cp1251("АБПИ ")), 9);
    }

    // A mark the file cannot hold is refused: OK is disabled and accepting does nothing.
    void cableItemRefusesUnstorableMarks_data() {
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("storable");
        QTest::newRow("plain") << QStringLiteral("АБПИ 3х120") << true;
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("semicolon") << QStringLiteral("А;Б") << false;
        QTest::newRow("leading blank") << QStringLiteral(" АБ") << false;
        QTest::newRow("not in the code page") << QStringLiteral("电缆") << false;
    }
    void cableItemRefusesUnstorableMarks() {
        QFETCH(QString, mark);
        QFETCH(bool, storable);
        TCableItemDlg item;
        item.SetCable({});
        item.show();
        item.EditMark->setText(mark);
        QCOMPARE(item.BtnOk->isEnabled(), storable);
        QCOMPARE(item.LabProblem->isHidden(), storable);
        item.accept();
        QCOMPARE(item.isVisible(), !storable);
    }

    void catalogueShowsThePresetCode_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("355") << 355 << QStringLiteral("Жилые дома, квартиры") << QStringLiteral("Жилой дом с электроплитой")
                             << QStringList{"355", "0", "4.00", "0.95", "6.00", "0.97", "1.00", "0.80", "0.70", "0.90"};
        QTest::newRow("299 installed power")
            << 299 << QString() << QStringLiteral("Пекарня на 1 т хлеба в сутки с печью на жидком топливе")
            << QStringList{"299", "25"};
        QTest::newRow("0: the first entry")
            << 0 << QStringLiteral("Жилые дома, квартиры")
            << QStringLiteral("Жилой дом (кв.) с плитой на газе, жидком или тв. топливе")
            << QStringList{"347", "0", "0.30", "0.89", "1.00", "0.93", "1.00", "0.80", "0.70", "0.90"};
    }
    void catalogueShowsThePresetCode() {
        QFETCH(int, code);
        QFETCH(QString, group);
        QFETCH(QString, name);
        QFETCH(QStringList, row);
        TElDenandDlg dlg(catalogue_);
        QAbstractItemModelTester tester(dlg.RowModel, QAbstractItemModelTester::FailureReportingMode::QtTest);
        dlg.PresetCode(code);
        dlg.show();
        if (!group.isEmpty()) QCOMPARE(dlg.CmbGroup->currentText(), group);
        QCOMPARE(dlg.ListObjects->currentItem()->text(), name);
        for (int c = 0; c < row.size(); ++c) QCOMPARE(dlg.RowModel->CellText(c), row[c]);
        QVERIFY(dlg.BtnOk->isEnabled());
        // The graph: the four seasonal coefficients at x = 1..4.
        const auto points = dlg.Series->points();
        QCOMPARE(points.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(points[i].x(), double(i + 1));
            if (row.size() == 10) QCOMPARE(QString::number(points[i].y(), 'f', 2), row[6 + i]);
        }
        QVERIFY(!dlg.Chart->legend()->isVisible());
        dlg.BtnOk->click();
        QCOMPARE(dlg.SelectedCode(), row[0].toInt());
    }

    // An empty catalogue, or a group without entries, shows nothing and cannot be confirmed.
    void catalogueEmpty() {
        refdata::TElDemandList empty;
        TElDenandDlg dlg(empty);
        dlg.show();
        QCOMPARE(dlg.ListObjects->count(), 0);
        QVERIFY(!dlg.Current());
        QVERIFY(!dlg.BtnOk->isEnabled());
        QCOMPARE(dlg.Series->count(), 0);
        dlg.accept();
        QVERIFY(dlg.isVisible());

        empty.AddGroup(cp1251("Пустая"));
        TElDenandDlg groupOnly(empty);
        groupOnly.show();
        QCOMPARE(groupOnly.CmbGroup->count(), 1);
        QVERIFY(!groupOnly.BtnOk->isEnabled());
        QCOMPARE(groupOnly.SelectedCode(), 0);
    }

    // The graph's values: one label a point, the values of the consumer shown, also after a
    // change of group (no label left from the one before), none for a group without entries;
    // every label lies inside the plot, the 1.00 at the top too.
    void catalogueGraphLabels() {
        refdata::TElDemandList catalogue = catalogue_;
        const int emptyGroup = catalogue.AddGroup(cp1251("Пустая"));
        TElDenandDlg dlg(catalogue);
        dlg.PresetCode(355);  // winter 1.00
        dlg.resize(dlg.minimumSizeHint());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto texts = [&] {
            QStringList out;
            for (QGraphicsItem* item : dlg.Chart->scene()->items())
                if (item->type() == QGraphicsSimpleTextItem::Type && item->isVisible())
                    out << static_cast<QGraphicsSimpleTextItem*>(item)->text();
            return out;
        };
        auto check = [&] {
            QVERIFY(dlg.Current());
            QCOMPARE(dlg.PointLabels.size(), std::size_t(4));
            QCOMPARE(texts().size(), 4);
            const QRectF plot = dlg.Chart->plotArea();
            for (int i = 0; i < 4; ++i) {
                const QGraphicsSimpleTextItem* label = dlg.PointLabels[std::size_t(i)];
                QCOMPARE(label->text(), dlg.RowModel->CellText(TElDemandRowModel::ColWinter + i));
                QVERIFY2(plot.contains(label->mapRectToParent(label->boundingRect())), qPrintable(label->text()));
            }
        };
        QTRY_VERIFY(!dlg.Chart->plotArea().isEmpty());
        QCOMPARE(dlg.PointLabels.front()->text(), QStringLiteral("1.00"));
        check();
        for (const int group : {3, 0}) {
            dlg.CmbGroup->setCurrentIndex(group);
            check();
        }
        dlg.CmbGroup->setCurrentIndex(emptyGroup);
        QVERIFY(dlg.PointLabels.empty());
        QCOMPARE(texts(), QStringList());
        dlg.CmbGroup->setCurrentIndex(1);
        check();
    }

    // The code button: OK takes the code over with its name as hint; Cancel after picking
    // another group keeps the code; a code that is not a number opens the first entry.
    void codeButton() {
        TElDenandDlg dlg(catalogue_);
        TFrameUserKnot frame;
        frame.SetCatalogue(&catalogue_, &dlg);
        frame.FillFromUser({.code = 355, .numb = 1});
        QCOMPARE(frame.neCode->toolTip(), QStringLiteral("Жилой дом с электроплитой"));

        onNextModal<TElDenandDlg>([](TElDenandDlg* d) {
            QCOMPARE(d->Current()->Code, 355);
            d->CmbGroup->setCurrentIndex(3);
            d->BtnCancel->click();
        });
        frame.BtnCode->click();
        QCOMPARE(frame.neCode->text(), QStringLiteral("355"));

        onNextModal<TElDenandDlg>([](TElDenandDlg* d) {
            d->ListObjects->setCurrentRow(0);
            d->BtnOk->click();
        });
        frame.BtnCode->click();
        QCOMPARE(frame.neCode->text(), QStringLiteral("347"));
        QCOMPARE(frame.neCode->toolTip(), QStringLiteral("Жилой дом (кв.) с плитой на газе, жидком или тв. топливе"));

        frame.neCode->setText(QStringLiteral("35x"));
        QVERIFY(!frame.CodeProblem().isEmpty());
        onNextModal<TElDenandDlg>([](TElDenandDlg* d) {
            QCOMPARE(d->Current()->Code, 347);
            QCOMPARE(d->CmbGroup->currentIndex(), 0);
            d->BtnCancel->click();
        });
        frame.BtnCode->click();
        QCOMPARE(frame.neCode->text(), QStringLiteral("35x"));
    }

    // A section through the dialog unchanged comes back unchanged, the fields the dialog does
    // not show included.
    void sectionRoundTrip() {
        editor::TParcel p;
        p.Beg = 7;
        p.End = 12;
        p.Length = 230;
        p.bPassage = true;
        p.bChangeWires = true;
        p.bExistentWires = true;
        p.Montage = 3;
        p.bChangeMarks = true;
        p.bSection = true;
        p.bIncLamp = false;
        p.LighDemand = 450;
        p.PhaseNumb = 2;
        p.Ucount = 2;
        p.Users[0] = {.code = 219, .numb = 1, .bED = true, .FixPower = 12.5f, .bSpecific = true, .WorkCurrent = 15,
                      .InitCurrent = 75, .PowerFactor = 40, .InitLegVoltage = 80, .WorkLegVoltage = 85};
        p.Users[1] = {.code = 347, .numb = 3};
        p.Wires[0] = {cp1251("АС"), 50, 7, false};
        p.Wires[1] = {"", 35, 1, false};
        p.Wires[2] = {"", 0, 1, false};
        editor::TParcel typed;  // a mark typed, not chosen: kept as it was
        typed.Wires[0] = {"", 0, 1, false};

        for (const auto& section : {p, typed}) {
            TFormParcel dlg;
            dlg.FillFromParcel(section);
            editor::TParcel back = section;
            back.Beg = back.End = -1;
            back.Users[1] = {};
            dlg.ReadIntoParcel(back);
            QCOMPARE(back, section);
        }
    }

    // The cable picker of the section dialog adds a cable without leaving the section: the new
    // cable is written to the user's directory at once and chosen with "Выбрать".
    void sectionPickerCreatesACable() {
        Cables c;
        c.dlg.LoadDirectory(exeDir());  // the default directory
        TFormParcel dlg;
        dlg.SetReferences(&c.dlg, &catalogue_, nullptr);
        dlg.FillFromParcel(editor::TParcel{});
        dlg.show();
        dlg.PageControlWires->setCurrentIndex(TFormParcel::PageCable);
        const auto picked = onNextModal<TCableEditDlg>([](TCableEditDlg* picker) {
            QVERIFY(picker->BtnSelectCreate->isVisible());
            QVERIFY(!picker->BtnDelete->isVisible());
            createCable(*picker, QStringLiteral("АВБбШв 4х50"), 0, 1, picker->BtnSelectCreate);
            QCOMPARE(picker->GetSelected().Mark, cp1251("АВБбШв 4х50"));  // the new cable is the current row
            QTest::mouseClick(picker->BtnSelect, Qt::LeftButton);
        });
        QTest::mouseClick(dlg.BtnCableMark, Qt::LeftButton);
        QVERIFY(picked.Answered());
        QCOMPARE(dlg.BeCableMark->text(), QStringLiteral("АВБбШв 4х50"));
        editor::TParcel back;
        dlg.ReadIntoParcel(back);
        QCOMPARE(back.Wires[0].MarkCode, 10);  // aluminium, XLPE

        refdata::TCableList onDisk;
        QVERIFY(onDisk.Load(refdata::UserCableFilePath()));
        QCOMPARE(onDisk.Count(), 17);  // the default directory and the new cable
        QCOMPARE(onDisk.At(16).Mark, cp1251("АВБбШв 4х50"));
    }

    void sectionValuesStored() {
        Cables c;
        c.list.Add({cp1251("ААШв"), 1, 1});
        TFormParcel dlg;
        dlg.SetReferences(&c.dlg, &catalogue_, nullptr);
        editor::TParcel p;
        p.bCable = true;
        p.Wires[0] = {cp1251("ААШв"), 70, 11, false};
        p.Wires[1].Section = 30;  // not a nominal cross-section
        p.Ucount = 2;
        p.Users[0] = {.code = 355, .numb = 0};
        p.Users[1] = {.code = 347, .numb = 2};
        dlg.FillFromParcel(p);
        dlg.show();

        // A cable opens on the cable page with its mark; OK stores the directory's type code.
        QCOMPARE(dlg.PageControlWires->currentIndex(), int(TFormParcel::PageCable));
        QCOMPARE(dlg.BeCableMark->text(), QStringLiteral("ААШв"));
        QCOMPARE(dlg.CbmWProf1->currentIndex(), 0);  // 30 shows as the blank
        QVERIFY(dlg.PageControlUsers->isTabVisible(1));
        dlg.seUcount->setValue(1);  // the second group hidden, but still read back
        QVERIFY(!dlg.PageControlUsers->isTabVisible(1));
        dlg.sefLighDemand->setValue(12.75);
        editor::TParcel back;
        dlg.ReadIntoParcel(back);
        QCOMPARE(back.Wires[0].MarkCode, 11);
        QCOMPARE(back.Wires[0].Section, 70);
        QCOMPARE(back.Wires[1].Section, 0);
        QCOMPARE(back.LighDemand, 12);
        QCOMPARE(back.Users[0].code, 0);  // no consumers: code 0 whatever the field shows
        QCOMPARE(back.Users[1], p.Users[1]);
        QCOMPARE(back.Ucount, 1);

        // A cable not in the directory is computed as "АБПИ".
        dlg.BeCableMark->setText(QStringLiteral("Неизвестный"));
        dlg.ReadIntoParcel(back);
        QCOMPARE(back.Wires[0].MarkCode, 8);

        // The rules: phase count only with a phase cross-section; motors only when checked;
        // "Удельная" only with a power.
        dlg.CbmWProf0->setCurrentIndex(0);
        QVERIFY(!dlg.sePhaseNumb->isEnabled());
        dlg.CbmWProf0->setCurrentIndex(3);
        QVERIFY(dlg.sePhaseNumb->isEnabled());
        auto* knot = dlg.frUserKnot1;
        QVERIFY(!knot->seWorkCurrent->isEnabled());
        knot->cbED->setChecked(true);
        QVERIFY(knot->seWorkCurrent->isEnabled() && knot->sePowerFactor->isEnabled());
        knot->sefFixPower->setValue(0);
        QVERIFY(!knot->cbSpecific->isEnabled());
        knot->sefFixPower->setValue(0.5);
        QVERIFY(knot->cbSpecific->isEnabled());
    }

    // A code that is not a whole number keeps the dialog open until it is mended.
    void sectionRefusesCodeThatIsNotANumber() {
        TFormParcel dlg;
        editor::TParcel p;
        p.Users[0] = {.code = 347, .numb = 2};
        dlg.FillFromParcel(p);
        dlg.show();
        dlg.frUserKnot1->neCode->setText(QStringLiteral("34.7"));
        QVERIFY(dlg.LabProblem->isVisible());
        QVERIFY(dlg.LabProblem->text().contains(QStringLiteral("целым числом")));
        QVERIFY(!dlg.frUserKnot1->neCode->toolTip().isEmpty());
        dlg.BtnOk->click();
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));

        dlg.frUserKnot1->seNumb->setValue(0);  // no consumers: the code does not matter
        QVERIFY(!dlg.LabProblem->isVisible());
        dlg.frUserKnot1->seNumb->setValue(2);
        dlg.frUserKnot1->neCode->setText(QStringLiteral(" 348 "));
        dlg.BtnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        editor::TParcel back;
        dlg.ReadIntoParcel(back);
        QCOMPARE(back.Users[0].code, 348);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    q04::ui::test::quietOffscreenNotices();
    QApplication::setApplicationName(QStringLiteral("Quorvex04"));
    RefDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "refdialogs_test.moc"
