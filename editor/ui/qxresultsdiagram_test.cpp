// The results window's network diagram (labels apart from the symbols and from one another, a
// legend, the user's cable names) and the keys and button that close the window; offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QGraphicsTextItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <set>

#include "editor/ui/qxresultsplots.h"
#include "editor/ui/qxresultswnd.h"
#include "testing/generated_job.h"
#include "testing/results_testing.h"

namespace q04::ui {
namespace {

using namespace editor;

struct Diagram {
    std::vector<std::pair<QRectF, QString>> Labels;
    std::vector<QRectF> Symbols;
    std::set<QString> Legend;  // its texts
};

Diagram itemsOf(const QGraphicsScene& scene) {
    Diagram d;
    for (QGraphicsItem* item : scene.items()) {
        const QString kind = item->data(kDiagramKindRole).toString();
        if (kind == QLatin1String("label"))
            d.Labels.emplace_back(item->sceneBoundingRect(), static_cast<QGraphicsSimpleTextItem*>(item)->text());
        else if (kind == QLatin1String("symbol"))
            d.Symbols.push_back(item->sceneBoundingRect());
        else if (kind == QLatin1String("legend") && item->type() == QGraphicsSimpleTextItem::Type)
            d.Legend.insert(static_cast<QGraphicsSimpleTextItem*>(item)->text());
    }
    return d;
}

// Every label that covers a symbol (a wire included) or another label.
std::vector<std::string> overlaps(const Diagram& d) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < d.Labels.size(); ++i) {
        const auto& [box, text] = d.Labels[i];
        for (const QRectF& s : d.Symbols)
            if (box.intersects(s)) out.push_back(text.toStdString() + " over a symbol");
        for (std::size_t j = i + 1; j < d.Labels.size(); ++j)
            if (box.intersects(d.Labels[j].first)) out.push_back(text.toStdString() + " over " + d.Labels[j].second.toStdString());
    }
    return out;
}

bool hasLabel(const Diagram& d, const QString& text) {
    return std::ranges::any_of(d.Labels, [&](const auto& l) { return l.second == text; });
}

TResults calculated(testing::EngineRun& run, const TQuorv04_Project& project, TResultLimits* limits) {
    const TCalcResult calc = run.calculate(project);
    EXPECT_EQ(calc.Outcome, TCalcOutcome::Finished);
    const TResultsOrigin origin = OriginOf(project, calc.Nodes);
    const TReadResult read = ReadResults(calc.Output, &origin);
    EXPECT_TRUE(read.Results) << read.Error;
    *limits = LimitsOf(project, calc.Nodes);
    return read.Results ? *read.Results : TResults{};
}

// A crowded network without the engine: from every node of a line three sections fan out,
// three levels deep; every section has a device, every end a motor or consumers, and wires
// with long names.
TResults crowdedNetwork() {
    TResults r;
    r.Substation.Number = 7;
    r.Substation.Transformers = 2;
    r.Substation.PowerKva = 250;
    r.LineCount = 3;
    int node = 2;
    for (int line = 0; line < r.LineCount; ++line) {
        r.LineNumbs.push_back(line + 1);
        std::function<void(int, int)> add = [&](int parent, int depth) {
            TResultSection s;
            s.Parent = parent;
            s.LineIndex = line;
            s.LineNumb = line + 1;
            s.StartNode = parent < 0 ? 1 : r.Sections[static_cast<std::size_t>(parent)].EndNode;
            s.UserEnd = s.EndNode = node++;
            s.Length = 1000 + node;
            s.PhaseCount = 3;
            s.PhaseWire = node % 2 ? "СИП-2 3х120+1х95" : "АСБл-1 4х240";
            s.Device = node % 3 ? "ВА57-35" : "РПС-2/ПН2-250";
            s.DeviceCurrent = 160;
            s.DayLoad = 5.0;
            if (node % 4 == 0) s.MotorStartU = 80.0;
            s.DayLoss = 0.5 * (node % 9);
            r.Sections.push_back(s);
            const int me = static_cast<int>(r.Sections.size()) - 1;
            if (depth < 3)
                for (int c = 0; c < 3; ++c) add(me, depth + 1);
        };
        add(-1, 0);
    }
    return r;
}

