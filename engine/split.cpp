// NC0423 (restoring a line's neutral wires), NC0424 (raising the neutral of a run for the
// protection) and NC0426 (splitting a section where a device's zone ends).
#include "engine/split.h"

#include <algorithm>
#include <bitset>
#include <cmath>

#include "engine/constants.h"
#include "engine/merge.h"
#include "engine/tree.h"
#include "engine/wires.h"

namespace q04::engine {

namespace {

using namespace protbit;

constexpr Real kLoopX2OhmPerM2 = 3.6e-7f;   // (0.0006 ohm/m)^2: phase plus neutral wire


Real phaseR0(const EngineState& s, int k) {
    return r0Of(s, s.net.attr(k, Attr::PhaseSection), s.net.attr(k, Attr::PhaseMarkKept));
}
Real neutralR0(const EngineState& s, int k) {
    return r0Of(s, s.net.attr(k, Attr::NeutralSection), s.net.attr(k, Attr::NeutralMark));
}

bool hasPhaseWires(const Network& net, int k) { return net.attr(k, Attr::PhaseSection) != 0; }
bool isInserted(const Network& net, int k) { return (protBits(net, k) & kInserted) != 0; }
int parentSection(const Network& net, int p) { return net.dfsOrder(net.dfsParent(p)); }

// Word 37: the distance to the end node in the low half, a motor result in the high half.
std::uint32_t distanceM(const WorkRecord& r) {
    return static_cast<std::uint32_t>(r.integer(word::kDistance)) & 0xFFFFu;
}
void setDistanceM(WorkRecord& r, std::uint32_t d) {
    const std::uint32_t high = static_cast<std::uint32_t>(r.integer(word::kDistance)) & 0xFFFF0000u;
    r.setInteger(word::kDistance, static_cast<std::int32_t>(high | (d & 0xFFFFu)));
}

Real singlePhaseFaultA(const EngineState& s, const WorkRecord& r) {
    const Real loopR = r.real(word::kLoopR);
    const Real d = static_cast<Real>(distanceM(r));
    return kPhaseVoltageV / (std::sqrt(loopR * loopR + kLoopX2OhmPerM2 * (d * d)) + transformerZf(s) / 3.0f);
}

Real twoPhaseFaultA(const EngineState& s, const WorkRecord& r) {
    const Real rr = transformerR(s) + r.real(word::kPhaseR);
    const Real x = transformerX(s) + kLineX0PerMetre * static_cast<Real>(distanceM(r));
    return kHalfLineVoltageV / std::sqrt(rr * rr + x * x);
}

// Words 17, 18: apparent power and power factor of the lighting fed through the section.
void setLightTotals(WorkRecord& r) {
    const Real p = r.real(word::kLightP) + r.real(word::kOwnLightP);
    const Real q = r.real(word::kLightQ) + r.real(word::kOwnLightQ);
    const Real light = std::sqrt(p * p + q * q);
    r.setReal(word::kLightS, light);
    r.setReal(word::kLightCos, light != 0 ? p / light : 0.0f);
}

// ---- NC0424 ----

struct Raise {
    int at = 0;  // position of the run's first section
    int newSec = 0, oldSec = 0, oldMark = 0;
};

// The next cross-section above the neutral `ns` of section k that the pass allows and the
// directory admits beside k's phase wire; 0 when there is none up to amax.
int largerNeutral(const EngineState& s, int k, int ns, int amax) {
    const int ph = s.net.attr(k, Attr::PhaseSection);
    int top = std::min(amax, kMaxSizes);
    if (ph >= 1 && ph <= kMaxSizes) top = std::min<int>(top, s.dir1.neutralRange(2, ph));
    for (int j = ns + 1; j <= top; ++j)
        if (s.design.allowedCost(j, 1) != kNoWire) return j;
    return 0;
}

// The highest run start on the path from pos to the line head whose neutral can be raised and
// is not larger than that of the candidate found below it.
Raise findRaise(const EngineState& s, int amax, int pos) {
    const Network& net = s.net;
    Raise best;
    int lim = amax;
    for (int t = pos, steps = 0; t >= 2 && steps < kMaxSections; t = net.dfsParent(t), ++steps) {
        const int k = net.dfsOrder(t);
        const int ns = net.attr(k, Attr::NeutralSection);
        if (ns < 1 || ns > lim || ns >= amax) continue;
        if (net.attr(parentSection(net, t), Attr::ChangePoint) == 0) continue;  // not a run start
        const int j = largerNeutral(s, k, ns, amax);
        if (j == 0) continue;
        const int mark = net.attr(k, Attr::NeutralMark);
        best = {t, j, ns, mark != 0 ? mark : s.job.wireChoice(ns)};
        lim = ns;
    }
    return best;
}

// New neutral on the run from r.at down to its boundary; the lighting loss (word 27) and the
// loop resistance (word 32) of every section below fall by what each raised section saves.
void raiseRun(EngineState& s, const Raise& r) {
    Network& net = s.net;
    const Real oldR0 = r0Of(s, r.oldSec, r.oldMark);
    const Real newR0 = r0Of(s, r.newSec, 0);
    for (int p = r.at; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        if (net.attr(k, Attr::NeutralSection) == 0) break;
        net.attr(k, Attr::NeutralMark) = 0;
        net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(r.newSec);
        const WorkRecord& rec = s.record(k);
        const Real drOhm = (oldR0 - newR0) * static_cast<Real>(net.sectionLength(k)) * kKmPerMetre;
        const Real dlPct = kNeutralLossFactor * (rec.real(word::kLightP) + 0.5f * rec.real(word::kOwnLightP)) * drOhm;
        const int end = subtreeEnd(net, p);
        for (int u = p; u < end; ++u) {
            const int m = net.dfsOrder(u);
            WorkRecord& below = s.record(m);
            below.setReal(word::kLampLoss, below.real(word::kLampLoss) - dlPct);
            if (hasPhaseWires(net, m)) below.setReal(word::kLoopR, below.real(word::kLoopR) - drOhm);
        }
        const bool runGoesOn = net.attr(k, Attr::ChangePoint) == 0 && p < net.sectionCount && net.dfsParent(p + 1) == p;
        if (!runGoesOn) break;
    }
}

// Below a raised run's start: fresh protection marks and single-phase currents, and no
// sectioning devices.
void refreshBelow(EngineState& s, int at) {
    Network& net = s.net;
    const int end = subtreeEnd(net, at);
    for (int u = at; u < end; ++u) {
        const int k = net.dfsOrder(u);
        if (!isLineHead(net, u))
            net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(protBits(net, k) & (kOnPath | kInserted));
        WorkRecord& rec = s.record(k);
        if (hasPhaseWires(net, k)) rec.setReal(word::kShortCircuit1, singlePhaseFaultA(s, rec));
        if (u != at) rec.setInteger(word::kDevice, 0);
    }
}

// The first position at or above p that holds a device; the line head at the latest.
int deviceAtOrAbove(const EngineState& s, int p) {
    const Network& net = s.net;
    for (int steps = 0; steps < kMaxSections && net.dfsParent(p) >= 2; ++steps) {
        if (s.record(net.dfsOrder(p)).integer(word::kDevice) != 0) break;
        p = net.dfsParent(p);
    }
    return p;
}

// ---- NC0426 ----

// Distance from the start of the section at pos, m, at which a fault of `kind` still gives
// requiredA, rounded down to whole spans; 0 when not even one span is reached.
int reachM(const EngineState& s, int pos, int kind, Real requiredA) {
    const Network& net = s.net;
    const int span = s.job.options(JobOption::Span);
    if (span <= 0 || !(requiredA > 0)) return 0;
    const int k = net.dfsOrder(pos);
    const WorkRecord& parent = s.record(parentSection(net, pos));
    const Real r0 = parent.real(word::kLoopR), r31 = parent.real(word::kPhaseR);
    const Real d0 = static_cast<Real>(distanceM(parent));
    const Real rp = phaseR0(s, k);
    Real a = 0, b = 0, c = 0;
    if (kind == 2) {
        const Real rt = transformerR(s), xt = transformerX(s);
        const Real x0 = kLineX0PerMetre * d0 + xt;
        a = (rp * rp + 0.09f) * 1e-6f;
        b = x0 * 0.0006f + (r31 + rt) * rp * 0.002f;
        c = (rt + r31) * (rt + r31) + x0 * x0 - 40000.0f / (requiredA * requiredA);
    } else {
        const Real rl = rp + neutralR0(s, k);
        const Real z = kPhaseVoltageV / requiredA - transformerZf(s) / 3.0f;
        a = (rl * rl + 0.36f) * 1e-6f;
        b = d0 * 7.2e-7f + rl * r0 * 0.002f;
        c = d0 * d0 * kLoopX2OhmPerM2 + r0 * r0 - z * z;
    }
    const Real disc = b * b - 4.0f * a * c;
    if (!(disc >= 0)) return 0;
    const Real spans = (-b + std::sqrt(disc)) / (2.0f * a * static_cast<Real>(span));
    if (!(spans >= 1)) return 0;
    return span * truncToInt(std::min(spans, static_cast<Real>(kMaxNode * 100)));
}

// The words of `piece`, x metres from the start of a section of length lengthM that ends
// with the record `end` (P: the parent's record), that follow from its place on the line.
// Words 1..16, 35, 36 and 38..40 of the piece must already be set.
void shapePiece(EngineState& s, int piece, WorkRecord& end, const WorkRecord& parent, int x, int lengthM) {
    WorkRecord& rec = s.record(piece);
    rec.setReal(word::kLightP, end.real(word::kLightP) + end.real(word::kOwnLightP));
    rec.setReal(word::kLightQ, end.real(word::kLightQ) + end.real(word::kOwnLightQ));
    setLightTotals(rec);
    setLightTotals(end);
    const Real share = static_cast<Real>(x) / static_cast<Real>(lengthM);
    auto interpolate = [&](int w) { rec.setReal(w, parent.real(w) + share * (end.real(w) - parent.real(w))); };
    for (int w = word::kLossFirst; w < word::kLossFirst + 8; ++w) interpolate(w);
    interpolate(word::kPhaseR);
    interpolate(word::kLoopR);
    const Network& net = s.net;
    const Real pieceLossPct =
        lightingLoss(s, piece, net.attr(piece, Attr::NeutralSection), net.attr(piece, Attr::NeutralMark));
    rec.setReal(word::kLampLoss, parent.real(word::kLampLoss) + pieceLossPct);
    setDistanceM(rec, distanceM(parent) + static_cast<std::uint32_t>(x));
    rec.setReal(word::kShortCircuit1, singlePhaseFaultA(s, rec));
    rec.setReal(word::kShortCircuit2, net.attr(piece, Attr::PhaseCount) > 1 ? twoPhaseFaultA(s, rec) : 0.0f);
    rec.setReal(word::kCurrentMoment,
                parent.real(word::kCurrentMoment) + static_cast<Real>(x) * rec.real(word::kProtCurrent));
}

// Own lighting (words 35, 36) of `from` handed to `to` in the share x / lengthM.
void shareOwnLighting(WorkRecord& to, WorkRecord& from, Real pooledP, Real pooledQ, int x, int lengthM) {
    const Real share = static_cast<Real>(x) / static_cast<Real>(lengthM);
    to.setReal(word::kOwnLightP, share * pooledP);
    to.setReal(word::kOwnLightQ, share * pooledQ);
    from.setReal(word::kOwnLightP, pooledP - to.real(word::kOwnLightP));
    from.setReal(word::kOwnLightQ, pooledQ - to.real(word::kOwnLightQ));
}

// The cut between the inserted section at pos and its remainder at pos + 1 moves to x metres
// from the start; the devices of both pieces stay.
void moveCut(EngineState& s, int pos, int x) {
    Network& net = s.net;
    const int k = net.dfsOrder(pos), k2 = net.dfsOrder(pos + 1);
    const int totalM = net.sectionLength(k) + net.sectionLength(k2);
    net.sectionLength(k) = static_cast<std::int16_t>(x);
    net.sectionLength(k2) = static_cast<std::int16_t>(totalM - x);
    WorkRecord& piece = s.record(k);
    WorkRecord& rest = s.record(k2);
    const Real pooledP = piece.real(word::kOwnLightP) + rest.real(word::kOwnLightP);
    const Real pooledQ = piece.real(word::kOwnLightQ) + rest.real(word::kOwnLightQ);
    shareOwnLighting(piece, rest, pooledP, pooledQ, x, totalM);
    shapePiece(s, k, rest, s.record(parentSection(net, pos)), x, totalM);
}

// Smallest node number from 2 up that no section ends at; 0 when every number is taken.
int freeNode(const Network& net) {
    std::bitset<kMaxNode + 1> used;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int node = net.endNode(net.dfsOrder(p));
        if (node >= 0 && node <= kMaxNode) used.set(static_cast<size_t>(node));
    }
    for (int node = 2; node <= kMaxNode; ++node)
        if (!used.test(static_cast<size_t>(node))) return node;
    return 0;
}

// Opens position pos for the new section i: pos..N move one place down the order.
void openPosition(Network& net, int pos, int i) {
    for (int j = net.sectionCount; j >= pos; --j) {
        net.dfsOrder(j + 1) = net.dfsOrder(j);
        const int parent = net.dfsParent(j);
        net.dfsParent(j + 1) = static_cast<std::int16_t>(parent >= pos ? parent + 1 : parent);
    }
    net.dfsOrder(pos) = static_cast<std::int16_t>(i);
    net.dfsParent(pos + 1) = static_cast<std::int16_t>(pos);
    ++net.sectionCount;
}

// The section columns of the new piece i in front of k.
void copyColumns(Network& net, int i, int k, int x, int node) {
    net.startNode(i) = net.startNode(k);
    net.endNode(i) = static_cast<std::int16_t>(node);
    net.startNode(k) = static_cast<std::int16_t>(node);
    net.sectionLength(i) = static_cast<std::int16_t>(x);
    net.sectionLength(k) = static_cast<std::int16_t>(net.sectionLength(k) - x);
    net.motorRunCurrent(i) = net.motorStartCurrent(i) = 0;
    net.sectionMaxLoad(i) = net.sectionMaxLoad(k);
    for (int j = 1; j <= kAttrColumns; ++j) net.attrs(i, j) = net.attrs(k, j);
    for (const Attr a : {Attr::ChangePoint, Attr::MotorStartCosPct, Attr::MotorStartMinPct, Attr::MotorRunMinPct})
        net.attr(i, a) = 0;
    const int bits = protBits(net, k);
    net.attr(i, Attr::ProtBits) = static_cast<std::int8_t>((bits & ~kEndDone) | kInserted);
    net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(bits & (kEndDone | kOnPath | kInserted));
}

// The record of the new piece i cut x metres from the start of k (length lengthM before the
// cut); the device at k's start passes to i.
void fillPieceRecord(EngineState& s, int pos, int i, int k, int x, int lengthM) {
    WorkRecord& rec = s.record(i);
    WorkRecord& rest = s.record(k);
    rec.clear();
    for (int w = 1; w <= 16; ++w) rec.setInteger(w, rest.integer(w));
    for (int w = word::kProtCurrent; w <= word::kNeutralCurrent; ++w) rec.setInteger(w, rest.integer(w));
    shareOwnLighting(rec, rest, rest.real(word::kOwnLightP), rest.real(word::kOwnLightQ), x, lengthM);
    rec.setInteger(word::kDevice, rest.integer(word::kDevice));
    rest.setInteger(word::kDevice, 0);
    shapePiece(s, i, rest, s.record(parentSection(s.net, pos)), x, lengthM);
}

}  // namespace

