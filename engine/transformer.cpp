// NC0409 (transformer power) and NC0410 (typical protection scheme).
#include "engine/transformer.h"

namespace q04::engine {

namespace {

// Coefficient of admissible load for a transformer of `power` kVA: column `upTo` for powers
// up to the limit power of the zone, the next column above it.
Real coefficient(const EngineState& s, int power, int upTo) {
    return power <= s.zone.limitPower ? s.zone.loadCoef(upTo) : s.zone.loadCoef(upTo + 1);
}

}  // namespace

void NC0409(EngineState& s) {
    JobInput& job = s.job;
    const Real load = s.net.sectionMaxLoad(1);
    const int n = job.header(JobHeader::TransformerCount);
    const Real perTransformer = load / static_cast<Real>(n);
    const int theta = job.header(JobHeader::SeasonTemperature);
    const int thetaS = s.zone.designTemp;

    if (job.transformerMode != 1) {
        // An existing transformer stays while it carries the load within its overloads.
        const int power = job.header(JobHeader::TransformerPower);
        const int dTheta = theta + 5 * job.transformerMode - thetaS - 10;
        const Real ks = coefficient(s, power, 1) - static_cast<Real>(dTheta) * s.zone.loadCoef(3);
        const std::int32_t admissible = truncToInt(static_cast<Real>(power) * ks);
        if (perTransformer <= static_cast<Real>(admissible)) {
            if (n == 1) return;
            const Real ke = coefficient(s, power, 4) - static_cast<Real>(dTheta) * s.zone.loadCoef(6);
            if (load / static_cast<Real>(power) <= ke) return;
        }
        job.transformerMode = 1;
        job.transformerStandard = 1;
        job.transformerIndex = 0;
    }

    // Selection among the powers of GOST 12022-76.
    const int count = s.dir1.dirConst(DirConst::Powers1);
    const int dTheta = theta - thetaS;
    auto fail = [&] {
        s.run.jobError(JobError::NoTransformer) = 1;
        job.transformerStandard = 0;
        job.transformerIndex = 0;
    };
    int i = 1;
    while (i <= count && static_cast<Real>(s.zone.econLimit(i)) < perTransformer) ++i;
    if (i > count) return fail();
    auto power = [&](int k) { return s.dir1.transformerPower(1, k); };
    while (true) {
        const Real ks = coefficient(s, power(i), 1) - static_cast<Real>(dTheta) * s.zone.loadCoef(3);
        if (perTransformer / static_cast<Real>(power(i)) <= ks) break;
        if (i == count) return fail();
        ++i;
    }
    if (n != 1) {
        while (true) {
            const Real ke = coefficient(s, power(i), 4) - static_cast<Real>(dTheta) * s.zone.loadCoef(6);
            if (load / static_cast<Real>(power(i)) <= ke) break;
            if (i == count) return fail();
            ++i;
        }
    }
    // A power given for new construction is a lower bound.
    if (i > job.transformerIndex) job.transformerIndex = i;
}

void NC0410(EngineState& s) {
    const Network& net = s.net;
    Design& d = s.design;
    d.outgoingLineCount = 0;
    for (int p = 2; p <= net.sectionCount; ++p)
        if (net.dfsParent(p) == 1) ++d.outgoingLineCount;
    if (s.job.options(JobOption::ByCurrent) != 0) return;

    const int standard = s.job.transformerStandard;
    const int index = s.job.transformerIndex;
    const ProtectionDirectory& prot = s.prot;
    const int count = prot.schemeCount(index, standard);
    if (count == 0) {
        s.run.jobError(JobError::NoSchemeForPower) = 1;
        return;
    }
    // The directory lists its schemes by standard, then power: the transformer's schemes
    // follow those of every earlier standard and of the smaller powers of its own. (All
    // powers of an earlier standard are counted, so a directory that also holds schemes for
    // its largest powers still finds the right ones.)
    int first = 1;
    for (int g = 1; g < standard; ++g)
        for (int i = 1; i <= kMaxPowers1; ++i) first += prot.schemeCount(i, g);
    for (int i = 1; i < index; ++i) first += prot.schemeCount(i, standard);

    for (int k = first; k < first + count && k <= static_cast<int>(prot.schemes.size()); ++k) {
        const auto& scheme = prot.schemes[static_cast<size_t>(k - 1)];
        if (scheme.transformers == s.job.header(JobHeader::TransformerCount) && scheme.feeders >= d.outgoingLineCount) {
            d.schemeFeederCount = scheme.feeders;
            int pair = 1;
            for (int j = 1; j < k; ++j) pair += prot.schemes[static_cast<size_t>(j - 1)].feeders;
            d.schemeFirstPair = static_cast<std::int16_t>(pair);
            return;
        }
    }
    s.run.jobError(JobError::NoSchemeForSubstation) = 1;
}

}  // namespace q04::engine
