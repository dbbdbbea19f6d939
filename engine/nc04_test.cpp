#include "engine/nc04.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/textfile.h"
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
}

}  // namespace
}  // namespace q04::engine
