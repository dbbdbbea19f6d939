#include "engine/lampwires.h"

#include <gtest/gtest.h>

#include "engine/neutral.h"
#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

void setAttr(EngineState& s, int node, Attr a, int v) { s.net.attr(sectionTo(s, node), a) = static_cast<std::int8_t>(v); }
int attrAt(const EngineState& s, int node, Attr a) { return s.net.attr(sectionTo(s, node), a); }
Real word27(const EngineState& s, int node) { return s.record(sectionTo(s, node)).real(word::kLampLoss); }

void light(EngineState& s, int node, Real downstreamKw, Real ownKw) {
    WorkRecord& rec = s.record(sectionTo(s, node));
    rec.setReal(word::kLightS, downstreamKw + ownKw);
    rec.setReal(word::kLightP, downstreamKw);
    rec.setReal(word::kOwnLightP, ownKw);
}

// A line of three 100 m sections (nodes 2, 3, 4) carrying only street lighting, 2 kW of lamps
// on the last one, neutrals of 240 mm2 (0.125 ohm/km). Loss of a wire of r0 ohm/km:
// 0.1 km x 2.07 x Pe x r0 with Pe = 2 on head and middle, 1 on the end; so 1.97685 % for lamp
// wires of 16 mm2 and 0.129375 % for the neutrals.
std::unique_ptr<EngineState> litLine(bool changeEverywhere) {
    auto s = designJob({{1, 2, 100, 0}, {2, 3, 100, 0}, {3, 4, 100, 0}});
    light(*s, 2, 2, 0);
    light(*s, 3, 2, 0);
    light(*s, 4, 0, 2);
    for (const int node : {2, 3, 4}) setAttr(*s, node, Attr::NeutralSection, 10);
    if (changeEverywhere) {
        setAttr(*s, 2, Attr::ChangePoint, 1);
        setAttr(*s, 3, Attr::ChangePoint, 1);
    }
    NC0419(*s);  // the neutral's share into word 27
    return s;
}

TEST(LampWires, WithinTheLimitNothingIsRaised) {
    auto s = litLine(true);
    s->job.allowedLossLighting = 2.2f;  // total 1.97685 + 0.129375 = 2.106225 %
    NC0428(*s);
    EXPECT_EQ(s->run.jobError(JobError::LightingLoss), 0);
    for (const int node : {2, 3, 4}) EXPECT_EQ(attrAt(*s, node, Attr::LampSection), 1);
    EXPECT_NEAR(word27(*s, 4), 2.106225, 1e-5);
}

TEST(LampWires, CorrectionRaisesTheWiresNearestTheSubstationFirst) {
    // From 2.106225 %: to 25 mm2 (1.2) head and middle remove 0.29394 each, the end 0.14697;
    // to 35 mm2 (0.868) head and middle remove 0.137448 each. A 1.6 % limit is kept after head
    // and middle reach 25 mm2 (1.518345); a 1.1 % limit after the end reaches 25 mm2
    // (1.371375) and head and middle 35 mm2 (1.233927, then 1.096479).
    struct Case {
        Real allowedPct;
        int head, middle, end;
        double endLoss;
    };
    for (const Case c : {Case{1.6f, 2, 2, 1, 1.518345}, Case{1.1f, 3, 3, 2, 1.096479}}) {
        SCOPED_TRACE(c.allowedPct);
        auto s = litLine(true);
        s->job.allowedLossLighting = c.allowedPct;
        NC0428(*s);
        EXPECT_EQ(s->run.jobError(JobError::LightingLoss), 0);
        EXPECT_EQ(attrAt(*s, 2, Attr::LampSection), c.head);
        EXPECT_EQ(attrAt(*s, 3, Attr::LampSection), c.middle);
        EXPECT_EQ(attrAt(*s, 4, Attr::LampSection), c.end);
        EXPECT_NEAR(word27(*s, 4), c.endLoss, 1e-5);
        for (const int node : {2, 3, 4}) EXPECT_EQ(attrAt(*s, node, Attr::ProtBits) & 3, 0);
    }
}

TEST(LampWires, LevellingGivesTheRunTheWireOfItsFirstSection) {
    // Corrected to 25, 25, 16 mm2 as above, then levelled to 25 mm2 throughout:
    // 0.1 x 2.07 x 1.2 x (2 + 2 + 1) + 0.129375 = 1.371375 %.
    auto s = litLine(false);
    s->job.allowedLossLighting = 1.6f;
    NC0428(*s);
    for (const int node : {2, 3, 4}) EXPECT_EQ(attrAt(*s, node, Attr::LampSection), 2);
    EXPECT_NEAR(word27(*s, 4), 1.371375, 1e-5);
}

TEST(LampWires, NeverAboveTheLargestNeutralOfThePhaseWire) {
    // A 16 mm2 phase wire allows neutrals up to 50 mm2 (SPRAV1.DAT table 9): an unreachable
    // limit leaves the lamp wire, existing until then, a new 50 mm2 wire and flags the job.
    auto s = designJob({{1, 2, 100, 10}});
    s->dir1.neutralRange(2, 1) = 4;
    s->dir1.wireR0(1, 2) = 1.8f;
    setAttr(*s, 2, Attr::PhaseSection, 1);
    setAttr(*s, 2, Attr::ExLampSection, 1);
    setAttr(*s, 2, Attr::ExLampMark, 2);
    light(*s, 2, 0, 2);
    s->job.allowedLossLighting = 0.01f;
    NC0428(*s);
    EXPECT_EQ(s->run.jobError(JobError::LightingLoss), 1);
    EXPECT_EQ(attrAt(*s, 2, Attr::LampSection), 4);
    EXPECT_EQ(attrAt(*s, 2, Attr::LampMark), 0);
}

TEST(LampWires, ExistingWiresStayAndUnlitSectionsGetNone) {
    // Node 2 feeds 1 kW of its own lamps and 1 kW on node 3; node 4 has no lighting.
    auto s = designJob({{1, 2, 100, 0}, {2, 3, 100, 0}, {2, 4, 100, 0}});
    s->dir1.wireR0(2, 2) = 1.5f;
    light(*s, 2, 1, 1);
    light(*s, 3, 0, 1);
    for (const int node : {2, 3}) {
        setAttr(*s, node, Attr::ExLampSection, 2);
        setAttr(*s, node, Attr::ExLampMark, 2);
    }
    setAttr(*s, 3, Attr::WireRule, 2);  // at least 35 mm2: a new wire
    s->record(sectionTo(*s, 4)).setReal(word::kLampLoss, 9);  // left from an earlier step
    s->job.allowedLossLighting = 10;
    NC0428(*s);
    EXPECT_EQ(attrAt(*s, 2, Attr::LampSection), 2);
    EXPECT_EQ(attrAt(*s, 2, Attr::LampMark), 2);
    EXPECT_EQ(attrAt(*s, 3, Attr::LampSection), 3);
    EXPECT_EQ(attrAt(*s, 3, Attr::LampMark), 0);
    EXPECT_EQ(attrAt(*s, 4, Attr::LampSection), 0);
    EXPECT_EQ(word27(*s, 4), 0.0f);
    // 0.1 x 2.07 x 1.5 x 1.5 on the existing wire of node 2 (Pe = 1 + 0.5), no neutral.
    EXPECT_NEAR(word27(*s, 2), 0.46575, 1e-5);
}

}  // namespace
}  // namespace q04::engine
