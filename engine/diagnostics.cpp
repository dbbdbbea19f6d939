// NC0430: job diagnostics.
#include "engine/diagnostics.h"

#include <cmath>

#include "common/codepage.h"
#include "common/engine_texts.h"
#include "engine/tree.h"

namespace q04::engine {

namespace {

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
    for (const JobError e : {JobError::NetworkBroken, JobError::ExistingWires, JobError::NoTransformer,
                             JobError::NoSchemeForPower, JobError::NoSchemeForSubstation, JobError::NoMarkFrom35,
                             JobError::NoLineStartDevice, JobError::NoRoomForSection})
        if (run.jobError(e) != 0) return false;
    return true;
}

void NC0430(EngineState& s) {
    namespace text = enginetext;
    const Network& net = s.net;
    const JobInput& job = s.job;
    auto T = [](std::string_view utf8) { return cp1251(utf8); };
    // A text of its own record, after one blank; `more` follows it directly.
    auto lead = [](std::string_view utf8, std::string_view more = {}) {
        return " " + std::string(utf8) + std::string(more);
    };
    auto set = [&](JobError e) { return s.run.jobError(e) != 0; };
    auto power = [&] { return transformerPowerKva(s); };
    // Sections of the tree in depth-first order, line heads or the others, with a defect bit.
    auto forSections = [&](int bit, bool heads, bool others, auto&& write) {
        for (int p = 2; p <= net.sectionCount; ++p) {
            const int k = net.dfsOrder(p);
            const bool head = isLineHead(net, p);
            if (((head && heads) || (!head && others)) && hasBit(net, k, bit)) write(k);
        }
    };

    if (set(JobError::NetworkBroken)) s.sayList(text::kNetworkBroken);
    if (set(JobError::ExistingWires)) s.sayList(text::kExistingWires);
    if (set(JobError::NoTransformer)) {
        // Rounded to the nearest integer, halves up.
        const auto load = static_cast<std::int64_t>(std::floor(static_cast<double>(net.sectionMaxLoad(1)) + 0.5));
        s.out.write(Record().text(T(lead(text::kNoTransformer))).i(load, 5).text(T(" КВА НЕ М/Б ВЫБРАН НИ ОДИН ТР-Р")));
    }
    if (set(JobError::NoSchemeForPower))
        s.out.write(Record()
                        .text(T(lead(text::kNoSchemeForPower)))
                        .i(power(), 5)
                        .text(T(" КВА ГОСТ "))
                        .text(standardName(job.transformerStandard)));
    if (set(JobError::NoSchemeForSubstation))
        s.out.write(Record()
                        .text(T(lead(text::kNoSchemeForSubstation)))
                        .i(job.header(JobHeader::TransformerCount), 2)
                        .text("*")
                        .i(power(), 4)
                        .text(T(" КВА ГОСТ "))
                        .text(standardName(job.transformerStandard))
                        .text(T(" НА"))
                        .i(s.design.outgoingLineCount, 3)
                        .text(T(" ОТХОД.ЛИН.")));
    if (set(JobError::NoWireByHeating)) s.sayList(text::kNoWireByHeating);
    if (set(JobError::NoMarkFrom35)) s.say(lead(text::kNoMarkFrom35, " СЕЧЕНИЯ БОЛЬШЕ ИЛИ РАВНОГО 35 ММ2"));
    if (set(JobError::PhaseLoss)) s.say(lead(text::kPhaseLoss, " ДОПУСТИМЫХ"));
    if (set(JobError::MotorVoltage)) s.say(lead(text::kMotorVoltage));
    if (set(JobError::NoLineStartDevice))
        s.say(lead(text::kNoLineStartDevice, " ОДНОЙ ЗАЩИТЫ,ВЫБИРАЕМОЙ ПРОИЗВОЛЬНО ПО РАСЧЕТНОМУ ТОКУ ЛИНИИ"));
    auto headMessage = [&](int bit, std::string_view before, std::string_view after) {
        forSections(bit, true, false, [&](int k) {
            s.out.write(Record().text(T(before)).i(net.endNode(k), 3).text(T(after)));
        });
    };
    if (set(JobError::LineDeviceRating)) headMessage(protbit::kRatingLow, lead(text::kLineDeviceRating, " НА УЧАСТКЕ 1-"), " МЕНЬШЕ РАСЧЕТНОГО");
    if (set(JobError::DeviceNotChosen))
        forSections(protbit::kRatingLow, false, true, [&](int k) {
            s.out.write(Record()
                            .text(T(lead(text::kDeviceNotChosen)))
                            .i(net.startNode(k), 4)
                            .text("-")
                            .i(net.endNode(k), 3)
                            .text(T(" НЕ ВЫБРАН")));
        });
    if (set(JobError::BreakingCurrent))
        headMessage(protbit::kBreakingLow, lead(text::kBreakingCurrent), " МЕНЬШЕ МАКСИМАЛЬНОГО ТОКА К.З.");
    if (set(JobError::ReleaseCurrent))
        headMessage(protbit::kReleaseLow, lead(text::kReleaseCurrent, " 1-"), " МЕНЬШЕ ТОКА УСТАВКИ");
    if (set(JobError::CutoffCurrent)) headMessage(protbit::kCutoffLow, lead(text::kCutoffCurrent), " МЕНЬШЕ МИНИМУМА");
    if (set(JobError::NoRoomForSection)) s.say(lead(text::kNoRoomForSection, " ДОПОЛНИТЕЛЬНОГО УЧАСТКА"));
    if (set(JobError::DeviceCoverage))
        forSections(protbit::kUnprotected, true, true, [&](int k) {
            s.out.write(Record()
                            .text(T(" АППАРАТ НА УЧАСТКЕ"))
                            .i(net.startNode(k), 4)
                            .text("-")
                            .i(net.endNode(k), 3)
                            .text(T(lead(text::kDeviceCoverage))));
        });
    if (set(JobError::LightingLoss)) s.say(lead(text::kLightingLoss, " БОЛЬШЕ ДОПУСТИМЫХ"));
    s.design.lineFlags.fill(0);
}

}  // namespace q04::engine
