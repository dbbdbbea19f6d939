#include "engine/jobreader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/directory1.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::WorkDir;

// A valid job: new substation, power chosen, zone 1, kind 1; СИП allowed from 16 to 120 mm2.
const std::string kName = "ПОСЕЛОК ТЕСТОВЫЙ\nВЛ 0,38 КВ\n";
const std::string kT1 = "1,0,1,0,0,1,1,-10,0,";
const std::string kT2 = "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,";
const std::string kT3 = "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";
const std::string kT4a = "1,2,120,347,6,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,";
const std::string kT4b = "2,3,80,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";

struct ReadResult {
    std::vector<std::string> out;
    std::optional<ExitCode> stop;
    std::unique_ptr<EngineState> state;
};

// `files`: shipped files replaced for this job (name, bytes).
ReadResult readJob(const std::string& jobText, const std::string& console = "",
                   const std::vector<std::pair<std::string, std::string>>& files = {}) {
    WorkDir dir;
    dir.writeText("untitled1.txt", jobText);
    for (const auto& [name, bytes] : files) dir.writeBytes(name, bytes);
    ReadResult r;
    r.state = testing::makeState(dir, console);
    EngineState& s = *r.state;
    EXPECT_TRUE(s.jobFile.load(dir.path() + "untitled1.txt"));
    try {
        NC0401(s);
        s.out.close();
        EXPECT_TRUE(s.out.open(dir.path() + "outputg.DAT"));  // the job's records only
        NC0402(s);
    } catch (const FatalStop& f) {
        r.stop = f.code;
    }
    s.out.close();
    r.out = dir.outputLines();
    return r;
}

std::string job(const std::string& t1, const std::string& t2, const std::string& t3, const std::string& t4) {
    return kName + t1 + "\n" + t2 + "\n" + t3 + "\n" + t4 + "\n";
}

