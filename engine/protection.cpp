// NC0420 (currents for the protection and short-circuit currents) and NC0421 (devices at the
// starts of the outgoing lines).
#include "engine/protection.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/constants.h"
#include "engine/tree.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {

constexpr Real kLoopX2OhmPerM2 = 3.6e-7f;      // (0.0006 ohm/m)^2: phase plus neutral wire
constexpr Real kRatedMargin = 1.1f;            // I1 = 1.1 x (load current + motor surplus)
constexpr Real kSettingMargin = 1.2f;          // I2 = 1.2 x (load current + starting surplus)
constexpr Real kStartFactorStep = 0.2f;        // kf = 0.2 x (production mark + 1)

// Distance from the substation to the section's end node, m: the low half of word 37 (the
// high half holds a motor result).
Real distanceM(const WorkRecord& r) {
    return static_cast<Real>(static_cast<std::uint32_t>(r.integer(word::kDistance)) & 0xFFFFu);
}


// I1, I2 and I0 of the loaded section at position p of a line with production mark `mark`.
void setLoadCurrents(EngineState& s, int p, int mark, WorkRecord& rec) {
    const Network& net = s.net;
    const int k = net.dfsOrder(p);
    const Real kf = kStartFactorStep * static_cast<Real>(mark + 1);
    const Real loadA = net.sectionMaxLoad(k) * kAmperePerKva / static_cast<Real>(net.attr(k, Attr::PhaseCount));

    // The largest surpluses of a starting motor over its running current in the subtree.
    Real ratedSurplusA = 0;
    std::int32_t settingSurplusA = 0;
    const int end = subtreeEnd(net, p);
    for (int j = p; j < end; ++j) {
        const int m = net.dfsOrder(j);
        const int run = net.motorRunCurrent(m), start = net.motorStartCurrent(m);
        if (run == 0 || run == 1) continue;
        ratedSurplusA = std::max(ratedSurplusA, static_cast<Real>(start) * kf - static_cast<Real>(run));
        settingSurplusA = std::max(settingSurplusA, start - run);
    }
    rec.setReal(word::kProtCurrent, (ratedSurplusA + loadA) * kRatedMargin);
    rec.setReal(word::kSettingCurrent, (static_cast<Real>(settingSurplusA) + loadA) * kSettingMargin);
    const Real neutralA = mark == 0 ? loadA * 0.5f : (mark == 1 ? 0.0f : loadA);
    rec.setReal(word::kNeutralCurrent, neutralA);
}

// Loop resistance from the busbar to the end of the loaded section k, ohm.
Real loopResistance(const EngineState& s, int k, const WorkRecord& parent) {
    const Network& net = s.net;
    const Real r0 = r0Of(s, net.attr(k, Attr::PhaseSection), net.attr(k, Attr::PhaseMarkKept)) +
                    r0Of(s, net.attr(k, Attr::NeutralSection), net.attr(k, Attr::NeutralMark));
    return r0 * static_cast<Real>(net.sectionLength(k)) * kKmPerMetre + parent.real(word::kLoopR);
}

struct Feeder {
    Device device;
    Real ratedA = 0;
};

struct Line {
    int head = 0;       // section
    Real currentA = 0;  // I1 of the head
    int feeder = 0;     // index of the assigned feeder
};

// Feeders of equal rated current that follow one another; balance = lines - feeders.
struct Group {
    int feeder = 0;  // the feeder that opened the group
    Real ratedA = 0;
    int balance = 0;
};

std::vector<Feeder> schemeFeeders(const EngineState& s) {
    std::vector<Feeder> feeders;
    const auto& pairs = s.prot.schemeFeeder;
    for (int f = 0; f < s.design.schemeFeederCount; ++f) {
        const int d = s.design.schemeFirstPair - 1 + f;
        if (d < 0 || d >= static_cast<int>(pairs.size())) break;
        const auto [row, release] = pairs[static_cast<size_t>(d)];
        const Real ratedA = release >= 1 && release <= kMaxReleases ? s.dir1.releaseInom(release) : 0;
        feeders.push_back({{row, release}, ratedA});
    }
    return feeders;
}

std::vector<Group> feederGroups(const std::vector<Feeder>& feeders, const std::vector<Line>& lines) {
    std::vector<Group> groups;
    for (int f = 0; f < static_cast<int>(feeders.size()); ++f) {
        const Real ratedA = feeders[static_cast<size_t>(f)].ratedA;
        if (!groups.empty() && ratedA == groups.back().ratedA) {
            --groups.back().balance;
            continue;
        }
        const auto served = std::count_if(lines.begin(), lines.end(), [&](const Line& l) {
            return feeders[static_cast<size_t>(l.feeder)].ratedA == ratedA;
        });
        groups.push_back({f, ratedA, static_cast<int>(served) - 1});
    }
    return groups;
}

// Moves m lines up from the surplus value towards group g: the lines above the last one of
// the surplus value shift by m places, the top m take g's feeder.
void moveUp(std::vector<Line>& lines, const std::vector<Feeder>& feeders, int m, Real surplusA, const Group& g) {
    auto rated = [&](int j) { return feeders[static_cast<size_t>(lines[static_cast<size_t>(j)].feeder)].ratedA; };
    int top = static_cast<int>(lines.size()) - 1;
    while (top >= 0 && !(rated(top) < g.ratedA)) --top;
    int i = top;
    while (i >= 0 && rated(i) != surplusA) --i;
    if (i < 0) return;
    for (int j = std::max(0, i - m + 1); j <= top; ++j)
        lines[static_cast<size_t>(j)].feeder = j <= top - m ? lines[static_cast<size_t>(j + m)].feeder : g.feeder;
}

