/*
 * Exercises the section split (NC0426), the neutral raise (NC0424), the line restore (NC0423) and
 * mergeAt, first on small hand-built lines and then on random networks. Each fixture builds a
 * network with designJob, writes the job data and the wires, adds lighting, and then calls
 * prepare. prepare fills the record words the wire steps would leave and runs NC0420, so this
 * order must hold before any split or raise is called. The hand cases compare positions, lengths,
 * lighting shares, losses and currents with traced values. checkModel verifies after every random
 * step that the model is still a preorder tree with conserved lengths and lighting.
 */
#include "engine/split.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/merge.h"
#include "engine/protection.h"
#include "engine/tree.h"
#include "engine/wires.h"
#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::SectionDef;
using testing::sectionTo;

// Hand values are rounded to six significant digits; single precision adds less.
constexpr double kRel = 1e-5;
// Values rebuilt from differences of single-precision sums lose a few more digits.
constexpr double kRelSum = 1e-4;

// Split lengths come in whole spans of this length: a reach of 137 m gives a 100 m piece, and
// reaches of 30 m or 49 m give no cut.
constexpr int kSpanM = 50;
// faultAt uses the same impedances written into transformerZ(1), so its double-precision current
// matches what the engine sees.
constexpr Real kRt = 0.0315f, kXt = 0.0647f, kZf = 0.779f;  // 100 kVA, star-star, ohm at 0.38 kV
// Device placed on the head section; the head test checks that its row and release move to the
// first piece.
const Device kLineStart{3, 12};

std::uint32_t distanceOf(const WorkRecord& r) {
    // Only the low 16 bits of the distance word are compared, in the split cases and in
    // checkModel.
    return static_cast<std::uint32_t>(r.integer(word::kDistance)) & 0xFFFFu;
}

// Directory table 9 (largest neutral by phase cross-section), the transformer and the span.
void setJobData(EngineState& s) {
    // Highest allowed neutral section number for phase sections 1 to 10, with lower bound 1 for
    // every phase section. For phase section 4 the neutral may go up to 5.
    const int highest[10] = {4, 4, 4, 5, 6, 6, 7, 8, 9, 10};
    for (int i = 1; i <= 10; ++i) {
        s.dir1.neutralRange(1, i) = 1;
        s.dir1.neutralRange(2, i) = static_cast<std::int16_t>(highest[i - 1]);
    }
    s.job.header(JobHeader::WindingConnection) = 0;
    s.job.transformerStandard = 1;
    s.job.transformerIndex = 3;
    auto& z = s.dir1.transformerZ(1);
    z(1, 3) = kRt;
    z(2, 3) = kXt;
    z(3, 3) = kZf;
    s.job.options(JobOption::Span) = kSpanM;
}

// Writes the fixed neutral equal to the working neutral, so the restore test can require the two
// to match again after NC0423.
void setWires(EngineState& s, int k, int phases, int phaseSec, int neutralSec) {
    Network& net = s.net;
    net.attr(k, Attr::PhaseCount) = static_cast<std::int8_t>(phases);
    net.attr(k, Attr::PhaseSection) = static_cast<std::int8_t>(phaseSec);
    net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(neutralSec);
    net.attr(k, Attr::FixedNeutralSection) = static_cast<std::int8_t>(neutralSec);
}

// Own street lighting of section k, kW; the lighting words of the sections above follow.
void light(EngineState& s, int k, Real kw) {
    // The scan below finds section k's position starting from 2. The loop then adds kw to kLightP
    // of every ancestor up to position 2, leaving the busbar's record alone. With 3 kW on 2-3, for
    // example, record 2 gets kLightP = 3.
    s.record(k).setReal(word::kOwnLightP, kw);
    const Network& net = s.net;
    int p = 2;
    while (net.dfsOrder(p) != k) ++p;
    for (int t = net.dfsParent(p); t >= 2; t = net.dfsParent(t)) {
        WorkRecord& r = s.record(net.dfsOrder(t));
        r.setReal(word::kLightP, r.real(word::kLightP) + kw);
    }
}

