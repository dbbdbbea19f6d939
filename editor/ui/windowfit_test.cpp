// Every window and dialog on a small screen: run once per screen and scale (the offscreen
// platform's screen from a configuration file, the scale from QT_SCALE_FACTOR), each opens with
// its frame inside the screen's available area, every control it shows inside it (or inside a
// scroll area's body) and no label, button or group title cut short.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

#include "editor/qxresults.h"
#include "editor/ui/frlinesgrid.h"
#include "editor/ui/qx4main.h"
#include "editor/ui/qxaboutdlg.h"
#include "editor/ui/qxcableeditdlg.h"
#include "editor/ui/qxcableitemdlg.h"
#include "editor/ui/qxcomparewnd.h"
#include "editor/ui/qxeldemanddlg.h"
#include "editor/ui/qxlinemodifdlg.h"
#include "editor/ui/qxnewlinedlg.h"
#include "editor/ui/qxparceldlg.h"
#include "editor/ui/qxprojectdlg.h"
#include "editor/ui/qxresultswnd.h"
#include "editor/ui/qxwaitdlg.h"
#include "editor/ui/qxzachitadlg.h"
#include "editor/ui/twolevelheader.h"
#include "testing/results_testing.h"
#include "testing/uitestutil.h"

using namespace q04;
using q04::ui::TMainForm;

namespace {

const QString kSample = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");

QString describe(const QWidget* w) {
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->objectName());
}

// What the text of `w` needs and has, for the widgets that show a caption; empty when it fits.
QString cutShort(const QWidget* w) {
    const QSize has = w->size();
    if (auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty()) return {};
        if (label->wordWrap()) {
            const int needs = label->heightForWidth(has.width());
            return has.height() >= needs ? QString() : QStringLiteral("height %1 < %2").arg(has.height()).arg(needs);
        }
        const QSize needs = label->sizeHint();
        if (has.width() >= needs.width() && has.height() >= label->minimumSizeHint().height()) return {};
        return QStringLiteral("%1x%2 < %3x%4 for \"%5\"")
            .arg(has.width()).arg(has.height()).arg(needs.width()).arg(needs.height()).arg(label->text().left(40));
    }
    auto* button = qobject_cast<const QAbstractButton*>(w);
    if (button && w->minimumWidth() > 0) {
        // A button given its own minimum (a grid's mark cell): its caption still fits.
        const int needs = button->fontMetrics().horizontalAdvance(QString(button->text()).remove(QLatin1Char('&'))) + 4;
        return has.width() >= needs ? QString() : QStringLiteral("width %1 < %2").arg(has.width()).arg(needs);
    }
    if (button || qobject_cast<const QGroupBox*>(w) || qobject_cast<const QComboBox*>(w)) {
        const QSize needs = w->minimumSizeHint();
        if (has.width() >= needs.width() && has.height() >= needs.height()) return {};
        return QStringLiteral("%1x%2 < %3x%4").arg(has.width()).arg(has.height()).arg(needs.width()).arg(needs.height());
    }
    if (auto* header = qobject_cast<const QHeaderView*>(w)) {
        // A grid header cut to its columns' captions: every visible caption fits its section.
        if (header->orientation() != Qt::Horizontal || !header->model()) return {};
        // Captions wrap at spaces: each word must fit (a two-level header shows its own).
        const QFontMetrics metrics(header->font());
        auto* twoLevel = qobject_cast<const ui::TTwoLevelHeader*>(header);
        for (int i = 0; i < header->count(); ++i) {
            if (header->isSectionHidden(i)) continue;
            const QString text =
                twoLevel ? twoLevel->CaptionShown(i) : header->model()->headerData(i, Qt::Horizontal).toString();
            for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                const int needs = metrics.horizontalAdvance(word) + 4;
                if (header->sectionSize(i) < needs)
                    return QStringLiteral("column %1 \"%2\" %3 < %4").arg(i).arg(word).arg(header->sectionSize(i)).arg(needs);
            }
        }
    }
    return {};
}

