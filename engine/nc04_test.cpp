#include "engine/nc04.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "common/textfile.h"
#include "engine/wires.h"
#include "testing/generated_job.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::WorkDir;

const std::string kAnswers = "Y\nY\n1\nY\n1\nY\n1\nY\nY\n";

std::string jobText(const std::string& name, const std::string& table4) {
    return name + "\nВТОРАЯ СТРОКА\n1,0,1,0,0,1,1,-10,0,\n"
           "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,\n"
           "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n" +
           table4;
}
const std::string kLine = "1,2,100,347,4,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\n";

struct Run {
    int status;
    std::vector<std::string> out;
};

Run runEngine(const std::string& jobFile, const std::string& answers = kAnswers, const std::string& console = "") {
    WorkDir dir;
    dir.writeText("inputg.DAT", answers);
    dir.writeText("untitled1.txt", jobFile);
    auto s = testing::makeState(dir, console);
    const int status = NC04(*s);
    return {status, dir.outputLines()};
}

long count(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

TEST(JobLoop, EveryJobOfTheFileIsReadAndEnded) {
    // Job 2 has no section line and is dropped without an end mark; the loop goes on with job 3.
    const auto r = runEngine(jobText("ПЕРВОЕ", kLine) + "\n*\n" + jobText("ВТОРОЕ", "\n") + "*\n" +
                             jobText("ТРЕТЬЕ", kLine) + "\nлишняя строка\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, " КОНЕЦ ЗАДАНИЯ"), 2);
    EXPECT_EQ(count(r.out, " ЗАДАНИЕ  2 СНЯТО ПО НЕДОСТАТКУ ДАННЫХ"), 1);
    EXPECT_EQ(r.out.back(), " КОНЕЦ ЗАДАНИЯ");
    EXPECT_EQ(count(r.out, std::string(" ТРЕТЬЕ") + std::string(72, ' ')), 1);
}

// The largest loads a job may give (10000 kW for each of 32767 consumers) run through every
// step: each conversion to an integer stays defined (the sanitizer build checks it) and the
// job ends with its diagnostics.
TEST(JobLoop, TheLargestLoadsRunThroughEveryStep) {
    std::string table4;
    for (int k = 2; k <= 6; ++k)
        table4 += std::to_string(k - 1) + "," + std::to_string(k) + ",500,347,32767,10000,0,0,32767,0,0,0,0,0,0,0,0,0,0,0,0,\n";
    const auto r = runEngine(jobText("ГРУЗ", table4 + "0,0,0,347,32767,+10000,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"));
    EXPECT_EQ(r.status, 0) << testing::join(r.out);
    EXPECT_EQ(count(r.out, " КОНЕЦ ЗАДАНИЯ"), 1);
    EXPECT_EQ(truncToInt(1e30f), INT32_MAX);
    EXPECT_EQ(truncToInt(-1e30f), INT32_MIN);
    EXPECT_EQ(truncToInt(-2.9f), -2);
}

TEST(JobLoop, TrailingStarStartsAnIncompleteJob) {
    const auto r = runEngine(jobText("ПЕРВОЕ", kLine) + "\n*\n");
    EXPECT_EQ(r.status, static_cast<int>(ExitCode::JobFile));
    EXPECT_EQ(count(r.out, " КОНЕЦ ЗАДАНИЯ"), 1);
    EXPECT_EQ(r.out.back(), " НАБОР ИСХОДНЫХ ДАННЫХ В ЗАДАНИИ  2 НЕПОЛНЫЙ");
}

TEST(JobLoop, ErrorWithoutConsoleStopsTheRunButKeepsEarlierJobs) {
    const auto r = runEngine(jobText("ПЕРВОЕ", kLine) + "\n:\n" +
                             jobText("ВТОРОЕ", "1,2,-5,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"));
    EXPECT_EQ(r.status, static_cast<int>(ExitCode::OperatorStop));
    EXPECT_EQ(count(r.out, " КОНЕЦ ЗАДАНИЯ"), 1);
    EXPECT_EQ(count(r.out, " ОШИБКА В ГРАФЕ  3 СТРОКИ   1 ТАБЛИЦЫ 4"), 1);
    EXPECT_EQ(r.out.back(), " ЗАДАЧА СНЯТА ПО КОМАНДЕ ОПЕРАТОРА");
}

TEST(JobLoop, DroppedByOperatorJobIsSkippedToTheNextStar) {
    const auto r = runEngine(jobText("ПЕРВОЕ", "1,1,100,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n" + kLine) + "*\n" +
                                 jobText("ВТОРОЕ", kLine),
                             kAnswers, "\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(count(r.out, " ЗАДАНИЕ  1 СНЯТО ПО КОМАНДЕ ОПЕРАТОРА"), 1);
    EXPECT_EQ(count(r.out, " КОНЕЦ ЗАДАНИЯ"), 1);
}

TEST(JobLoop, OutputIsRewrittenFromItsFirstLine) {
    WorkDir dir;
    dir.writeBytes("outputg.DAT", std::string(100000, 'X'));
    dir.writeText("inputg.DAT", kAnswers);
    dir.writeText("untitled1.txt", jobText("ОДНО", kLine));
    auto s = testing::makeState(dir);
    ASSERT_EQ(NC04(*s), 0);
    EXPECT_EQ(dir.outputText().find('X'), std::string::npos);
    // One fixed-length work record per section: busbar and one section.
    EXPECT_EQ(std::filesystem::file_size(dir.path() + "WORK.FIL"), 2u * kWorkRecordBytes);
}

TEST(JobLoop, MissingAnswersFile) {
    WorkDir dir(false);
    EngineState s;
    s.dir = dir.path();
    EXPECT_EQ(NC04(s), static_cast<int>(ExitCode::AnswersFile));
}

// Every text of the engine is written in code page 1251: a UTF-8 text that slipped through
// unconverted would show as a byte 0xD0/0xD1 followed by one of 0x80..0xBF.
bool hasUnconvertedText(const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        if ((a == 0xD0 || a == 0xD1) && b >= 0x80 && b <= 0xBF) return true;
    }
    return false;
}

TEST(JobLoop, MaximumSizeJobsRunThroughEveryStep) {
    // Two generated jobs of 159 sections each: the second must not see the first's design.
    WorkDir dir;
    dir.writeText("inputg.DAT", kAnswers);
    dir.writeText("untitled1.txt", generatedJob(1) + "*\n" + generatedJob(2));
    auto s = testing::makeState(dir);
    ASSERT_EQ(NC04(*s), 0);
    const auto out = dir.outputLines();
    EXPECT_EQ(count(out, " КОНЕЦ ЗАДАНИЯ"), 2);
    EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("1ПОСЕЛОК", 0) == 0; }), 2);
    const auto bytes = readFileBytes(dir.path() + "outputg.DAT");
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(hasUnconvertedText(*bytes));
    // The two identical networks give identical reports up to the print-set record (job 1
    // alone gets the extended blocks).
    const auto first = std::find(out.begin(), out.end(), " КОНЕЦ ЗАДАНИЯ");
    const auto report1 = std::find(out.begin(), first, "СЕЗОННЫЕ НАГРУЗКИ,КВА");
    const auto report2 = std::find(first, out.end(), "СЕЗОННЫЕ НАГРУЗКИ,КВА");
    ASSERT_NE(report1, first);
    ASSERT_LT(report2 + 2, out.end());
    const auto length = out.end() - 2 - report2;  // up to the print-set record of job 2
    ASSERT_LE(length, first - report1);
    EXPECT_TRUE(std::equal(report2, out.end() - 2, report1));
    EXPECT_EQ(out[static_cast<size_t>(out.end() - 2 - out.begin())], "       1           2");
}

