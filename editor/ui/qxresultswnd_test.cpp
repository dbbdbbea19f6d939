// The results window, offscreen.
#include "editor/ui/qxresultswnd.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QDir>
#include <QGraphicsView>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstring>

#include "testing/results_testing.h"
#include "editor/ui/fileplaces.h"
#include "editor/ui/qxdrawingpainter.h"
#include "editor/qxexport.h"

namespace q04::ui {
namespace {

using namespace editor;

struct Calculated {
    TQuorv04_Project project;
    TCalcResult calc;
    TResults results;
    TResultLimits limits;
};

// The two-line village with a motor that starts too weakly and a device that does not protect
// all of its line: every tab has something to show.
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

// Diagnostics the engine writes without a section show what they concern, in the list as in the
// workbook's and the PDF's table, and a click selects it: for the phase loss above the allowed
// one the branch ends whose loss is above it, for the existing wires the section the check
// before the run names (a job the engine was given without that check).
TEST(ResultsWindow, DiagnosticsWithoutASectionShowAndSelectWhatTheyConcern) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    struct Shown {
        TResults results;
        TResultLimits limits;
    };
    const auto read = [](const TQuorv04_Project& project, const std::string& output, const TNodeMap& nodes) {
        const TResultsOrigin origin = OriginOf(project, nodes);
        TReadResult r = ReadResults(output, &origin);
        EXPECT_TRUE(r.Results) << r.Error;
        return Shown{r.Results.value_or(TResults{}), LimitsOf(project, nodes)};
    };
    TQuorv04_Project lossy = testing::twoLineProject();
    lossy.NegProfitF = 0.2f;
    const TCalcResult calculated = run.calculate(lossy);
    ASSERT_EQ(calculated.Outcome, TCalcOutcome::Finished) << calculated.Message.toStdString();
    TQuorv04_Project given = testing::twoLineProject();
    given.Lines[0].Parcels[1].PhaseNumb = 1;
    for (TProfileWires& wire : given.Lines[0].Parcels[1].Wires) wire.Section = 16;
    const TNodeMap nodes = NodeNumbering(given).value();

