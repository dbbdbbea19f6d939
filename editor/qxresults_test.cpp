#include "editor/qxresults.h"

#include <gtest/gtest.h>

#include <charconv>
#include <iostream>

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
    auto withoutLine = [&](const char* containing) {
        std::string s = sample;
        const std::size_t at = s.find(cp1251(containing));
        EXPECT_NE(at, std::string::npos) << containing;
        if (at == std::string::npos) return s;
        const std::size_t start = s.rfind('\n', at) + 1;
        return s.erase(start, s.find('\n', at) + 1 - start);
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
        {"letter in a loss", replaced("   1.05     1.81", "   1.0Х     1.81"), "повреждено"},
        {"two points", replaced("   1.05     1.81", "   1.0.     1.81"), "повреждено"},
        {"node changed in block 3", replaced("   2   3       9.9", "   2   9       9.9"), "узлы не те"},
        {"record of block 2 shortened", replaced("СИП16                                                       \r\n    3   4",
                                                 "СИП16\r\n    3   4"),
         "95"},
        {"binary garbage", std::string("\0\1\2\377\r\n", 6) + cp1251(" КОНЕЦ ЗАДАНИЯ\r\n"), "нет ни отчёта"},
        // What an outside probe found accepted before.
        {"first byte of the last diagnostic", replaced(" НОМИНАЛЬНЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-  6",
                                                       "XНОМИНАЛЬНЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-  6"),
         "диагностика повреждена"},
        {"protection row deleted", withoutLine("  2 ВА57-35            25.0*   30.6"), "а линий: 2"},
        {"protection header damaged", replaced("   ВЫБРАННЫЕ ЗАЩИТЫ", "   ВЫБРАННЫЕ ЗАЩИТЬ"), "таблица выбранных защит повреждена"},
        {"consumption line deleted", withoutLine("СИП120      1.280"), "нет провода «СИП120»"},
        {"byte of a number deleted", replaced("   3.96     6.32", "   3.9     6.32"), "повреждено"},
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


// ---- Damaged outputs: every small change is either read faithfully or refused ----

namespace mutation {

std::string text(const TNum& n) {
    if (!n) return "-";
    if (std::isnan(*n)) return "*";
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, *n).ptr;
    return std::string(buf, end);
}

// Every value the reader hands on, one entry each, in a fixed order: two readings hold the same
// values when their lists are equal.
std::vector<std::string> values(const TResults& r) {
    std::vector<std::string> v;
    auto add = [&](std::string key, std::string value) { v.push_back(std::move(key) + "=" + std::move(value)); };
    add("name1", r.ObjectName1);
    add("name2", r.ObjectName2);
    add("report", r.ReportWritten ? "1" : "0");
    const TResultSubstation& t = r.Substation;
    add("tp", std::to_string(t.Number) + "/" + std::to_string(t.Transformers) + "/" + std::to_string(t.PowerKva) + "/" + t.Standard);
    for (std::size_t m = 0; m < t.Loads.size(); ++m) add("tp.load" + std::to_string(m), text(t.Loads[m]));
    add("tp.ik", text(t.Ik1) + "/" + text(t.Ik2) + "/" + text(t.Ik3));
    add("sections", std::to_string(r.Sections.size()));
    for (std::size_t k = 0; k < r.Sections.size(); ++k) {
        const TResultSection& s = r.Sections[k];
        const std::string p = "s" + std::to_string(k) + ".";
        add(p + "nodes", std::to_string(s.StartNode) + "-" + std::to_string(s.EndNode));
        add(p + "length", std::to_string(s.Length));
        add(p + "phases", std::to_string(s.PhaseCount));
        add(p + "wires", s.PhaseWire + "|" + s.NeutralWire + "|" + s.LampWire);
        add(p + "device", s.Device);
        add(p + "current", text(s.DeviceCurrent) + (s.DeviceCurrentFractional ? "f" : ""));
        add(p + "exphases", std::to_string(s.ExPhaseCount));
        add(p + "exwires", s.ExPhaseWire + "|" + s.ExNeutralWire + "|" + s.ExLampWire);
        add(p + "loaded", s.Loaded ? "1" : "0");
        const std::pair<const char*, const TNum*> nums[] = {
            {"dayload", &s.DayLoad}, {"evload", &s.EveningLoad}, {"dayloss", &s.DayLoss}, {"evloss", &s.EveningLoss},
            {"ip", &s.Ip}, {"iu", &s.Iu}, {"i0", &s.I0}, {"ik1", &s.Ik1}, {"ik2", &s.Ik2}, {"ik3", &s.Ik3},
            {"ustart", &s.MotorStartU}, {"urun", &s.MotorRunU}};
        for (const auto& [name, n] : nums) add(p + name, text(*n));
        add(p + "startnode", std::to_string(s.MotorStartNode));
        for (std::size_t m = 0; m < s.S.size(); ++m) {
            if (s.HasPeriods) add(p + "S" + std::to_string(m), text(s.S[m]) + "/" + text(s.Cos[m]));
            if (s.HasNodeLosses) add(p + "loss" + std::to_string(m), text(s.NodeLoss[m]));
        }
    }
    add("km", text(r.TotalKm));
    add("wireuse", std::to_string(r.WireUse.size()));
    for (const TWireUse& w : r.WireUse) add("use." + w.Wire, text(w.Km));
    add("mask", std::to_string(r.ExtendedMask) + "/" + std::to_string(r.JobBit));
    add("prot", r.Protection.Present ? std::to_string(r.Protection.Typical.size()) + "/" + std::to_string(r.Protection.Lines.size()) : "-");
    for (const TProtFeeder& f : r.Protection.Typical)
        add("feeder" + std::to_string(f.Feeder), f.Device + "|" + text(f.In) + "|" + text(f.Ibr) + "|" + text(f.Iem) + "|" + text(f.Izs));
    for (const TProtLine& l : r.Protection.Lines)
        add("line" + std::to_string(l.Line), l.Device + "|" + text(l.In) + "|" + text(l.I1) + "|" + text(l.Ibr) + "|" +
                                                 text(l.Imax) + "|" + text(l.Iem) + "|" + text(l.I2) + "|" +
                                                 text(l.CutoffRatio) + "|" + std::to_string(l.Reach) + "|" +
                                                 std::to_string(l.Defects));
    add("diagnostics", std::to_string(r.Diagnostics.size()));
    for (const TResultDiagnostic& d : r.Diagnostics) {
        std::string named;
        for (const int s : d.Sections) named += std::to_string(s) + ",";
        add("diag" + std::to_string(d.Code), d.Text + "|" + named);
    }
    return v;
}

struct Outcome {
    long tried = 0, refused = 0, same = 0, oneValue = 0, standalone = 0;
    std::vector<std::string> faults;  // the first few mutations read to other values
};

// A changed byte may change the one value printed where it stands (a digit of a number, a
// letter of a name): the reading is then as faithful as the page. A deleted byte or a deleted
// or doubled line never leaves a sound report: it must read to the same values or be refused.
void check(const std::string& mutated, const std::vector<std::string>& original, bool oneValueAllowed,
           const std::string& what, Outcome& o) {
    ++o.tried;
    const TReadResult read = ReadResults(mutated);
    if (!read.Results) {
        ++o.refused;
        if (read.Error.find("Вывод расчётной программы повреждён (строка ") != 0 && o.faults.size() < 12)
            o.faults.push_back(what + ": refused without the message: " + read.Error);
        return;
    }
    const std::vector<std::string> now = values(*read.Results);
    if (now == original) {
        ++o.same;
        return;
    }
    std::size_t differ = 0;
    std::string first;
    if (now.size() == original.size())
        for (std::size_t i = 0; i < now.size(); ++i)
            if (now[i] != original[i] && differ++ == 0) first = original[i] + " -> " + now[i];
    if (oneValueAllowed && now.size() == original.size() && differ == 1) {
        ++o.oneValue;
        return;
    }
    if (o.faults.size() < 12)
        o.faults.push_back(what + ": read to other values (" + std::to_string(now.size()) + " of " +
                           std::to_string(original.size()) + " entries; " + first + ")");
    else o.faults.push_back({});
}

// `shorter` is `full` without one of its diagnostics, all else the same.
bool standaloneDiagnostic(const TResults& full, const TResults& shorter) {
    if (shorter.Diagnostics.size() + 1 != full.Diagnostics.size()) return false;
    TResults rest = full;
    for (std::size_t k = 0; k < full.Diagnostics.size(); ++k) {
        rest.Diagnostics = full.Diagnostics;
        rest.Diagnostics.erase(rest.Diagnostics.begin() + static_cast<long>(k));
        if (values(rest) == values(shorter)) return true;
    }
    return false;
}
// `shorter` is `full` without the last feeder of its typical scheme, all else the same.
bool lastFeeder(const TResults& full, const TResults& shorter) {
    if (full.Protection.Typical.empty()) return false;
    TResults rest = full;
    rest.Protection.Typical.pop_back();
    return values(rest) == values(shorter);
}

// Every single-byte change (to a digit, a blank, and in turn a point, a letter, an asterisk or a
// minus), every deleted byte, every
// deleted and every doubled line of `output`; with `stride` > 1 only every stride-th byte.
Outcome mutateAll(const std::string& output, std::size_t stride) {
    Outcome o;
    const TReadResult base = ReadResults(output);
    if (!base.Results) {
        o.faults.push_back("the original is refused: " + base.Error);
        return o;
    }
    const std::vector<std::string> original = values(*base.Results);
    for (std::size_t i = 0; i < output.size(); i += stride) {
        const char c = output[i];
        const char digit = c >= '0' && c <= '8' ? static_cast<char>(c + 1) : '7';
        const char other = ".X*-"[i % 4];
        for (const char to : {digit, ' ', other}) {
            if (to == c) continue;
            std::string m = output;
            m[i] = to;
            check(m, original, true, "byte " + std::to_string(i) + " to '" + std::string(1, to) + "'", o);
        }
        std::string d = output;
        d.erase(i, 1);
        check(d, original, false, "byte " + std::to_string(i) + " deleted", o);
    }
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < output.size(); ++i)
        if (output[i] == '\n' && i + 1 < output.size()) starts.push_back(i + 1);
    starts.push_back(output.size());
    for (std::size_t l = 0; l + 1 < starts.size(); ++l) {
        const std::string line = output.substr(starts[l], starts[l + 1] - starts[l]);
        std::string d = output;
        d.erase(starts[l], line.size());
        // A diagnostic and the last feeder of the typical scheme are records of their own that
        // nothing else in the output counts: without one of them the output is sound in every
        // column. Those are read without the record; every other deleted line is found.
        const TReadResult shorter = ReadResults(d);
        if (shorter.Results && (standaloneDiagnostic(*base.Results, *shorter.Results) ||
                                lastFeeder(*base.Results, *shorter.Results))) {
            ++o.tried;
            ++o.standalone;
        } else {
            check(d, original, false, "line " + std::to_string(l + 1) + " deleted", o);
        }
        std::string twice = output;
        twice.insert(starts[l], line);
        check(twice, original, false, "line " + std::to_string(l + 1) + " doubled", o);
    }
    return o;
}

