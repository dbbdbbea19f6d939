// The comparison window, offscreen: its tabs on the sample and its 70 mm² variant, the exports,
// and "Сравнить с..." from a results window (another window, a project file calculated).
#include "editor/ui/qxcomparewnd.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDir>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "testing/results_testing.h"
#include "editor/ui/qxresultswnd.h"

namespace q04::ui {
namespace {

using namespace editor;

const QString kSample = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");
const QString kSample70 = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village-70.q04");

TCompareVariant calculated(testing::EngineRun& run, const QString& path, std::string name) {
    TQuorv04_Project project;
    EXPECT_TRUE(project.LoadFromFile(path));
    const TCalcResult calc = run.calculate(project);
    EXPECT_EQ(calc.Outcome, TCalcOutcome::Finished);
    const TResultsOrigin origin = OriginOf(project, calc.Nodes);
    TReadResult read = ReadResults(calc.Output, &origin);
    EXPECT_TRUE(read.Results) << read.Error;
    return {std::move(name), read.Results ? *read.Results : TResults{}, LimitsOf(project, calc.Nodes)};
}

QStringList seriesNames(QChartView* view) {
    QStringList names;
    for (QAbstractSeries* s : view->chart()->series()) names << s->name();
    return names;
}

TFormCompare* openCompareWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TFormCompare*>(w); c && c->isVisible()) return c;
    return nullptr;
}

TEST(CompareWindow, ShowsChangesMarksCellsPlotsBothVariantsAndExports) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    TFormCompare window(calculated(run, kSample, "village"), calculated(run, kSample70, "village-70"));
    window.show();
    ASSERT_EQ(window.Tabs()->count(), 4);
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("village-70")));
    QStringList summary;
    for (int i = 0; i < window.SummaryList()->count(); ++i) summary << window.SummaryList()->item(i)->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("• провод освещения СИП16 на линиях 1, 2 вместо 35"))) << summary.join('\n').toStdString();

    // Sections: a row per matched or unmatched section; the changed lamp wire of 1-2 is marked
    // in both variants' cells, its unchanged neutral wire and length are not.
    auto* sections = window.findChild<QTableView*>(QStringLiteral("Участки"));
    ASSERT_TRUE(sections);
    QAbstractItemModel* m = sections->model();
    ASSERT_EQ(m->rowCount(), 6);
    auto column = [m](const QString& title) {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString().startsWith(title)) return c;
        return -1;
    };
    const int lampA = column(QStringLiteral("Провод освещения А")), neutralA = column(QStringLiteral("Нулевой провод А")),
              lengthB = column(QStringLiteral("Длина Б"));
    ASSERT_GE(lampA, 0);
    ASSERT_GE(neutralA, 0);
    EXPECT_EQ(m->index(0, lampA).data().toString(), QStringLiteral("СИП35"));
    EXPECT_TRUE(m->index(0, lampA).data(Qt::UserRole).toBool());
    EXPECT_TRUE(m->index(0, lampA + 1).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m->index(0, neutralA).data(Qt::UserRole).toBool());
    EXPECT_FALSE(m->index(0, lengthB).data(Qt::UserRole).toBool());

    // Both variants on one plot per line, A solid and B dashed.
    for (const char* name : {"ChartProfile", "ChartShort"}) {
        auto* view = window.findChild<QChartView*>(QString::fromLatin1(name));
        ASSERT_TRUE(view) << name;
        const QStringList names = seriesNames(view);
        EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("^А: "))).size() > 0) << names.join(',').toStdString();
        EXPECT_TRUE(names.filter(QRegularExpression(QStringLiteral("^Б: "))).size() > 0) << names.join(',').toStdString();
    }
    auto* lines = window.findChild<QComboBox*>(QStringLiteral("CmbShortLine"));
    ASSERT_EQ(lines->count(), 2);
    lines->setCurrentIndex(1);
    auto* shortView = window.findChild<QChartView*>(QStringLiteral("ChartShort"));
    EXPECT_TRUE(shortView->chart()->title().startsWith(QStringLiteral("Линия 2")));
    for (QAbstractSeries* s : shortView->chart()->series()) {
        if (s->name().startsWith(QStringLiteral("Б: "))) {
            EXPECT_EQ(static_cast<QLineSeries*>(s)->pen().style(), Qt::DashLine);
        }
    }

    QTemporaryDir dir;
    ASSERT_TRUE(window.ExportExcel(dir.filePath(QStringLiteral("c.xlsx"))));
    ASSERT_TRUE(window.ExportPdf(dir.filePath(QStringLiteral("c.pdf"))));
    QFile pdf(dir.filePath(QStringLiteral("c.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    EXPECT_GT(pdf.size(), 20000);
}

TEST(CompareWindow, CompareWithAnotherResultsWindowOrAProjectFile) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    const TCompareVariant a = calculated(run, kSample, "village"), b = calculated(run, kSample70, "village-70");
    auto* first = new TFormResults(a.Results, a.Limits, QStringLiteral("village"), QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    auto* second = new TFormResults(b.Results, b.Limits, QStringLiteral("village-70"), QDateTime(QDate(2026, 12, 13), QTime(9, 5)));
    first->show();
    second->show();

    // The menu offers the other open results window, then a project file.
    QMenu* menu = CompareMenu(first);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);  // the other window, a separator, the file
    EXPECT_EQ(actions[0]->text(), second->windowTitle());
    EXPECT_EQ(actions[2]->text(), QStringLiteral("Проект из файла..."));
    actions[0]->trigger();
    TFormCompare* compared = openCompareWindow();
    ASSERT_TRUE(compared);
    EXPECT_EQ(compared->Comparison().NameA, "village, 13.12.2026 09:00:00");
    EXPECT_EQ(compared->Comparison().NameB, "village-70, 13.12.2026 09:05:00");
    EXPECT_FALSE(compared->Comparison().Same());
    delete compared;
    delete menu;

    // A project file: calculated in a work directory of its own, then compared.
    CompareWithProject(first, kSample70);
    ASSERT_TRUE(QTest::qWaitFor([] { return openCompareWindow() != nullptr; }, 30000));
    compared = openCompareWindow();
    EXPECT_EQ(compared->Comparison().NameB, "village-70 (файл)");
    EXPECT_EQ(compared->Comparison().Summary.size(), 5u);
    delete compared;

    // A project that cannot be calculated: an error box (modal, closed from a timer), no window.
    QString error;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&error] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                error = box->text();
                box->done(0);
            }
    });
    closer.start(20);
    QTemporaryDir dir;
    CompareWithProject(first, dir.filePath(QStringLiteral("missing.q04")));
    ASSERT_TRUE(QTest::qWaitFor([&error] { return !error.isEmpty(); }, 10000));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.q04"))) << error.toStdString();
    EXPECT_FALSE(openCompareWindow());
    delete first;
    delete second;
}

}  // namespace

// Pictures of the comparison of the sample and its 16-70 mm² variant for the README, into
// `dir`: made by the `pictures` target, not in a test run. False when one is not written.
bool renderComparePictures(const QString& dir) {
    testing::EngineRun run;
    if (!run.ready()) return false;
    TFormCompare window(calculated(run, kSample, "village.q04"), calculated(run, kSample70, "village-70.q04"));
    window.resize(1200, 760);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    const char* names[] = {"summary", "sections", "voltage-profile", "short-circuit"};
    bool written = true;
    for (int i = 0; i < window.Tabs()->count() && i < 4; ++i) {
        window.Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        written = window.grab().save(QDir(dir).filePath(QStringLiteral("compare-%1.png").arg(names[i]))) && written;
    }
    return written;
}

}  // namespace q04::ui
