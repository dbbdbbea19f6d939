// NC0407 (information model) and NC0408 (load summation).
#include "engine/topology.h"

#include <array>
#include <cmath>
#include <vector>

namespace q04::engine {

namespace {

// No node may be the end of two sections.
bool endNodesUnique(const Network& net) {
    std::array<std::uint8_t, kMaxNode + 1> ends{};
    for (int k = 1; k <= net.sectionCount; ++k) {
        const int node = net.endNode(k);
        if (node < 0 || node > kMaxNode || ends[static_cast<size_t>(node)]++ != 0) return false;
    }
    return true;
}

// Depth-first listing from the transformer (node 0): at each node the first section not yet
// listed that starts there, in input order. The sections starting at a node are chained in
// index order, and each chain is taken from its front. Returns the number of sections listed.
int listDepthFirst(Network& net) {
    const int n = net.sectionCount;
    std::array<std::int16_t, kMaxNode + 1> firstFrom;
    firstFrom.fill(0);
    std::array<std::int16_t, kMaxSections + 1> nextFrom{};
    for (int k = n; k >= 1; --k) {
        const int node = net.startNode(k);
        if (node < 0 || node > kMaxNode) continue;  // never reached: reported by the caller
        nextFrom[static_cast<size_t>(k)] = firstFrom[static_cast<size_t>(node)];
        firstFrom[static_cast<size_t>(node)] = static_cast<std::int16_t>(k);
    }
    std::array<bool, kMaxSections + 1> closed{};  // by position
    int count = 0;
    int current = 0;
    int p = 0;
    while (true) {
        const int next = firstFrom[static_cast<size_t>(current)];
        if (next != 0) {
            firstFrom[static_cast<size_t>(current)] = nextFrom[static_cast<size_t>(next)];
            net.dfsOrder(++count) = static_cast<std::int16_t>(next);
            closed[static_cast<size_t>(count)] = false;
            current = net.endNode(next);
            p = count;
            continue;
        }
        closed[static_cast<size_t>(p)] = true;
        while (p > 0 && closed[static_cast<size_t>(p)]) --p;
        if (p == 0) break;
        current = net.endNode(net.dfsOrder(p));
    }
    return count;
}

// The parent position of every position: the one whose section ends where its section starts.
void setParents(Network& net) {
    const int n = net.sectionCount;
    std::array<int, kMaxNode + 1> positionEndingAt{};
    for (int q = 1; q <= n; ++q) positionEndingAt[static_cast<size_t>(net.endNode(net.dfsOrder(q)))] = q;
    net.dfsParent(1) = 0;
    for (int q = 2; q <= n; ++q)
        net.dfsParent(q) = static_cast<std::int16_t>(positionEndingAt[static_cast<size_t>(net.startNode(net.dfsOrder(q)))]);
}

// Change marks: run boundaries and branch ends.
void markChangePoints(Network& net) {
    const int n = net.sectionCount;
    net.attr(1, Attr::ChangePoint) = 1;
    for (int q = 2; q <= n; ++q) {
        const int c = net.dfsOrder(q);
        const int parent = net.dfsOrder(net.dfsParent(q));
        if (net.attr(c, Attr::WireRule) >= 2) {
            net.attr(c, Attr::ChangePoint) = 1;
            net.attr(parent, Attr::ChangePoint) = 1;
        }
        if (q - net.dfsParent(q) != 1) {
            net.attr(net.dfsOrder(q - 1), Attr::ChangePoint) = -1;
            net.attr(parent, Attr::ChangePoint) = 1;
        }
    }
    net.attr(net.dfsOrder(n), Attr::ChangePoint) = -1;
}

}  // namespace

// Existing wires are uniform inside a run, and the phase count never grows downstream. Column
// 14 holds the phase counts meanwhile and is cleared again.
ExistingWireFault findExistingWireFault(Network& net) {
    const int n = net.sectionCount;
    net.attr(1, Attr::ExistingPhases) = 3;
    std::array<std::int8_t, 6> remembered{};
    ExistingWireFault fault;
    for (int q = 2; q <= n && fault.section == 0; ++q) {
        const int c = net.dfsOrder(q);
        const int parent = net.dfsOrder(net.dfsParent(q));
        std::array<std::int8_t, 6> wires;
        for (int j = 0; j < 6; ++j) wires[static_cast<size_t>(j)] = net.attrs(c, static_cast<int>(Attr::ExPhaseMark) + j);
        if (net.attr(parent, Attr::ChangePoint) != 0)
            remembered = wires;
        else if (wires != remembered)
            fault = {c, parent, ExistingWireFault::Kind::Differs, 0, 0};
        const std::int8_t own = net.attr(c, Attr::ExPhaseCount);
        const std::int8_t phases = own != 0 ? own : net.attr(parent, Attr::ExistingPhases);
        if (fault.section == 0 && phases > net.attr(parent, Attr::ExistingPhases))
            fault = {c, parent, ExistingWireFault::Kind::MorePhases, phases, net.attr(parent, Attr::ExistingPhases)};
        net.attr(c, Attr::ExistingPhases) = phases;
    }
    for (int k = 1; k <= n; ++k) net.attr(k, Attr::ExistingPhases) = 0;
    return fault;
}

void NC0407(EngineState& s) {
    Network& net = s.net;
    // Every section reached from the substation exactly once.
    if (!endNodesUnique(net) || listDepthFirst(net) != net.sectionCount) {
        s.run.jobError(JobError::NetworkBroken) = 1;
        return;
    }
    setParents(net);
    markChangePoints(net);
    if (findExistingWireFault(net).section != 0) s.run.jobError(JobError::ExistingWires) = 1;
}

namespace {

// Each section keeps its own street lighting (words 35, 36) before the sums replace it.
void keepOwnLighting(EngineState& s) {
    for (int k = 2; k <= s.net.sectionCount; ++k) {
        WorkRecord& r = s.record(k);
        r.setReal(word::kOwnLightP, r.real(word::kLightP));
        r.setReal(word::kOwnLightQ, r.real(word::kLightQ));
    }
}

// Every section's loads and lighting summed into its parent, from the leaves up; odd section
// codes travel upstream.
void sumIntoParents(EngineState& s) {
    Network& net = s.net;
    for (int p = net.sectionCount; p >= 2; --p) {
        const int c = net.dfsOrder(p);
        const int parent = net.dfsOrder(net.dfsParent(p));
        WorkRecord& child = s.record(c);
        WorkRecord& up = s.record(parent);
        for (int w = 1; w <= 34; ++w) up.setReal(w, up.real(w) + child.real(w));
        if (net.attr(c, Attr::WireRule) % 2 == 1 && net.attr(parent, Attr::WireRule) % 2 == 0)
            ++net.attr(parent, Attr::WireRule);
    }
}

// The whole street lighting joins the busbar's evening loads.
void addLightingToBusbar(EngineState& s) {
    WorkRecord& bus = s.record(1);
    for (const int w : {5, 13, 21, 29}) bus.setReal(w, bus.real(w) + bus.real(word::kLightP));
    for (const int w : {7, 15, 23, 31}) bus.setReal(w, bus.real(w) + bus.real(word::kLightQ));
}

void apparent(Real p, Real q, Real& sOut, Real& cosOut) {
    sOut = std::sqrt(p * p + q * q);
    cosOut = sOut != 0 ? p / sOut : 0.0f;
}

// Apparent power and power factor of every season-period, the largest load, the lighting's
// apparent power and the lighting carried from downstream; words 19..32 cleared.
void designLoads(EngineState& s) {
    Network& net = s.net;
    for (int k = 1; k <= net.sectionCount; ++k) {
        WorkRecord& r = s.record(k);
        std::array<Real, 33> w{};
        for (int i = 1; i <= 32; ++i) w[static_cast<size_t>(i)] = r.real(i);
        Real maxLoad = 0;
        for (int m = 1; m <= 8; ++m) {
            const Real p = w[static_cast<size_t>(4 * m - 3)] + std::sqrt(w[static_cast<size_t>(4 * m - 2)]);
            const Real q = w[static_cast<size_t>(4 * m - 1)] + std::sqrt(w[static_cast<size_t>(4 * m)]);
            Real sm = 0, cosm = 0;
            apparent(p, q, sm, cosm);
            r.setReal(2 * m - 1, sm);
            r.setReal(2 * m, cosm);
            if (sm > maxLoad) maxLoad = sm;
        }
        net.sectionMaxLoad(k) = maxLoad;
        Real sl = 0, cosl = 0;
        apparent(r.real(word::kLightP), r.real(word::kLightQ), sl, cosl);
        r.setReal(word::kLightS, sl);
        r.setReal(word::kLightCos, cosl);
        r.setReal(word::kLightP, r.real(word::kLightP) - r.real(word::kOwnLightP));
        r.setReal(word::kLightQ, r.real(word::kLightQ) - r.real(word::kOwnLightQ));
        for (int i = 19; i <= 32; ++i) r.setInteger(i, 0);
    }
}

// Distance from the substation to each section's end node, m.
void distances(EngineState& s) {
    Network& net = s.net;
    s.record(1).setInteger(word::kDistance, 0);
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int c = net.dfsOrder(p);
        const int parent = net.dfsOrder(net.dfsParent(p));
        s.record(c).setInteger(word::kDistance, net.sectionLength(c) + s.record(parent).integer(word::kDistance));
    }
}

}  // namespace

void NC0408(EngineState& s) {
    keepOwnLighting(s);
    sumIntoParents(s);
    addLightingToBusbar(s);
    designLoads(s);
    distances(s);
}

}  // namespace q04::engine