void NC0423(EngineState& s, int head, int last) {
    Network& net = s.net;
    last = std::min<int>(last, net.sectionCount);
    for (int p = std::max(head, 2); p <= last; ++p) {
        const int k = net.dfsOrder(p);
        net.attr(k, Attr::NeutralMark) = net.attr(k, Attr::FixedNeutralMark);
        net.attr(k, Attr::NeutralSection) = net.attr(k, Attr::FixedNeutralSection);
        const WorkRecord& parent = s.record(parentSection(net, p));
        WorkRecord& rec = s.record(k);
        Real lampLoss = parent.real(word::kLampLoss);
        if (rec.real(word::kLightS) != 0)
            lampLoss += lightingLoss(s, k, net.attr(k, Attr::NeutralSection), net.attr(k, Attr::NeutralMark));
        rec.setReal(word::kLampLoss, lampLoss);
        if (!hasPhaseWires(net, k)) continue;
        const Real loopR = (phaseR0(s, k) + neutralR0(s, k)) * static_cast<Real>(net.sectionLength(k)) * kKmPerMetre +
                           parent.real(word::kLoopR);
        rec.setReal(word::kLoopR, loopR);
        rec.setReal(word::kShortCircuit1, singlePhaseFaultA(s, rec));
    }
}

int NC0424(EngineState& s, int amax, int line, int& last, int& endpos, int& cur, int& pos) {
    const Raise r = findRaise(s, amax, pos);
    if (r.at == 0) return 1;
    const int result = r.at < cur ? 3 : 2;
    if (line >= 1 && line <= kMaxLines) s.design.lineNeutralRaised(line) = 1;
    raiseRun(s, r);
    refreshBelow(s, r.at);

    // The inserted sections below the run's start go back into their remainders.
    Network& net = s.net;
    for (int u = r.at; u < subtreeEnd(net, r.at) && u <= last;) {
        const int before = net.sectionCount;
        if (isInserted(net, net.dfsOrder(u))) mergeAt(s, u, {&last, &endpos, &cur, &pos});
        if (net.sectionCount == before) ++u;
    }
    if (result == 3) cur = deviceAtOrAbove(s, r.at);
    return result;
}

