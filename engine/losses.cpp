// NC0413, NC0414, NC0416: voltage losses, their correction and the levelling of runs.
#include "engine/losses.h"

#include <cmath>

#include "engine/wires.h"

namespace q04::engine {

namespace {

// Loss of one section in season-period m, %, in the order of the classic formula.
Real sectionLoss(const WorkRecord& rec, int m, int phases, Real r0, int lengthM) {
    const Real sm = rec.real(2 * m - 1), cosm = rec.real(2 * m);
    const Real sinm = std::sqrt(1.0f - cosm * cosm);
    return phaseFactor(phases) * kLossFactor * sm * static_cast<Real>(lengthM) * (r0 * cosm + kLineX0 * sinm);
}

Real loss(const WorkRecord& rec, int m) { return rec.real(word::kLossFirst + m - 1); }
void setLoss(WorkRecord& rec, int m, Real v) { rec.setReal(word::kLossFirst + m - 1, v); }


// Bit 1 of ProtBits: this branch end keeps the allowed loss; bit 2: its path cannot be upgraded.
constexpr int kEndSatisfied = 1, kPathExhausted = 2;

// Bound on correction rounds: every round upgrades a wire or closes a path, so real networks
// need far fewer; the bound only guards against a fault in the data.
constexpr int kMaxRounds = 100000;

}  // namespace

void NC0413(EngineState& s) {
    Network& net = s.net;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const WorkRecord& up = s.record(net.dfsOrder(net.dfsParent(p)));
        WorkRecord& rec = s.record(k);
        if (net.attr(k, Attr::PhaseCount) == 0) {
            for (int m = 1; m <= 8; ++m) setLoss(rec, m, loss(up, m));
            continue;
        }
        const Wire w = S001(s, k);
        if (s.run.jobError(JobError::NoMarkFrom35) != 0) return;
        const Real r0 = r0Of(s, w);
        for (int m = 1; m <= 8; ++m)
            setLoss(rec, m, sectionLoss(rec, m, net.attr(k, Attr::PhaseCount), r0, net.sectionLength(k)) + loss(up, m));
    }
}

void NC0414(EngineState& s) {
    Network& net = s.net;
    const Real allowedLoss = s.job.allowedLossPhase;
    for (int round = 0; round < kMaxRounds; ++round) {
        // The worst branch end that is still open.
        Real worst = allowedLoss;
        int worstP = 0, worstM = 1;
        for (int p = 2; p <= net.sectionCount; ++p) {
            const int k = net.dfsOrder(p);
            if (net.attr(k, Attr::ChangePoint) != -1 || (protBits(net, k) & (kEndSatisfied | kPathExhausted)) != 0) continue;
            const WorkRecord& rec = s.record(k);
            Real mk = allowedLoss;
            int mm = 1;
            for (int m = 1; m <= 8; ++m)
                if (loss(rec, m) > mk) {
                    mk = loss(rec, m);
                    mm = m;
                }
            if (mk <= allowedLoss) {
                setProtBit(net, k, kEndSatisfied);
            } else if (mk > worst) {
                worst = mk;
                worstP = p;
                worstM = mm;
            }
        }
        if (worstP == 0) {
            for (int p = 2; p <= net.sectionCount; ++p) {
                const int k = net.dfsOrder(p);
                if (net.attr(k, Attr::ChangePoint) == -1) clearProtBit(net, k, kEndSatisfied);
            }
            return;
        }
        const Upgrade up = S002(s, worstP, (worstM + 1) / 2, 2 - worstM % 2);
        if (protBits(net, net.dfsOrder(worstP)) & kPathExhausted) s.run.jobError(JobError::PhaseLoss) = 1;
        bool changed = false;
        for (const Real d : up.dU) changed = changed || d != 0;
        if (changed) applyUpgrade(s, up, false);
    }
}

void NC0416(EngineState& s) {
    Network& net = s.net;
    Arr1<Real, kMaxSections> r0;  // resistance of the wire each section ends up with
    r0.fill(0);
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const int q = net.dfsOrder(net.dfsParent(p));
        WorkRecord& rec = s.record(k);
        if (net.attr(k, Attr::PhaseSection) == 0) {
            for (int m = 1; m <= 8; ++m) setLoss(rec, m, 0);
            continue;
        }
        if (net.attr(q, Attr::ChangePoint) == 0) {
            // No change at q's end node: the section continues q's wire.
            net.attr(k, Attr::PhaseMarkKept) = net.attr(q, Attr::PhaseMarkKept);
            net.attr(k, Attr::PhaseSection) = net.attr(q, Attr::PhaseSection);
            r0(k) = r0(q);
        } else {
            const Wire w = S001(s, k);
            if (w.mark == net.attr(k, Attr::ExPhaseMark) && w.sec == net.attr(k, Attr::ExPhaseSection))
                net.attr(k, Attr::PhaseMarkKept) = static_cast<std::int8_t>(w.mark);
            net.attr(k, Attr::PhaseSection) = static_cast<std::int8_t>(w.sec);
            r0(k) = r0Of(s, w);
        }
        const WorkRecord& up = s.record(q);
        for (int m = 1; m <= 8; ++m)
            setLoss(rec, m, sectionLoss(rec, m, net.attr(k, Attr::PhaseCount), r0(k), net.sectionLength(k)) + loss(up, m));
    }
}

}  // namespace q04::engine