// What the wire steps leave in the records: distances, phase resistance, the neutral's
// lighting loss and voltage losses growing along the line; then the protection currents.
void prepare(EngineState& s) {
    const Network& net = s.net;
    for (int p = 2; p <= net.sectionCount; ++p) {
        const int k = net.dfsOrder(p);
        const WorkRecord& parent = s.record(net.dfsOrder(net.dfsParent(p)));
        WorkRecord& r = s.record(k);
        // Distance accumulates from the parent: 100 m on 1-2 plus 300 m on 2-3 gives 400 at node
        // 3.
        const std::uint32_t d = distanceOf(parent) + static_cast<std::uint32_t>(net.sectionLength(k));
        r.setInteger(word::kDistance, static_cast<std::int32_t>(d));
        const int ph = net.attr(k, Attr::PhaseSection);
        // kR0 is indexed by section number minus one and is taken per km, so the length in m is
        // scaled by 0.001.
        r.setReal(word::kPhaseR, parent.real(word::kPhaseR) + testing::kR0[ph - 1] * net.sectionLength(k) * 0.001f);
        // Loss word m holds (m + 1) x 0.001 x distance, which is linear along the line. At 200 m
        // the first word is 0.2 and the eighth is 1.6.
        for (int m = 0; m < 8; ++m)
            r.setReal(word::kLossFirst + m, static_cast<Real>(m + 1) * 0.001f * static_cast<Real>(d));
        // The lighting passing through a section is what lies beyond it plus its own; the power
        // factor is 1 whenever there is any lighting.
        const Real p33 = r.real(word::kLightP) + r.real(word::kOwnLightP);
        r.setReal(word::kLightS, p33);
        r.setReal(word::kLightCos, p33 != 0 ? 1.0f : 0.0f);
        Real lamp = parent.real(word::kLampLoss);
        // The neutral's lighting loss accumulates from the parent, and grows only on sections that
        // carry lighting.
        if (p33 != 0) lamp += lightingLoss(s, k, net.attr(k, Attr::NeutralSection), 0);
        r.setReal(word::kLampLoss, lamp);
    }
    // NC0420 runs once every position is filled, so the protection currents see the finished
    // distances, resistances and losses.
    NC0420(s);
}

// Fault current at `distanceM` along section k (parent record `from`), computed in double.
double faultAt(const EngineState& s, int k, const WorkRecord& from, double alongM, int kind) {
    const Network& net = s.net;
    const double rp = testing::kR0[net.attr(k, Attr::PhaseSection) - 1];
    const double rn = testing::kR0[net.attr(k, Attr::NeutralSection) - 1];
    // d is the fault's distance from the substation; a negative alongM places the fault before the
    // section's start.
    const double d = distanceOf(from) + alongM;
    if (kind == 2) {
        // Two-phase case: the transformer and phase resistances are added to the span's share, the
        // reactance grows 0.0003 per m of total distance, and the result is 200 over the
        // impedance.
        const double r = kRt + from.real(word::kPhaseR) + rp * alongM * 0.001, x = kXt + 0.0003 * d;
        return 200.0 / std::sqrt(r * r + x * x);
    }
    // Single-phase case: the parent's loop resistance plus phase and neutral over the span, a
    // reactance of 0.0006 per m, and a third of kZf added to the loop impedance.
    const double loop = from.real(word::kLoopR) + (rp + rn) * alongM * 0.001;
    return 230.0 / (std::sqrt(loop * loop + 3.6e-7 * d * d) + kZf / 3.0);
}

// One line 1-2 (100 m, 30 kVA, 50 mm2 / neutral 35) - 2-3 (300 m, 10 kVA, 35 / 25) with 3 kW
// of lamps along 2-3.
std::unique_ptr<EngineState> twoSectionLine() {
    // light must come before prepare, because prepare reads kLightP and kOwnLightP into kLightS
    // and the lamp loss.
    auto s = designJob({{1, 2, 100, 30}, {2, 3, 300, 10}});
    setJobData(*s);
    setWires(*s, 2, 3, 4, 3);
    setWires(*s, 3, 3, 3, 2);
    light(*s, 3, 3.0f);
    setDevice(s->record(2), kLineStart);
    prepare(*s);
    return s;
}

// Records of every section after a fresh current calculation must equal the split model's.
void expectCurrentsReproduced(EngineState& s) {
    // The records are copied before NC0420 overwrites them. Each of the four words must then agree
    // to kRel relative to the fresh value.
    std::map<int, WorkRecord> before;
    for (int k = 2; k <= s.net.sectionCount; ++k) before[k] = s.record(k);
    NC0420(s);
    for (const auto& [k, r] : before) {
        for (const int w : {word::kShortCircuit1, word::kShortCircuit2, word::kLoopR, word::kCurrentMoment}) {
            const double expected = s.record(k).real(w);
            EXPECT_NEAR(r.real(w), expected, kRel * std::abs(expected)) << "section " << k << " word " << w;
        }
    }
}