int NC0426(EngineState& s, int& last, int& endpos, int pos, int kind, Real requiredA) {
    Network& net = s.net;
    if (pos < 2 || pos > net.sectionCount) return 0;
    const int k = net.dfsOrder(pos);
    const bool inserted = isInserted(net, k) && pos < net.sectionCount;
    const int lengthM = net.sectionLength(k) + (inserted ? net.sectionLength(net.dfsOrder(pos + 1)) : 0);
    const int x = reachM(s, pos, kind, requiredA);

    // No span reached, or (by rounding) the whole section: nothing to cut.
    if (x <= 0 || x >= lengthM) {
        if (inserted) mergeAt(s, pos, {&last, &endpos});
        return 0;
    }
    if (inserted) {
        moveCut(s, pos, x);
        return x;
    }
    const int node = freeNode(net);
    if (net.sectionCount >= kMaxSections || node == 0) {
        s.run.jobError(JobError::NoRoomForSection) = 1;
        return 0;
    }
    const int i = net.sectionCount + 1;
    openPosition(net, pos, i);
    if (last >= pos) ++last;
    if (endpos >= pos) ++endpos;
    copyColumns(net, i, k, x, node);
    fillPieceRecord(s, pos, i, k, x, lengthM);
    return x;
}

}  // namespace q04::engine