// The printed short-circuit currents belong to the wires finally hung: levelling and the later
// steps change phase wires after the motor check, so the phase resistance from the busbar must
// follow them. Every loaded section of two generated networks (runs of several sections, so the
// levelling moves wires) is checked against its path as it ends up.
TEST(JobLoop, TwoPhaseFaultCurrentsBelongToTheWiresHung) {
    for (const int job : {1, 2}) {
        WorkDir dir;
        dir.writeText("inputg.DAT", kAnswers);
        dir.writeText("untitled1.txt", generatedJob(job));
        auto s = testing::makeState(dir);
        ASSERT_EQ(NC04(*s), 0);
        const Network& net = s->net;
        std::vector<double> pathR(static_cast<size_t>(kMaxSections) + 1, 0.0);
        int checked = 0;
        for (int p = 2; p <= net.sectionCount; ++p) {
            const int k = net.dfsOrder(p);
            const int parent = net.dfsOrder(net.dfsParent(p));
            if (net.attr(k, Attr::PhaseSection) == 0) continue;
            pathR[static_cast<size_t>(k)] = pathR[static_cast<size_t>(parent)] +
                                            r0Of(*s, S001(*s, k)) * net.sectionLength(k) * 0.001;
            if (net.attr(k, Attr::PhaseCount) < 2 || net.sectionMaxLoad(k) == 0 || (protBits(net, k) & protbit::kInserted)) continue;
            const double d = static_cast<double>(s->record(k).integer(word::kDistance) & 0xFFFF);
            const double ik2 = 200.0 / std::hypot(transformerR(*s) + pathR[static_cast<size_t>(k)],
                                                  transformerX(*s) + 0.0003 * d);
            EXPECT_NEAR(s->record(k).real(word::kShortCircuit2), ik2, 1e-4 * ik2)
                << "job " << job << ", section to node " << net.endNode(k);
            ++checked;
        }
        EXPECT_GT(checked, 100);
    }
}