struct CutCase {
    const char* name;
    int kind;
    double reachM;  // distance from the section's start at which the fault current is required
    // Length of the new piece in m, or 0 when the section stays whole.
    int expectCutM;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class SplitAtReach : public ::testing::TestWithParam<CutCase> {};

TEST_P(SplitAtReach, CutsWholeSpansUpToTheReach) {
    const CutCase& c = GetParam();
    auto s = twoSectionLine();
    const int k = 3;
    // Bit 4 is left clear here: after the split, the piece gets 2|4|128 and the remainder keeps
    // 1|2, and checkModel treats bit 4 as marking an inserted piece.
    s->net.attr(k, Attr::ProtBits) = static_cast<std::int8_t>(1 | 2 | 128);
    // The required current is the one the fault would have at reachM from the section's start.
    const Real required = static_cast<Real>(faultAt(*s, k, s->record(2), c.reachM, c.kind));
    const WorkRecord whole = s->record(k);
    int last = 3, endpos = 3;
    // last and endpos are passed by reference and become 4 when a section is added.
    const int cut = NC0426(*s, last, endpos, 3, c.kind, required);
    EXPECT_EQ(cut, c.expectCutM);
    const Network& net = s->net;
    // Without a cut the network is left as it was.
    if (c.expectCutM == 0) {
        EXPECT_EQ(net.sectionCount, 3);
        EXPECT_EQ(net.sectionLength(k), 300);
        EXPECT_EQ(last, 3);
        return;
    }
    // The new section 4 takes position 3 and the first 100 m, ending at the free node 4.
    ASSERT_EQ(net.sectionCount, 4);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(endpos, 4);
    // The piece goes into position 3 and the remainder, still section 3, moves to position 4 below
    // it.
    EXPECT_EQ(net.dfsOrder(3), 4);
    EXPECT_EQ(net.dfsOrder(4), k);
    EXPECT_EQ(net.dfsParent(3), 2);
    EXPECT_EQ(net.dfsParent(4), 3);
    EXPECT_EQ(net.startNode(4), 2);
    EXPECT_EQ(net.endNode(4), 4);
    EXPECT_EQ(net.startNode(k), 4);
    EXPECT_EQ(net.sectionLength(4), 100);
    EXPECT_EQ(net.sectionLength(k), 200);
    EXPECT_EQ(net.attr(4, Attr::ChangePoint), 0);
    EXPECT_EQ(net.attr(k, Attr::ChangePoint), -1);
    EXPECT_EQ(protBits(net, 4), 2 | 4 | 128);
    EXPECT_EQ(protBits(net, k), 1 | 2);
    EXPECT_EQ(net.attr(4, Attr::NeutralSection), 2);

    const WorkRecord& piece = s->record(4);
    const WorkRecord& rest = s->record(k);
    // 100 m to node 2 plus the 100 m piece.
    EXPECT_EQ(distanceOf(piece), 200u);
    EXPECT_EQ(rest.integer(word::kDistance), whole.integer(word::kDistance));
    // The piece reaches the required current; the rest of the section does not.
    EXPECT_GE(piece.real(c.kind == 2 ? word::kShortCircuit2 : word::kShortCircuit1), required);
    // Losses grow linearly along the line: 1..8 x 0.001 x 200 m at the new node.
    for (int m = 0; m < 8; ++m) EXPECT_NEAR(piece.real(word::kLossFirst + m), (m + 1) * 0.2, kRel * (m + 1) * 0.2) << m;
    // A third of the lamps hang on the piece: 33 = 2 kW beyond it, 35 = 1 kW on it.
    EXPECT_NEAR(piece.real(word::kOwnLightP), 1.0, kRel);
    // Lighting is shared by length: 3 kW x 100/300 on the piece and 3 kW x 200/300 on the
    // remainder.
    EXPECT_NEAR(rest.real(word::kOwnLightP), 2.0, kRel);
    EXPECT_NEAR(piece.real(word::kLightP), 2.0, kRel);
    EXPECT_NEAR(piece.real(word::kLightS), 3.0, kRel);
    EXPECT_NEAR(rest.real(word::kLightS), 2.0, kRel);
    // Neutral loss: 2.07 x 3 kW x 0.868 x 0.1 km on 1-2, then 2.07 x (2 + 0.5) x 1.2 x 0.1 km.
    EXPECT_NEAR(piece.real(word::kLampLoss), 0.539028 + 0.621, kRel * 1.16);
    // The remainder's end is unchanged, so its lamp loss must be bit-for-bit the same.
    EXPECT_EQ(rest.real(word::kLampLoss), whole.real(word::kLampLoss));
    EXPECT_EQ(piece.real(word::kProtCurrent), whole.real(word::kProtCurrent));
    expectCurrentsReproduced(*s);
}

// Two-phase and single-phase reaches of 137 m both cut two spans. Reaches below one span, or
// before the start, leave the section whole.
INSTANTIATE_TEST_SUITE_P(Split, SplitAtReach,
                         ::testing::Values(CutCase{"SinglePhaseReach137", 1, 137.0, 100},
                                           CutCase{"TwoPhaseReach137", 2, 137.0, 100},
                                           CutCase{"SinglePhaseBelowOneSpan", 1, 30.0, 0},
                                           CutCase{"TwoPhaseBelowOneSpan", 2, 49.0, 0},
                                           CutCase{"NoCurrentAtTheStart", 1, -20.0, 0}),
                         [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

TEST(Split, LineHeadHandsItsDeviceToTheFirstPiece) {
    // Here the 300 m section to be split is the head 1-2 itself, with 2-3 hanging below it.
    auto s = designJob({{1, 2, 300, 30}, {2, 3, 100, 10}});
    setJobData(*s);
    setWires(*s, 2, 3, 4, 3);
    setWires(*s, 3, 3, 3, 2);
    setDevice(s->record(2), kLineStart);
    prepare(*s);
    int last = 3, endpos = 3;
    const Real required = static_cast<Real>(faultAt(*s, 2, s->record(1), 137.0, 1));
    // 137 m on a 300 m head with 50 m spans gives a 100 m piece.
    ASSERT_EQ(NC0426(*s, last, endpos, 2, 1, required), 100);
    const Network& net = s->net;
    EXPECT_TRUE(isLineHead(net, 2));
    EXPECT_FALSE(isLineHead(net, 3));
    // The piece, section 4, takes position 2; the device follows it and is cleared from section
    // 2's record.
    EXPECT_EQ(net.dfsOrder(2), 4);
    EXPECT_EQ(deviceOf(s->record(4)).row, kLineStart.row);
    EXPECT_EQ(deviceOf(s->record(4)).release, kLineStart.release);
    EXPECT_EQ(s->record(2).integer(word::kDevice), 0);
    EXPECT_EQ(net.dfsParent(4), 3);  // 2-3 still hangs below the remainder
    EXPECT_EQ(last, 4);
}

struct MoveCase {
    const char* name;
    double reachM;
    // Length of the moved piece in m after the second split.
    int pieceM;  // 0: merged back
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class SplitMovesTheCut : public ::testing::TestWithParam<MoveCase> {};

TEST_P(SplitMovesTheCut, OfAnInsertedSection) {
    const MoveCase& c = GetParam();
    auto s = twoSectionLine();
    int last = 3, endpos = 3;
    const Real first = static_cast<Real>(faultAt(*s, 3, s->record(2), 137.0, 1));
    // The first split leaves a 100 m piece at position 3, whose reach is then recomputed from
    // record 2 at the start of the original section.
    ASSERT_EQ(NC0426(*s, last, endpos, 3, 1, first), 100);
    setDevice(s->record(3), {5, 40});  // a sectioning device behind the cut stays where it is

    const Real required = static_cast<Real>(faultAt(*s, 4, s->record(2), c.reachM, 1));
    // Calling the split again on the piece's position moves the cut to the new reach: 60 m gives
    // 50, 237 m gives 200, and 20 m, below one span, merges the piece back.
    EXPECT_EQ(NC0426(*s, last, endpos, 3, 1, required), c.pieceM);
    const Network& net = s->net;
    if (c.pieceM == 0) {
        EXPECT_EQ(net.sectionCount, 3);
        EXPECT_EQ(last, 3);
        EXPECT_EQ(endpos, 3);
        EXPECT_EQ(net.sectionLength(3), 300);
        EXPECT_EQ(net.startNode(3), 2);
        EXPECT_EQ(protBits(net, 3) & 4, 0);
        EXPECT_NEAR(s->record(3).real(word::kOwnLightP), 3.0, kRel);
        expectCurrentsReproduced(*s);
        return;
    }
    ASSERT_EQ(net.sectionCount, 4);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(net.sectionLength(4), c.pieceM);
    EXPECT_EQ(net.sectionLength(3), 300 - c.pieceM);
    const WorkRecord& piece = s->record(4);
    // Distance at the piece's end is 100 m to node 2 plus the piece's length.
    EXPECT_EQ(distanceOf(piece), static_cast<std::uint32_t>(100 + c.pieceM));
    EXPECT_NEAR(piece.real(word::kOwnLightP), 3.0 * c.pieceM / 300, kRel);
    EXPECT_NEAR(s->record(3).real(word::kOwnLightP), 3.0 * (300 - c.pieceM) / 300, kRel);
    // The first loss word is 0.001 x distance, as prepare sets it.
    EXPECT_NEAR(piece.real(word::kLossFirst), 0.001 * (100 + c.pieceM), kRel);
    EXPECT_GE(piece.real(word::kShortCircuit1), required);
    EXPECT_EQ(deviceOf(s->record(3)).row, 5);
    expectCurrentsReproduced(*s);
}

INSTANTIATE_TEST_SUITE_P(Split, SplitMovesTheCut,
                         ::testing::Values(MoveCase{"Closer", 60.0, 50}, MoveCase{"Further", 237.0, 200},
                                           MoveCase{"BelowOneSpanMergesBack", 20.0, 0}),
                         [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// A network of the given sections (start, end, length, load) on top of the fixture's directory.
std::unique_ptr<EngineState> buildJob(const std::vector<SectionDef>& sections) {
    auto s = designJob(sections);
    setJobData(*s);
    return s;
}

TEST(Split, FullModelSetsError16) {
    std::vector<SectionDef> chain;
    // kMaxSections - 1 sections plus the busbar fill every slot.
    for (int i = 1; i < kMaxSections; ++i) chain.push_back({i, i + 1, 200, 5});
    auto s = buildJob(chain);
    ASSERT_EQ(s->net.sectionCount, kMaxSections);
    ASSERT_EQ(s->run.jobError(JobError::NetworkBroken), 0);
    for (int k = 2; k <= kMaxSections; ++k) setWires(*s, k, 3, 3, 3);
    prepare(*s);
    int last = kMaxSections, endpos = kMaxSections;
    const int pos = 50, k = s->net.dfsOrder(pos);
    const Real required = static_cast<Real>(faultAt(*s, k, s->record(s->net.dfsOrder(pos - 1)), 137.0, 1));
    // With no free slot the split returns 0, sets NoRoomForSection and leaves the section's length
    // and the counters unchanged.
    EXPECT_EQ(NC0426(*s, last, endpos, pos, 1, required), 0);
    EXPECT_EQ(s->run.jobError(JobError::NoRoomForSection), 1);
    EXPECT_EQ(s->net.sectionCount, kMaxSections);
    EXPECT_EQ(s->net.sectionLength(k), 200);
    EXPECT_EQ(last, kMaxSections);
}

// Line 1-2 (head, 100 m), 2-3 and 3-4 (one run, 100 m each), branch 2-5 (100 m). Node 2
// branches, so 1-2 is a run of its own and 2-3 starts the next one.
std::unique_ptr<EngineState> branchedLine(int headNeutral) {
    // headNeutral chooses the neutral of 1-2. Each other section uses phase section 3 with neutral
    // 2, and lighting lies only on 3-4.
    auto s = designJob({{1, 2, 100, 30}, {2, 3, 100, 20}, {3, 4, 100, 10}, {2, 5, 100, 5}});
    setJobData(*s);
    setWires(*s, sectionTo(*s, 2), 3, 4, headNeutral);
    for (const int node : {3, 4, 5}) setWires(*s, sectionTo(*s, node), 3, 3, 2);
    light(*s, sectionTo(*s, 4), 2.0f);
    setDevice(s->record(sectionTo(*s, 2)), kLineStart);
    prepare(*s);
    return s;
}

struct RaiseCase {
    const char* name;
    int headNeutral;
    // Passed to NC0424 as its second argument; 2 leaves every case unraised in the table below.
    int amax;
    int cur;  // position of the device being walked from
    // The value NC0424 returns and the position it leaves in cur.
    int expectResult, expectCur;
    int expectRaisedFrom, expectRaisedTo;  // positions given the next neutral, 0 = none
};
void PrintTo(const RaiseCase& c, std::ostream* os) { *os << c.name; }

class NeutralRaiseResult : public ::testing::TestWithParam<RaiseCase> {};

TEST_P(NeutralRaiseResult, OfTheHighestRunStart) {
    const RaiseCase& c = GetParam();
    auto s = branchedLine(c.headNeutral);
    Network& net = s->net;
    const int failing = 4;
    // The head already carries kLineStart, so a second device is set only when walking from
    // another position.
    if (c.cur != 2) setDevice(s->record(net.dfsOrder(c.cur)), {5, 40});
    std::vector<int> neutralBefore(6);
    std::vector<Real> loopBefore(6), lampBefore(6);
    for (int p = 2; p <= 5; ++p) {
        neutralBefore[p] = net.attr(net.dfsOrder(p), Attr::NeutralSection);
        loopBefore[p] = s->record(net.dfsOrder(p)).real(word::kLoopR);
        lampBefore[p] = s->record(net.dfsOrder(p)).real(word::kLampLoss);
    }
    int last = 5, endpos = 4, cur = c.cur, pos = failing;
    // Position 4 (3-4) is passed as the failing one.
    EXPECT_EQ(NC0424(*s, c.amax, 1, last, endpos, cur, pos), c.expectResult);
    EXPECT_EQ(cur, c.expectCur);
    // The line's raised flag is set whenever the result is not 1.
    EXPECT_EQ(s->design.lineNeutralRaised(1), c.expectResult == 1 ? 0 : 1);
    for (int p = 2; p <= 5; ++p) {
        const bool raised = p >= c.expectRaisedFrom && p <= c.expectRaisedTo;
        EXPECT_EQ(net.attr(net.dfsOrder(p), Attr::NeutralSection), neutralBefore[p] + (raised ? 1 : 0)) << p;
    }
    if (c.expectResult == 1) return;
    // After a raise, a device survives only at the head or at the start of the raised run.
    EXPECT_EQ(s->record(net.dfsOrder(c.cur)).integer(word::kDevice) != 0, c.cur == 2 || c.cur == c.expectRaisedFrom);
    // The loop of the end 3-4 loses (r0 old - r0 new) x length of every raised section.
    double saved = 0;
    for (int p = c.expectRaisedFrom; p <= c.expectRaisedTo; ++p) {
        const int sec = neutralBefore[p];
        saved += (testing::kR0[sec - 1] - testing::kR0[sec]) * 0.1;
    }
    EXPECT_NEAR(s->record(net.dfsOrder(4)).real(word::kLoopR), loopBefore[4] - saved, kRel);
    EXPECT_LT(s->record(net.dfsOrder(4)).real(word::kLampLoss), lampBefore[4]);
    expectCurrentsReproduced(*s);
}

// Positions: 2 = 1-2, 3 = 2-3, 4 = 3-4, 5 = 2-5. Cross-section numbers 2 = 25, 3 = 35 mm2.
INSTANTIATE_TEST_SUITE_P(
    NeutralRaise, NeutralRaiseResult,
    ::testing::Values(RaiseCase{"RunAboveTheDeviceReturns3", 3, 10, 4, 3, 2, 3, 4},
                      RaiseCase{"RunBelowTheDeviceReturns2", 3, 10, 2, 2, 2, 3, 4},
                      RaiseCase{"RunStartingAtTheDevice", 3, 10, 3, 2, 3, 3, 4},
                      RaiseCase{"LineHeadNotLargerIsTheHighest", 2, 10, 4, 3, 2, 2, 2},
                      RaiseCase{"NothingAllowedAboveTheNeutrals", 3, 2, 4, 1, 4, 0, 0}),
    [](const ::testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.name); });

TEST(NeutralRaise, MergesInsertedSectionsBelowTheRunStart) {
    auto s = branchedLine(3);
    Network& net = s->net;
    const int k34 = sectionTo(*s, 4);
    int last = 5, endpos = 4;
    const Real required = static_cast<Real>(faultAt(*s, k34, s->record(sectionTo(*s, 3)), 60.0, 1));
    // A reach of 60 m on 3-4 leaves a 50 m piece at position 4, and the network now has six
    // sections.
    ASSERT_EQ(NC0426(*s, last, endpos, 4, 1, required), 50);
    ASSERT_EQ(net.sectionCount, 6);
    setDevice(s->record(net.dfsOrder(4)), {5, 40});  // at the new piece
    int cur = 4, pos = 5;
    // Raising from position 4 merges the piece back into 3-4, clears its device, moves pos back to
    // 4 and cur to the head.
    EXPECT_EQ(NC0424(*s, 10, 1, last, endpos, cur, pos), 3);
    EXPECT_EQ(net.sectionCount, 5);
    EXPECT_EQ(last, 5);
    EXPECT_EQ(endpos, 4);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(cur, 2);
    EXPECT_EQ(net.dfsOrder(4), k34);
    EXPECT_EQ(net.sectionLength(k34), 100);
    EXPECT_EQ(s->record(k34).integer(word::kDevice), 0);
}

TEST(NeutralRaise, RestoringTheLineGivesBackLoopAndCurrentOfEverySection) {
    auto s = branchedLine(2);
    Network& net = s->net;
    std::map<int, WorkRecord> before;
    for (int k = 2; k <= net.sectionCount; ++k) before[k] = s->record(k);
    int last = 5, endpos = 4, cur = 2, pos = 4;
    // Raises first for 3-4 and then for the branch 2-5, so both runs below the head change.
    ASSERT_EQ(NC0424(*s, 10, 1, last, endpos, cur, pos), 2);
    pos = 5;
    ASSERT_EQ(NC0424(*s, 10, 1, last, endpos, cur, pos), 2);  // the branch 2-5 as well
    ASSERT_NE(s->record(sectionTo(*s, 4)).real(word::kLoopR), before[sectionTo(*s, 4)].real(word::kLoopR));

    // After the restore, each section's neutral equals its fixed neutral, and the loop, current
    // and lamp loss return to their values from before the raises.
    NC0423(*s, 2, 5);
    for (const auto& [k, r] : before) {
        EXPECT_EQ(net.attr(k, Attr::NeutralSection), net.attr(k, Attr::FixedNeutralSection)) << k;
        for (const int w : {word::kLoopR, word::kShortCircuit1, word::kLampLoss}) {
            const double expected = r.real(w);
            EXPECT_NEAR(s->record(k).real(w), expected, kRel * std::abs(expected)) << "section " << k << " word " << w;
        }
    }
}

// ---- Consistency of the model under any sequence of splits, raisings and merges ----

std::unique_ptr<EngineState> randomNetwork(std::mt19937& rng) {
    // Distinct end nodes drawn from 2..700, each attached to a node already placed, make a tree.
    // At most four sections start at node 1.
    std::uniform_int_distribution<int> count(3, 40), length(60, 400), node(2, 700);
    std::vector<int> nodes = {1};
    std::vector<SectionDef> sections;
    const int n = count(rng);
    while (static_cast<int>(sections.size()) < n) {
        const int end = node(rng);
        bool used = false;
        for (const int v : nodes) used = used || v == end;
        if (used) continue;
        std::uniform_int_distribution<size_t> from(0, nodes.size() - 1);
        const int start = nodes[from(rng)];
        const auto heads =
            std::count_if(sections.begin(), sections.end(), [](const SectionDef& x) { return x.start == 1; });
        if (start == 1 && heads >= 4) continue;
        // The load 1 + end % 30 keeps every load between 1 and 30.
        sections.push_back({start, end, length(rng), static_cast<Real>(1 + end % 30)});
        nodes.push_back(end);
    }
    auto s = buildJob(sections);
    std::uniform_int_distribution<int> sec(2, 6);
    for (int k = 2; k <= s->net.sectionCount; ++k) {
        const int ph = sec(rng);
        // The neutral is always one section number below the phase; 1 kW of lighting goes on each
        // section index divisible by 3.
        setWires(*s, k, 3, ph, ph - 1);
        if (k % 3 == 0) light(*s, k, 1.0f);
    }
    prepare(*s);
    return s;
}

// Original length of every section by its end node.
std::map<int, int> lengthsByEndNode(const Network& net) {
    // Keyed by end node, because a split keeps the remainder's end node while indices and
    // positions change.
    std::map<int, int> lengths;
    for (int k = 2; k <= net.sectionCount; ++k) lengths[net.endNode(k)] = net.sectionLength(k);
    return lengths;
}

// Returns an empty string when the model holds, otherwise the first broken rule with its position
// or node.
std::string checkModel(const EngineState& s, const std::map<int, int>& original, Real ownLightKw) {
    const Network& net = s.net;
    const int n = net.sectionCount;
    if (n < 1 || n > kMaxSections) return "section count";
    if (net.dfsOrder(1) != 1 || net.dfsParent(1) != 0) return "busbar";
    std::vector<int> seen(kMaxSections + 1, 0), endSeen(kMaxNode + 1, 0);
    Real light = 0;
    for (int p = 1; p <= n; ++p) {
        const int k = net.dfsOrder(p);
        // Each section must appear once among the positions, and no end node may appear twice.
        if (k < 1 || k > n || seen[k]++) return "order is no permutation at " + std::to_string(p);
        if (endSeen[net.endNode(k)]++) return "end node twice: " + std::to_string(net.endNode(k));
        light += s.record(k).real(word::kOwnLightP);
        if (p == 1) continue;
        const int parent = net.dfsParent(p);
        // A parent precedes its child, and walking up from p - 1 must meet it, so every subtree
        // stays contiguous.
        if (parent < 1 || parent >= p) return "parent after its child at " + std::to_string(p);
        // Preorder: the parent is p - 1 or one of its ancestors.
        int t = p - 1;
        while (t > parent) t = net.dfsParent(t);
        if (t != parent) return "subtree not contiguous at " + std::to_string(p);
        const int q = net.dfsOrder(parent);
        if (net.startNode(k) != net.endNode(q)) return "nodes do not meet at " + std::to_string(p);
        if (distanceOf(s.record(k)) != distanceOf(s.record(q)) + static_cast<std::uint32_t>(net.sectionLength(k)))
            return "distance at " + std::to_string(p);
        const bool inserted = protBits(net, k) & 4;
        // An inserted piece (bit 4) must be followed directly by its own child and must carry
        // ChangePoint 0.
        if (inserted && (p == n || net.dfsParent(p + 1) != p || net.attr(k, Attr::ChangePoint) != 0))
            return "inserted section without its remainder at " + std::to_string(p);
        if (!inserted && !original.contains(net.endNode(k))) return "unknown node " + std::to_string(net.endNode(k));
    }
    // Slots above the count must have their nodes cleared after merges.
    for (int k = n + 1; k <= kMaxSections; ++k)
        if (net.endNode(k) != 0 || net.startNode(k) != 0) return "stale slot " + std::to_string(k);
    // Every original section is its chain of inserted pieces plus the remainder.
    for (int p = 2; p <= n; ++p) {
        const int k = net.dfsOrder(p);
        if (protBits(net, k) & 4) continue;
        int total = net.sectionLength(k);
        // The remainder plus the chain of inserted pieces above it must add up to the original
        // length.
        for (int t = net.dfsParent(p); t >= 2 && (protBits(net, net.dfsOrder(t)) & 4); t = net.dfsParent(t))
            total += net.sectionLength(net.dfsOrder(t));
        if (total != original.at(net.endNode(k))) return "length of the section to " + std::to_string(net.endNode(k));
    }
    // The tolerance grows with the total, because the sums are in single precision.
    if (std::abs(light - ownLightKw) > kRelSum * (1 + ownLightKw)) return "own lighting not conserved";
    return "";
}

TEST(SplitProperty, ModelStaysConsistentUnderSplitsRaisesAndMerges) {
    // 60 seeds, each with 80 random steps.
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        auto s = randomNetwork(rng);
        Network& net = s->net;
        const std::map<int, int> original = lengthsByEndNode(net);
        Real ownLight = 0;
        for (int k = 2; k <= net.sectionCount; ++k) ownLight += s->record(k).real(word::kOwnLightP);
        ASSERT_EQ(checkModel(*s, original, ownLight), "") << "seed " << seed;
        std::uniform_real_distribution<double> unit(0, 1);
        for (int step = 0; step < 80; ++step) {
            const int n = net.sectionCount;
            std::uniform_int_distribution<int> position(2, n);
            int pos = position(rng);
            int last = n, endpos = n;
            // op 0 and 1 split for single- and two-phase faults. op 2 raises half the time, and
            // otherwise merges, but only when an inserted piece was drawn.
            const int op = static_cast<int>(unit(rng) * 3);
            if (op == 0 || op == 1) {
                // Ask for a current between the ends of the section and its remainder (and a
                // little outside), as a failing check does.
                const WorkRecord& start = s->record(net.dfsOrder(net.dfsParent(pos)));
                // Skips inserted pieces to reach the remainder, whose end current bounds the
                // range.
                int endPos = pos;
                while (protBits(net, net.dfsOrder(endPos)) & 4) ++endPos;
                const int kind = op == 0 ? 1 : 2;
                const int w = kind == 2 ? word::kShortCircuit2 : word::kShortCircuit1;
                // The required current is drawn from 5% above the start's current down to 5% below
                // the remainder's end current.
                const double hi = start.real(w) * 1.05, lo = s->record(net.dfsOrder(endPos)).real(w) * 0.95;
                const Real required = static_cast<Real>(lo + (hi - lo) * unit(rng));
                NC0426(*s, last, endpos, pos, kind, required);
            } else if (unit(rng) < 0.5) {
                // Walks up to the position hanging directly on the busbar.
                int cur = pos;
                while (net.dfsParent(cur) != 1) cur = net.dfsParent(cur);
                NC0424(*s, 10, 1, last, endpos, cur, pos);
            } else if (protBits(net, net.dfsOrder(pos)) & 4) {
                mergeAt(*s, pos, {&last, &endpos});
            }
            ASSERT_EQ(s->run.jobError(JobError::NoRoomForSection), 0);
            // Every operation must leave last equal to the section count.
            ASSERT_EQ(last, net.sectionCount) << "seed " << seed << " step " << step;
            ASSERT_EQ(checkModel(*s, original, ownLight), "") << "seed " << seed << " step " << step << " op " << op;
        }
    }
}

}  // namespace
}  // namespace q04::engine