// No label covers a symbol or another label: on the sample with the engine's results, on the
// generated network of the largest size and on a crowded one; every section keeps its label
// and node number, and the legend names every symbol.
TEST(ResultsDiagram, LabelsCoverNoSymbolAndNoOtherLabel) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    TQuorv04_Project sample;
    ASSERT_TRUE(sample.LoadFromFile(QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04")));
    struct Case {
        const char* name;
        TResults results;
        TResultLimits limits;
    };
    std::vector<Case> cases;
    cases.push_back({"sample", {}, {}});
    cases.back().results = calculated(run, sample, &cases.back().limits);
    const TReadResult generated = ReadResults(run.output(engine::generatedJob(5), /*utf8=*/true));
    ASSERT_TRUE(generated.Results) << generated.Error;
    cases.push_back({"generated", *generated.Results, {}});
    cases.push_back({"crowded", crowdedNetwork(), {}});
    cases.back().limits.AllowedLoss = 5;

    for (const Case& c : cases) {
        QGraphicsScene scene;
        BuildDiagram(&scene, c.results, c.limits);
        const Diagram d = itemsOf(scene);
        ASSERT_FALSE(c.results.Sections.empty()) << c.name;
        EXPECT_EQ(overlaps(d), std::vector<std::string>{}) << c.name;
        for (const TResultSection& s : c.results.Sections) {
            EXPECT_TRUE(hasLabel(d, QString::fromStdString(UserNodeText(s.UserEnd, s.AddedEnd)))) << c.name << " node " << s.UserEnd;
            EXPECT_TRUE(std::ranges::any_of(d.Labels, [&](const auto& l) {
                return l.second.startsWith(QStringLiteral("%1 м").arg(s.Length));
            })) << c.name << " section to " << s.UserEnd;
        }
        // A label stays by its section: none was put out of the way below the drawing.
        const double lowestSymbol = std::ranges::max(d.Symbols, {}, &QRectF::bottom).bottom();
        for (const auto& [box, text] : d.Labels) EXPECT_LE(box.top(), lowestSymbol) << c.name << ": " << text.toStdString();
        for (const char* text : {"потеря до 40 % допустимой", "выше допустимой", "трёхфазный участок", "однофазный", "шины ТП",
                                 "узел", "аппарат защиты в начале участка", "потребители", "двигатель"})
            EXPECT_TRUE(d.Legend.contains(QString::fromUtf8(text))) << c.name << ": " << text;
    }
}

// A section laid in cable shows the cable's name from the user's directory with the
// cross-section, not the standard mark the engine computed it with; a cable the engine gave up
// shows the new wire it chose; a section the engine split shows the name on both pieces.
TEST(ResultsDiagram, CableShownByTheUsersName) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    TQuorv04_Project project = testing::twoLineProject();
    auto layCable = [](TParcel& s, const char* name) {
        s.bCable = true;
        s.bChangeMarks = true;  // the overhead wire after it is a run of its own
        s.PhaseNumb = 3;
        s.Wires[PhaseWire] = {cp1251(name), 95, 10, false};
        s.Wires[NeutralWire].Section = 95;
    };
    layCable(project.Lines[0].Parcels[3], "АПвБбШв");  // 3-5, houses: the cable carries them
    layCable(project.Lines[1].Parcels[0], "АВВГ");     // 1-6, feeds the pump's starting motor
    TResultLimits limits;
    const TResults results = calculated(run, project, &limits);
    {
        QGraphicsScene scene;
        BuildDiagram(&scene, results, limits);
        const Diagram d = itemsOf(scene);
        QStringList all;
        for (const auto& l : d.Labels) all << l.second;
        EXPECT_TRUE(all.contains(QStringLiteral("120 м сущ. АПвБбШв 95"))) << all.join(" | ").toStdString();
        EXPECT_TRUE(std::ranges::none_of(all, [](const QString& t) { return t.contains(QStringLiteral("АСПЭ")); }))
            << all.join(" | ").toStdString();
        EXPECT_TRUE(std::ranges::none_of(all, [](const QString& t) { return t.contains(QStringLiteral("АВВГ")); }))
            << all.join(" | ").toStdString();
    }

    TResults split;
    split.LineCount = 1;
    split.LineNumbs = {1};
    for (const auto& [start, end, parent] : {std::tuple{1, 2, -1}, std::tuple{2, 30, 0}, std::tuple{30, 3, 1}}) {
        TResultSection s;
        s.StartNode = start;
        s.UserEnd = s.EndNode = end;
        s.AddedEnd = end == 30;
        s.Parent = parent;
        s.Length = 100 + end;
        s.PhaseCount = 3;
        s.PhaseWire = "АБПИ120";
        split.Sections.push_back(s);
    }
    TResultLimits names;
    names.CableNames[3] = {"АБПИ", "ААШв"};
    QGraphicsScene scene;
    BuildDiagram(&scene, split, names);
    const Diagram d = itemsOf(scene);
    EXPECT_TRUE(hasLabel(d, QStringLiteral("102 м 3ф АБПИ120"))) << "an overhead section keeps the report's name";
    EXPECT_TRUE(hasLabel(d, QStringLiteral("130 м 3ф ААШв 120")));
    EXPECT_TRUE(hasLabel(d, QStringLiteral("103 м 3ф ААШв 120")));
}

