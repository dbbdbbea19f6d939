// The pictures and tables of the results for a loss the engine printed as asterisks.
#include "editor/ui/qxresultsplots.h"

#include <gtest/gtest.h>

#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>

#include <cmath>
#include <memory>

#include "common/codepage.h"
#include "common/textfile.h"
#include "editor/qxcompare.h"
#include "editor/qxexport.h"
#include "editor/ui/qxcompareplots.h"
#include "editor/ui/qxresultspdf.h"
#include "testing/results_testing.h"

namespace q04::ui {
namespace {

using namespace editor;

// The sample's report with the winter-day loss of section 3-4 (line 1, 480 m from the busbar)
// too large for its fields: in the section's results and at its end node.
TResults overflowedSample() {
    testing::EngineRun run;
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    EXPECT_TRUE(job);
    std::string out = run.output(job.value_or(""));
    const std::pair<const char*, const char*> changes[] = {
        {"   3   4       9.1    13.4       3.96     6.32", "   3   4       9.1    13.4    *******     6.32"},
        {"    4    3.96    6.32    3.16", "    4********    6.32    3.16"}};
    for (const auto& [from, to] : changes) {
        const std::size_t at = out.find(cp1251(from));
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) out.replace(at, cp1251(from).size(), cp1251(to));
    }
    const TReadResult read = ReadResults(out);
    EXPECT_TRUE(read.Results) << read.Error;
    return read.Results.value_or(TResults{});
}

TEST(ResultsOverflow, ALossPrintedAsAsterisksIsAboveEveryLimitAndNeverPlottedAtZero) {
    const TResults r = overflowedSample();
    ASSERT_EQ(r.Sections.size(), 6u);
    const TResultSection& s = r.Sections[2];
    ASSERT_EQ(s.EndNode, 4);
    ASSERT_TRUE(IsOverflow(s.DayLoss));
    ASSERT_EQ(s.Distance, 480);
    TResultLimits limits;
    limits.AllowedLoss = 7.5;

    // Marked above the allowed loss, with a known limit and without one; the evening loss of
    // 6.32 % stays within it.
    EXPECT_TRUE(LossAboveAllowed(s, limits));
    EXPECT_TRUE(LossAboveAllowed(s, TResultLimits{}));
    EXPECT_FALSE(LossAboveAllowed(r.Sections[1], limits));
    EXPECT_GT(LossShare(s, limits), 1.0);
    for (const TResultTable& t : ResultTables(r, limits)) {
        if (t.Name == "Результаты") {
            EXPECT_TRUE(t.Rows[2][5].OverLimit) << "day loss";
            EXPECT_FALSE(t.Rows[2][6].OverLimit) << "evening loss";
        }
        if (t.Name == "Потери в узлах") {
            EXPECT_TRUE(t.Rows[2][2].OverLimit) << "winter day at node 4";
        }
    }

    // The profile of line 1: the overflowed period is the worst one; its curve breaks at 480 m
    // and a marker above the curves stands there instead.
    EXPECT_EQ(WorstPeriods(r, 0).first, 0);
    std::unique_ptr<QChart> chart(VoltageProfileChart(r, limits, 0));
    int marks = 0;
    double curvesTop = 0;
    for (QAbstractSeries* a : chart->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(a)) {
            for (const QPointF& p : scatter->points()) {
                EXPECT_EQ(p.x(), 480);
                EXPECT_GT(p.y(), limits.AllowedLoss);
                ++marks;
            }
            continue;
        }
        auto* line = qobject_cast<QLineSeries*>(a);
        ASSERT_TRUE(line);
        for (const QPointF& p : line->points()) {
            if (line->name() == QString::fromUtf8(kPeriodNames[0])) {
                EXPECT_NE(p.x(), 480) << "at " << p.y() << " %";
            }
            if (!line->name().startsWith(QStringLiteral("допустимая"))) curvesTop = std::max(curvesTop, p.y());
        }
    }
    EXPECT_EQ(marks, 1);  // one path of line 1 ends at node 4 (the day curve)
    for (QAbstractSeries* a : chart->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(a)) {
            EXPECT_GT(scatter->points().front().y(), curvesTop);
        }
    }

    // The PDF paints the same chart.
    EXPECT_FALSE(ResultsPdf(r, limits, "village", DrawingTitleOf(r, "village")).isEmpty());
}

// The comparison's profile draws the overflowed loss as the results window does: no point at
// its distance on the curve of variant А, a marker above both variants' curves instead.
TEST(ResultsOverflow, TheComparisonProfileNeverPlotsItAtZero) {
    TResultLimits limits;
    limits.AllowedLoss = 7.5;
    const TCompareVariant a{"А", overflowedSample(), limits};
    testing::EngineRun run;
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    ASSERT_TRUE(job);
    const TReadResult read = ReadResults(run.output(*job));
    ASSERT_TRUE(read.Results) << read.Error;
    const TCompareVariant b{"Б", *read.Results, limits};

    std::unique_ptr<QChart> chart(CompareProfileChart(a, b, 1));
    int marks = 0;
    double curvesTop = 0, markY = 0;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* scatter = qobject_cast<QScatterSeries*>(series)) {
            for (const QPointF& p : scatter->points()) {
                EXPECT_EQ(p.x(), 480);
                markY = p.y();
                ++marks;
            }
            continue;
        }
        auto* line = qobject_cast<QLineSeries*>(series);
        ASSERT_TRUE(line);
        if (line->name().startsWith(QStringLiteral("допустимая"))) continue;
        for (const QPointF& p : line->points()) {
            if (line->name().startsWith(QStringLiteral("А:"))) EXPECT_NE(p.x(), 480) << "at " << p.y() << " %";
            curvesTop = std::max(curvesTop, p.y());
        }
    }
    EXPECT_EQ(marks, 1);
    EXPECT_GT(markY, curvesTop);
    EXPECT_GT(markY, limits.AllowedLoss);
}

}  // namespace
}  // namespace q04::ui