TEST(JobReader, ValidJobIsStoredAndEchoed) {
    const auto r = readJob(job(kT1, kT2, kT3, kT4a + "\n" + kT4b + "\n0,0,0,347,3,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    ASSERT_FALSE(r.stop);
    const EngineState& s = *r.state;
    EXPECT_EQ(s.run.jobStatus, 1);
    const std::vector<std::string> expected = {
        "ПОСЕЛОК ТЕСТОВЫЙ" + std::string(78 - 16, ' '),
        "ВЛ 0,38 КВ" + std::string(78 - 10, ' '),
        " ПОСЕЛОК ТЕСТОВЫЙ" + std::string(78 - 16, ' '),
        " ВЛ 0,38 КВ" + std::string(78 - 10, ' '),
        "",
        "$КОЛИЧЕСТВО МАРОК ПРОВОДОВ (СПРАВ.1,ТАБЛ.1,КОНСТ.5): ",
        "",
        " ТАБЛИЦА 1",
        " :    1 : 0 : 1 :    0 : 0 :  1 : 1 : -10 :",
        "",
        " ТАБЛИЦА 2",
        " :  1 :  1 :  1 :  1 :  1 :  1 :  1 :  0 :  0 :  0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 1 : 1 : 1 :  3 :  1 :"
        "  7.5 :  7.5 :",
        "",
        " ТАБЛИЦА 3",
        " Z01.DAT",  // the protection directory being read
        " :  1 : 40 : 1000 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 : 0 :",
        "",
        " ТАБЛИЦА 4",
        // lighting left empty: 3 W per metre
        " :   1 :   2 : 120 : 347 :    6 :    0.00 : 0 : 0 :   360 :   0 :    0 :  0 :  0 :  0 : 0 :  0 :  0 :"
        "  0 :  0 :  0 :  0 :",
        " :   2 :   3 :  80 :   0 :    0 :    0.00 : 0 : 0 :     0 :   0 :    0 :  0 :  0 :  0 : 0 :  0 :  0 :"
        "  0 :  0 :  0 :  0 :",
        " :   0 :   0 :   0 : 347 :    3 :    0.00 : 0 : 0 :     0 :   0 :    0 :  0 :  0 :  0 : 0 :  0 :  0 :"
        "  0 :  0 :  0 :  0 :",
    };
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(s.net.sectionCount, 4);  // busbar + two sections, one past the last
    EXPECT_EQ(s.net.startNode(2), 1);
    EXPECT_EQ(s.net.endNode(3), 3);
    EXPECT_EQ(s.net.sectionLength(2), 120);
    EXPECT_EQ(s.job.transformerMode, 1);
    EXPECT_EQ(s.job.header(JobHeader::TransformerCount), 1);
    EXPECT_EQ(s.job.options(JobOption::MinProtectedLength), 1000);
    EXPECT_EQ(s.job.wireChoice(21), 3);
    EXPECT_FLOAT_EQ(s.job.allowedLossLighting, 7.5f);
    EXPECT_EQ(s.job.chosenMarkName(3), "\xD1\xC8\xCF" "35   ");  // СИП35 in code page 1251
    EXPECT_FLOAT_EQ(s.record(2).real(word::kLightP), 0.36f);
    // Record 347 is ordinary: by day 0.3 kW per dwelling at mean + sigma, mean 0.3 / (1 + 4.5),
    // winter factor 1. Six dwellings on section 1-2: mean 6 a, variance term 6 (0.3 - a)^2. The
    // three extra dwellings join section 2-3, the section line above them: mean 3 a.
    const double a = 0.3 / 5.5;
    EXPECT_NEAR(s.record(2).real(1), 6 * a, 1e-5);
    EXPECT_NEAR(s.record(2).real(2), 6 * (0.3 - a) * (0.3 - a), 1e-5);
    EXPECT_NEAR(s.record(3).real(1), 3 * a, 1e-5);
}

TEST(JobReader, PlusMarksAndLightingRules) {
    const auto r = readJob(job("1,1,1,+100,0,1,1,-10,0,", kT2, kT3,
                               "1,2,100,347,1,+2.5,0,0,+400,0,0,0,0,0,0,0,0,0,0,0,0,\n"
                               "2,3,100,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    ASSERT_FALSE(r.stop);
    const EngineState& s = *r.state;
    EXPECT_EQ(s.job.transformerStandard, 2);
    EXPECT_EQ(s.job.transformerMode, 3);
    EXPECT_EQ(r.out[8], " :    1 : 1 : 1 : +100 : 0 :  1 : 1 : -10 :");
    EXPECT_NE(r.out[18].find(":   +2.50 : 0 : 0 :  +400 :"), std::string::npos) << r.out[18];
    EXPECT_FLOAT_EQ(s.record(2).real(word::kLightP), 0.4f);
    EXPECT_FLOAT_EQ(s.record(2).real(word::kLightQ), 0.2f);  // gas-discharge lamps
    EXPECT_EQ(s.record(3).real(word::kLightP), 0.0f);        // "0" written: no lighting
}

struct BadLine {
    const char* what;
    std::string t1, t2, t3, t4;
    std::string message;
};

TEST(JobReader, EachBadValueIsReportedWithItsNumber) {
    const BadLine cases[] = {
        {"t1 not a number", "1,0,1,x,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА ФОРМАТНОГО ПРЕОБРАЗОВАНИЯ В ТАБЛИЦЕ 1"},
        {"t1 16-bit overflow", "40000,0,1,0,0,1,1,-10,0,", kT2, kT3, kT4a,
         " ОШИБКА ФОРМАТНОГО ПРЕОБРАЗОВАНИЯ В ТАБЛИЦЕ 1"},
        {"t1 substation number", "10000,0,1,0,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  1 ТАБЛИЦЫ 1"},
        {"t1 exists flag", "1,2,1,0,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  2 ТАБЛИЦЫ 1"},
        {"t1 transformers", "1,0,3,0,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  3 ТАБЛИЦЫ 1"},
        {"t1 old standard, new", "1,0,1,+100,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  4 ТАБЛИЦЫ 1"},
        {"t1 existing, no power", "1,1,1,0,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  4 ТАБЛИЦЫ 1"},
        {"t1 power not in series", "1,0,1,99,0,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  4 ТАБЛИЦЫ 1"},
        {"t1 zigzag old standard", "1,1,1,+100,1,1,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  5 ТАБЛИЦЫ 1"},
        {"t1 load kind", "1,0,1,0,0,29,1,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  6 ТАБЛИЦЫ 1"},
        {"t1 zone", "1,0,1,0,0,1,6,-10,0,", kT2, kT3, kT4a, " ОШИБКА В ГРАФЕ  7 ТАБЛИЦЫ 1"},
        {"t2 mark", kT1, "12,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  1 РАЗДЕЛА 1 ТАБЛИЦЫ 2"},
        {"t2 mark not selectable", kT1, "1,8,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  2 РАЗДЕЛА 1 ТАБЛИЦЫ 2"},
        {"t2 flag", kT1, "1,1,1,1,1,1,1,0,0,0,0,0,2,0,0,0,0,0,0,0,3,1,7.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  3 РАЗДЕЛА 2 ТАБЛИЦЫ 2"},
        {"t2 too many sizes", kT1, "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,8,1,7.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  1 РАЗДЕЛА 3 ТАБЛИЦЫ 2"},
        {"t2 no usable size", kT1, "1,1,0,0,0,0,0,0,0,0,1,1,1,1,1,1,1,0,0,0,0,1,7.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  1 РАЗДЕЛА 3 ТАБЛИЦЫ 2"},
        {"t2 region", kT1, "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,49,7.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  2 РАЗДЕЛА 3 ТАБЛИЦЫ 2"},
        {"t2 phase loss", kT1, "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,15.5,0.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  1 РАЗДЕЛА 4 ТАБЛИЦЫ 2"},
        {"t2 lighting loss", kT1, "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,8.0,", kT3, kT4a,
         " ОШИБКА В ГРАФЕ  2 РАЗДЕЛА 4 ТАБЛИЦЫ 2"},
        {"t3 directory", kT1, kT2, "0,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", kT4a, " ОШИБКА В ГРАФЕ  1 ТАБЛИЦЫ 3"},
        {"t3 missing directory", kT1, kT2, "12,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", kT4a,
         " ОШИБКА В ГРАФЕ  1 ТАБЛИЦЫ 3"},
        {"t3 span", kT1, kT2, "1,101,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", kT4a, " ОШИБКА В ГРАФЕ  2 ТАБЛИЦЫ 3"},
        {"t3 production mark", kT1, kT2, "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,2,", kT4a,
         " ОШИБКА В ГРАФЕ 22 ТАБЛИЦЫ 3"},
        {"t4 not a number", kT1, kT2, kT3, "1,2,1a0,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА ФОРМАТНОГО ПРЕОБРАЗОВАНИЯ В СТРОКЕ   1 ТАБЛИЦЫ 4"},
        {"t4 extra consumers first", kT1, kT2, kT3, "0,0,0,347,3,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ  1 ТАБЛИЦЫ 4"},
        {"t4 loop on itself", kT1, kT2, kT3, kT4a + "\n3,3,80,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ  2 СТРОКИ   2 ТАБЛИЦЫ 4"},
        {"t4 zero length", kT1, kT2, kT3, "1,2,0,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", " ОШИБКА В ГРАФЕ  3 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 count without code", kT1, kT2, kT3, "1,2,50,0,2,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ  5 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 code", kT1, kT2, kT3, "1,2,50,385,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", " ОШИБКА В ГРАФЕ  4 СТРОКИ   1 ТАБЛИЦЫ 4"},
        // Code 5 has an empty SPR5.DAT record: it would silently give no load.
        {"t4 unused code", kT1, kT2, kT3, "1,2,50,5,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", " ОШИБКА В ГРАФЕ  4 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 unused code with a load and a motor", kT1, kT2, kT3,
         "1,2,50,5,1,12.0,0,0,0,28,180,0,0,0,0,0,0,0,0,0,0,", " ОШИБКА В ГРАФЕ  4 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 unused code of extra consumers", kT1, kT2, kT3, kT4a + "\n0,0,0,5,3,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ  4 СТРОКИ   2 ТАБЛИЦЫ 4"},
        {"t4 motor start current", kT1, kT2, kT3, "1,2,50,219,1,0.0,0,0,0,28,28,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ 11 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 motor voltage", kT1, kT2, kT3, "1,2,50,219,1,0.0,0,0,0,28,180,0,101,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ 13 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 existing wire without size", kT1, kT2, kT3, "1,2,50,0,0,0.0,0,0,0,0,0,0,0,0,3,1,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ 16 СТРОКИ   1 ТАБЛИЦЫ 4"},
        // No consumer takes 10 MW or more: 1e30 kW is an error of the value, not a calculation.
        {"t4 load beyond any consumer", kT1, kT2, kT3, "1,2,50,347,1,1e30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ  6 СТРОКИ   1 ТАБЛИЦЫ 4"},
        {"t4 specific load beyond any consumer", kT1, kT2, kT3, kT4a + "\n0,0,0,347,1,+10000.1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ  6 СТРОКИ   2 ТАБЛИЦЫ 4"},
        {"t4 phase count without wire", kT1, kT2, kT3, "1,2,50,0,0,0.0,0,0,0,0,0,0,0,0,3,0,0,0,0,0,0,",
         " ОШИБКА В ГРАФЕ 15 СТРОКИ   1 ТАБЛИЦЫ 4"},
    };
    for (const auto& c : cases) {
        const auto r = readJob(job(c.t1, c.t2, c.t3, c.t4));
        ASSERT_EQ(r.stop, ExitCode::OperatorStop) << c.what;  // no console: the run ends
        const auto it = std::find(r.out.begin(), r.out.end(), c.message);
        ASSERT_NE(it, r.out.end()) << c.what << ": expected\n" << c.message << "\ngot\n" << testing::join(r.out);
        ASSERT_GE(r.out.end() - it, 6) << c.what;
        EXPECT_EQ(it[2], " ДЛЯ ИСПРАВЛЕНИЯ ОШИБКИ ВВЕДИТЕ СТРОКУ ЗАНОВО.") << c.what;
        EXPECT_EQ(it[3], " ДЛЯ ВЫХОДА ИЗ ТЕКУЩЕГО ЗАДАНИЯ И ПЕРЕХОДА К СЛЕДУЮЩЕМУ");
        EXPECT_EQ(it[4], " ЗАДАНИЮ НАЖМИТЕ НА КЛАВИШУ <ВК>,ДЛЯ ВЫХОДА ИЗ ЗАДАЧИ - ^Z");
        EXPECT_EQ(r.out.back(), " ЗАДАЧА СНЯТА ПО КОМАНДЕ ОПЕРАТОРА");
    }
}

TEST(JobReader, ConsoleCorrection) {
    // A corrected line is taken in place of the rejected one; the next table comes from the file.
    auto r = readJob(job("1,0,1,0,0,1,9,-10,0,", kT2, kT3, kT4a), "1,0,1,0,0,1,2,-10,0,\n");
    ASSERT_FALSE(r.stop);
    EXPECT_EQ(r.state->run.jobStatus, 1);
    EXPECT_EQ(r.state->job.header(JobHeader::Zone), 2);
    EXPECT_EQ(r.out[9], " 1,0,1,0,0,1,9,-10,0,");  // the rejected line echoed after a blank

    // Within table 4 the rest of the table then comes from the console.
    r = readJob(job(kT1, kT2, kT3, "1,2,0,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n" + kT4b),
                "1,2,50,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n\n");
    ASSERT_FALSE(r.stop);
    EXPECT_EQ(r.state->run.jobStatus, 1);
    EXPECT_EQ(r.state->net.sectionCount, 3);  // the file's second line was not read

    // An empty replacement line drops the job.
    r = readJob(job(kT1, kT2, "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", kT4a), "   \n");
    ASSERT_FALSE(r.stop);
    EXPECT_EQ(r.state->run.jobStatus, 2);
    EXPECT_EQ(r.out.back(), " ЗАДАНИЕ  1 СНЯТО ПО КОМАНДЕ ОПЕРАТОРА");
}

TEST(JobReader, SectionLimitsAndIncompleteJobs) {
    std::string lines;
    for (int k = 1; k <= 159; ++k)
        lines += std::to_string(k) + "," + std::to_string(k + 1) + ",40,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";
    auto r = readJob(job(kT1, kT2, kT3, lines));
    ASSERT_FALSE(r.stop);
    EXPECT_EQ(r.state->run.jobStatus, 1);
    EXPECT_EQ(r.state->net.sectionCount, 161);

    r = readJob(job(kT1, kT2, kT3, lines + "160,161,40,0,0,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"));
    EXPECT_EQ(r.state->run.jobStatus, 2);
    EXPECT_EQ(r.out.back(), " ЗАДАНИЕ  1 СНЯТО ПО ИЗБЫТКУ ДАННЫХ");

    r = readJob(job(kT1, kT2, kT3, ""));
    EXPECT_EQ(r.state->run.jobStatus, 2);
    EXPECT_EQ(r.out.back(), " ЗАДАНИЕ  1 СНЯТО ПО НЕДОСТАТКУ ДАННЫХ");

    r = readJob(kName + kT1 + "\n");
    EXPECT_EQ(r.stop, ExitCode::JobFile);
    EXPECT_EQ(r.out.back(), " НАБОР ИСХОДНЫХ ДАННЫХ В ЗАДАНИИ  1 НЕПОЛНЫЙ");
}

// Load components, checked against hand calculation.
TEST(JobReader, LayoutFileThatExpandsWithoutEndIsMalformed) {
    // A nested repeat of a text, a group nested 60000 deep, a record far longer than an echo line:
    // each ends the run with the layout file's message instead of growing or overflowing the stack.
    for (const std::string& layout :
         {std::string("(' :',  (I3,' :'),  (I2,' :'),9(9(9(9(9(9('x')))))))"),
          std::string(60000, '(') + std::string(60000, ')'),
          std::string("(' :',  (I3,' :'),  (I2,' :'),200('x'))")}) {
        const auto r = readJob(job(kT1, kT2, kT3, kT4a), "", {{"FORMAT.DAT", layout + "\r\n"}});
        ASSERT_TRUE(r.stop);
        EXPECT_EQ(*r.stop, ExitCode::Template);
        EXPECT_EQ(r.out.back(), " НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ОБРАЩЕНИИ К FORMAT.DAT");
    }
}

TEST(ConsumerLoads, OrdinaryRecordGrowsWithRootOfCount) {
    // day P a=1 b=2, day Q a=0.5 b=1, evening P a=2 b=4, evening Q a=1 b=2; seasons 1, .8, .6, .9
    const ConsumerRecord rec = {1, 2, 0.5f, 1, 2, 4, 1, 2, 1, 0.8f, 0.6f, 0.9f};
    std::array<Real, 32> c{};
    ASSERT_TRUE(NC0406(rec, 10, 0, LoadKind::None, c));
    EXPECT_FLOAT_EQ(c[0], 10.0f);   // winter day P: 10 x mean
    EXPECT_FLOAT_EQ(c[1], 10.0f);   // 10 x (b - a)^2: the peak grows by sqrt(10) x deviation
    EXPECT_FLOAT_EQ(c[4], 20.0f);   // winter evening P mean
    EXPECT_FLOAT_EQ(c[5], 40.0f);   // 10 x 2^2
    EXPECT_FLOAT_EQ(c[8], 8.0f);    // spring: mean x 0.8
    EXPECT_FLOAT_EQ(c[9], 6.4f);    // variance x 0.8^2
    EXPECT_FLOAT_EQ(c[31], 10.0f * 0.81f);  // autumn evening Q variance term: 10 x 1 x 0.9^2
}

TEST(ConsumerLoads, GivenLoadRescalesMeanAndPeak) {
    const ConsumerRecord rec = {1, 2, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    std::array<Real, 32> c{};
    ASSERT_TRUE(NC0406(rec, 1, 4, LoadKind::Given, c));
    // T = 4, h = 0.5, u = sqrt(4 + 0.25) - 0.5; new mean = u^2, new peak = 4
    const double u = std::sqrt(4.25) - 0.5;
    EXPECT_NEAR(c[0], u * u, 1e-5);
    EXPECT_NEAR(c[0] + std::sqrt(c[1]), 4.0, 1e-5);  // one consumer peaks at the given load
    const ConsumerRecord noDay = {1, 0, 0, 0, 2, 4, 0, 0, 1, 1, 1, 1};
    EXPECT_FALSE(NC0406(noDay, 1, 4, LoadKind::Given, c));
}

TEST(ConsumerLoads, SpecificRecord) {
    // day P 1 kW at tan 0.5, evening P 2 kW at tan 0.4 per dwelling; three dwellings
    const ConsumerRecord rec = {0, 1, 0, 0.5f, 0, 2, 0, 0.4f, 1, 0.5f, 0.5f, 1};
    std::array<Real, 32> c{};
    ASSERT_TRUE(NC0406(rec, 3, 0, LoadKind::None, c));
    EXPECT_FLOAT_EQ(c[0], 1.0f);    // S = 3: (sqrt(4) - 1)^2
    EXPECT_FLOAT_EQ(c[1], 4.0f);    // (3 - 1)^2
    EXPECT_FLOAT_EQ(c[2], 0.5f);    // Q mean = P mean x tan
    EXPECT_FLOAT_EQ(c[3], 1.0f);    // tan^2 x 4
    const double eveMean = (std::sqrt(7.0) - 1) * (std::sqrt(7.0) - 1);
    EXPECT_NEAR(c[4], eveMean, 1e-5);
    EXPECT_NEAR(c[5], (6 - eveMean) * (6 - eveMean), 1e-4);
    EXPECT_NEAR(c[12], eveMean * 0.5, 1e-5);  // spring factor 0.5
    // A given load replaces the day load and scales the evening load alike.
    ASSERT_TRUE(NC0406(rec, 1, 3, LoadKind::GivenSpecific, c));
    EXPECT_NEAR(c[0] + std::sqrt(c[1]), 3.0, 1e-5);
    EXPECT_NEAR(c[4] + std::sqrt(c[5]), 6.0, 1e-4);
}

}  // namespace
}  // namespace q04::engine
