// NC0400: the run dialogue. The first five answers are fixed; only the job lists and the
// sixth answer line come from the answers file.
#include "engine/dialogue.h"

#include "common/fields.h"

namespace q04::engine {

namespace {

constexpr const char* kJobFileName = "untitled1.txt";

void askFixed(EngineState& s, std::string_view question, std::string_view answer) {
    s.say(question);
    s.sayList(answer);
}

const std::string& nextAnswer(EngineState& s) {
    const std::string* line = s.answers.next();
    if (!line) {
        s.sayList("ЗАДАЧА СНЯТА ПО КОМАНДЕ ОПЕРАТОРА");
        s.stop(ExitCode::OperatorStop);
    }
    return *line;
}

// Reads job lists until one converts and holds no negative number; returns its set.
std::uint16_t readJobSet(EngineState& s) {
    while (true) {
        s.say("$УКАЖИТЕ НОМЕРА ЗАДАНИЙ: ");
        const auto list = parseJobList(nextAnswer(s));
        if (!list) continue;
        Record echo;
        bool negative = false;
        std::uint16_t set = 0;
        for (const std::int32_t n : *list) {
            echo.i(n, 8);
            if (n < 0) negative = true;
            if (n >= 1 && n <= 16) set = static_cast<std::uint16_t>(set | (1u << (n - 1)));
        }
        s.out.write(echo);
        if (!negative) return set;
    }
}

}  // namespace

std::optional<std::array<std::int32_t, 16>> parseJobList(std::string_view line) {
    std::array<std::int32_t, 16> list{};
    FieldCursor cursor(line, 8);
    for (auto& n : list) {
        const auto v = parseIntField(cursor.next(), INT32_MIN, INT32_MAX);
        if (!v) return std::nullopt;
        n = static_cast<std::int32_t>(*v);
    }
    return list;
}

void NC0400(EngineState& s) {
    askFixed(s, "$ЖЕЛАЕТЕ ВВОД ДАННЫХ С КЛАВИАТУРЫ ? [Y/N D:N] ", "N");
    s.say(" УКАЖИТЕ СПЕЦИФИКАЦИЮ ВНД");
    s.say("$NC04> ");
    s.out.write(Record().text(" ").padded(kJobFileName, 30));
    if (!s.jobFile.open(s.path(kJobFileName))) {  // read as the jobs go: memory stays flat
        // The name is fixed, so asking again cannot help: the run ends here.
        s.sayList("ОШИБКА В СПЕЦИФИКАЦИИ ЛИБО ДОСТУПА  К ВНД");
        s.stop(ExitCode::JobFile);
    }
    askFixed(s, "$ЖЕЛАЕТЕ ВЫБОРОЧНОЕ ВЫПОЛНЕНИЕ ЗАДАНИЙ ? [Y/N D:N] ", "N");
    askFixed(s, "$ЖЕЛАЕТЕ ПРОТОКОЛ ? [Y/N D:N] ", "N");
    s.protocol = false;
    askFixed(s, "$ЖЕЛАЕТЕ ВЫБОР ЗАЩИТЫ ПОД ВАШИМ КОНТРОЛЕМ ? [Y/N D:N] ", "Y");
    s.run.protectionControlJobs = readJobSet(s);
    askFixed(s, "$ЖЕЛАЕТЕ РАСШИРЕННУЮ ПЕЧАТЬ РЕЗ-ТОВ РАСЧЕТА ? [Y/N D:N] ", "Y");
    s.run.extendedPrintJobs = readJobSet(s);
    s.say(" ЖЕЛАЕТЕ ВЫВОД НА ЭКРАН ТАБЛИЦЫ ВЫБРАННЫХ ЗАЩИТ В СЛУЧАЕ");
    s.say("$НЕСООТ-ВИЯ ИХ ПАРАМЕТРОВ РАСЧЕТНЫМ ПАР-РАМ СЕТИ ? [Y/N D:N] ");
    nextAnswer(s);  // its content is not used
    s.sayList("Y");
    s.run.showProtectionTable = true;
}

}  // namespace q04::engine
