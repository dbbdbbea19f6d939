// Quantities shared by the wire steps: phase factor, design current, reduced cost and
// specific voltage loss; S001 (the wire actually hung on a section) and S002 (the most
// cost-effective upgrade on a path).
#pragma once

#include <array>

#include "engine/constants.h"
#include "engine/model.h"

namespace q04::engine {

// Scales the losses of a line with n phases plus neutral against a three-phase line:
// 1 + 1.25 x (2 div n) x 2^(2 - n), i.e. 1, 2.25, 6 for n = 3, 2, 1.
Real phaseFactor(int n);

// Design phase current of S kVA on n phases, A, truncated (4.558 = 1000 / 219.4 V).
std::int32_t designCurrent(Real sKva, int n);

// Reduced annual cost of section k with n phase wires of cross-section number i.
Real reducedCost(const EngineState& s, int k, int n, int i);

// Specific voltage loss kn(n) x S x (r0 cos + 0.3 sin) of a load S (kVA) at power factor cos
// on n phases of a wire of r0 ohm/km; x 0.00069 x length gives the loss in %.
Real specificLoss(int n, Real r0, Real sKva, Real cosPhi);


// Up to this load, kVA, a section's phase count follows from its own load alone; above it the
// phase count follows from its share of the line's load, and may take its parent's.
constexpr Real kSmallLoadKva = 5.0f;

struct Wire {
    int mark = 0;
    int sec = 0;
};

// Resistance of a wire, ohm/km: mark 0 stands for the job's mark for the cross-section; 0 for
// a wire that is not in the directory.
Real r0Of(const EngineState& s, int sec, int mark);
inline Real r0Of(const EngineState& s, const Wire& w) { return r0Of(s, w.sec, w.mark); }


// The phase wire hung on section k: the new one, or the existing one where it stays; at least
// 35 mm2 where the section demands it (JobError(7) when no mark is allowed there).
Wire S001(EngineState& s, int k);

// The cross-section number a wire of number `sec` takes where its section demands at least
// 35 mm2: `sec` itself when it is that large already, otherwise the first number of 35 mm2 or
// more with a job mark, preferring one allowed in this pass; 0 when none has a job mark.
int atLeast35(const EngineState& s, int sec);

// Voltage loss, %, that the street lighting of section k causes in one wire of cross-section
// number `sec` and mark `mark` (0: the job's mark for `sec`): 2.07 x (Pe r0 + Qe x0) x length,
// with Pe, Qe the lighting downstream plus half the section's own (lamps spread along it).
Real lightingLoss(const EngineState& s, int k, int sec, int mark);

// The most cost-effective upgrade on the path from position p to the busbar, judged in season
// J (1..4), period K (1..2); applied to the section's phase count and cross-section. u = 0
// when none is possible (the path is then marked with protbit::kPathExhausted).
struct Upgrade {
    int u = 0;                  // position of the upgraded section
    std::array<Real, 8> dU{};   // reduction of its voltage loss, % per season-period
    Real dR = 0;                // reduction of its phase-wire resistance, ohm
};
Upgrade S002(EngineState& s, int p, int J, int K);

// Subtracts an upgrade's loss reductions (and, with `resistance`, dR from word 31) in every
// record of the subtree of position u.
void applyUpgrade(EngineState& s, const Upgrade& up, bool resistance);

// Index of the transformer impedance table (1 star-star, 2 star-zigzag / delta-star,
// 3 GOST 401-41) and the transformer's R1, X1 and impedance to a single-phase fault (Zf),
// referred to 0.38 kV, ohm.
int impedanceTable(const EngineState& s);
Real transformerR(const EngineState& s);
Real transformerX(const EngineState& s);
Real transformerZf(const EngineState& s);

// Protection bits of a section, as an unsigned byte.
inline std::uint8_t protBits(const Network& net, int k) { return static_cast<std::uint8_t>(net.attr(k, Attr::ProtBits)); }
inline void setProtBit(Network& net, int k, int bit) {
    net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(protBits(net, k) | bit);
}
inline void clearProtBit(Network& net, int k, int bit) {
    net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(protBits(net, k) & ~bit);
}

// Sets (`on`) or clears `bit` of ProtBits on the path from position `from` up to and including
// its ancestor at position `head`.
void markPath(Network& net, int from, int head, int bit, bool on);

// Among the branch ends at positions head..last not yet done (bit 1 of ProtBits), marks those
// whose loss is within `limit` as done and returns the position of the worst one above it
// (the first on ties); 0 when none is left. `loss(k)` gives the loss of section k.
template <typename Loss>
int worstOpenBranchEnd(Network& net, int head, int last, Real limit, Loss&& loss) {
    using protbit::kEndDone;
    Real worst = limit;
    int end = 0;
    for (int t = head; t <= last; ++t) {
        const int k = net.dfsOrder(t);
        if (net.attr(k, Attr::ChangePoint) != -1 || (protBits(net, k) & kEndDone) != 0) continue;
        if (loss(k) <= limit) {
            setProtBit(net, k, kEndDone);
        } else if (loss(k) > worst) {
            worst = loss(k);
            end = t;
        }
    }
    return end;
}

}  // namespace q04::engine
