// The results window, the wait window and the asynchronous calculation, offscreen.
#include "editor/ui/qxresultswnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "editor/qxcalcasync.h"
#include "editor/ui/qxdrawingpainter.h"
#include "editor/results_testing.h"
#include "editor/ui/qxwaitdlg.h"

namespace q04::ui {
namespace {

using namespace editor;

struct Calculated {
    TQuorv04_Project project;
    TCalcResult calc;
    TResults results;
    TResultLimits limits;
};

// The two-line village with a motor that starts too weakly: every tab has something to show.
Calculated calculateVillage(testing::EngineRun& run) {
    Calculated c;
    c.project = testing::twoLineProject();
    c.calc = run.calculate(c.project);
    EXPECT_EQ(c.calc.Outcome, TCalcOutcome::Finished);
    const TResultsOrigin origin = OriginOf(c.project, c.calc.Nodes);
    TReadResult read = ReadResults(c.calc.Output, &origin);
    EXPECT_TRUE(read.Results) << read.Error;
    if (read.Results) c.results = *read.Results;
    c.limits = LimitsOf(c.project, c.calc.Nodes);
    return c;
}

TEST(ResultsWindow, EveryTabIsFilledAndADiagnosticSelectsItsSection) {
    testing::EngineRun run;
    const Calculated c = calculateVillage(run);
    TFormResults window(c.results, c.limits, QStringLiteral("village"), QDateTime::currentDateTime());
    window.show();
    ASSERT_EQ(window.Tabs()->count(), 6);
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("village")));

    // Sections: every table has a row per section, and sorting by a column sorts numbers.
    auto* tables = window.findChild<QTabWidget*>(QStringLiteral("SectionTables"));
    ASSERT_TRUE(tables);
    auto* res = window.findChild<QTableView*>(QStringLiteral("Результаты"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->model()->rowCount(), static_cast<int>(c.results.Sections.size()));
    res->sortByColumn(6, Qt::DescendingOrder);  // evening loss
    double previous = 1e9;
    for (int row = 0; row < res->model()->rowCount(); ++row) {
        const double v = res->model()->index(row, 6).data(Qt::UserRole + 2).toDouble();
        EXPECT_LE(v, previous);
        previous = v;
    }
    // Plots and diagram.
    for (const char* name : {"ChartProfile", "ChartShort", "ChartLoads"}) {
        auto* view = window.findChild<QChartView*>(QString::fromLatin1(name));
        ASSERT_TRUE(view) << name;
        EXPECT_FALSE(view->chart()->series().isEmpty()) << name;
    }
    EXPECT_GT(window.Diagram()->scene()->items().size(), 6 * 3);
    // Report: the engine's text as written.
    auto* report = window.findChild<QPlainTextEdit*>(QStringLiteral("TextReport"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->toPlainText().contains(QStringLiteral("РЕЗУЛЬТАТЫ РАСЧЕТА ПО УЧАСТКАМ СЕТИ")));

    // A diagnostic that names a section: the click reports its line and nodes.
    QSignalSpy spy(&window, &TFormResults::sectionActivated);
    QListWidget* list = window.DiagnosticsList();
    int withSection = -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole + 1).toInt() >= 0) withSection = i;
    ASSERT_GE(withSection, 0) << "the village has a diagnostic about a section";
    window.Tabs()->setCurrentIndex(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(withSection)).center());
    ASSERT_EQ(spy.count(), 1);
    const int k = list->item(withSection)->data(Qt::UserRole + 1).toInt();
    const TResultSection& s = c.results.Sections[static_cast<std::size_t>(k)];
    EXPECT_EQ(spy[0][0].toInt(), s.LineIndex);
    EXPECT_EQ(spy[0][1].toInt(), s.UserStart);
    EXPECT_EQ(spy[0][2].toInt(), s.UserEnd);

    window.MarkOutdated();
    EXPECT_TRUE(window.windowTitle().contains(QStringLiteral("изменён")));
}

bool processAlive(qint64 pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; }

