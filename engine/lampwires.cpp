// NC0428: street-lighting (lamp) wires: selection, check of the lighting loss, correction along
// the worst paths, levelling along runs and the final lighting loss in word 27.
#include "engine/lampwires.h"

#include <algorithm>

#include "engine/constants.h"
#include "engine/tree.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {


// Bit 1 of ProtBits: this branch end is done; bit 2: the section is on the path being raised.
using namespace protbit;

class LampWires {
public:
    explicit LampWires(EngineState& s) : s_(s), net_(s.net), n_(std::clamp<int>(s.dir1.dirConst(DirConst::Sizes), 0, kMaxSizes)) {
        loss_.fill(0);
        for (int i = 1; i <= n_ && smin_ == 0; ++i)
            if (allowed(i)) smin_ = i;
    }
    void run();

private:
    bool allowed(int i) const { return s_.design.allowedCost(i, 1) != kNoWire; }
    bool lit(int k) const { return s_.record(k).real(word::kLightS) != 0; }
    int parentSection(int p) const { return net_.dfsOrder(net_.dfsParent(p)); }
    Real lampLoss(int k) const { return lightingLoss(s_, k, net_.attr(k, Attr::LampSection), net_.attr(k, Attr::LampMark)); }
    Real neutralLoss(int k) const {
        return lightingLoss(s_, k, net_.attr(k, Attr::NeutralSection), net_.attr(k, Attr::NeutralMark));
    }
    int maxNeutral(int phaseSec) const {
        return phaseSec >= 1 && phaseSec <= kMaxSizes ? s_.dir1.neutralRange(2, phaseSec) : 0;
    }
    Real select();  // the worst total lighting loss of a branch end
    void correctLine(int head, int last);
    void level();

    EngineState& s_;
    Network& net_;
    int n_;
    int smin_ = 0;                    // the smallest cross-section allowed in this pass
    Arr1<Real, kMaxSections> loss_;   // LightingLoss: from the busbar to the section's end, %
};

// Existing lamp wires stay, new ones get the smallest allowed cross-section (at least 35 mm2
// where the section demands it). The neutral's share (word 27) completes each loss.
Real LampWires::select() {
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        clearProtBit(net_, k, kEndDone | kOnPath);
        if (!lit(k)) {
            loss_(k) = loss_(parentSection(p));
            continue;
        }
        int mark = net_.attr(k, Attr::ExLampMark), sec = net_.attr(k, Attr::ExLampSection);
        if (sec == 0) {
            mark = 0;
            sec = smin_;
        }
        if (net_.attr(k, Attr::WireRule) >= 2 && sec >= 1) {
            // With no mark of 35 mm2 or more the phase wires have stopped the job already.
            const int raised = atLeast35(s_, sec);
            if (raised != 0 && raised != sec) {
                sec = raised;
                mark = 0;
            }
        }
        net_.attr(k, Attr::LampMark) = static_cast<std::int8_t>(mark);
        net_.attr(k, Attr::LampSection) = static_cast<std::int8_t>(sec);
        loss_(k) = loss_(parentSection(p)) + lampLoss(k);
    }
    Real worst = 0;
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        loss_(k) += s_.record(k).real(word::kLampLoss);
        worst = std::max(worst, loss_(k));
    }
    return worst;
}

// Raises the lamp wires of one line (positions head..last) until every branch end keeps the
// allowed lighting loss; JobError(18) for an end that cannot be brought within it.
void LampWires::correctLine(int head, int last) {
    const Real limit = s_.job.allowedLossLighting;
    // Every round closes one branch end; the bound only guards against broken data.
    for (int round = 0; round <= kMaxSections; ++round) {
        const int end = worstOpenBranchEnd(net_, head, last, limit, [&](int k) { return loss_(k); });
        if (end == 0) return;
        Real worst = loss_(net_.dfsOrder(end));
        markPath(net_, end, head, kOnPath, true);
        // Level by level, each level from the line head towards the branch end.
        for (int j = std::max(smin_, 1); j <= n_ && worst > limit; ++j) {
            if (!allowed(j)) continue;
            for (int t = head; t <= end && worst > limit; ++t) {
                const int k = net_.dfsOrder(t);
                const int lamp = net_.attr(k, Attr::LampSection), ph = net_.attr(k, Attr::PhaseSection);
                if ((protBits(net_, k) & kOnPath) == 0 || lamp == 0 || lamp >= j) continue;
                if (ph != 0 && j > maxNeutral(ph)) continue;
                const Real reduction = lampLoss(k) - lightingLoss(s_, k, j, 0);
                net_.attr(k, Attr::LampMark) = 0;
                net_.attr(k, Attr::LampSection) = static_cast<std::int8_t>(j);
                const int stop = std::min(subtreeEnd(net_, t), last + 1);
                for (int r = t; r < stop; ++r) loss_(net_.dfsOrder(r)) -= reduction;
                worst -= reduction;
            }
        }
        if (worst > limit) s_.run.jobError(JobError::LightingLoss) = 1;
        setProtBit(net_, net_.dfsOrder(end), kEndDone);
        markPath(net_, end, head, kOnPath, false);
    }
}

// Every section of a run takes the lamp wire of the run's first section; word 27 gets the
// total lighting loss (lamp wire plus neutral) from the busbar.
void LampWires::level() {
    for (int p = 2; p <= net_.sectionCount; ++p) {
        const int k = net_.dfsOrder(p);
        const int q = parentSection(p);
        if (!lit(k)) {
            loss_(k) = 0;
        } else {
            if (net_.attr(q, Attr::ChangePoint) == 0) {
                net_.attr(k, Attr::LampMark) = net_.attr(q, Attr::LampMark);
                net_.attr(k, Attr::LampSection) = net_.attr(q, Attr::LampSection);
            }
            loss_(k) = loss_(q) + lampLoss(k) + neutralLoss(k);
        }
        s_.record(k).setReal(word::kLampLoss, loss_(k));
    }
}

void LampWires::run() {
    if (select() > s_.job.allowedLossLighting) {
        for (int last = net_.sectionCount; last > 1;) {
            int head = last;
            while (head > 2 && net_.dfsParent(head) != 1) --head;
            correctLine(head, last);
            last = head - 1;
        }
        for (int p = 2; p <= net_.sectionCount; ++p) {
            const int k = net_.dfsOrder(p);
            if (net_.attr(k, Attr::ChangePoint) == -1) clearProtBit(net_, k, kEndDone);
        }
    }
    level();
}

}  // namespace

void NC0428(EngineState& s) {
    if (s.protocol) s.say(" ВЫБОР И ВЫРАВНИВАНИЕ ФОНАРНЫХ ПРОВОДОВ");
    LampWires(s).run();
}

}  // namespace q04::engine
