// The comparison of two calculations: the model on small hand-built results, and on the sample
// project calculated by the engine in two variants.
#include "editor/qxcompare.h"

#include <gtest/gtest.h>

#include <QFile>

#include "testing/results_testing.h"

namespace q04::editor {
namespace {

TResultSection section(int lineIndex, int lineNumb, int start, int end, int parent, std::string wire, double loss,
                       double ik1) {
    TResultSection s;
    s.LineIndex = lineIndex;
    s.LineNumb = lineNumb;
    s.StartNode = s.UserStart = start;
    s.EndNode = s.UserEnd = end;
    s.Parent = parent;
    s.Length = 100;
    s.PhaseCount = 3;
    s.PhaseWire = std::move(wire);
    s.NeutralWire = "СИП 35";
    s.Loaded = true;
    s.DayLoss = loss * 0.8;
    s.EveningLoss = loss;
    s.Ik1 = ik1;
    s.Ik2 = ik1 * 1.5;
    return s;
}

// Two lines: line 1 (1-2-3) and line 2 (1-4-5-6), one transformer.
TResults network(int kva, const std::string& line2Wire, double line2Loss, double km) {
    TResults r;
    r.ReportWritten = true;
    r.Substation = {1, 1, kva, "12022-76", {}, 5.0, 6.0, 6.9};
    r.LineCount = 2;
    r.LineNumbs = {1, 2};
    r.Sections = {section(0, 1, 1, 2, -1, "СИП 35", 1.5, 1.2),        section(0, 1, 2, 3, 0, "СИП 35", 2.5, 0.9),
                  section(1, 2, 1, 4, -1, line2Wire, line2Loss * 0.3, 1.1), section(1, 2, 4, 5, 2, line2Wire, line2Loss * 0.7, 0.8),
                  section(1, 2, 5, 6, 3, line2Wire, line2Loss, 0.6)};
    r.Sections[0].Device = r.Sections[2].Device = "ВА51-31";
    r.Sections[0].DeviceCurrent = r.Sections[2].DeviceCurrent = 100;
    r.TotalKm = 0.5;
    r.WireUse = {{"СИП 35", 0.8}, {line2Wire, km}};
    return r;
}

TCompareVariant variant(std::string name, TResults r) { return {std::move(name), std::move(r), TResultLimits{7.5, {}, {}, {}}}; }

bool anyChangedCell(const std::vector<TResultTable>& tables) {
    for (const TResultTable& t : tables)
        for (const auto& row : t.Rows)
            for (const TResultCell& c : row)
                if (c.Changed) return true;
    return false;
}

const TResultTable& table(const std::vector<TResultTable>& tables, const std::string& name) {
    for (const TResultTable& t : tables)
        if (t.Name == name) return t;
    throw std::runtime_error("no table " + name);
}

TEST(Compare, SaysWhatChangedInTheEngineersWords) {
    const TCompareVariant a = variant("А", network(100, "СИП 50", 7.3, 1.2));
    const TCompareVariant b = variant("Б", network(160, "СИП 95", 6.1, 1.6));
    const TComparison c = Compare(a, b);
    EXPECT_EQ(SummaryLine(c), "вариант Б: ТП 160 вместо 100 кВА, СИП 95 на линии 2 вместо 50, ΔU max 6.1 % вместо 7.3 %, "
                              "+0.4 км провода");

    // Every section is matched; only line 2's wires and losses changed.
    ASSERT_EQ(c.Sections.size(), 5u);
    for (const TSectionCompare& s : c.Sections) {
        ASSERT_TRUE(s.InBoth());
        EXPECT_EQ(s.Changed[kFieldPhaseWire], s.LineNumb == 2);
        EXPECT_EQ(s.Changed[kFieldLossMax], s.LineNumb == 2);
        EXPECT_FALSE(s.Changed[kFieldLength]);
        EXPECT_FALSE(s.Changed[kFieldIk1]);
    }
    // The workbook's tables: a changed value is marked in both variants' cells, with its
    // difference; an unchanged one is not.
    const auto tables = ComparisonTables(c, a, b);
    for (const auto& row : table(tables, "ТП").Rows) {
        if (row[0].Text != "Мощность трансформатора") continue;
        EXPECT_TRUE(row[2].Changed && row[3].Changed);
        EXPECT_EQ(*row[4].Number, 60);
    }
    const TResultTable& totals = table(tables, "Итоги");
    for (const auto& row : totals.Rows) {
        if (row[0].Text == "Расход: СИП 35") {
            EXPECT_FALSE(row[2].Changed);
        }
        if (row[0].Text == "Расход: СИП 95") {
            EXPECT_EQ(row[2].Display(), "0.000");  // A does not use it
        }
    }
}

TEST(Compare, SectionsInOneVariantOnlyPartialChangesAndDiagnostics) {
    TResults ra = network(100, "СИП 50", 5.0, 1.2);
    TResults rb = ra;
    // B: section 5-6 gone, a new branch 4-7 instead; 4-5 gets a larger wire; line 1's end
    // section has a new device; a diagnostic of A is gone and B has another.
    rb.Sections[4] = section(1, 2, 4, 7, 2, "СИП 50", 4.0, 0.7);
    rb.Sections[3].PhaseWire = "СИП 70";
    rb.Sections[1].Device = "ПР-2";
    ra.Diagnostics = {{8, "РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ В ФАЗНЫХ ПРОВОДАХ БОЛЬШЕ ДОПУСТИМЫХ", false, {4}, {1}}};
    rb.Diagnostics = {{9, "ОТНОС.НАПРЯЖЕНИЕ НА ЗАЖИМАХ ДВИГАТЕЛЯ НИЖЕ МИНИМУМА", false, {}, {}}};
    const TCompareVariant a = variant("a", ra), b = variant("b", rb);
    const TComparison c = Compare(a, b);

    ASSERT_EQ(c.Sections.size(), 6u);
    const TSectionCompare& gone = c.Sections[4];  // A's order, then B's own on the same line
    const TSectionCompare& added = c.Sections[5];
    EXPECT_EQ(std::tie(gone.UserStart, gone.UserEnd, gone.A, gone.B), std::make_tuple(5, 6, 4, -1));
    EXPECT_EQ(std::tie(added.UserStart, added.UserEnd, added.A, added.B), std::make_tuple(4, 7, -1, 4));
    EXPECT_TRUE(gone.AnyChanged() && added.AnyChanged());

    const std::vector<std::string> expected = {
        "СИП 70 на 1 участке линии 2 вместо 50", "ΔU max 4 % вместо 5 %", "Iк1 min 0.7 кА вместо 0.6 кА", "секционирующих аппаратов 1 вместо 0",
        "нет: участок 5-6 линии 2", "добавлен: участок 4-7 линии 2",
        "новое сообщение «ОТНОС.НАПРЯЖЕНИЕ НА ЗАЖИМАХ ДВИГАТЕЛЯ НИЖЕ МИНИМУМА»",
        "нет сообщения «РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ В ФАЗНЫХ ПРОВОДАХ БОЛЬШЕ ДОПУСТИМЫХ»"};
    EXPECT_EQ(c.Summary, expected);

    const auto tables = ComparisonTables(c, a, b);
    const TResultTable& sections = table(tables, "Участки");
    ASSERT_EQ(sections.Rows.size(), 6u);
    EXPECT_EQ(sections.Rows[4][3].Text, "только А");
    EXPECT_EQ(sections.Rows[5][3].Text, "только Б");
    EXPECT_EQ(sections.Rows[0][3].Text, "");
    const TResultTable& diagnostics = table(tables, "Диагностика");
    ASSERT_EQ(diagnostics.Rows.size(), 2u);
    EXPECT_EQ(diagnostics.Rows[0][2].Text, "линия 2, участок 5-6");
    EXPECT_EQ(diagnostics.Rows[0][5].Text, "нет");

    const std::string text = ComparisonText(c, a, b);
    EXPECT_NE(text.find("линия 2, участок 5-6: только в варианте А"), std::string::npos) << text;
    EXPECT_NE(text.find("линия 2, участок 4-5: Фазный провод СИП 50 → СИП 70"), std::string::npos) << text;
}

// A project calculated by the engine.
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

TEST(Compare, IdenticalCalculationsHaveNoDifferences) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    const QString path = QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04");
    const TCompareVariant a = calculated(run, path, "a"), b = calculated(run, path, "b");
    const TComparison c = Compare(a, b);
    EXPECT_TRUE(c.Same());
    EXPECT_EQ(SummaryLine(c), "различий нет");
    EXPECT_FALSE(anyChangedCell(ComparisonTables(c, a, b)));
    for (const TSectionCompare& s : c.Sections) EXPECT_TRUE(s.InBoth());
    EXPECT_EQ(c.Sections.size(), a.Results.Sections.size());
}

// The sample with all cross-sections allowed against at most 70 mm², checked by hand against
// the two reports: line 1 loses its 95 mm² neutral on 1-2 and 2-3, the lighting wires go from 25
// to 16 mm² everywhere, and section 3-5 (25 mm²) becomes 3-8-5 in 16 mm² with a sectioning
// device at the added node 8; the wire consumption (4.6 km) and the largest loss stay.
TEST(Compare, SampleWithWiresUpTo70) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    // The sample allows 35..120 mm2; its variant 16..70. Read off the two reports: the far
    // sections 3-4 and 3-5 go from СИП35 to СИП16 (phase and neutral), every lamp wire from
    // СИП35 to СИП16; the largest loss 4.78 -> 6.65 % and the least Ik1 0.216 -> 0.158 kA, both
    // at 3-4; 4.600 km of wire in both.
    const TCompareVariant a = calculated(run, QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village.q04"), "35-120");
    const TCompareVariant b = calculated(run, QStringLiteral(Q04_DEFAULT_SOURCE_DIR "/examples/village-70.q04"), "16-70");
    const TComparison c = Compare(a, b);
    const std::vector<std::string> expected = {"СИП16 на 2 участках линии 1 вместо 35",
                                               "нулевой провод СИП16 на 2 участках линии 1 вместо 35",
                                               "провод освещения СИП16 на линиях 1, 2 вместо 35",
                                               "ΔU max 6.7 % вместо 4.8 %", "Iк1 min 0.158 кА вместо 0.216 кА"};
    EXPECT_EQ(c.Summary, expected);

    ASSERT_EQ(c.Sections.size(), 6u);
    for (const TSectionCompare& s : c.Sections) EXPECT_TRUE(s.InBoth());
    const TSectionCompare& head = c.Sections[0];  // 1-2: only the lamp wire changes
    EXPECT_EQ(std::tie(head.UserStart, head.UserEnd), std::make_tuple(1, 2));
    EXPECT_TRUE(head.Changed[kFieldLampWire]);
    EXPECT_FALSE(head.Changed[kFieldPhaseWire] || head.Changed[kFieldNeutralWire] || head.Changed[kFieldIk1] ||
                 head.Changed[kFieldLossMax] || head.Changed[kFieldDevice]);
    const TSectionCompare& far = c.Sections[2];  // 3-4: phase, neutral, loss and Ik1
    EXPECT_EQ(std::tie(far.UserStart, far.UserEnd), std::make_tuple(3, 4));
    EXPECT_TRUE(far.Changed[kFieldPhaseWire] && far.Changed[kFieldNeutralWire] && far.Changed[kFieldIk1] &&
                far.Changed[kFieldLossMax]);
    EXPECT_EQ(*a.Results.Sections[static_cast<std::size_t>(far.A)].Ik1, 0.216);
    EXPECT_EQ(*b.Results.Sections[static_cast<std::size_t>(far.B)].Ik1, 0.158);

    const auto tables = ComparisonTables(c, a, b);
    bool sawSip16 = false, sawTotal = false;
    for (const auto& row : table(tables, "Итоги").Rows) {
        if (row[0].Text == "Расход: СИП16") {
            sawSip16 = true;
            EXPECT_EQ(row[2].Display(), "0.000");
            EXPECT_EQ(row[3].Display(), "2.200");
        }
        if (row[0].Text == "Расход проводов всего") {
            sawTotal = true;
            EXPECT_EQ(row[2].Display(), "4.600");
            EXPECT_FALSE(row[2].Changed);
        }
    }
    EXPECT_TRUE(sawSip16 && sawTotal);
}

}  // namespace
}  // namespace q04::editor