// One move from a surplus group to a later group short of lines; false when none is left.
bool balanceOnce(std::vector<Line>& lines, const std::vector<Feeder>& feeders, std::vector<Group>& groups) {
    Group* surplus = nullptr;
    for (Group& g : groups) {
        if (g.balance > 0) surplus = &g;
        if (g.balance >= 0 || surplus == nullptr) continue;
        const int m = std::min(-g.balance, surplus->balance);
        g.balance += m;
        surplus->balance -= m;
        moveUp(lines, feeders, m, surplus->ratedA, g);
        return true;
    }
    return false;
}

void devicesByScheme(EngineState& s) {
    const Network& net = s.net;
    const std::vector<Feeder> feeders = schemeFeeders(s);
    if (feeders.empty()) return;
    std::vector<Line> lines;
    for (int p = 2; p <= net.sectionCount; ++p) {
        if (!isLineHead(net, p)) continue;
        const int k = net.dfsOrder(p);
        lines.push_back({k, s.record(k).real(word::kProtCurrent), 0});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.currentA < b.currentA; });

    const int last = static_cast<int>(feeders.size()) - 1;
    for (Line& l : lines) {
        l.feeder = last;
        for (int f = 0; f <= last; ++f) {
            if (feeders[static_cast<size_t>(f)].ratedA >= l.currentA) {
                l.feeder = f;
                break;
            }
        }
    }
    std::vector<Group> groups = feederGroups(feeders, lines);
    while (balanceOnce(lines, feeders, groups)) {
    }
    for (const Line& l : lines) setDevice(s.record(l.head), feeders[static_cast<size_t>(l.feeder)].device);
}

// The first flagged pair of the line-start rows that carries I1 and breaks imaxA; the last
// pair tried when none does.
void devicesByCurrent(EngineState& s) {
    const Network& net = s.net;
    const ProtectionDirectory& prot = s.prot;
    const WorkRecord& bus = s.record(1);
    const Real imaxA = std::max(kThreePhaseFactor * bus.real(word::kShortCircuit2), bus.real(word::kShortCircuit1));
    const int firstRow = std::max(1, static_cast<int>(prot.protConst(ProtConst::LineStartFirst)));
    const int lastRow = std::min(kMaxProtRows, static_cast<int>(prot.protConst(ProtConst::LineStartLast)));
    for (int p = 2; p <= net.sectionCount; ++p) {
        if (!isLineHead(net, p)) continue;
        WorkRecord& rec = s.record(net.dfsOrder(p));
        const Real i1A = rec.real(word::kProtCurrent);
        Device d = deviceOf(rec);
        bool taken = false;
        for (int r = firstRow; r <= lastRow && !taken; ++r) {
            if ((prot.protRow(r, 8) & 1) == 0) continue;
            d.row = r;
            const int lastRelease = std::min<int>(kMaxReleases, prot.protRow(r, 7));
            for (int e = std::max<int>(1, prot.protRow(r, 6)); e <= lastRelease && !taken; ++e) {
                d.release = e;
                taken = s.dir1.releaseInom(e) >= i1A && static_cast<Real>(s.dir1.releaseIbreakA(e)) >= imaxA;
            }
        }
        if (d.row == 0 && d.release == 0) {
            s.run.jobError(JobError::NoLineStartDevice) = 1;
            return;
        }
        setDevice(rec, d);
    }
}

}  // namespace

void NC0420(EngineState& s) {
    if (s.protocol) s.say(" РАСЧЕТ ТОКОВ ДЛЯ ВЫБОРА И ПРОВЕРКИ АППАРАТОВ ЗАЩИТЫ");
    const Network& net = s.net;
    const Real rt = transformerR(s), xt = transformerX(s), zf = transformerZf(s);

    WorkRecord& bus = s.record(1);
    bus.setReal(word::kShortCircuit1, kBusbarSinglePhaseV / zf);
    bus.setReal(word::kShortCircuit2, kHalfLineVoltageV / std::sqrt(rt * rt + xt * xt));

    int line = 0, mark = 0;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const WorkRecord& parent = s.record(net.dfsOrder(net.dfsParent(p)));
        WorkRecord& rec = s.record(k);
        if (isLineHead(net, p)) {
            ++line;
            mark = line <= kMaxLines ? s.job.productionMark(line) : 0;
        }
        const bool loaded = net.sectionMaxLoad(k) != 0;
        if (loaded) setLoadCurrents(s, p, mark, rec);
        const Real lengthM = static_cast<Real>(net.sectionLength(k));
        rec.setReal(word::kCurrentMoment, lengthM * rec.real(word::kProtCurrent) + parent.real(word::kCurrentMoment));
        if (!loaded) continue;

        const Real loopR = loopResistance(s, k, parent);
        rec.setReal(word::kLoopR, loopR);
        const Real d = distanceM(rec);
        const Real loopZ = std::sqrt(loopR * loopR + kLoopX2OhmPerM2 * (d * d));
        rec.setReal(word::kShortCircuit1, kPhaseVoltageV / (loopZ + zf / 3.0f));
        Real ik2 = 0;
        if (net.attr(k, Attr::PhaseCount) > 1) {
            const Real r = rt + rec.real(word::kPhaseR), x = xt + kLineX0PerMetre * d;
            ik2 = kHalfLineVoltageV / std::sqrt(r * r + x * x);
        }
        rec.setReal(word::kShortCircuit2, ik2);
    }
}

void NC0421(EngineState& s) {
    if (s.protocol) s.sayList("ВЫБОР ЗАЩИТ В НАЧАЛЕ ОТХОДЯЩИХ ЛИНИЙ");
    if (s.job.options(JobOption::ByCurrent) == 0)
        devicesByScheme(s);
    else
        devicesByCurrent(s);
}

}  // namespace q04::engine
