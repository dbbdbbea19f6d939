// NC0411, NC0412, NC0412C: allowed cross-sections, phase counts and phase wires.
#include "engine/phasewires.h"

#include <cmath>
#include <cstdlib>

#include "engine/constants.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {


enum class PhaseRule { AllThree, Reduced };

// Reduced rule: a load above kSmallLoadKva gets phases by its share of the line-head load, e.g. 40
// kVA under a 100 kVA head gives r = 0.4 and two phases. A head load of 0 counts as r = 1, three
// phases. Smaller loads go by size alone: 0 gives none, up to 3 kVA one phase, otherwise two.
int phaseRule(PhaseRule rule, Real load, Real headLoad) {
    if (rule == PhaseRule::AllThree) return load == 0 ? 0 : 3;
    if (load > kSmallLoadKva) {
        const Real r = headLoad != 0 ? load / headLoad : 1.0f;
        return r <= 0.3f ? 1 : (r <= 0.6f ? 2 : 3);
    }
    if (load == 0) return 0;
    return load <= 3 ? 1 : 2;
}

// Step A: phase counts, line by line from the last, each line from its last section back.
void phaseCounts(EngineState& s, PhaseRule rule) {
    Network& net = s.net;
    int p = net.sectionCount;
    // Each pass handles one line, positions h..p, where h is the first position whose parent is
    // position 1; the next pass ends just before h.
    while (p > 1) {
        int h = p;
        while (h > 1 && net.dfsParent(h) != 1) --h;
        const Real headLoad = net.sectionMaxLoad(net.dfsOrder(h));
        // Walking back from the line's last position handles children before their parent, so
        // every child's count is folded into its parent before the parent is itself examined.
        for (int r = p; r >= h; --r) {
            const int k = net.dfsOrder(r);
            std::int8_t& count = net.attr(k, Attr::PhaseCount);
            // A count already at 3 is left as is; a running motor forces 3, and otherwise the
            // count only ever rises.
            if (count != 3) {
                if (net.motorRunCurrent(k) != 0)
                    count = 3;
                else
                    count = static_cast<std::int8_t>(std::max<int>(count, phaseRule(rule, net.sectionMaxLoad(k), headLoad)));
            }
            if (net.attr(k, Attr::ExPhaseCount) != 0) net.attr(k, Attr::ExistingPhases) = count;
            // The parent takes the largest child count, so no section has more phases than the
            // section feeding it.
            std::int8_t& parentCount = net.attr(net.dfsOrder(net.dfsParent(r)), Attr::PhaseCount);
            parentCount = std::max(parentCount, count);
        }
        p = h - 1;
    }
}

// Chooses the phase count and cross-section of each section from the substation outward, raising
// them until the heating check passes. A child is bounded by its parent's count and cross-section.
class WireSelection {
public:
    explicit WireSelection(EngineState& s) : s_(s), net_(s.net), n_(s.dir1.dirConst(DirConst::Sizes)) {}
    void run();

private:
    bool allowed(int i) const { return s_.design.allowedCost(i, 1) != kNoWire; }
    int iadm(int i) const { return i >= 1 && i <= kMaxSizes ? s_.job.chosenIadm(i) : 0; }
    std::int8_t& count(int k) { return net_.attr(k, Attr::PhaseCount); }
    std::int8_t& section(int k) { return net_.attr(k, Attr::PhaseSection); }
    void search(int k, int nLow, int nHigh, int iHigh);
    bool heating(int k, int q);  // false: the step ends (JobError(6))

    EngineState& s_;
    Network& net_;
    int n_;
    bool excludedInUse_ = false;  // an excluded cross-section had to be taken
};

// Least reduced cost over phase counts nLow..nHigh and allowed cross-sections up to iHigh;
// only a strictly cheaper option replaces the current one.
void WireSelection::search(int k, int nLow, int nHigh, int iHigh) {
    // Because only a strictly smaller cost replaces the best, a tie keeps the smaller
    // cross-section and, for one cross-section, the lower phase count. With no allowed
    // cross-section, count and section stay as they were.
    Real best = 1e10f;
    for (int i = 1; i <= std::min(iHigh, n_); ++i) {
        if (!allowed(i)) continue;
        for (int n = nLow; n <= nHigh; ++n) {
            const Real z = reducedCost(s_, k, n, i);
            if (z < best) {
                best = z;
                count(k) = static_cast<std::int8_t>(n);
                section(k) = static_cast<std::int8_t>(i);
            }
        }
    }
}

