// NC0429: wire consumption and the reduction of the cross-sections in use.
#include "engine/consumption.h"

#include <algorithm>

#include "engine/constants.h"
#include "engine/merge.h"
#include "engine/tree.h"

namespace q04::engine {

namespace {


// A defect is any of the phase loss, motor voltage, device coverage or lighting loss errors of the
// job.
bool defectFlagged(const RunState& run) {
    return run.jobError(JobError::PhaseLoss) || run.jobError(JobError::MotorVoltage) || run.jobError(JobError::DeviceCoverage) || run.jobError(JobError::LightingLoss);
}

// The cross-section excluded last comes back, locked into the design.
void restoreLastExcluded(EngineState& s) {
    // Zero means nothing has been excluded yet, and any index outside 1..kMaxSizes is ignored. The
    // saved costs come back negated, the mark of a locked cross-section: a saved 382 and 57 become
    // -382 and -57.
    const int r = s.run.jobFlag(JobFlag::ExcludedSection);
    if (r < 1 || r > kMaxSizes) return;
    s.job.sectionCost(r, 1) = static_cast<std::int16_t>(-s.run.jobFlag(JobFlag::ExcludedFixedCost));
    s.job.sectionCost(r, 2) = static_cast<std::int16_t>(-s.run.jobFlag(JobFlag::ExcludedWireCost));
}

void exclude(EngineState& s, int i) {
    s.job.sectionCost(i, 1) = kNoWire;
    s.job.sectionCost(i, 2) = kNoWire;
}

// Chooses the cross-section to exclude for the next pass; false when there is none.
bool chooseAndExclude(EngineState& s) {
    const Network& net = s.net;
    const Design& d = s.design;
    const int n = s.dir1.dirConst(DirConst::Sizes);
    bool raised = false;
    // When any line has its neutral raised, the largest new phase and neutral cross-sections are
    // kept out of the ratio choice.
    for (int c = 1; c <= kMaxLines; ++c) raised = raised || d.lineNeutralRaised(c) != 0;
    int maxPhase = 0, maxNeutral = 0;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        if (net.attr(k, Attr::PhaseMarkKept) == 0) maxPhase = std::max<int>(maxPhase, net.attr(k, Attr::PhaseSection));
        if (net.attr(k, Attr::NeutralMark) == 0) maxNeutral = std::max<int>(maxNeutral, net.attr(k, Attr::NeutralSection));
    }
    int chosen = 0;
    Real best = 0;
    for (int i = 1; i <= n; ++i) {
        // Skips locked (negative cost), unused and not-allowed cross-sections.
        if (s.job.sectionCost(i, 1) < 0 || d.wireUse(i) <= 0 || d.allowedCost(i, 1) == kNoWire) continue;
        if (raised && (i == maxPhase || i == maxNeutral)) continue;
        // Fixed cost per metre used: 347/400 = 0.87 beats 355/1200 = 0.30, so 35 mm2 goes. Only a
        // ratio above zero is taken, and on a tie the lower index stays chosen.
        const Real ratio = static_cast<Real>(d.allowedCost(i, 1)) / d.wireUse(i);
        if (ratio > best) {
            best = ratio;
            chosen = i;
        }
    }
    // With every candidate skipped, the smaller nonzero one of the two largest is taken instead,
    // unless it is not allowed.
    if (chosen == 0 && raised) {
        chosen = maxPhase == 0 ? maxNeutral : (maxNeutral == 0 ? maxPhase : std::min(maxPhase, maxNeutral));
        if (chosen != 0 && d.allowedCost(chosen, 1) == kNoWire) chosen = 0;
    }
    if (chosen == 0) return false;
    // The choice and its allowed costs are kept in the job flags so that restoreLastExcluded can
    // bring it back locked.
    s.run.jobFlag(JobFlag::ExcludedSection) = static_cast<std::int16_t>(chosen);
    s.run.jobFlag(JobFlag::ExcludedFixedCost) = d.allowedCost(chosen, 1);
    s.run.jobFlag(JobFlag::ExcludedWireCost) = d.allowedCost(chosen, 2);
    exclude(s, chosen);
    return true;
}

// Clears the results of the pass so that the next one starts afresh.
void prepareNextPass(EngineState& s) {
    Network& net = s.net;
    for (int k = 1; k <= net.sectionCount; ++k) {
        // Only the inserted bit of the protection bits survives; every attribute column from
        // ExistingPhases on is zeroed.
        net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(net.attr(k, Attr::ProtBits) & protbit::kInserted);
        for (int j = static_cast<int>(Attr::ExistingPhases); j <= kAttrColumns; ++j) net.attrs(k, j) = 0;
    }
    for (int p = 1; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        WorkRecord& r = s.record(k);
        for (int w = 19; w <= 29; ++w) r.setInteger(w, 0);
        // Line heads keep their device word.
        if (!isLineHead(net, p)) r.setInteger(word::kDevice, 0);
        for (const int w : {31, 32, 38, 39, 40, 41}) r.setInteger(w, 0);
    }
    for (int i = static_cast<int>(JobError::PhaseLoss); i <= kJobErrors; ++i) s.run.jobError.at(i) = 0;
    ++s.run.jobFlag(JobFlag::RepeatedPasses);
    s.run.jobFlag(JobFlag::AnotherPass) = 1;
    mergeInsertedSections(s);
}

}  // namespace