// One section of 100 m feeding an office (consumer 356 of the shipped loads: 10 kW by day at
// cos 0.90, 3 kW in the evening at cos 0.92, seasons 1.0 / 0.9 / 0.8 / 0.9), worked by hand:
//  - loads: one ordinary consumer peaks at its maximum: S day = 10 / 0.9 = 11.111 kVA x season,
//    S evening = 3 / 0.92 = 3.261 kVA x season -> 11, 3, 10, 3, 9, 3, 10, 3 rounded;
//  - transformer: 11.1 kVA lies in the first economic interval (45 kVA) -> 25 kVA;
//  - wire: Z = fixed + 3 x per wire + (0.266 + 0.0033 x 11.111) x 11.111^2 x r0 x 0.69
//    = 431.2 (16 mm2), 428.9 (25 mm2), 444.4 (35 mm2) -> СИП25; neutral table 9 minimum for
//    25 mm2 is 25 mm2;
//  - losses: 0.00069 x S x 100 x (1.2 cos + 0.3 sin): day 0.0835429 x 11.111 = 0.93 %,
//    evening 0.0842887 x 3.261 = 0.27 %;
//  - currents: Id = 11.111 x 4.558 / 3 = 16.88 A; I1 = 1.1 Id = 18.6, I2 = 1.2 Id = 20.3,
//    I0 = 0.5 Id = 8.4;
//  - short circuits (25 kVA star-star at 0.4 kV: R1 0.1539, X1 0.2436, Zт(1) 3.11 ohm): busbar
//    690 / 3.11 = 222 A, 200 / |0.1539 + j0.2436| = 694 A, x 1.155 = 802 A; end of the section,
//    loop 0.24 ohm, phase 0.12 ohm: 230 / (|0.24 + j0.06| + 3.11 / 3) = 179 A,
//    200 / |0.2739 + j0.2736| = 517 A, x 1.155 = 597 A;
//  - device: the typical scheme's first feeder of at least I1 = 18.6 A: ВА57-35 of 20 A;
//  - wire use: 3 x 100 + 100 m of СИП25 = 0.400 km; line length 0.100 km.
TEST(Report, OneSectionAsWorkedByHand) {
    const auto r = runEngine("ОДИН УЧАСТОК\n\n1,0,1,0,0,1,1,-10,0,\n"
                             "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1,5.0,0.0,\n"
                             "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                             "1,2,100,356,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n");
    ASSERT_EQ(r.status, 0);
    const std::vector<std::string> expected = {
        "          ТП N   1   МОЩНОСТЬ 1*  25 КВА  ГОСТ 12022-76",
        "      11       3      10       3       9       3      10       3",
        "    1   2  100 3СИП25    СИП25              ВА57-35           20" + std::string(31, ' '),
        "           ОБЩАЯ ДЛИНА ВЛ  0.100 КМ",
        "              СИП25       0.400",
        std::string(79, ' ') + "  0.222  0.694  0.802",
        "   1   2      11.1     3.3       0.93     0.27       18.6     20.3      8.4      0.179  0.517  0.597",
        "   1   2   11.1  0.90    3.3  0.92   10.0  0.90    2.9  0.92    8.9  0.90    2.6  0.92   10.0  0.90    2.9"
        "  0.92    0.0  0.00",
        "    2    0.93    0.27    0.84    0.25    0.74    0.22    0.84    0.25    0.00",
        "  1 ВА57-35            20.0    18.6   6000     802  200.0    20.3  4.008   100 ",
    };
    for (const auto& line : expected) EXPECT_EQ(count(r.out, line), 1) << line << "\n---\n" << testing::join(r.out);
    EXPECT_EQ(r.out.back(), " КОНЕЦ ЗАДАНИЯ");
}

// Two cross-sections of 16, 25 and 35 mm2 may be used; the short section 1-6 must have at least
// 35 mm2 (wire rule 2). The reduction drops 35 mm2 after the first pass, yet the rule hangs
// СИП35 on that section all the same (phase, neutral and lamp wires: 3 x 40 + 40 + 40 m), and
// the consumption list must show it. The village houses (349) load the lines so that 16 and
// 25 mm2 carry them.
TEST(Report, WireForcedOntoAnExcludedCrossSectionIsInTheConsumption) {
    const auto r = runEngine("РАСХОД\n\n1,0,1,0,0,1,1,-10,0,\n"
                             "1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,1,7.5,5.0,\n"
                             "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                             "1,2,300,349,8,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                             "2,3,300,349,4,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                             "1,4,200,349,2,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                             "4,5,200,349,2,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                             "1,6,40,349,1,0.0,2,0,400,0,0,0,0,0,0,0,0,0,0,0,0,\n");
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(count(r.out, "    1   6   40 3СИП35    СИП35     СИП35    ВА57-35           16" + std::string(31, ' ')), 1)
        << testing::join(r.out);
    const auto head = std::find(r.out.begin(), r.out.end(), "              ПРОВОД  РАСХОД,КМ");
    ASSERT_LT(head + 3, r.out.end());
    EXPECT_EQ(head[1], "              СИП16       1.600");
    EXPECT_EQ(head[2], "              СИП25       2.400");
    EXPECT_EQ(head[3], "              СИП35       0.200");
}

// Random networks of every size with random options, consumers, motors, lighting and existing
// wires: whatever the engine decides, every job ends with its mark and nothing crashes or hangs
// (the sanitizer build runs this too).
std::string randomJob(std::mt19937& rng) {
    auto pick = [&](std::initializer_list<int> values) {
        return *(values.begin() + std::uniform_int_distribution<int>(0, static_cast<int>(values.size()) - 1)(rng));
    };
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string job = "СЛУЧАЙНАЯ СЕТЬ\nПРОВЕРКА\n";
    job += "1,0," + std::to_string(pick({0, 1, 2})) + ",0,0," + std::to_string(between(1, 28)) + "," +
           std::to_string(between(0, 5)) + "," + std::to_string(between(-30, 30)) + "," + std::to_string(pick({0, 1})) + ",\n";
    // СИП at every cross-section, some of them excluded by the flags, the first always allowed.
    job += "1,1,1,1,1,1,1,1,1,1,0";
    for (int i = 2; i <= 10; ++i) job += "," + std::to_string(pick({0, 0, 0, 1}));
    job += ",0,1," + std::to_string(pick({5, 7, 10, 15})) + ".0," + std::to_string(pick({0, 2, 5})) + ".0,\n";
    job += std::to_string(between(1, 11)) + "," + std::to_string(pick({25, 40, 50})) + "," +
           std::to_string(pick({0, 200, 500, 1000})) + "," + std::to_string(pick({0, 1})) + "," +
           std::to_string(pick({0, 1})) + "," + std::to_string(pick({0, 1, 1}));
    for (int c = 0; c < 16; ++c) job += "," + std::to_string(pick({0, 0, 1}));
    job += ",\n";
    const int sections = between(1, 159);
    std::vector<int> nodes{1};
    for (int k = 0; k < sections; ++k) {
        const int from = nodes[static_cast<size_t>(between(std::max(0, static_cast<int>(nodes.size()) - 8),
                                                           static_cast<int>(nodes.size()) - 1))];
        const int to = k + 2;
        nodes.push_back(to);
        const int code = pick({347, 348, 355, 356, 184, 219, 151, 254, 0, 0, 0, 0});
        const bool motor = code != 0 && between(1, 20) == 1;
        // Existing wires on a line head, whose run then ends at its end node.
        const bool existing = from == 1 && between(1, 4) == 1;
        char line[200];
        std::snprintf(line, sizeof line, "%d,%d,%d,%d,%d,%s,%d,%d,%s,%s,%s,%s,\n", from, to, between(10, 600), code,
                      code ? between(1, 3) : 0, code && between(1, 8) == 1 ? "+2.5" : "0.0", pick({0, 0, 0, 1, 2, 3}),
                      existing ? 1 : pick({0, 1}), pick({0, 1, 2}) == 0 ? "" : (between(0, 1) ? "0" : "+300"),
                      motor ? "28,180" : "0,0", motor ? "40,80,80" : "0,0,0",
                      existing ? "3,1,4,1,4,0,0" : "0,0,0,0,0,0,0");
        job += line;
    }
    return job + "\n";
}

TEST(JobLoop, RandomNetworksAlwaysEndTheirJobs) {
    std::mt19937 rng(20261212);
    for (int round = 0; round < 6; ++round) {
        std::string file;
        constexpr int kJobs = 6;
        for (int j = 0; j < kJobs; ++j) file += randomJob(rng) + (j + 1 < kJobs ? "*\n" : "");
        const auto r = runEngine(file);
        ASSERT_EQ(r.status, 0) << testing::join(r.out);
        EXPECT_EQ(count(r.out, " КОНЕЦ ЗАДАНИЯ"), kJobs);
    }
}

// The real program, started the way the editor starts it: in the work directory, without
// arguments and without a console.
TEST(Netcalc04, RunsTheBundledSample) {
    const std::string exe = testing::netcalcPath();
    WorkDir dir;
    const auto sample = readFileBytes(testing::sourceDir() + "resources/samples/village.txt");
    ASSERT_TRUE(sample);
    dir.writeBytes("untitled1.txt", *sample);
    const std::string cmd = "cd '" + dir.path() + "' && '" + exe + "' </dev/null >/dev/null 2>&1";
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc));
    EXPECT_EQ(WEXITSTATUS(rc), 0) << dir.outputText();
    const auto out = dir.outputLines();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), " КОНЕЦ ЗАДАНИЯ");
    EXPECT_FALSE(hasUnconvertedText(*readFileBytes(dir.path() + "outputg.DAT")));
}

}  // namespace
}  // namespace q04::engine