// The rectangle a child of `window` must lie in: its window's, or the body of the scroll area it
// is in; none (an empty one) inside another scrolled view, whose rows and cells scroll.
const QWidget* clipOf(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(p);
        if (!area) continue;
        auto* scroll = qobject_cast<const QScrollArea*>(area);
        if (scroll && scroll->widget() && (scroll->widget() == w || scroll->widget()->isAncestorOf(w)))
            return scroll->widget() == w ? nullptr : scroll->widget();
        if (area->viewport() == w || area->viewport()->isAncestorOf(w)) return nullptr;
    }
    return window;
}

// The window is shown, its frame inside the available area of its screen, and every visible
// control inside the window and not cut short.
void verifyFits(QWidget* window) {
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    const QRect area = window->screen()->availableGeometry();
    QVERIFY2(area.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 outside %6x%7")
                            .arg(describe(window)).arg(window->frameGeometry().x()).arg(window->frameGeometry().y())
                            .arg(window->frameGeometry().width()).arg(window->frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
    QStringList faults;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        if (const QWidget* clip = clipOf(w, window)) {
            const QRect rect(w->mapTo(clip, QPoint(0, 0)), w->size());
            if (!clip->rect().contains(rect))
                faults << QStringLiteral("%1 at %2,%3 %4x%5 outside %6x%7")
                              .arg(describe(w)).arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())
                              .arg(clip->width()).arg(clip->height());
        }
        const QString cut = cutShort(w);
        if (!cut.isEmpty()) faults << describe(w) + QStringLiteral(" cut short: ") + cut;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(describe(window) + QStringLiteral(":\n  ") + faults.join(QStringLiteral("\n  "))));
}

struct Calculated {
    editor::TResults results;
    editor::TResultLimits limits;
};

// The sample project calculated by the engine: the results window's content.
std::unique_ptr<Calculated> calculateSample(editor::testing::EngineRun& run) {
    editor::TQuorv04_Project project;
    if (!project.LoadFromFile(kSample)) return nullptr;
    const editor::TCalcResult calc = run.calculate(project);
    if (calc.Outcome != editor::TCalcOutcome::Finished) return nullptr;
    const editor::TResultsOrigin origin = editor::OriginOf(project, calc.Nodes);
    editor::TReadResult read = editor::ReadResults(calc.Output, &origin);
    if (!read.Results) return nullptr;
    return std::make_unique<Calculated>(Calculated{*read.Results, editor::LimitsOf(project, calc.Nodes)});
}

}  // namespace

class WindowFitTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QSettings().clear(); }
    void screenIsTheOneAsked();
    void mainWindow();
    void mainWindowSavedOnALargerScreen();
    void dialogs_data();
    void dialogs();
    void resultsAndComparisonWindows();
    void waitWindow();
};

// The screen and scale of this run, as ctest set them (Q04_FIT_SCREEN "WxH" in logical pixels).
void WindowFitTest::screenIsTheOneAsked() {
    const QString expected = qEnvironmentVariable("Q04_FIT_SCREEN");
    if (expected.isEmpty()) QSKIP("no screen asked for: the platform's own");
    const QSize size = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), expected);
}

void WindowFitTest::mainWindow() {
    TMainForm form;
    QVERIFY(form.LoadProjectFile(kSample));
    form.show();
    verifyFits(&form);
    // The lines list shows its numbers: every cell lies across its viewport's width.
    auto* lines = form.findChild<QTableView*>(QStringLiteral("LineGrid"));
    QVERIFY(lines);
    for (int row = 0; row < lines->model()->rowCount(); ++row) {
        const QRect cell = lines->visualRect(lines->model()->index(row, 0));
        QVERIFY2(cell.right() <= lines->viewport()->rect().right(),
                 qPrintable(QStringLiteral("line %1: cell %2 wide, list %3").arg(row).arg(cell.width()).arg(lines->viewport()->width())));
    }
}

// A size saved on a larger screen (or at a smaller scale) comes back shrunk to this screen.
void WindowFitTest::mainWindowSavedOnALargerScreen() {
    {
        QWidget large;
        large.setGeometry(200, 150, 2400, 1500);
        QSettings().setValue(QStringLiteral("MainWindow/Geometry"), large.saveGeometry());
    }
    TMainForm form;
    QVERIFY(form.LoadProjectFile(kSample));
    form.show();
    verifyFits(&form);
}