void measureWireUse(EngineState& s) {
    const Network& net = s.net;
    Design& d = s.design;
    d.wireUse.fill(0);
    // Cross-sections outside 1..kMaxSizes or not allowed add nothing.
    auto add = [&](int sec, Real metres) {
        if (sec >= 1 && sec <= kMaxSizes && d.allowedCost(sec, 1) != kNoWire) d.wireUse(sec) += metres;
    };
    // Starts at the second section in DFS order. A phase wire adds its phase count times the
    // length, and neutral and lamp wires add their length once; a nonzero mark means no new
    // conductor. For example, 100 m of three 35 mm2 phases with a 35 mm2 neutral adds 400 m.
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const Real length = static_cast<Real>(net.sectionLength(k));
        if (net.attr(k, Attr::PhaseMarkKept) == 0)
            add(net.attr(k, Attr::PhaseSection), static_cast<Real>(net.attr(k, Attr::PhaseCount)) * length);
        if (net.attr(k, Attr::NeutralMark) == 0) add(net.attr(k, Attr::NeutralSection), length);
        if (net.attr(k, Attr::LampMark) == 0) add(net.attr(k, Attr::LampSection), length);
    }
}

void NC0429(EngineState& s) {
    RunState& run = s.run;
    Design& d = s.design;
    JobInput& job = s.job;
    const int n = s.dir1.dirConst(DirConst::Sizes);
    run.jobFlag(JobFlag::AnotherPass) = 0;
    measureWireUse(s);
    int used = 0, largest = 0;
    // largest ends as the highest index with wire in use.
    for (int i = 1; i <= n; ++i) {
        if (d.wireUse(i) > 0) {
            ++used;
            largest = i;
        } else if (d.allowedCost(i, 1) != kNoWire && job.sectionCost(i, 1) >= 0) {
            exclude(s, i);  // not used: not offered in the following passes (a locked one stays)
        }
    }
    const bool defect = defectFlagged(run);
    const int allowedCount = job.wireChoice(21);

    // Within the allowed count (wireChoice(21)) the pass is final, unless a defect shows after the
    // reduction closed: then the last excluded one returns locked and another is tried.
    if (used <= allowedCount) {
        if (run.jobFlag(JobFlag::ReductionClosed) != 0 && defect) {
            restoreLastExcluded(s);
            if (chooseAndExclude(s)) prepareNextPass(s);
        }
        return;
    }
    // Locked cross-sections at the small end are dropped first.
    for (int i = 1; i < largest; ++i) {
        // The loop stops at the first positive cost, so locked and zero-cost cross-sections below
        // the largest are all excluded, and used drops for each one that carried wire.
        if (job.sectionCost(i, 1) > 0) break;
        if (d.wireUse(i) > 0) --used;
        exclude(s, i);
    }
    if (used <= allowedCount) {
        prepareNextPass(s);
        return;
    }
    // Without a defect the reduction closes. With a defect after closing, the last excluded one
    // returns locked. With a defect before closing, the largest used one is locked by negating its
    // costs, unless it already is.
    if (!defect) {
        run.jobFlag(JobFlag::ReductionClosed) = 1;
    } else if (run.jobFlag(JobFlag::ReductionClosed) == 1) {
        restoreLastExcluded(s);
    } else if (largest >= 1 && job.sectionCost(largest, 1) >= 0) {
        job.sectionCost(largest, 1) = static_cast<std::int16_t>(-job.sectionCost(largest, 1));
        job.sectionCost(largest, 2) = static_cast<std::int16_t>(-job.sectionCost(largest, 2));
    }
    // Nothing left to exclude: the reduction ends and this pass is final.
    if (chooseAndExclude(s)) prepareNextPass(s);
}

}  // namespace q04::engine
