#include "engine/nc04.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/textfile.h"
#include "engine/generated_job.h"
#include "engine/test_support.h"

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
