/*
 * Checks NC0430 and reportAllowed against a table with one entry per job error. Each entry holds
 * the exact records NC0430 writes on the flagged job when only that error is set, and whether the
 * result report is still allowed. diagnosticsOf sets the chosen flags on a fresh flagged job in a
 * work directory, runs NC0430 and reads the output back as lines. One test runs each flag alone;
 * the other sets every flag in reverse order and still expects the records in table order.
 */
#include "engine/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/flagged_job.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

// The records NC0430 writes for the job errors `errors` of the flagged job, as UTF-8 lines.
std::vector<std::string> diagnosticsOf(const std::vector<int>& errors) {
    testing::WorkDir dir(false);
    auto s = testing::flaggedJob(dir);
    for (const int i : errors) s->run.jobError.at(i) = 1;
    NC0430(*s);
    // The output is closed before the lines are read back, so everything NC0430 wrote is in the
    // file.
    s->out.close();
    return dir.outputLines();
}

struct Diagnostic {
    int error;
    std::vector<std::string> records;
    // Mirrors reportAllowed for a run where this error is the only flag set.
    bool report;  // the result report follows
};

// Every diagnostic, its records word for word and whether the report is still written.
const std::vector<Diagnostic> kDiagnostics = {
    {1, {" СЕТЬ ЗАМКНУТА ЛИБО ИМЕЕТ РАЗРЫВ"}, false},
    {2, {" НЕКОРРЕКТНОСТЬ В СУЩЕСТВУЮЩИХ ПРОВОДАХ"}, false},
    {3, {" ПО РАСЧЕТНОЙ НАГРУЗКЕ   11 КВА НЕ М/Б ВЫБРАН НИ ОДИН ТР-Р"}, false},
    {4, {" В СПРАВОЧНИКЕ ЗАЩИТ НЕТ ТИПОВОЙ СХЕМЫ ДЛЯ ТР-РА МОЩН.  160 КВА ГОСТ 12022-76"}, false},
    {5, {" В СПРАВ-Е ЗАЩИТ НЕТ НИ ОДНОЙ ТИПОВОЙ СХЕМЫ ДЛЯ ТП МОЩН. 2* 160 КВА ГОСТ 12022-76 НА  3 ОТХОД.ЛИН."}, false},
    {6, {" ПО НАГРЕВУ НЕ М/Б ВЫБРАН НИ ОДИН ПРОВОД"}, true},
    {7, {" В РАЗДЕЛЕ 1 ТАБЛИЦЫ 2 ИСХ.ДАННЫХ НЕТ НИ ОДНОЙ МАРКИ ДЛЯ СЕЧЕНИЯ БОЛЬШЕ ИЛИ РАВНОГО 35 ММ2"}, false},
    {8, {" РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ В ФАЗНЫХ ПРОВОДАХ БОЛЬШЕ ДОПУСТИМЫХ"}, true},
    {9, {" ОТНОС.НАПРЯЖЕНИЕ НА ЗАЖИМАХ ДВИГАТЕЛЯ НИЖЕ МИНИМУМА"}, true},
    {10,
     {" В НАБОРЕ ЗАЩИТ В НАЧАЛЕ ОТХОДЯЩИХ ЛИНИЙ СПРАВ-КА НЕТ НИ ОДНОЙ ЗАЩИТЫ,ВЫБИРАЕМОЙ ПРОИЗВОЛЬНО ПО РАСЧЕТНОМУ "
      "ТОКУ ЛИНИИ"},
     false},
    {11, {" НОМИНАЛЬНЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-  5 МЕНЬШЕ РАСЧЕТНОГО"}, true},
    {12, {" АППАРАТ ЗАЩИТЫ НА УЧАСТКЕ   5-  7 НЕ ВЫБРАН"}, true},
    {13, {" ПРЕД.ОТКЛЮЧАЕМЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-  5 МЕНЬШЕ МАКСИМАЛЬНОГО ТОКА К.З."}, true},
    {14, {" ТОК СРАБАТЫВАНИЯ ЭЛ.МАГН.РАСЦЕПИТЕЛЯ АППАРАТА НА УЧАСТКЕ 1-  5 МЕНЬШЕ ТОКА УСТАВКИ"}, true},
    {15, {" ЭФФЕКТ.ТОК.ОТСЕЧКИ АППАРАТА НА УЧАСТКЕ 1-  5 МЕНЬШЕ МИНИМУМА"}, true},
    {16, {" В ИНФОРМАЦИОННОЙ МОДЕЛИ НЕТ МЕСТА ДЛЯ РАЗМЕЩЕНИЯ ДОПОЛНИТЕЛЬНОГО УЧАСТКА"}, false},
    {17,
     {" АППАРАТ НА УЧАСТКЕ   1-  5 НЕ ОБЕСПЕЧИВАЕТ ЕГО ЗАЩИТУ", " АППАРАТ НА УЧАСТКЕ   5-  7 НЕ ОБЕСПЕЧИВАЕТ ЕГО ЗАЩИТУ"},
     true},
    {18, {" РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ ОТ ОСВЕТИТЕЛЬНОЙ НАГРУЗКИ БОЛЬШЕ ДОПУСТИМЫХ"}, true},
};

TEST(Diagnostics, EachFlagWritesItsMessagesAndDecidesTheReport) {
    // The table must hold exactly kJobErrors entries, so adding a job error without a table entry
    // fails here before any message is compared.
    ASSERT_EQ(static_cast<int>(kDiagnostics.size()), kJobErrors);
    for (const Diagnostic& d : kDiagnostics) {
        SCOPED_TRACE("JobError " + std::to_string(d.error));
        EXPECT_EQ(diagnosticsOf({d.error}), d.records);
        // A fresh RunState for each entry, so reportAllowed sees only this one flag.
        RunState run;
        run.jobError.at(d.error) = 1;
        EXPECT_EQ(reportAllowed(run), d.report);
    }
    // With no flag set, no blocking code is found and the report is allowed.
    EXPECT_TRUE(reportAllowed(RunState{}));
}

TEST(Diagnostics, SeveralFlagsWriteTheirMessagesInFlagOrder) {
    std::vector<int> all;
    std::vector<std::string> expected;
    for (const Diagnostic& d : kDiagnostics) {
        all.push_back(d.error);
        expected.insert(expected.end(), d.records.begin(), d.records.end());
    }
    // Flags set from the last error down to the first must still give the records in ascending
    // flag order, because NC0430 checks the flags in a fixed sequence rather than in the order
    // they were set.
    std::vector<int> backwards(all.rbegin(), all.rend());
    EXPECT_EQ(diagnosticsOf(backwards), expected);
}

}  // namespace
}  // namespace q04::engine
