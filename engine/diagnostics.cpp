// NC0430: job diagnostics.
#include "engine/diagnostics.h"

#include <cmath>

#include "common/codepage.h"
#include "engine/tree.h"

namespace q04::engine {

namespace {

// Protection defect bits of a section.
constexpr int kBitDevice = 8, kBitBreaking = 16, kBitRelease = 32, kBitCutoff = 64, kBitCoverage = 128;

bool hasBit(const Network& net, int k, int bit) {
    return (static_cast<std::uint8_t>(net.attr(k, Attr::ProtBits)) & bit) != 0;
}

}  // namespace

std::string standardName(int standard) { return standard == 2 ? "401-41  " : "12022-76"; }

int transformerPowerKva(const EngineState& s) {
    const int g = s.job.transformerStandard, i = s.job.transformerIndex;
    return g >= 1 && g <= 2 && i >= 1 && i <= kMaxPowers1 ? s.dir1.transformerPower(g, i) : 0;
}

bool reportAllowed(const RunState& run) {
    for (const int i : {1, 2, 3, 4, 5, 7, 10, 16})
        if (run.jobError(i) != 0) return false;
    return true;
}

void NC0430(EngineState& s) {
    const Network& net = s.net;
    const JobInput& job = s.job;
    auto T = [](std::string_view utf8) { return cp1251(utf8); };
    auto set = [&](int i) { return s.run.jobError(i) != 0; };
    auto power = [&] { return transformerPowerKva(s); };
    // Sections of the tree in depth-first order, line heads or the others, with a defect bit.
    auto forSections = [&](int bit, bool heads, bool others, auto&& write) {
        for (int p = 2; p <= net.sectionCount; ++p) {
            const int k = net.dfsOrder(p);
            const bool head = isLineHead(net, p);
            if (((head && heads) || (!head && others)) && hasBit(net, k, bit)) write(k);
        }
    };

    if (set(1)) s.sayList("СЕТЬ ЗАМКНУТА ЛИБО ИМЕЕТ РАЗРЫВ");
    if (set(2)) s.sayList("НЕКОРРЕКТНОСТЬ В СУЩЕСТВУЮЩИХ ПРОВОДАХ");
    if (set(3)) {
        // Rounded to the nearest integer, halves up.
        // A load beyond any transformer is shown as the field's overflow (stars), never converted
        // out of range.
        const double kva = std::floor(static_cast<double>(net.sectionMaxLoad(1)) + 0.5);
        const auto load = std::fabs(kva) < 1e15 ? static_cast<std::int64_t>(kva) : std::int64_t{1} << 60;
        s.out.write(Record().text(T(" ПО РАСЧЕТНОЙ НАГРУЗКЕ")).i(load, 5).text(T(" КВА НЕ М/Б ВЫБРАН НИ ОДИН ТР-Р")));
    }
    if (set(4))
        s.out.write(Record()
                        .text(T(" В СПРАВОЧНИКЕ ЗАЩИТ НЕТ ТИПОВОЙ СХЕМЫ ДЛЯ ТР-РА МОЩН."))
                        .i(power(), 5)
                        .text(T(" КВА ГОСТ "))
                        .text(standardName(job.transformerStandard)));
    if (set(5))
        s.out.write(Record()
                        .text(T(" В СПРАВ-Е ЗАЩИТ НЕТ НИ ОДНОЙ ТИПОВОЙ СХЕМЫ ДЛЯ ТП МОЩН."))
                        .i(job.header(3), 2)
                        .text("*")
                        .i(power(), 4)
                        .text(T(" КВА ГОСТ "))
                        .text(standardName(job.transformerStandard))
                        .text(T(" НА"))
                        .i(s.design.outgoingLineCount, 3)
                        .text(T(" ОТХОД.ЛИН.")));
    if (set(6)) s.sayList("ПО НАГРЕВУ НЕ М/Б ВЫБРАН НИ ОДИН ПРОВОД");
    if (set(7)) s.say(" В РАЗДЕЛЕ 1 ТАБЛИЦЫ 2 ИСХ.ДАННЫХ НЕТ НИ ОДНОЙ МАРКИ ДЛЯ СЕЧЕНИЯ БОЛЬШЕ ИЛИ РАВНОГО 35 ММ2");
    if (set(8)) s.say(" РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ В ФАЗНЫХ ПРОВОДАХ БОЛЬШЕ ДОПУСТИМЫХ");
    if (set(9)) s.say(" ОТНОС.НАПРЯЖЕНИЕ НА ЗАЖИМАХ ДВИГАТЕЛЯ НИЖЕ МИНИМУМА");
    if (set(10))
        s.say(" В НАБОРЕ ЗАЩИТ В НАЧАЛЕ ОТХОДЯЩИХ ЛИНИЙ СПРАВ-КА НЕТ НИ ОДНОЙ ЗАЩИТЫ,ВЫБИРАЕМОЙ ПРОИЗВОЛЬНО ПО "
              "РАСЧЕТНОМУ ТОКУ ЛИНИИ");
    auto headMessage = [&](int bit, std::string_view before, std::string_view after) {
        forSections(bit, true, false, [&](int k) {
            s.out.write(Record().text(T(before)).i(net.endNode(k), 3).text(T(after)));
        });
    };
    if (set(11)) headMessage(kBitDevice, " НОМИНАЛЬНЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-", " МЕНЬШЕ РАСЧЕТНОГО");
    if (set(12))
        forSections(kBitDevice, false, true, [&](int k) {
            s.out.write(Record()
                            .text(T(" АППАРАТ ЗАЩИТЫ НА УЧАСТКЕ"))
                            .i(net.startNode(k), 4)
                            .text("-")
                            .i(net.endNode(k), 3)
                            .text(T(" НЕ ВЫБРАН")));
        });
    if (set(13))
        headMessage(kBitBreaking, " ПРЕД.ОТКЛЮЧАЕМЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-", " МЕНЬШЕ МАКСИМАЛЬНОГО ТОКА К.З.");
    if (set(14))
        headMessage(kBitRelease, " ТОК СРАБАТЫВАНИЯ ЭЛ.МАГН.РАСЦЕПИТЕЛЯ АППАРАТА НА УЧАСТКЕ 1-", " МЕНЬШЕ ТОКА УСТАВКИ");
    if (set(15)) headMessage(kBitCutoff, " ЭФФЕКТ.ТОК.ОТСЕЧКИ АППАРАТА НА УЧАСТКЕ 1-", " МЕНЬШЕ МИНИМУМА");
    if (set(16)) s.say(" В ИНФОРМАЦИОННОЙ МОДЕЛИ НЕТ МЕСТА ДЛЯ РАЗМЕЩЕНИЯ ДОПОЛНИТЕЛЬНОГО УЧАСТКА");
    if (set(17))
        forSections(kBitCoverage, true, true, [&](int k) {
            s.out.write(Record()
                            .text(T(" АППАРАТ НА УЧАСТКЕ"))
                            .i(net.startNode(k), 4)
                            .text("-")
                            .i(net.endNode(k), 3)
                            .text(T(" НЕ ОБЕСПЕЧИВАЕТ ЕГО ЗАЩИТУ")));
        });
    if (set(18)) s.say(" РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ ОТ ОСВЕТИТЕЛЬНОЙ НАГРУЗКИ БОЛЬШЕ ДОПУСТИМЫХ");
    s.design.lineFlags.fill(0);
}

}  // namespace q04::engine
