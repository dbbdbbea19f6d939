// NC0417, NC0418, NC0419: neutral wires, their share of the street-lighting loss and levelling.
#include "engine/neutral.h"

#include <algorithm>

#include "engine/constants.h"
#include "engine/tree.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {


// Bit 1 of ProtBits: this branch end is done; bit 2: the section is on the path being raised.
using namespace protbit;

int sizeCount(const EngineState& s) { return std::clamp<int>(s.dir1.dirConst(DirConst::Sizes), 0, kMaxSizes); }
bool allowed(const EngineState& s, int i) { return s.design.allowedCost(i, 1) != kNoWire; }
bool lit(const EngineState& s, int k) { return s.record(k).real(word::kLightS) != 0; }
int parentSection(const Network& net, int p) { return net.dfsOrder(net.dfsParent(p)); }

int neutralRange(const EngineState& s, int row, int phaseSec) {
    return phaseSec >= 1 && phaseSec <= kMaxSizes ? s.dir1.neutralRange(row, phaseSec) : 0;
}

// Neutral of a section with phase wires of cross-section number ph: the smallest allowed from
// the directory minimum up, then the existing neutral and the section's wire rule.
int neutralBesidePhases(const EngineState& s, int k, int ph) {
    const Network& net = s.net;
    const int imin = neutralRange(s, 1, ph);
    const int ex = net.attr(k, Attr::ExNeutralSection);
    const int rule = net.attr(k, Attr::WireRule);
    const int n = sizeCount(s);
    int ns = ph;
    for (int i = std::max(imin, 1); i <= std::min(ph, n); ++i)
        if (allowed(s, i)) {
            ns = i;
            break;
        }
    if (rule == 0 && ex < imin) return ns;
    if (ex >= imin) ns = ex;  // the existing neutral stays
    if (rule == 0 || ns >= ph) return ns;
    if (rule != 2) return ph;  // rules 1 and 3: the neutral has the phase cross-section
    // Rule 2: at least 35 mm2, allowed in this pass or the existing neutral.
    int j = std::max(ns, 1);
    while (j <= n && s.dir1.nominalSection(j) < 35) ++j;
    for (; j <= std::min(ph, n); ++j)
        if (allowed(s, j) || j == ex) return j;
    return ph;
}

void chooseBesidePhases(EngineState& s, int k) {
    Network& net = s.net;
    const int ph = net.attr(k, Attr::PhaseSection);
    const int ns = neutralBesidePhases(s, k, ph);
    int mark = 0;
    if (ph <= kMaxSizes && !allowed(s, ph) && ns == ph) mark = net.attr(k, Attr::PhaseMarkKept);
    if (ns == net.attr(k, Attr::ExNeutralSection)) mark = net.attr(k, Attr::ExNeutralMark);
    net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(ns);
    net.attr(k, Attr::NeutralMark) = static_cast<std::int8_t>(mark);
}

// Neutral of a section that carries only street lighting. False when the section needs 35 mm2
// and no such cross-section has a mark.
bool chooseForLightingOnly(EngineState& s, int k) {
    Network& net = s.net;
    int sec = net.attr(k, Attr::ExNeutralSection);
    int mark = net.attr(k, Attr::ExNeutralMark);
    if (sec == 0) {
        mark = 0;
        for (int i = 1; i <= sizeCount(s) && sec == 0; ++i)
            if (allowed(s, i)) sec = i;
    }
    if (net.attr(k, Attr::WireRule) >= 2 && sec >= 1) {
        const int raised = atLeast35(s, sec);
        if (raised == 0) return false;
        if (raised != sec) {
            sec = raised;
            mark = 0;
        }
    }
    net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(sec);
    net.attr(k, Attr::NeutralMark) = static_cast<std::int8_t>(mark);
    return true;
}

Real neutralLoss(const EngineState& s, int k) {
    return lightingLoss(s, k, s.net.attr(k, Attr::NeutralSection), s.net.attr(k, Attr::NeutralMark));
}