    const struct {
        const char* name;
        Shown shown;
        int code;
    } cases[] = {
        {"phase loss", read(lossy, calculated.Output, calculated.Nodes), 8},
        {"existing wires", read(given, run.output(JobText(given)), nodes), 2},
    };
    for (const auto& c : cases) {
        const TResults& r = c.shown.results;
        const auto d = std::ranges::find(r.Diagnostics, c.code, &TResultDiagnostic::Code);
        ASSERT_NE(d, r.Diagnostics.end()) << c.name;
        ASSERT_TRUE(d->Sections.empty()) << c.name << ": the engine names no section";
        TFormResults window(r, c.shown.limits, QStringLiteral("village"), QDateTime::currentDateTime());
        window.show();
        QListWidget* list = window.DiagnosticsList();
        QListWidgetItem* item = list->item(static_cast<int>(d - r.Diagnostics.begin()));
        const QString text = item->text();
        ASSERT_TRUE(text.endsWith(']')) << c.name << ": " << text.toStdString();
        const QString place = text.mid(text.lastIndexOf('[') + 1).chopped(1);
        // The workbook and the PDF say the same.
        for (const TResultTable& t : ResultTables(r, c.shown.limits)) {
            if (t.Name == "Диагностика") {
                EXPECT_EQ(t.Rows[static_cast<std::size_t>(d - r.Diagnostics.begin())][2].Text, place.toStdString()) << c.name;
            }
        }

        QSignalSpy spy(&window, &TFormResults::sectionActivated);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        ASSERT_EQ(spy.count(), 1) << c.name;
        const int line = spy[0][0].toInt(), start = spy[0][1].toInt(), end = spy[0][2].toInt();
        const TParcelList& shownLine = (c.code == 2 ? given : lossy).Lines.at(static_cast<std::size_t>(line));
        EXPECT_TRUE(place.startsWith(QStringLiteral("линия %1, участок %2-%3").arg(shownLine.Numb).arg(start).arg(end)))
            << c.name << ": " << place.toStdString();
        if (c.code == 2) {
            EXPECT_EQ(place, QStringLiteral("линия 1, участок 2-3"));
            EXPECT_EQ(line, 0);
            continue;
        }
        // Every place is a branch end whose loss is above the allowed one.
        for (const QString& one : place.split(QStringLiteral("; "))) {
            const auto named = std::ranges::find_if(r.Sections, [&](const TResultSection& s) {
                return one == QStringLiteral("линия %1, участок %2-%3").arg(s.LineNumb).arg(s.UserStart).arg(s.UserEnd);
            });
            ASSERT_NE(named, r.Sections.end()) << one.toStdString();
            const int k = static_cast<int>(named - r.Sections.begin());
            EXPECT_TRUE(LossAboveAllowed(*named, c.shown.limits)) << one.toStdString();
            EXPECT_TRUE(std::ranges::none_of(r.Sections, [&](const TResultSection& s) { return s.Parent == k; }))
                << one.toStdString() << " is not a branch end";
        }
    }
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

}  // namespace

// Pictures of every tab of the sample project for the README, into `dir`: made by the `pictures`
// target (ui_results_test pictures DIR), not in a test run. False when one is not written.
bool renderPictures(const QString& dir) {
    testing::EngineRun run;
    Calculated c;
    if (!c.project.LoadFromFile(QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04"))) return false;
    c.calc = run.calculate(c.project);
    if (c.calc.Outcome != TCalcOutcome::Finished) return false;
    const TResultsOrigin origin = OriginOf(c.project, c.calc.Nodes);
    const TReadResult read = ReadResults(c.calc.Output, &origin);
    if (!read.Results) return false;
    c.results = *read.Results;
    c.limits = LimitsOf(c.project, c.calc.Nodes);
    TFormResults window(c.results, c.limits, QStringLiteral("village"),
                        QDateTime(QDate(2026, 12, 13), QTime(9, 30)));
    window.resize(1200, 760);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    const char* names[] = {"summary", "sections", "voltage-profile", "short-circuit", "diagram", "report"};
    bool written = true;
    for (int i = 0; i < window.Tabs()->count(); ++i) {
        window.Tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        if (i == 4) {
            auto* fit = window.findChild<QToolButton*>(QStringLiteral("ButFit"));
            if (!fit) return false;
            fit->click();
            QApplication::processEvents();
        }
        const QString path = QDir(dir).filePath(QStringLiteral("results-%1.png").arg(names[i]));
        if (!window.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            written = false;
        }
    }
    return written;
}

// The export dialogs open in the project's folder with the project's name; a written file is
// named in the note at the bottom, whose button opens its folder.
TEST(ResultsWindow, ExportsProposeTheProjectFolderAndNameTheFileWritten) {
    testing::EngineRun run;
    const Calculated c = calculateVillage(run);
    QTemporaryDir dir;
    TFormResults window(c.results, c.limits, QStringLiteral("Село: ТП 5"), QDateTime::currentDateTime());
    window.SetProjectFile(dir.filePath(QStringLiteral("Село.q04")));
    window.show();
    EXPECT_EQ(window.ProposedExportPath(QStringLiteral(".xlsx")), dir.filePath(QStringLiteral("Село_ ТП 5.xlsx")));
    EXPECT_FALSE(window.SavedNote()->ButOpenFolder()->isVisible());

    const QString sub = dir.filePath(QStringLiteral("выгрузка"));
    ASSERT_TRUE(QDir().mkpath(sub));
    const QString path = QDir(sub).filePath(QStringLiteral("итоги.pdf"));
    ASSERT_TRUE(window.ExportPdf(path));
    EXPECT_EQ(window.SavedNote()->currentMessage(), QStringLiteral("Сохранено: ") + QDir::toNativeSeparators(path));
    EXPECT_TRUE(window.SavedNote()->ButOpenFolder()->isVisible());
    EXPECT_EQ(window.SavedNote()->Folder(), sub);

    // A window of a project never saved: the folder used last.
    TFormResults unsaved(c.results, c.limits, QString(), QDateTime::currentDateTime());
    EXPECT_EQ(unsaved.ProposedExportPath(QStringLiteral(".pdf")), QDir(sub).filePath(QStringLiteral("результаты.pdf")));
}

bool renderComparePictures(const QString& dir);

}  // namespace q04::ui

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The last folder an export remembers goes to settings of this run, not the user's.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "pictures") == 0)
        return q04::ui::renderPictures(QString::fromLocal8Bit(argv[2])) && q04::ui::renderComparePictures(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