// Under the sanitizer every byte costs many times as much: a fixed sample of the positions
// there, every position otherwise. The line mutations are always all done.
#if defined(Q04_SANITIZED)
constexpr std::size_t kStride = 29;
constexpr std::size_t kLongStride = 83;
#else
constexpr std::size_t kStride = 1;
constexpr std::size_t kLongStride = 1;
#endif

void expectNoFaults(const Outcome& o) {
    std::cout << o.tried << " mutations: " << o.refused << " refused, " << o.same << " read to the same values, "
              << o.oneValue << " changed the value in their place, " << o.standalone
              << " took out a diagnostic or the last feeder\n";
    EXPECT_TRUE(o.faults.empty()) << o.faults.size() << " accepted with other values, e.g.\n"
                                  << [&] {
                                         std::string s;
                                         for (std::size_t i = 0; i < std::min<std::size_t>(12, o.faults.size()); ++i)
                                             s += o.faults[i] + "\n";
                                         return s;
                                     }();
    EXPECT_GT(o.refused, o.tried / 10);
}

}  // namespace mutation

TEST(ResultsReaderMutations, EverySmallDamageOfTheSampleReportIsReadFaithfullyOrRefused) {
    EngineRun run;
    const auto job = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/samples/village.txt");
    ASSERT_TRUE(job);
    mutation::expectNoFaults(mutation::mutateAll(run.output(*job), mutation::kStride));
}

TEST(ResultsReaderMutations, EverySmallDamageOfAGeneratedReportIsReadFaithfullyOrRefused) {
    // Three lines of the generated job, 30 sections, all five blocks, the table of devices chosen
    // by current.
    EngineRun run;
    const std::string out = run.output(testing::firstSections(engine::generatedJob(3), 30), /*utf8=*/true);
    mutation::expectNoFaults(mutation::mutateAll(out, mutation::kLongStride));
}

}  // namespace
}  // namespace q04::editor