// Raises the neutrals of one line (positions head..last) until every branch end keeps the limit
// or has had every allowed cross-section tried.
void correctLine(EngineState& s, Arr1<Real, kMaxSections>& loss, int head, int last, Real limit) {
    Network& net = s.net;
    const int n = sizeCount(s);
    // Every round closes one branch end; the bound only guards against broken data.
    for (int round = 0; round <= kMaxSections; ++round) {
        const int end = worstOpenBranchEnd(net, head, last, limit, [&](int k) { return loss(k); });
        if (end == 0) return;
        Real worst = loss(net.dfsOrder(end));
        markPath(net, end, head, kOnPath, true);
        // Level by level: every neutral of the path below j becomes j, from the line head out.
        for (int j = 2; j <= n && worst > limit; ++j) {
            if (!allowed(s, j)) continue;
            for (int t = head; t <= end && worst > limit; ++t) {
                const int k = net.dfsOrder(t);
                const int ph = net.attr(k, Attr::PhaseSection);
                if ((protBits(net, k) & kOnPath) == 0 || !lit(s, k) || net.attr(k, Attr::NeutralSection) >= j) continue;
                if (ph != 0 && j > neutralRange(s, 2, ph)) continue;
                const Real reduction = neutralLoss(s, k) - lightingLoss(s, k, j, 0);
                net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(j);
                net.attr(k, Attr::NeutralMark) = 0;
                const int stop = subtreeEnd(net, t);
                for (int r = t; r < stop; ++r) loss(net.dfsOrder(r)) -= reduction;
                worst -= reduction;
            }
        }
        setProtBit(net, net.dfsOrder(end), kEndDone);
        markPath(net, end, head, kOnPath, false);
    }
}

}  // namespace

void NC0417(EngineState& s) {
    if (s.protocol) s.sayList("ВЫБОР НУЛЕВЫХ ПРОВОДОВ");
    const Network& net = s.net;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        if (net.attr(k, Attr::PhaseSection) > 0) {
            chooseBesidePhases(s, k);
        } else if (lit(s, k) && !chooseForLightingOnly(s, k)) {
            s.run.jobError(JobError::NoMarkFrom35) = 1;
            return;
        }
    }
}

void NC0418(EngineState& s) {
    if (s.protocol) s.sayList("КОРРЕКТИРОВКА НУЛЕВЫХ ПРОВОДОВ");
    Network& net = s.net;
    Arr1<Real, kMaxSections> loss;  // neutral share of the lighting loss from the busbar, %
    loss.fill(0);
    Real worst = 0;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        loss(k) = loss(parentSection(net, p)) + (lit(s, k) ? neutralLoss(s, k) : 0);
        worst = std::max(worst, loss(k));
    }
    // Lamps hang between the lamp wire and the neutral: the neutral gets half the allowed loss.
    const Real limit = 0.5f * s.job.allowedLossLighting;
    if (worst <= limit) return;

    for (int last = net.sectionCount; last > 1;) {
        int head = last;
        while (head > 2 && net.dfsParent(head) != 1) --head;
        correctLine(s, loss, head, last, limit);
        last = head - 1;
    }
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        if (net.attr(k, Attr::ChangePoint) == -1) clearProtBit(net, k, kEndDone);
    }
}

void NC0419(EngineState& s) {
    if (s.protocol) s.sayList("ВЫРАВНИВАНИЕ НУЛЕВЫХ ПРОВОДОВ");
    Network& net = s.net;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const int q = parentSection(net, p);
        Real upstream = s.record(q).real(word::kLampLoss);
        if (net.attr(k, Attr::NeutralSection) != 0) {
            if (net.attr(q, Attr::ChangePoint) == 0) {
                // No change at q's end node: the section continues q's neutral.
                net.attr(k, Attr::NeutralMark) = net.attr(q, Attr::NeutralMark);
                net.attr(k, Attr::NeutralSection) = net.attr(q, Attr::NeutralSection);
            }
            if (lit(s, k)) upstream += neutralLoss(s, k);
        }
        s.record(k).setReal(word::kLampLoss, upstream);
    }
    if (s.job.options(JobOption::KeepNeutrals) != 0) return;  // the protection steps may not raise neutrals
    for (int k = 2; k <= net.sectionCount; ++k) {
        net.attr(k, Attr::FixedNeutralMark) = net.attr(k, Attr::NeutralMark);
        net.attr(k, Attr::FixedNeutralSection) = net.attr(k, Attr::NeutralSection);
    }
}

}  // namespace q04::engine
