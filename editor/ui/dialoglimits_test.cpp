// The dialogs' number fields against the ranges the engine accepts: a stored value is never
// clamped (OK without an edit gives the document back unchanged, also beyond the range), a value
// typed beyond the range stays as typed and marked and OK says why it cannot take it, and the
// wires offered are those the carried directory makes.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include "editor/qxjobcheck.h"
#include "editor/ui/fruserknot.h"
#include "editor/ui/qxlinemodifdlg.h"
#include "editor/ui/qxparceldlg.h"
#include "editor/ui/qxprojectdlg.h"
#include "editor/ui/qxzachitadlg.h"
#include "testing/uitestutil.h"
#include "refdata/qxreg.h"
#include "refdata/qxwiresdata.h"

using namespace q04;
using namespace q04::ui;

namespace {

// Each whole-number field's value at its lower and upper limit and one beyond each.
enum Edge { AtLow, AtHigh, BelowLow, AboveHigh };
// Gives the whole number for an edge: at(AboveHigh, 1, 32767) is 32768, at(BelowLow, 0, 3) is -1.
// The return after the switch only gives every path a value.
int at(Edge e, int low, int high) {
    switch (e) {
        case AtLow: return low;
        case AtHigh: return high;
        case BelowLow: return low - 1;
        case AboveHigh: return high + 1;
    }
    return low;
}
// Steps 0.01 past a real limit: atReal(AboveHigh, 0, 15) is 15.01f, atReal(BelowLow, 0, 10000) is
// -0.01f.
float atReal(Edge e, float low, float high) {
    switch (e) {
        case AtLow: return low;
        case AtHigh: return high;
        case BelowLow: return low - 0.01f;
        case AboveHigh: return high + 0.01f;
    }
    return low;
}
// Only the two rows beyond the limits expect a field to carry the outOfRange mark.
bool outside(Edge e) { return e == BelowLow || e == AboveHigh; }

// Reads a combo row's enabled flag through its QStandardItemModel; a combo backed by any other
// model reads as disabled.
bool itemEnabled(const QComboBox* combo, int row) {
    const auto* model = qobject_cast<const QStandardItemModel*>(combo->model());
    return model && model->item(row)->isEnabled();
}

}  // namespace

class DialogLimitsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first test.
    void initTestCase() { test::quietOffscreenNotices(); }

    void sectionDialogKeepsValuesAtAndBeyondTheLimits_data() { edges(); }
    // Round trip: every number field gets the same edge value, OK is clicked without an edit, and
    // what the dialog writes back must equal the parcel it was filled from.
    void sectionDialogKeepsValuesAtAndBeyondTheLimits() {
        QFETCH(int, edge);
        const Edge e = static_cast<Edge>(edge);
        editor::TParcel p;
        p.Beg = 3;
        p.End = 4;
        p.Length = at(e, 1, 32767);
        p.LighDemand = at(e, 0, 32767);
        p.Ucount = at(e, 1, 2);
        p.PhaseNumb = at(e, 0, 3);
        for (editor::TUserKnot& u : p.Users) {
            u = {.code = 219, .numb = at(e, 0, 32767), .bED = true, .FixPower = atReal(e, 0, 10000), .bSpecific = false,
                 .WorkCurrent = at(e, 0, 32767), .InitCurrent = at(e, 0, 32767), .PowerFactor = at(e, 0, 100),
                 .InitLegVoltage = at(e, 0, 100), .WorkLegVoltage = at(e, 0, 100)};
            if (u.numb == 0) u.code = 0;  // the dialog stores no code without consumers
        }
        // Only the first wire is set; the others keep their defaults.
        p.Wires[0] = {refdata::WireMarks().At(6).Mark, 50, 7, false};

        TFormParcel dlg;
        dlg.FillFromParcel(p);
        dlg.show();
        QCOMPARE(dlg.seLength->value(), p.Length);  // shown as stored
        QCOMPARE(dlg.seLength->property("outOfRange").toBool(), outside(e));
        QCOMPARE(dlg.frUserKnot1->sePowerFactor->property("outOfRange").toBool(), outside(e));
        // The values were never edited, so OK accepts even in the rows beyond the limits.
        dlg.BtnOk->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        editor::TParcel back = p;
        // Clearing the users first means the comparison fails unless ReadIntoParcel writes every
        // consumer back.
        back.Users = {};
        dlg.ReadIntoParcel(back);
        QCOMPARE(back, p);
    }

    void projectDialogKeepsValuesAtAndBeyondTheLimits_data() { edges(); }
    void projectDialogKeepsValuesAtAndBeyondTheLimits() {
        QFETCH(int, edge);
        const Edge e = static_cast<Edge>(edge);
        refdata::TMainReg reg;
        TFormProject dlg(reg.Zones());
        editor::TQuorv04_Project p;
        // Each wire-mark record gets its own section, and every third one the flag, so a record
        // the dialog drops or mixes up shows in the comparison.
        for (int i = 0; i < editor::kWireMarkRecords; ++i)
            p.WMark[static_cast<size_t>(i)] = {refdata::WireMarks().At(0).Mark, refdata::SectionOf(i), 1, i % 3 == 0};
        p.NumbTP = at(e, 0, 9999);
        p.TransNumb = at(e, 0, 2);
        p.TypeLoading = at(e, 1, 28);
        p.MidTemp = at(e, -32768, 32767);
        p.MaxNumbProfile = at(e, 0, 10);
        // At the lower edge NegProfitF starts at 0.05 rather than 0; the other rows use the shared
        // edges.
        p.NegProfitF = e == AtLow ? 0.05f : atReal(e, 0, 15);
        p.NegProfitL = atReal(e, 0, 15);
        dlg.Fill(p);
        dlg.show();
        QCOMPARE(dlg.seMidTemp->value(), p.MidTemp);
        QCOMPARE(dlg.sefNegProfitL->property("outOfRange").toBool(), outside(e));
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        editor::TQuorv04_Project back = p;
        // Every field the dialog owns is overwritten with a value none of the rows use, so one
        // that ReadBack leaves alone breaks the equality.
        back.NumbTP = back.TransNumb = back.TypeLoading = back.MidTemp = back.MaxNumbProfile = 12345;
        back.NegProfitF = back.NegProfitL = 123.0f;
        dlg.ReadBack(back);
        QVERIFY(back == p);
        // QCOMPARE prints both numbers when the float differs, which the == check above does not.
        QCOMPARE(back.NegProfitF, p.NegProfitF);
    }

    void protectionDialogKeepsValuesAtAndBeyondTheLimits_data() { edges(); }
    // Span runs from 1 to 100 and MinZone from 0 to 32767; both must come back unchanged.
    void protectionDialogKeepsValuesAtAndBeyondTheLimits() {
        QFETCH(int, edge);
        const Edge e = static_cast<Edge>(edge);
        refdata::TMainReg reg;
        TFormZachita dlg(reg.Schemes());
        editor::TQuorv04_Project p;
        p.Span = at(e, 1, 100);
        p.MinZone = at(e, 0, 32767);
        dlg.Fill(p);
        dlg.show();
        QCOMPARE(dlg.seMinZone->value(), p.MinZone);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        editor::TQuorv04_Project back = p;
        back.Span = back.MinZone = 12345;
        dlg.ReadBack(back);
        QVERIFY(back == p);
    }

    void lineModificationKeepsThePhaseCount_data() { edges(); }
    // The phase count of the line's only section must survive accept and ApplyToLine; back's count
    // is set to 99 first so the dialog has to write it.
    void lineModificationKeepsThePhaseCount() {
        QFETCH(int, edge);
        editor::TParcelList line;
        editor::TParcel& s = line.AddParcel();
        s.PhaseNumb = at(static_cast<Edge>(edge), 0, 3);
        // Three wires; the second and third have no mark.
        s.Wires = {editor::TProfileWires{refdata::WireMarks().At(6).Mark, 50, 7, false},
                   editor::TProfileWires{"", 35, 1, false}, editor::TProfileWires{"", 0, 1, false}};
        TFormLineModif dlg(nullptr);
        dlg.FillFromLine(line);
        dlg.show();
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        editor::TParcelList back = line;
        back.Parcels[0].PhaseNumb = 99;
        dlg.ApplyToLine(back);
        QVERIFY(back == line);
    }

    // Typing past a field's range keeps what was typed, marked, and OK says why it cannot take
    // it, until the value is mended.
    void typedValueBeyondTheRangeIsKeptAndRefused() {
        TFormParcel dlg;
        dlg.FillFromParcel(editor::TParcel(1));
        dlg.show();
        // Waiting until the window is exposed lets the focus and the typed keys reach the spin
        // box.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.seLength->setFocus();
        dlg.seLength->selectAll();
        QTest::keyClicks(dlg.seLength, QStringLiteral("99999"));
        // 99999 is past the upper limit of 32767 yet the field holds it as typed.
        QCOMPARE(dlg.seLength->value(), 99999);
        QCOMPARE(dlg.seLength->text(), QStringLiteral("99999"));
        QVERIFY(dlg.seLength->property("outOfRange").toBool());
        QVERIFY(dlg.LabProblem->isVisible());
        QTest::keyClick(dlg.seLength, Qt::Key_Return);  // the default button: OK
        // OK was refused: the dialog stays open and is not accepted.
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != int(QDialog::Accepted));
        QVERIFY2(dlg.LabProblem->text().contains(QStringLiteral("«Длина, м»: значение 99999 вне пределов, допустимо от 1 до 32767")),
                 qPrintable(dlg.LabProblem->text()));

        dlg.seLength->selectAll();
        QTest::keyClicks(dlg.seLength, QStringLiteral("999"));
        // The problem label goes as soon as the value is back in range, before OK is pressed
        // again.
        QVERIFY(!dlg.LabProblem->isVisible());
        QTest::keyClick(dlg.seLength, Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        editor::TParcel back;
        dlg.ReadIntoParcel(back);
        QCOMPARE(back.Length, 999);

        // The same in the protection dialog: the span the engine accepts ends at 100.
        refdata::TMainReg reg;
        TFormZachita protection(reg.Schemes());
        protection.Fill(editor::TQuorv04_Project());
        protection.show();
        QVERIFY(QTest::qWaitForWindowExposed(&protection));
        protection.seSpan->setFocus();
        protection.seSpan->selectAll();
        QTest::keyClicks(protection.seSpan, QStringLiteral("150"));
        QTest::keyClick(protection.seSpan, Qt::Key_Return);
        QVERIFY(protection.isVisible());
        QVERIFY(protection.LabProblem->text().contains(QStringLiteral("допустимо от 1 до 100")));
        // After the refusal the span still holds the 150 that was typed.
        QCOMPARE(protection.seSpan->value(), 150);
    }

    // The marks and cross-sections offered are those the directory makes: AsXSn is not made in
    // 150..240 mm2 and is not offered there, and a phase wire of AsXSn offers no such section.
    void wiresOfferedComeFromTheDirectory() {
        refdata::TMainReg reg;
        TFormProject project(reg.Zones());
        // Marks are numbered from 1 here; combo rows and WireMarks().At count from 0, hence the m
        // - 1 and kAsXSn - 1.
        constexpr int kAsXSn = 2;
        // Every pair of nominal section and mark: the project dialog enables a mark row exactly
        // when MarkOffered says so.
        for (int i = 0; i < refdata::kNominalSectionCount; ++i)
            for (int m = 1; m <= refdata::WireMarks().Count(); ++m)
                QCOMPARE(itemEnabled(project.CmbMark[static_cast<size_t>(i)], m - 1), editor::MarkOffered(m, i));
        // Section indexes 7 to the last must leave AsXSn disabled, while index 0 offers it.
        for (int i = 7; i < refdata::kNominalSectionCount; ++i)
            QVERIFY(!itemEnabled(project.CmbMark[static_cast<size_t>(i)], kAsXSn - 1));
        QVERIFY(itemEnabled(project.CmbMark[0], kAsXSn - 1));

        TFormParcel section;
        editor::TParcel p;
        // The first phase wire is of AsXSn, so the section combos are built for that mark.
        p.Wires[0] = {refdata::WireMarks().At(kAsXSn - 1).Mark, 50, kAsXSn, false};
        section.FillFromParcel(p);
        for (int i = 0; i < refdata::kNominalSectionCount; ++i)
            QCOMPARE(itemEnabled(section.CbmWProf0, i + 1), editor::WireMade(kAsXSn, i));
        QVERIFY(!itemEnabled(section.CbmWProf2, 8 + 1));  // 185 mm2
        section.CmbMark0->setCurrentIndex(6);  // АС
        // Choosing another mark in the first mark combo changes what the third wire's section
        // combo offers.
        QVERIFY(itemEnabled(section.CbmWProf2, 8 + 1));
    }

private:
    // The shared data table: each _data slot adds these four rows, so each round-trip test runs
    // four times and casts the int column back to an Edge.
    static void edges() {
        QTest::addColumn<int>("edge");
        QTest::newRow("at the lower limits") << int(AtLow);
        QTest::newRow("at the upper limits") << int(AtHigh);
        QTest::newRow("below the lower limits") << int(BelowLow);
        QTest::newRow("above the upper limits") << int(AboveHigh);
    }
};

// QTEST_MAIN supplies main with an application object for the dialogs; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(DialogLimitsTest)
#include "dialoglimits_test.moc"