TEST(CalcInWindow, WaitWindowComesAndGoesAndCancelEndsTheEngineWithoutResults) {
    QTemporaryDir dir;
    testing::EngineRun run;
    // A stand-in engine that never ends by itself.
    const QString fake = dir.filePath(QStringLiteral("slow-engine"));
    {
        QFile f(fake);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nexec sleep 60\n");
    }
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TCalcSetup setup = CalcSetupOf(run.reg(), true);
    setup.EnginePath = QFile::encodeName(fake).toStdString();

    QWidget main;
    main.resize(600, 400);
    main.show();
    TFormWait wait(&main);
    TCalcJob job;
    int finished = 0;
    job.OnFinished = [&](const TCalcResult&) { ++finished; };
    QObject::connect(&wait, &TFormWait::cancelled, &job, &TCalcJob::Cancel);

    ASSERT_FALSE(job.Start(testing::twoLineProject(), setup));
    wait.ShowOver(&main);
    EXPECT_TRUE(wait.isVisible());
    QTest::qWait(200);  // the event loop runs while the engine works
    EXPECT_TRUE(job.Running());
    const qint64 pid = job.EnginePid();
    EXPECT_TRUE(processAlive(pid));
    // A second calculation while one runs is refused.
    const auto second = job.Start(testing::twoLineProject(), setup);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Outcome, TCalcOutcome::EngineNotStarted);

    QTest::mouseClick(wait.CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(wait.isVisible());
    EXPECT_FALSE(job.Running());
    QTest::qWait(100);
    EXPECT_FALSE(processAlive(pid)) << "the engine child ends with Cancel";
    EXPECT_EQ(finished, 0) << "a cancelled run shows nothing";

    // The real engine: the run ends by itself and delivers the output.
    TCalcResult got;
    job.OnFinished = [&](const TCalcResult& r) {
        got = r;
        ++finished;
    };
    ASSERT_FALSE(job.Start(testing::twoLineProject(), CalcSetupOf(run.reg(), true)));
    QElapsedTimer t;
    t.start();
    while (finished == 0 && t.elapsed() < 20000) QTest::qWait(10);
    EXPECT_EQ(got.Outcome, TCalcOutcome::Finished);
    EXPECT_TRUE(ReadResults(got.Output).Results);

    // A failing check writes no job.
    QFile::remove(QFile::decodeName(run.reg().JobPath().c_str()));
    TQuorv04_Project empty;
    const auto refused = job.Start(empty, CalcSetupOf(run.reg(), true));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Outcome, TCalcOutcome::CheckFailed);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(run.reg().JobPath().c_str())));
}

// The diagram tab's "Сохранить схему..." writes the drawing by the suffix: DXF, PNG, SVG and a
// PDF the sheet's size; an unwritable path is an error, not a crash.
TEST(ResultsWindow, DiagramIsSavedAsDxfPngSvgAndPdf) {
    testing::EngineRun run;
    const Calculated c = calculateVillage(run);
    TFormResults window(c.results, c.limits, QStringLiteral("village"), QDateTime::currentDateTime());
    window.SetDrawingTitle(DrawingTitleOf(c.project, "village"));
    QTemporaryDir dir;
    auto bytes = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (const char* name : {"s.dxf", "s.png", "s.svg", "s.pdf"})
        ASSERT_TRUE(window.SaveDiagram(dir.filePath(QString::fromLatin1(name)))) << name;
    const QByteArray dxf = bytes("s.dxf");
    EXPECT_TRUE(dxf.contains("AC1015"));
    EXPECT_TRUE(dxf.contains(QByteArray::fromStdString(cp1251("village-ЭС"))));
    // The picture has the sheet's proportions (A3 landscape for the two-line village).
    const QImage png = QImage::fromData(bytes("s.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_NEAR(static_cast<double>(png.width()) / png.height(), 420.0 / 297.0, 0.01);
    EXPECT_TRUE(QString::fromUtf8(bytes("s.svg")).contains(QStringLiteral("Линия 1")));
    const QByteArray pdf = bytes("s.pdf");
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 1191.000000 842.000000]")) << "A3 landscape, in points";

    std::string error;
    EXPECT_FALSE(SaveDrawing(BuildNetworkDrawing(c.results, c.limits, window.DrawingTitle()),
                             dir.filePath(QStringLiteral("missing/s.dxf")), &error));
    EXPECT_NE(error.find("missing/s.dxf"), std::string::npos) << error;
}

// Pictures of every tab of the sample project for the README: written when Q04_PICTURES names
// a directory.
TEST(ResultsWindow, PicturesOfEveryTab) {
    const QByteArray dir = qgetenv("Q04_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set Q04_PICTURES to a directory to write the pictures";
    testing::EngineRun run;
    Calculated c;
    ASSERT_TRUE(c.project.LoadFromFile(QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04")));
    c.calc = run.calculate(c.project);
    ASSERT_EQ(c.calc.Outcome, TCalcOutcome::Finished);
    const TResultsOrigin origin = OriginOf(c.project, c.calc.Nodes);
    const TReadResult read = ReadResults(c.calc.Output, &origin);
    ASSERT_TRUE(read.Results) << read.Error;
    c.results = *read.Results;
    c.limits = LimitsOf(c.project, c.calc.Nodes);
    TFormResults window(c.results, c.limits, QStringLiteral("village"),
                        QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    window.resize(1200, 760);
    window.show();
    const char* names[] = {"summary", "sections", "voltage-profile", "short-circuit", "diagram", "report"};
    for (int i = 0; i < window.Tabs()->count(); ++i) {
        window.Tabs()->setCurrentIndex(i);
        if (i == 4) window.findChild<QPushButton*>(QStringLiteral("ButFit"));
        QTest::qWait(50);
        if (i == 4) {
            window.Diagram()->fitInView(window.Diagram()->scene()->itemsBoundingRect().adjusted(-20, -20, 20, 20),
                                        Qt::KeepAspectRatio);
            QTest::qWait(20);
        }
        const QString path = QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("results-%1.png").arg(names[i]));
        EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
    }
}

}  // namespace
}  // namespace q04::ui

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
