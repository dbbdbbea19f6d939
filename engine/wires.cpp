// Shared wire quantities, S001 and S002.
#include "engine/wires.h"

#include <algorithm>
#include <cmath>

#include "engine/tree.h"

namespace q04::engine {

namespace {


bool allowed(const EngineState& s, int i) { return s.design.allowedCost(i, 1) != kNoWire; }

}  // namespace

Real r0Of(const EngineState& s, int sec, int mark) {
    if (sec < 1 || sec > kMaxSizes) return 0;
    if (mark == 0) mark = s.job.wireChoice(sec);
    if (mark < 1 || mark > kMaxMarks) return 0;
    return s.dir1.wireR0(sec, mark);
}

Real phaseFactor(int n) {
    switch (n) {
        case 3: return 1.0f;
        case 2: return 2.25f;
        case 1: return 6.0f;
        default: return 1.0f + 1.25f * static_cast<Real>(2 / (n > 0 ? n : 1)) * std::pow(2.0f, static_cast<Real>(2 - n));
    }
}

std::int32_t designCurrent(Real sKva, int n) {
    return truncToInt(sKva * kAmperePerKva / static_cast<Real>(n));
}

Real reducedCost(const EngineState& s, int k, int n, int i) {
    const Real load = s.net.sectionMaxLoad(k);
    const std::int32_t fixedPart = s.design.allowedCost(i, 1) + s.design.allowedCost(i, 2) * n;
    const Real variable = (0.266f + 0.0033f * load) * phaseFactor(n) * (load * load) * s.job.chosenR0(i) * 0.69f;
    return static_cast<Real>(fixedPart) + variable;
}

Real specificLoss(int n, Real r0, Real sKva, Real cosPhi) {
    return phaseFactor(n) * sKva * (r0 * cosPhi + kLineX0 * std::sqrt(1.0f - cosPhi * cosPhi));
}

Wire S001(EngineState& s, int k) {
    const Network& net = s.net;
    const JobInput& job = s.job;
    const int n = s.dir1.dirConst(DirConst::Sizes);
    Wire w;
    const int phaseSec = net.attr(k, Attr::PhaseSection);
    if (net.attr(k, Attr::ExistingPhases) == 0 || net.attr(k, Attr::ExPhaseSection) < phaseSec) {
        w.sec = phaseSec;
        w.mark = phaseSec >= 1 && phaseSec <= kMaxSizes ? job.wireChoice(phaseSec) : 0;
    } else {
        w.sec = net.attr(k, Attr::ExPhaseSection);
        w.mark = net.attr(k, Attr::ExPhaseMark);
    }
    if (w.sec < 1 || w.sec > n || net.attr(k, Attr::WireRule) < 2) return w;
    const int sec = atLeast35(s, w.sec);
    if (sec == 0) {
        s.run.jobError(JobError::NoMarkFrom35) = 1;
        return w;
    }
    if (sec != w.sec) w = {job.wireChoice(sec), sec};
    return w;
}

int atLeast35(const EngineState& s, int sec) {
    const int n = std::min<int>(s.dir1.dirConst(DirConst::Sizes), kMaxSizes);
    if (sec < 1 || sec > n || s.dir1.nominalSection(sec) >= 35) return sec;
    while (sec <= n && s.dir1.nominalSection(sec) < 35) ++sec;
    int first = sec;
    while (first <= n && s.job.wireChoice(first) == 0) ++first;
    if (first > n) return 0;
    int pick = first;
    while (pick <= n && (s.job.wireChoice(pick) == 0 || !allowed(s, pick))) ++pick;
    return pick <= n ? pick : first;
}

Real lightingLoss(const EngineState& s, int k, int sec, int mark) {
    const WorkRecord& rec = s.record(k);
    const Real pe = rec.real(word::kLightP) + 0.5f * rec.real(word::kOwnLightP);
    const Real qe = rec.real(word::kLightQ) + 0.5f * rec.real(word::kOwnLightQ);
    return kNeutralLossFactor * (pe * r0Of(s, sec, mark) + qe * kLineX0) * static_cast<Real>(s.net.sectionLength(k)) * kKmPerMetre;
}

void markPath(Network& net, int from, int head, int bit, bool on) {
    // Parents lie before their sections; the step bound only guards against broken data.
    for (int t = from, steps = 0; t >= head && t >= 1 && steps < kMaxSections; t = net.dfsParent(t), ++steps) {
        if (on)
            setProtBit(net, net.dfsOrder(t), bit);
        else
            clearProtBit(net, net.dfsOrder(t), bit);
        if (t == head) break;
    }
}

namespace {

// A candidate upgrade: the section at position u gets `phases` phase wires of cross-section
// number `sec`; u = 0 for none.
struct Choice {
    int u = 0;
    int phases = 0;
    int sec = 0;
};

constexpr Real kNoRatio = 1e9f;  // above every cost-to-loss ratio of a real upgrade

// The next cross-section number above i allowed in this pass; 0 when there is none.
int nextAllowed(const EngineState& s, int i) {
    const int n = s.dir1.dirConst(DirConst::Sizes);
    for (int j = i + 1; j <= n; ++j)
        if (allowed(s, j)) return j;
    return 0;
}

// The upgrades of the section at position t, as (offered, phases, cross-section): the parent's
// phase count, the parent's phases and the next cross-section, or the next cross-section alone.
std::array<std::array<int, 3>, 3> candidatesAt(const EngineState& s, int t) {
    const Network& net = s.net;
    const int k = net.dfsOrder(t);
    const int q = net.dfsOrder(net.dfsParent(t));
    const int na = net.attr(k, Attr::PhaseCount), ia = net.attr(k, Attr::PhaseSection);
    const int nq = net.attr(q, Attr::PhaseCount), iq = net.attr(q, Attr::PhaseSection);
    const int iPlus = nextAllowed(s, ia);
    const bool loaded = net.sectionMaxLoad(k) > kSmallLoadKva;
    return {{
        {loaded && na != nq, nq, ia},                               // the parent's phases
        {loaded && na != nq && ia != iq && iPlus != 0, nq, iPlus},  // both
        {ia != iq && iPlus != 0, na, iPlus},                        // the next cross-section
    }};
}

// The upgrade with the smallest ratio of added cost to removed loss (in season-period m) on the
// path from position p up to the line head, the head itself excepted; `head` is left at the
// position where the walk stopped (the line head, or below 2 for a broken path).
Choice cheapestOnPath(const EngineState& s, int p, int m, int& head) {
    const Network& net = s.net;
    Real best = kNoRatio;
    Choice choice;
    int t = p;
    for (; t >= 2 && net.dfsParent(t) != 1; t = net.dfsParent(t)) {
        const int k = net.dfsOrder(t);
        const int q = net.dfsOrder(net.dfsParent(t));
        const int na = net.attr(k, Attr::PhaseCount), ia = net.attr(k, Attr::PhaseSection);
        if (net.sectionMaxLoad(k) == 0 || (na == net.attr(q, Attr::PhaseCount) && ia == net.attr(q, Attr::PhaseSection)) ||
            ia < 1)
            continue;
        const WorkRecord& rec = s.record(k);
        const Real sm = rec.real(2 * m - 1), cosm = rec.real(2 * m);
        const Real za = reducedCost(s, k, na, ia);
        const Real ua = specificLoss(na, r0Of(s, ia, s.job.wireChoice(ia)), sm, cosm);
        for (const auto& [use, nb, ib] : candidatesAt(s, t)) {
            if (!use) continue;
            const Real zb = reducedCost(s, k, nb, ib);
            const Real ub = specificLoss(nb, r0Of(s, ib, s.job.wireChoice(ib)), sm, cosm);
            if (ua == ub) continue;  // removes no loss: no ratio to compare
            const Real ratio = (zb - za) / (ua - ub);
            if (ratio < best) {
                best = ratio;
                choice = {t, nb, ib};
            }
        }
    }
    head = t;
    return choice;
}

// The line head's next allowed cross-section, when the path below it offers nothing.
Choice lineHeadUpgrade(const EngineState& s, int head) {
    if (head < 2) return {};
    const int k = s.net.dfsOrder(head);
    const int i = nextAllowed(s, s.net.attr(k, Attr::PhaseSection));
    return i != 0 ? Choice{head, s.net.attr(k, Attr::PhaseCount), i} : Choice{};
}

// Applies the upgrade to its section and measures the loss and resistance it removes.
Upgrade applyChoice(EngineState& s, const Choice& c) {
    Network& net = s.net;
    Upgrade up;
    up.u = c.u;
    const int k = net.dfsOrder(c.u);
    const WorkRecord& rec = s.record(k);
    const Real before = r0Of(s, S001(s, k));
    const int oldPhases = net.attr(k, Attr::PhaseCount);
    for (int j = 1; j <= 8; ++j)
        up.dU[static_cast<size_t>(j - 1)] = specificLoss(oldPhases, before, rec.real(2 * j - 1), rec.real(2 * j));
    net.attr(k, Attr::PhaseCount) = static_cast<std::int8_t>(c.phases);
    net.attr(k, Attr::PhaseSection) = static_cast<std::int8_t>(c.sec);
    const Real after = r0Of(s, S001(s, k));
    const Real length = static_cast<Real>(net.sectionLength(k));
    up.dR = (before - after) * length * kKmPerMetre;
    for (int j = 1; j <= 8; ++j) {
        Real& du = up.dU[static_cast<size_t>(j - 1)];
        du = (du - specificLoss(c.phases, after, rec.real(2 * j - 1), rec.real(2 * j))) * length * kLossFactor;
    }
    return up;
}

}  // namespace

Upgrade S002(EngineState& s, int p, int J, int K) {
    const int m = 2 * (J - 1) + K;
    int head = 0;
    Choice choice = cheapestOnPath(s, p, m, head);
    if (choice.u == 0) choice = lineHeadUpgrade(s, head);
    if (choice.u == 0) {
        for (int r = p; r >= 1; r = s.net.dfsParent(r)) setProtBit(s.net, s.net.dfsOrder(r), protbit::kPathExhausted);
        return {};
    }
    return applyChoice(s, choice);
}

void applyUpgrade(EngineState& s, const Upgrade& up, bool resistance) {
    if (up.u < 2) return;
    const int end = subtreeEnd(s.net, up.u);
    for (int r = up.u; r < end; ++r) {
        WorkRecord& rec = s.record(s.net.dfsOrder(r));
        for (int j = 1; j <= 8; ++j)
            rec.setReal(word::kLossFirst + j - 1, rec.real(word::kLossFirst + j - 1) - up.dU[static_cast<size_t>(j - 1)]);
        if (resistance) rec.setReal(word::kPhaseR, rec.real(word::kPhaseR) - up.dR);
    }
}

int impedanceTable(const EngineState& s) {
    return s.job.transformerStandard == 2 ? 3 : s.job.header(JobHeader::WindingConnection) + s.job.transformerStandard;
}

Real transformerR(const EngineState& s) {
    const int i = s.job.transformerIndex;
    return i >= 1 && i <= kMaxPowers1 ? s.dir1.transformerZ(impedanceTable(s))(1, i) : 0;
}

Real transformerX(const EngineState& s) {
    const int i = s.job.transformerIndex;
    return i >= 1 && i <= kMaxPowers1 ? s.dir1.transformerZ(impedanceTable(s))(2, i) : 0;
}

Real transformerZf(const EngineState& s) {
    const int i = s.job.transformerIndex;
    return i >= 1 && i <= kMaxPowers1 ? s.dir1.transformerZ(impedanceTable(s))(3, i) : 0;
}

}  // namespace q04::engine