// Esc, Ctrl+W and the "Закрыть" button close the window, from any tab and with the focus in a
// field; the window is freed.
TEST(ResultsWindow, ClosesWithEscCtrlWAndItsButton) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    TResultLimits limits;
    const TResults results = calculated(run, testing::twoLineProject(), &limits);
    struct Case {
        const char* name;
        int tab;
        int key;  // 0: the button
        Qt::KeyboardModifiers modifiers;
    };
    for (const Case c : {Case{"Esc", 0, Qt::Key_Escape, {}}, Case{"Esc in the report", 5, Qt::Key_Escape, {}},
                         Case{"Ctrl+W", 4, Qt::Key_W, Qt::ControlModifier}, Case{"Ctrl+W in the report", 5, Qt::Key_W, Qt::ControlModifier},
                         Case{"button", 1, 0, {}}}) {
        QPointer<TFormResults> window = new TFormResults(results, limits, QStringLiteral("village"), QDateTime::currentDateTime());
        window->Tabs()->setCurrentIndex(c.tab);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << c.name;
        if (c.tab == 5) {
            auto* report = window->findChild<QPlainTextEdit*>(QStringLiteral("TextReport"));
            ASSERT_TRUE(report);
            report->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return report->hasFocus(); })) << c.name;
        }
        if (c.key) {
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
            QTest::keyClick(target, static_cast<Qt::Key>(c.key), c.modifiers);
        } else {
            auto* close = window->findChild<QPushButton*>(QStringLiteral("ButClose"));
            ASSERT_TRUE(close);
            EXPECT_EQ(close->text(), QStringLiteral("Закрыть"));
            QTest::mouseClick(close, Qt::LeftButton);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); })) << c.name;
        delete window.data();
    }
}

// Esc in the report's find field empties the field; the next Esc closes the window.
TEST(ResultsWindow, EscInTheFindFieldEmptiesItFirst) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    TResultLimits limits;
    const TResults results = calculated(run, testing::twoLineProject(), &limits);
    QPointer<TFormResults> window = new TFormResults(results, limits, QStringLiteral("village"), QDateTime::currentDateTime());
    window->Tabs()->setCurrentIndex(5);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* find = window->findChild<QLineEdit*>(QStringLiteral("EditFind"));
    ASSERT_TRUE(find);
    find->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find->hasFocus(); }));
    QTest::keyClicks(find, QStringLiteral("3f"));
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_TRUE(find->text().isEmpty());
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }));
    delete window.data();
}

// The summary's chart of the seasonal loads writes the season names whole, also when the
// window is narrow.
TEST(ResultsWindow, SummaryChartKeepsTheSeasonNamesWhole) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    TResultLimits limits;
    const TResults results = calculated(run, testing::twoLineProject(), &limits);
    TFormResults window(results, limits, QStringLiteral("village"), QDateTime::currentDateTime());
    window.resize(window.minimumSizeHint());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* chart = window.findChild<QChartView*>(QStringLiteral("ChartLoads"));
    ASSERT_TRUE(chart);
    auto texts = [&] {
        QStringList out;
        for (QGraphicsItem* item : chart->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) out << text->toPlainText();
        return out;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts().contains(QStringLiteral("зима")); })) << texts().join(' ').toStdString();
    for (const char* season : {"весна", "лето", "осень"}) EXPECT_TRUE(texts().contains(QString::fromUtf8(season))) << season;
    for (const QString& text : texts())
        EXPECT_FALSE(text.endsWith(QStringLiteral("...")) || text.endsWith(QChar(0x2026))) << text.toStdString();
}

}  // namespace
}  // namespace q04::ui