bool WireSelection::heating(int k, int q) {
    JobInput& job = s_.job;
    Design& d = s_.design;
    // When the parent keeps its existing wires, it sets no bound and any size up to n_ may be
    // tried.
    const int iMax = net_.attr(q, Attr::ExistingPhases) != 0 ? n_ : section(q);
    const Real load = net_.sectionMaxLoad(k);
    bool restored = false;
    while (true) {
        // For example, 106 kVA on three phases gives 161 A, which exceeds the 160 A of 35 mm2.
        if (designCurrent(load, count(k)) <= iadm(section(k))) break;
        // More phases are tried before a larger wire, but never more than the parent has.
        if (count(k) < count(q)) {
            ++count(k);
            continue;
        }
        // A larger cross-section; those with no wire at all are passed over.
        int i = section(k);
        do {
            ++i;
        } while (i <= iMax && job.sectionCost(i, 1) == kNoWire);
        if (i <= iMax) {
            // When the next size with a wire is not allowed, the next allowed one up to iMax is
            // taken instead. If there is none, the not-allowed size is kept and flagged.
            if (!allowed(i)) {
                int j = i + 1;
                while (j <= iMax && !allowed(j)) ++j;
                if (j <= iMax)
                    i = j;
                else
                    excludedInUse_ = true;
            }
            section(k) = static_cast<std::int8_t>(i);
            continue;
        }
        // Beyond the bound: once per section, the cross-section removed last comes back locked.
        const int r = s_.run.jobFlag(JobFlag::ExcludedSection);
        if (r != 0 && !restored && r >= 1 && r <= n_) {
            restored = true;
            d.allowedCost(r, 1) = s_.run.jobFlag(JobFlag::ExcludedFixedCost);
            d.allowedCost(r, 2) = s_.run.jobFlag(JobFlag::ExcludedWireCost);
            // Negative job costs make NC0411 treat the size as open from now on; NC0411 uses their
            // absolute value as the cost.
            job.sectionCost(r, 1) = static_cast<std::int16_t>(-s_.run.jobFlag(JobFlag::ExcludedFixedCost));
            job.sectionCost(r, 2) = static_cast<std::int16_t>(-s_.run.jobFlag(JobFlag::ExcludedWireCost));
            section(k) = static_cast<std::int8_t>(r);
            continue;
        }
        section(k) = 0;
        s_.run.jobError(JobError::NoWireByHeating) = 1;
        return false;
    }
    // Copies the job costs into the allowed costs and negates the job costs, so the excluded size
    // stays open for later sections and later passes.
    if (excludedInUse_) {
        const int i = section(k);
        for (int j = 1; j <= 2; ++j) {
            d.allowedCost(i, j) = job.sectionCost(i, j);
            job.sectionCost(i, j) = static_cast<std::int16_t>(-job.sectionCost(i, j));
        }
        excludedInUse_ = false;
    }
    return true;
}

// Step B: wires, from the substation outward.
void WireSelection::run() {
    // Section 1 is the root of every line: three phases and the largest size, so the first
    // sections are bounded only by the directory.
    count(1) = 3;
    section(1) = static_cast<std::int8_t>(n_);
    int runStart = 2;
    int p = 2;
    while (p <= net_.sectionCount) {
        const int k = net_.dfsOrder(p);
        const int q = net_.dfsOrder(net_.dfsParent(p));
        // Marks and cross-sections cannot change inside a run: remember where it starts.
        if (net_.attr(q, Attr::ChangePoint) != 0) runStart = p;
        // Unloaded sections keep their count and get no wire.
        if (net_.sectionMaxLoad(k) == 0) {
            ++p;
            continue;
        }
        if (net_.attr(k, Attr::ExistingPhases) != 0) {
            const int iex = s_.dir1.wireIadm(net_.attr(k, Attr::ExPhaseSection), net_.attr(k, Attr::ExPhaseMark));
            bool carries = false;
            while (true) {
                // The existing wire's permitted current stays fixed; only the phase count may
                // rise, up to the parent's.
                if (designCurrent(net_.sectionMaxLoad(k), count(k)) <= iex) {
                    carries = true;
                    break;
                }
                if (count(k) >= count(q)) break;
                ++count(k);
            }
            if (carries) {
                // What a new wire would be; S001 decides whether the existing one stays.
                search(k, count(k), count(k), section(q));
                ++p;
                continue;
            }
            // The existing wires of the whole run are given up.
            for (int r = runStart; r <= net_.sectionCount; ++r) {
                const int m = net_.dfsOrder(r);
                count(m) = net_.attr(m, Attr::ExistingPhases);
                section(m) = 0;
                net_.attr(m, Attr::ExistingPhases) = 0;
                // The reset stops after the section whose end node is a change point, because that
                // is where the run ends.
                if (net_.attr(m, Attr::ChangePoint) != 0) break;
            }
            // The run is processed again from its start. With ExistingPhases now 0, its sections
            // take the new-wire path, so this branch cannot repeat for them.
            p = runStart;
            continue;
        }
        search(k, count(k), count(q), section(q));
        // On a heating failure, every later section is left without a choice.
        if (!heating(k, q)) return;
        ++p;
    }
}

void phaseWires(EngineState& s, PhaseRule rule) {
    phaseCounts(s, rule);
    WireSelection(s).run();
}

}  // namespace

void NC0411(EngineState& s) {
    const JobInput& job = s.job;
    for (int i = 1; i <= s.dir1.dirConst(DirConst::Sizes); ++i) {
        // A size is open when the job does not exclude it (word 10 + i is 0), or when it was
        // locked open by a negative cost.
        const bool open = job.wireChoice(10 + i) == 0 || job.sectionCost(i, 1) < 0;
        for (int j = 1; j <= 2; ++j)
            s.design.allowedCost(i, j) = open ? static_cast<std::int16_t>(std::abs(job.sectionCost(i, j))) : kNoWire;
    }
}

void assignPhaseCounts(EngineState& s, bool reducedTowardsEnds) {
    phaseCounts(s, reducedTowardsEnds ? PhaseRule::Reduced : PhaseRule::AllThree);
}

void NC0412(EngineState& s) { phaseWires(s, PhaseRule::AllThree); }

void NC0412C(EngineState& s) { phaseWires(s, PhaseRule::Reduced); }

}  // namespace q04::engine