void WindowFitTest::dialogs_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"FormParcel", "FormLineModif", "FormProject", "FormZachita", "CableEditDlg",
                             "CableItemDlg", "ElDemandDlg", "AboutBox", "NewLineForm"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every dialog of the main window, as it opens from there.
void WindowFitTest::dialogs() {
    QFETCH(QString, name);
    TMainForm form;
    QVERIFY(form.LoadProjectFile(kSample));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::unique_ptr<QDialog> own;
    QDialog* dialog = nullptr;
    if (name == "FormParcel") dialog = form.FormParcel;
    else if (name == "FormLineModif") dialog = form.FormLineModif;
    else if (name == "FormProject") dialog = form.FormProject;
    else if (name == "FormZachita") dialog = form.FormZachita;
    else if (name == "CableEditDlg") dialog = form.CableEditDlg;
    else if (name == "CableItemDlg") dialog = form.CableItemDlg;
    else if (name == "ElDemandDlg") dialog = form.ElDemandDlg;
    else if (name == "AboutBox") dialog = form.AboutBox;
    else if (name == "NewLineForm") {
        own = std::make_unique<ui::TNewLineForm>(&form);
        dialog = own.get();
    }
    QVERIFY(dialog);
    dialog->show();
    verifyFits(dialog);
    dialog->hide();
}

void WindowFitTest::resultsAndComparisonWindows() {
    editor::testing::EngineRun run;
    QVERIFY(run.ready());
    const std::unique_ptr<Calculated> c = calculateSample(run);
    QVERIFY(c);
    ui::TFormResults results(c->results, c->limits, QStringLiteral("village"), QDateTime::currentDateTime());
    results.show();
    for (int i = 0; i < results.Tabs()->count(); ++i) {
        results.Tabs()->setCurrentIndex(i);
        verifyFits(&results);
    }
    ui::TFormCompare compare(results.Variant(), results.Variant());
    compare.show();
    for (auto* tabs : compare.findChildren<QTabWidget*>())
        if (tabs->parentWidget() == &compare || tabs->parentWidget()->parentWidget() == &compare)
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                verifyFits(&compare);
            }
    verifyFits(&compare);
}

void WindowFitTest::waitWindow() {
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ui::TFormWait wait(&form);
    wait.ShowOver(&form);
    verifyFits(&wait);
}

// The README's pictures of the main window and the section dialog on the screen and at the scale
// of the run (the `pictures` target: 1920x1080 at 150 %), at the screen's own resolution.
class WindowFitPictures : public QObject {
    Q_OBJECT
private slots:
    void pictures() {
        const QString dir = qEnvironmentVariable("Q04_PICTURE_DIR", QDir::tempPath());
        const QString suffix = qEnvironmentVariable("Q04_PICTURE_SUFFIX", QStringLiteral("-150"));
        QVERIFY(QDir().mkpath(dir));
        TMainForm form;
        QVERIFY(form.LoadProjectFile(kSample));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.LinesGrid->SelectLine(1);
        form.LinesGrid->SelectRow(1);
        QApplication::processEvents();
        QVERIFY(form.grab().save(QDir(dir).filePath(QStringLiteral("main-window%1.png").arg(suffix))));
        ui::TFormParcel& parcel = *form.FormParcel;
        parcel.FillFromParcel(form.Work().Lines[1].Parcels[1]);
        parcel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parcel));
        QApplication::processEvents();
        QVERIFY(parcel.grab().save(QDir(dir).filePath(QStringLiteral("section-dialog%1.png").arg(suffix))));
        parcel.hide();
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvex04"));
    QApplication::setOrganizationName(QStringLiteral("Quorvex04"));
    QLocale::setDefault(QLocale::c());
    q04::ui::test::quietOffscreenNotices();
    std::vector<char*> args(argv, argv + argc);
    if (args.size() > 1 && std::strcmp(args[1], "pictures") == 0) {
        args.erase(args.begin() + 1);
        WindowFitPictures pictures;
        return QTest::qExec(&pictures, static_cast<int>(args.size()), args.data());
    }
    WindowFitTest tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "windowfit_test.moc"
