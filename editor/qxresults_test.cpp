#include "editor/qxresults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "common/codepage.h"
#include "common/textfile.h"
#include "testing/results_testing.h"
#include "testing/generated_job.h"
#include "refdata/qxreg.h"
#include "testing/report_render.h"

namespace q04::editor {
namespace {

using q04::testing::RenderProtectionRows;
using q04::testing::RenderReport;

using testing::EngineRun;

// The report region of an output: from three records before the object name to the last
// record before " КОНЕЦ ЗАДАНИЯ".
std::vector<std::string> reportRegion(const std::string& output) {
    const std::vector<std::string> lines = splitLines(output);
    std::size_t end = lines.size();
    while (end > 0 && lines[end - 1] != cp1251(" КОНЕЦ ЗАДАНИЯ")) --end;
    std::size_t start = end;
    while (start > 0 && lines[start - 1] != cp1251("СЕЗОННЫЕ НАГРУЗКИ,КВА")) --start;
    if (start < 9 || end == 0) return {};
    return {lines.begin() + static_cast<long>(start - 9), lines.begin() + static_cast<long>(end - 1)};
}

// Every record of the report and every device row of the protection table is written back
// identically from the model.
void expectRoundTrip(const std::string& output, const TResults& r) {
    const std::vector<std::string> original = reportRegion(output);
    const std::vector<std::string> written = RenderReport(r);
    ASSERT_EQ(written.size(), original.size());
    for (std::size_t i = 0; i < original.size(); ++i)
        ASSERT_EQ(decode(written[i], CodePage::Cp1251), decode(original[i], CodePage::Cp1251)) << "record " << i;
    const std::vector<std::string> lines = splitLines(output);
    for (const std::string& row : RenderProtectionRows(r))
        EXPECT_NE(std::ranges::find(lines, row), lines.end()) << decode(row, CodePage::Cp1251);
    EXPECT_EQ(RenderProtectionRows(r).size(), r.Protection.Typical.size() + r.Protection.Lines.size());
}

TEST(ResultsReader, SampleReportIsReadCompletelyAndWrittenBackIdentically) {
    EngineRun run;
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    ASSERT_TRUE(job);
    const std::string out = run.output(*job);
    const TReadResult read = ReadResults(out);
    ASSERT_TRUE(read.Results) << read.Error;
    const TResults& r = *read.Results;
    EXPECT_TRUE(r.ReportWritten);
    EXPECT_EQ(r.Substation.Number, 1);
    EXPECT_EQ(r.Substation.Transformers, 1);
    EXPECT_EQ(r.Substation.Standard, "12022-76");
    ASSERT_EQ(r.Sections.size(), 6u);
    EXPECT_EQ(r.LineCount, 2);
    // Section 3-4 of line 1: fed by 2-3, 120 + 160 + 200 m from the busbar.
    const TResultSection& s = r.Sections[2];
    EXPECT_EQ(s.StartNode, 3);
    EXPECT_EQ(s.EndNode, 4);
    EXPECT_EQ(s.Parent, 1);
    EXPECT_EQ(s.Distance, 480);
    EXPECT_EQ(r.Sections[4].LineIndex, 1);
    EXPECT_EQ(r.Sections[4].Parent, -1);
    EXPECT_TRUE(r.Protection.Present);
    EXPECT_EQ(r.Protection.Lines.size(), 2u);
    ASSERT_FALSE(r.Diagnostics.empty());
    // "... НА УЧАСТКЕ 1-  2 МЕНЬШЕ РАСЧЕТНОГО" and "... 1-  6 ...": the typical scheme of the
    // 25 kVA substation has no feeder for either line's current; each names its line's head.
    std::vector<int> sections, lines;
    for (const TResultDiagnostic& d : r.Diagnostics) {
        EXPECT_FALSE(d.Blocking);
        if (d.Code == 11) {
            sections.insert(sections.end(), d.Sections.begin(), d.Sections.end());
            lines.insert(lines.end(), d.Lines.begin(), d.Lines.end());
        }
    }
    EXPECT_EQ(sections, (std::vector<int>{0, 4}));
    EXPECT_EQ(lines, (std::vector<int>{0, 1}));
    expectRoundTrip(out, r);
}

TEST(ResultsReader, GeneratedJobsOfEverySizeRoundTrip) {
    EngineRun run;
    const std::string full = engine::generatedJob(7);
    for (const int sections : {1, 2, 9, 40, 100, 159}) {
        const TReadResult read = ReadResults(run.output(testing::firstSections(full, sections), /*utf8=*/true));
        ASSERT_TRUE(read.Results) << sections << ": " << read.Error;
        // A split for protection may add sections of its own.
        EXPECT_GE(static_cast<int>(read.Results->Sections.size()), sections);
        expectRoundTrip(run.lastOutput(), *read.Results);
    }
}

TEST(ResultsReader, RenumberedNodesAreMappedBackToTheirLines) {
    // Two lines that both use nodes 2 and 3: the engine numbers the second line's nodes itself.
    TQuorv04_Project p = testing::twoLineProject();
    p.Lines[1].Parcels[0].End = 2;
    p.Lines[1].Parcels[1].Beg = 2;
    p.Lines[1].Parcels[1].End = 3;
    EngineRun run;
    const TCalcResult calc = run.calculate(p);
    ASSERT_EQ(calc.Outcome, TCalcOutcome::Finished) << calc.Message.toStdString();
    ASSERT_TRUE(calc.Nodes.Renumbered);
    const TResultsOrigin origin = OriginOf(p, calc.Nodes);
    const TReadResult read = ReadResults(calc.Output, &origin);
    ASSERT_TRUE(read.Results) << read.Error;
    const TResults& r = *read.Results;
    EXPECT_TRUE(r.Renumbered);
    ASSERT_EQ(r.LineNumbs, (std::vector<int>{p.Lines[0].Numb, p.Lines[1].Numb}));
    // The second line's sections carry the user's nodes 1-2 and 2-3, not the engine's.
    std::vector<std::pair<int, int>> second;
    for (const TResultSection& s : r.Sections)
        if (s.LineIndex == 1) {
            EXPECT_NE(s.EndNode, s.UserEnd);
            EXPECT_EQ(s.LineNumb, p.Lines[1].Numb);
            second.emplace_back(s.UserStart, s.UserEnd);
        }
    EXPECT_EQ(second, (std::vector<std::pair<int, int>>{{1, 2}, {2, 3}}));
    expectRoundTrip(calc.Output, r);
}

TEST(ResultsReader, BlockingDiagnosticsLeaveNoReportButAreRead) {
    EngineRun run;
    // A section that hangs from a node no section reaches: the network has a gap.
    const std::string out = run.output(
        "РАЗРЫВ\nСЕТИ\n1,0,1,0,0,1,1,-10,0,\n1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,\n"
        "1,40,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n1,2,100,347,2,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\n"
        "5,6,100,347,2,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\n\n",
        true);
    const TReadResult read = ReadResults(out);
    ASSERT_TRUE(read.Results) << read.Error;
    EXPECT_FALSE(read.Results->ReportWritten);
    ASSERT_EQ(read.Results->Diagnostics.size(), 1u);
    EXPECT_EQ(read.Results->Diagnostics[0].Code, 1);
    EXPECT_TRUE(read.Results->Diagnostics[0].Blocking);
    EXPECT_TRUE(read.Results->Sections.empty());

    // Each blocking message in place of the sample's report.
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    const std::string sample = run.output(*job);
    const std::size_t report = sample.find(cp1251("\r\n\r\n\r\n\r\n1"));
    ASSERT_NE(report, std::string::npos);
    const std::size_t diagnostics = sample.rfind(cp1251(" ОТНОС.НАПРЯЖЕНИЕ"), report);
    ASSERT_NE(diagnostics, std::string::npos);
    const std::pair<int, const char*> blocking[] = {
        {2, " НЕКОРРЕКТНОСТЬ В СУЩЕСТВУЮЩИХ ПРОВОДАХ"},
        {3, " ПО РАСЧЕТНОЙ НАГРУЗКЕ 1201 КВА НЕ М/Б ВЫБРАН НИ ОДИН ТР-Р"},
        {4, " В СПРАВОЧНИКЕ ЗАЩИТ НЕТ ТИПОВОЙ СХЕМЫ ДЛЯ ТР-РА МОЩН.  160 КВА ГОСТ 12022-76"},
        {5, " В СПРАВ-Е ЗАЩИТ НЕТ НИ ОДНОЙ ТИПОВОЙ СХЕМЫ ДЛЯ ТП МОЩН. 2* 160 КВА ГОСТ 401-41   НА 16 ОТХОД.ЛИН."},
        {7, " В РАЗДЕЛЕ 1 ТАБЛИЦЫ 2 ИСХ.ДАННЫХ НЕТ НИ ОДНОЙ МАРКИ ДЛЯ СЕЧЕНИЯ БОЛЬШЕ ИЛИ РАВНОГО 35 ММ2"},
        {10, " В НАБОРЕ ЗАЩИТ В НАЧАЛЕ ОТХОДЯЩИХ ЛИНИЙ СПРАВ-КА НЕТ НИ ОДНОЙ ЗАЩИТЫ,ВЫБИРАЕМОЙ ПРОИЗВОЛЬНО ПО РАСЧЕТНОМУ ТОКУ ЛИНИИ"},
        {16, " В ИНФОРМАЦИОННОЙ МОДЕЛИ НЕТ МЕСТА ДЛЯ РАЗМЕЩЕНИЯ ДОПОЛНИТЕЛЬНОГО УЧАСТКА"},
    };
    for (const auto& [code, text] : blocking) {
        const std::string changed = sample.substr(0, diagnostics) + cp1251(text) + "\r\n" + cp1251(" КОНЕЦ ЗАДАНИЯ\r\n");
        const TReadResult r = ReadResults(changed);
        ASSERT_TRUE(r.Results) << code << ": " << r.Error;
        EXPECT_FALSE(r.Results->ReportWritten);
        ASSERT_EQ(r.Results->Diagnostics.size(), 1u) << code;
        EXPECT_EQ(r.Results->Diagnostics[0].Code, code);
        EXPECT_TRUE(r.Results->Diagnostics[0].Blocking);
        // A blocking message above a report is a contradiction, not a result.
        const std::string both = sample.substr(0, report) + "\r\n" + cp1251(text) + sample.substr(report);
        EXPECT_FALSE(ReadResults(both).Results) << code;
    }
}

TEST(ResultsReader, DamagedOutputsGiveAClearErrorAndNoValues) {
    EngineRun run;
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    const std::string sample = run.output(*job);
    ASSERT_TRUE(ReadResults(sample).Results);
    auto replaced = [&](const char* from, const char* to) {
        std::string s = sample;
        const std::size_t at = s.find(cp1251(from));
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, cp1251(from).size(), cp1251(to));
    };
    struct Case {
        const char* name;
        std::string output;
        const char* error;  // part of the message
    };
    const Case cases[] = {
        {"empty", "", "КОНЕЦ ЗАДАНИЯ"},
        {"cut in block 3", sample.substr(0, sample.find(cp1251("  10.3    17.7"))), "КОНЕЦ ЗАДАНИЯ"},
        {"cut after the end mark lost", sample.substr(0, sample.size() - 20), "КОНЕЦ ЗАДАНИЯ"},
        {"letter in a loss", replaced("   1.05     1.81", "   1.0Х     1.81"), "не число"},
        {"two points", replaced("   1.05     1.81", "   1.0.     1.81"), "не число"},
        {"node changed in block 3", replaced("   2   3       9.9", "   2   9       9.9"), "узлы не те"},
        {"record of block 2 shortened", replaced("СИП16                                                       \r\n    3   4",
                                                 "СИП16\r\n    3   4"),
         "95"},
        {"binary garbage", std::string("\0\1\2\377\r\n", 6) + cp1251(" КОНЕЦ ЗАДАНИЯ\r\n"), "нет ни отчёта"},
        {"header line of block 3 lost", replaced(" -------------------------------------------------------------------------------------------------------------------------\r\n   1   2 !",
                                                 "   1   2 !"),
         "лишние знаки"},
    };
    for (const Case& c : cases) {
        const TReadResult r = ReadResults(c.output);
        EXPECT_FALSE(r.Results) << c.name;
        EXPECT_NE(r.Error.find("Вывод расчётной программы повреждён (строка "), std::string::npos) << c.name << ": " << r.Error;
        EXPECT_NE(r.Error.find(c.error), std::string::npos) << c.name << ": " << r.Error;
    }
}

TEST(ResultsReader, AsterisksAreKeptAsNumbersThatDidNotFit) {
    EngineRun run;
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    std::string out = run.output(*job);
    const std::string from = cp1251("   6   7       3.3     4.0");
    const std::size_t at = out.find(from);
    ASSERT_NE(at, std::string::npos);
    out.replace(at, from.size(), cp1251("   6   7    ******     4.0"));
    const TReadResult read = ReadResults(out);
    ASSERT_TRUE(read.Results) << read.Error;
    const TNum day = read.Results->Sections[5].DayLoad;
    ASSERT_TRUE(day);
    EXPECT_TRUE(std::isnan(*day));
    EXPECT_FALSE(IsValue(day));
    expectRoundTrip(out, *read.Results);
}

}  // namespace
}  // namespace q04::editor
