// NC0430: job diagnostics.
#include "engine/diagnostics.h"

#include <cmath>

#include "common/codepage.h"
#include "common/engine_rules.h"
#include "common/engine_texts.h"
#include "engine/tree.h"

namespace q04::engine {

namespace {

namespace text = enginetext;

// How the record of a diagnostic begins; `more` follows it directly. UTF-8.
std::string lead(JobError e, std::string_view more = {}) {
    return std::string(text::kDiagnosticLeads.at(static_cast<std::size_t>(e))) + std::string(more);
}

// How the record of a diagnostic ends. UTF-8.
std::string_view tail(JobError e) { return text::kDiagnosticTails.at(static_cast<std::size_t>(e)); }

bool hasBit(const Network& net, int k, int bit) {
    return (static_cast<std::uint8_t>(net.attr(k, Attr::ProtBits)) & bit) != 0;
}

// Calls write(k) for the sections with `bit` in depth-first order: line heads, the others or both.
template <typename Write>
void forDefects(const Network& net, int bit, bool heads, bool others, Write&& write) {
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const bool head = isLineHead(net, p);
        if (((head && heads) || (!head && others)) && hasBit(net, k, bit)) write(k);
    }
}

// One record per line head with `bit`: `before` (ending in "1-"), its end node, `after` (UTF-8).
void writeHeadDefects(EngineState& s, int bit, std::string_view before, std::string_view after) {
    forDefects(s.net, bit, true, false,
               [&](int k) { s.out.write(Record().text(cp1251(before)).i(s.net.endNode(k), 3).text(cp1251(after))); });
}

// One record per section with `bit` (the line heads too with `heads`): `before`, its start and
// end node, `after` (UTF-8).
void writeSectionDefects(EngineState& s, int bit, bool heads, std::string_view before, std::string_view after) {
    forDefects(s.net, bit, heads, true, [&](int k) {
        s.out.write(Record()
                        .text(cp1251(before))
                        .i(s.net.startNode(k), 4)
                        .text("-")
                        .i(s.net.endNode(k), 3)
                        .text(cp1251(after)));
    });
}

void writeNoTransformer(EngineState& s) {
    // Rounded to the nearest integer, halves up. A load beyond any transformer is shown as the
    // field's overflow (stars), never converted out of range.
    const double kva = std::floor(static_cast<double>(s.net.sectionMaxLoad(1)) + 0.5);
    const auto load = std::fabs(kva) < 1e15 ? static_cast<std::int64_t>(kva) : std::int64_t{1} << 60;
    s.out.write(Record().text(cp1251(lead(JobError::NoTransformer))).i(load, 5).text(cp1251(tail(JobError::NoTransformer))));
}

void writeNoSchemeForPower(EngineState& s) {
    s.out.write(Record()
                    .text(cp1251(lead(JobError::NoSchemeForPower)))
                    .i(transformerPowerKva(s), 5)
                    .text(cp1251(text::kPowerStandard))
                    .text(standardName(s.job.transformerStandard)));
}

void writeNoSchemeForSubstation(EngineState& s) {
    s.out.write(Record()
                    .text(cp1251(lead(JobError::NoSchemeForSubstation)))
                    .i(s.job.header(JobHeader::TransformerCount), 2)
                    .text("*")
                    .i(transformerPowerKva(s), 4)
                    .text(cp1251(text::kPowerStandard))
                    .text(standardName(s.job.transformerStandard))
                    .text(cp1251(" НА"))
                    .i(s.design.outgoingLineCount, 3)
                    .text(cp1251(tail(JobError::NoSchemeForSubstation))));
}

}  // namespace

std::string standardName(int standard) { return standard == 2 ? "401-41  " : "12022-76"; }

int transformerPowerKva(const EngineState& s) {
    const int g = s.job.transformerStandard, i = s.job.transformerIndex;
    return g >= 1 && g <= 2 && i >= 1 && i <= kMaxPowers1 ? s.dir1.transformerPower(g, i) : 0;
}

bool reportAllowed(const RunState& run) {
    for (const int code : enginerule::kBlockingDiagnostics)
        if (run.jobError.at(code) != 0) return false;
    return true;
}

void NC0430(EngineState& s) {
    auto set = [&](JobError e) { return s.run.jobError(e) != 0; };
    using namespace protbit;

    if (set(JobError::NetworkBroken)) s.say(lead(JobError::NetworkBroken));
    if (set(JobError::ExistingWires)) s.say(lead(JobError::ExistingWires));
    if (set(JobError::NoTransformer)) writeNoTransformer(s);
    if (set(JobError::NoSchemeForPower)) writeNoSchemeForPower(s);
    if (set(JobError::NoSchemeForSubstation)) writeNoSchemeForSubstation(s);
    if (set(JobError::NoWireByHeating)) s.say(lead(JobError::NoWireByHeating));
    if (set(JobError::NoMarkFrom35)) s.say(lead(JobError::NoMarkFrom35, tail(JobError::NoMarkFrom35)));
    if (set(JobError::PhaseLoss)) s.say(lead(JobError::PhaseLoss, tail(JobError::PhaseLoss)));
    if (set(JobError::MotorVoltage)) s.say(lead(JobError::MotorVoltage));
    if (set(JobError::NoLineStartDevice))
        s.say(lead(JobError::NoLineStartDevice, tail(JobError::NoLineStartDevice)));
    if (set(JobError::LineDeviceRating))
        writeHeadDefects(s, kRatingLow, lead(JobError::LineDeviceRating), tail(JobError::LineDeviceRating));
    if (set(JobError::DeviceNotChosen))
        writeSectionDefects(s, kRatingLow, false, lead(JobError::DeviceNotChosen), tail(JobError::DeviceNotChosen));
    if (set(JobError::BreakingCurrent))
        writeHeadDefects(s, kBreakingLow, lead(JobError::BreakingCurrent), tail(JobError::BreakingCurrent));
    if (set(JobError::ReleaseCurrent))
        writeHeadDefects(s, kReleaseLow, lead(JobError::ReleaseCurrent), tail(JobError::ReleaseCurrent));
    if (set(JobError::CutoffCurrent)) writeHeadDefects(s, kCutoffLow, lead(JobError::CutoffCurrent), tail(JobError::CutoffCurrent));
    if (set(JobError::NoRoomForSection)) s.say(lead(JobError::NoRoomForSection, tail(JobError::NoRoomForSection)));
    if (set(JobError::DeviceCoverage))
        writeSectionDefects(s, kUnprotected, true, lead(JobError::DeviceCoverage), tail(JobError::DeviceCoverage));
    if (set(JobError::LightingLoss)) s.say(lead(JobError::LightingLoss, tail(JobError::LightingLoss)));
    s.design.lineFlags.fill(0);
}

}  // namespace q04::engine
