/*
 * Runs NC0400 against an answers file written into a work directory, with or without the job file.
 * runDialogue catches the FatalStop that ends a run and returns the output lines, the stop code
 * and the run options. The tests cover the whole transcript for one set of answers, how job lists
 * become bit sets, answers that run out and a missing job file.
 */
#include "engine/dialogue.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::WorkDir;

struct DialogueRun {
    std::vector<std::string> out;
    std::optional<ExitCode> stop;
    RunState run;
};

// The answers file must load; a job file holding one empty line is enough for the open in NC0400
// to succeed.
DialogueRun runDialogue(const std::string& answers, bool withJobFile = true) {
    WorkDir dir(false);
    dir.writeText("inputg.DAT", answers);
    if (withJobFile) dir.writeText("untitled1.txt", "\n");
    auto s = testing::makeState(dir);
    EXPECT_TRUE(s->answers.load(dir.path() + "inputg.DAT"));
    DialogueRun result;
    try {
        NC0400(*s);
    } catch (const FatalStop& f) {
        result.stop = f.code;
    }
    s->out.close();
    result.out = dir.outputLines();
    result.run = s->run;
    return result;
}

// Builds the echo line of a job list: the given numbers, then zeros up to 16 fields, each 8
// columns wide, as readJobSet echoes every parsed field.
std::string jobListEcho(std::initializer_list<int> numbers) {
    std::string r;
    int n = 0;
    for (const int v : numbers) r += formatI(v, 8), ++n;
    for (; n < 16; ++n) r += formatI(0, 8);
    return r;
}

TEST(Dialogue, AnswersOfTheEditorGiveJobOneBothSets) {
    // The first four answers are fixed and read nothing from this file. For the first job list,
    // "Y" and "Y" do not convert, so the prompt is repeated twice with no echo, and "1" gives set
    // 1. For the second list, "Y" fails and "1" succeeds. The next "Y" is the sixth answer, and
    // the last line is never read.
    const auto r = runDialogue("Y\nY\n1\nY\n1\nY\n1\nY\nY\n");
    ASSERT_FALSE(r.stop);
    const std::vector<std::string> expected = {
        "$ЖЕЛАЕТЕ ВВОД ДАННЫХ С КЛАВИАТУРЫ ? [Y/N D:N] ",
        " N",
        " УКАЖИТЕ СПЕЦИФИКАЦИЮ ВНД",
        "$NC04> ",
        " untitled1.txt                 ",
        "$ЖЕЛАЕТЕ ВЫБОРОЧНОЕ ВЫПОЛНЕНИЕ ЗАДАНИЙ ? [Y/N D:N] ",
        " N",
        "$ЖЕЛАЕТЕ ПРОТОКОЛ ? [Y/N D:N] ",
        " N",
        "$ЖЕЛАЕТЕ ВЫБОР ЗАЩИТЫ ПОД ВАШИМ КОНТРОЛЕМ ? [Y/N D:N] ",
        " Y",
        "$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: ",
        "$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: ",
        "$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: ",
        jobListEcho({1}),
        "$ЖЕЛАЕТЕ РАСШИРЕННУЮ ПЕЧАТЬ РЕЗ-ТОВ РАСЧЕТА ? [Y/N D:N] ",
        " Y",
        "$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: ",
        "$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: ",
        jobListEcho({1}),
        " ЖЕЛАЕТЕ ВЫВОД НА ЭКРАН ТАБЛИЦЫ ВЫБРАННЫХ ЗАЩИТ В СЛУЧАЕ",
        "$НЕСООТ-ВИЯ ИХ ПАРАМЕТРОВ РАСЧЕТНЫМ ПАР-РАМ СЕТИ ? [Y/N D:N] ",
        " Y",
    };
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.run.protectionControlJobs, 1);
    EXPECT_EQ(r.run.extendedPrintJobs, 1);
    EXPECT_TRUE(r.run.showProtectionTable);
}

TEST(Dialogue, JobListRules) {
    struct Case {
        const char* answers;
        std::uint16_t protection, extended;
    } cases[] = {
        {"0,0,2\n3\nY\n", 0b10, 0b100},
        {"-1\n3\n5\nY\n", 0b100, 0b10000},                    // a negative number rejects the whole list
        {"17,16,99\n       4       5\nY\n", 0x8000, 0b11000},  // 17 and more add nothing; fields of 8
        {"\n1,,3\nY\n", 0, 0b101},                              // an empty line is an empty list
    };
    for (const auto& c : cases) {
        const auto r = runDialogue(c.answers);
        EXPECT_FALSE(r.stop) << c.answers;
        EXPECT_EQ(r.run.protectionControlJobs, c.protection) << c.answers;
        EXPECT_EQ(r.run.extendedPrintJobs, c.extended) << c.answers;
    }
    const auto negative = runDialogue("-1\n3\n5\nY\n");
    // The rejected list is still echoed, exactly once, before the prompt is repeated.
    EXPECT_EQ(std::count(negative.out.begin(), negative.out.end(), jobListEcho({-1})), 1);
}

TEST(Dialogue, ExhaustedAnswersStopTheRun) {
    // "Y\nY\nN\n" never converts, so the answers run out at the first job list. "1\n1\n" fills
    // both sets but leaves no sixth answer. The empty file runs out at once. In each case the stop
    // message is the last line written.
    for (const char* answers : {"Y\nY\nN\n", "1\n1\n", ""}) {
        const auto r = runDialogue(answers);
        EXPECT_EQ(r.stop, ExitCode::OperatorStop) << answers;
        ASSERT_FALSE(r.out.empty());
        EXPECT_EQ(r.out.back(), " ЗАДАЧА СНЯТА ПО КОМАНДЕ ОПЕРАТОРА");
    }
}

TEST(Dialogue, MissingJobFileEndsTheRunWithItsMessage) {
    // The job file is opened before any answer is read, so the run stops with JobFile whatever the
    // answers are.
    const auto r = runDialogue("1\n1\nY\n", false);
    EXPECT_EQ(r.stop, ExitCode::JobFile);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), " ОШИБКА В СПЕЦИФИКАЦИИ ЛИБО ДОСТУПА  К ВНД");
}

}  // namespace
}  // namespace q04::engine
