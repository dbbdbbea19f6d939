#include "engine/neutral.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/wires.h"
#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

// Neutral cross-section numbers by phase cross-section number, SPRAV1.DAT table 9.
void setNeutralTable(EngineState& s) {
    const int lowest[10] = {1, 2, 3, 4, 5, 5, 6, 6, 6, 6}, highest[10] = {4, 4, 4, 5, 6, 6, 7, 8, 9, 10};
    for (int i = 1; i <= 10; ++i) {
        s.dir1.neutralRange(1, i) = static_cast<std::int16_t>(lowest[i - 1]);
        s.dir1.neutralRange(2, i) = static_cast<std::int16_t>(highest[i - 1]);
    }
}

// Leaves only the cross-section numbers in `allowed` with a job mark and a cost.
void restrictTo(EngineState& s, const std::vector<int>& allowed) {
    for (int i = 1; i <= 10; ++i) {
        if (std::find(allowed.begin(), allowed.end(), i) != allowed.end()) continue;
        s.job.wireChoice(i) = 0;
        s.job.wireChoice(10 + i) = 1;
        s.job.sectionCost(i, 1) = s.job.sectionCost(i, 2) = kNoWire;
    }
    NC0411(s);
}

void setAttr(EngineState& s, int node, Attr a, int v) { s.net.attr(sectionTo(s, node), a) = static_cast<std::int8_t>(v); }
int attrAt(const EngineState& s, int node, Attr a) { return s.net.attr(sectionTo(s, node), a); }

struct ChoiceCase {
    const char* name;
    std::vector<int> allowed;
    int phaseSec;  // 0: the section carries street lighting only
    int rule;
    int exSec, exMark;
    int keptPhaseMark = 0;
    int tableMin = 0;  // replaces the table minimum for the phase cross-section when not 0
    bool lit = true;
    int expectSec = 0, expectMark = 0;
};

class NeutralChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(NeutralChoice, ByPhaseRuleAndExistingWire) {
    const ChoiceCase& c = GetParam();
    auto s = designJob({{1, 2, 100, 10}});
    restrictTo(*s, c.allowed);
    setNeutralTable(*s);
    if (c.tableMin != 0) s->dir1.neutralRange(1, c.phaseSec) = static_cast<std::int16_t>(c.tableMin);
    setAttr(*s, 2, Attr::PhaseSection, c.phaseSec);
    setAttr(*s, 2, Attr::PhaseMarkKept, c.keptPhaseMark);
    setAttr(*s, 2, Attr::WireRule, c.rule);
    setAttr(*s, 2, Attr::ExNeutralSection, c.exSec);
    setAttr(*s, 2, Attr::ExNeutralMark, c.exMark);
    s->record(2).setReal(word::kLightS, c.lit ? 1.0f : 0.0f);
    NC0417(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoMarkFrom35), 0);
    EXPECT_EQ(attrAt(*s, 2, Attr::NeutralSection), c.expectSec);
    EXPECT_EQ(attrAt(*s, 2, Attr::NeutralMark), c.expectMark);
}

const std::vector<int> kAll = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Cross-section numbers: 1 = 16, 2 = 25, 3 = 35, 4 = 50, 5 = 70, 6 = 95, 7 = 120, 8 = 150 mm2.
INSTANTIATE_TEST_SUITE_P(
    NeutralCases, NeutralChoice,
    ::testing::Values(
        ChoiceCase{.name = "Phase50Rule0", .allowed = kAll, .phaseSec = 4, .rule = 0, .exSec = 0, .exMark = 0, .expectSec = 4},
        ChoiceCase{.name = "Phase120Rule0TakesTheSmallestFrom95", .allowed = kAll, .phaseSec = 7, .rule = 0, .exSec = 0,
                   .exMark = 0, .expectSec = 6},
        ChoiceCase{.name = "Phase150Without95Takes120", .allowed = {1, 2, 3, 4, 5, 7, 8, 9, 10}, .phaseSec = 8, .rule = 0,
                   .exSec = 0, .exMark = 0, .expectSec = 7},
        // Phase 70 mm2 with a table minimum of 16 mm2; 35 mm2 has no mark.
        ChoiceCase{.name = "Rule0", .allowed = {1, 2, 4, 5}, .phaseSec = 5, .rule = 0, .exSec = 0, .exMark = 0, .tableMin = 1,
                   .expectSec = 1},
        ChoiceCase{.name = "Rule1EqualsThePhase", .allowed = {1, 2, 4, 5}, .phaseSec = 5, .rule = 1, .exSec = 0, .exMark = 0,
                   .tableMin = 1, .expectSec = 5},
        ChoiceCase{.name = "Rule2FirstAllowedFrom35", .allowed = {1, 2, 4, 5}, .phaseSec = 5, .rule = 2, .exSec = 0,
                   .exMark = 0, .tableMin = 1, .expectSec = 4},
        ChoiceCase{.name = "Rule3EqualsThePhase", .allowed = {1, 2, 4, 5}, .phaseSec = 5, .rule = 3, .exSec = 0, .exMark = 0,
                   .tableMin = 1, .expectSec = 5},
        ChoiceCase{.name = "Rule2KeepsAnExisting35", .allowed = {1, 2, 4, 5}, .phaseSec = 5, .rule = 2, .exSec = 3,
                   .exMark = 2, .tableMin = 1, .expectSec = 3, .expectMark = 2},
        ChoiceCase{.name = "ExistingLargerThanThePhaseStays", .allowed = kAll, .phaseSec = 4, .rule = 1, .exSec = 7,
                   .exMark = 2, .expectSec = 7, .expectMark = 2},
        ChoiceCase{.name = "ExistingBelowTheMinimumIsReplaced", .allowed = kAll, .phaseSec = 4, .rule = 0, .exSec = 2,
                   .exMark = 2, .expectSec = 4},
        ChoiceCase{.name = "KeptPhaseWireLendsItsMark", .allowed = {3, 5}, .phaseSec = 4, .rule = 0, .exSec = 0, .exMark = 0,
                   .keptPhaseMark = 2, .expectSec = 4, .expectMark = 2},
        ChoiceCase{.name = "LightingOnlyNew", .allowed = {2, 3, 4}, .phaseSec = 0, .rule = 0, .exSec = 0, .exMark = 0,
                   .expectSec = 2},
        ChoiceCase{.name = "LightingOnlyExisting", .allowed = {2, 3, 4}, .phaseSec = 0, .rule = 0, .exSec = 1, .exMark = 2,
                   .expectSec = 1, .expectMark = 2},
        ChoiceCase{.name = "LightingOnlyRule2", .allowed = {1, 2, 4}, .phaseSec = 0, .rule = 2, .exSec = 1, .exMark = 2,
                   .expectSec = 4},
        ChoiceCase{.name = "NoPhaseNoLightingNoNeutral", .allowed = kAll, .phaseSec = 0, .rule = 0, .exSec = 5, .exMark = 2,
                   .lit = false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

TEST(NeutralChoiceFailure, LightingOnlyWithoutAMarkOf35EndsTheStep) {
    auto s = designJob({{1, 2, 100, 0}, {2, 3, 100, 10}}, {1, 2});
    setNeutralTable(*s);
    setAttr(*s, 2, Attr::WireRule, 2);
    s->record(sectionTo(*s, 2)).setReal(word::kLightS, 1);
    setAttr(*s, 3, Attr::PhaseSection, 2);
    NC0417(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoMarkFrom35), 1);
    EXPECT_EQ(attrAt(*s, 3, Attr::NeutralSection), 0);  // not reached
}

// A line of three 100 m sections (nodes 2, 3, 4) carrying only street lighting, 2 kW of lamps
// on the last one, every neutral 16 mm2 to begin with.
std::unique_ptr<EngineState> litLine() {
    auto s = designJob({{1, 2, 100, 0}, {2, 3, 100, 0}, {3, 4, 100, 0}});
    setNeutralTable(*s);
    for (const int node : {2, 3, 4}) {
        WorkRecord& rec = s->record(sectionTo(*s, node));
        rec.setReal(word::kLightS, 2);
        rec.setReal(node == 4 ? word::kOwnLightP : word::kLightP, 2);
    }
    NC0417(*s);
    return s;
}

TEST(NeutralCorrection, LightingLossOfOneWire) {
    // 2.07 x (Pe r0 + Qe 0.3) x 0.1 km with Pe = 3 + 0.5 x 2 = 4 kW, Qe = 1 + 0.5 x 0.5 = 1.25 kvar
    // on 16 mm2 (1.91 ohm/km): 2.07 x (7.64 + 0.375) x 0.1 = 1.659105 %.
    auto s = designJob({{1, 2, 100, 0}});
    WorkRecord& rec = s->record(2);
    rec.setReal(word::kLightP, 3);
    rec.setReal(word::kOwnLightP, 2);
    rec.setReal(word::kLightQ, 1);
    rec.setReal(word::kOwnLightQ, 0.5f);
    EXPECT_NEAR(lightingLoss(*s, 2, 1, 0), 1.659105, 1e-5);
}

TEST(NeutralCorrection, WithoutStreetLightingNothingIsRaisedAndTheSharesAreZero) {
    auto s = designJob({{1, 2, 100, 40}, {2, 3, 100, 20}});
    setNeutralTable(*s);
    setAttr(*s, 2, Attr::PhaseSection, 4);
    setAttr(*s, 3, Attr::PhaseSection, 3);
    s->record(sectionTo(*s, 3)).setReal(word::kLampLoss, 9);  // left from an earlier pass
    NC0417(*s);
    NC0418(*s);
    EXPECT_EQ(attrAt(*s, 2, Attr::NeutralSection), 4);
    EXPECT_EQ(attrAt(*s, 3, Attr::NeutralSection), 3);
    NC0419(*s);
    EXPECT_EQ(s->record(sectionTo(*s, 2)).real(word::kLampLoss), 0.0f);
    EXPECT_EQ(s->record(sectionTo(*s, 3)).real(word::kLampLoss), 0.0f);
}

TEST(NeutralCorrection, AnEndAtExactlyHalfTheAllowedLossComplies) {
    // 1 kW of own lamps (Pe = 0.5) on 100 m of 16 mm2: 2.07 x 0.5 x 1.91 x 0.1 = 0.197685 %.
    auto s = designJob({{1, 2, 100, 0}});
    s->record(2).setReal(word::kLightS, 1);
    s->record(2).setReal(word::kOwnLightP, 1);
    NC0417(*s);
    const Real loss = lightingLoss(*s, 2, 1, 0);
    ASSERT_NEAR(loss, 0.197685, 1e-6);
    s->job.allowedLossLighting = 2 * loss;
    NC0418(*s);
    EXPECT_EQ(s->net.attr(2, Attr::NeutralSection), 1);
    s->job.allowedLossLighting = std::nextafter(2 * loss, 0.0f);
    NC0418(*s);
    EXPECT_EQ(s->net.attr(2, Attr::NeutralSection), 2);
}

TEST(NeutralCorrection, RaisesThePathLevelByLevelFromTheLineHead) {
    // Losses 0.1 km x 2.07 x Pe x r0: head and middle Pe = 2, end Pe = 1. All 16 mm2 (1.91):
    // 0.79074 + 0.79074 + 0.39537 = 1.97685 %. Each step to 25 mm2 (1.2) removes 0.29394 on
    // head or middle and 0.14697 on the end; each step to 35 mm2 (0.868) 0.137448 on head or
    // middle. Half the allowed 3 % (1.5) is reached after head and middle reach 25 mm2
    // (1.38897); half of 2 % (1.0) after the end reaches 25 mm2 (1.242) and head and middle
    // 35 mm2 (1.104552, then 0.967104).
    struct Case {
        Real allowedPct;
        int head, middle, end;
    };
    for (const Case c : {Case{3, 2, 2, 1}, Case{2, 3, 3, 2}}) {
        SCOPED_TRACE(c.allowedPct);
        auto s = litLine();
        s->job.allowedLossLighting = c.allowedPct;
        NC0418(*s);
        EXPECT_EQ(attrAt(*s, 2, Attr::NeutralSection), c.head);
        EXPECT_EQ(attrAt(*s, 3, Attr::NeutralSection), c.middle);
        EXPECT_EQ(attrAt(*s, 4, Attr::NeutralSection), c.end);
        for (const int node : {2, 3, 4}) EXPECT_EQ(attrAt(*s, node, Attr::ProtBits) & 3, 0);
    }
}

TEST(NeutralLevelling, RunsTakeTheNeutralOfTheirFirstSectionAndWord27Adds) {
    auto s = litLine();
    setAttr(*s, 2, Attr::NeutralSection, 2);
    setAttr(*s, 3, Attr::NeutralSection, 3);
    setAttr(*s, 3, Attr::ChangePoint, 1);  // the end may change its neutral
    setAttr(*s, 4, Attr::NeutralSection, 4);
    s->job.options(JobOption::KeepNeutrals) = 1;
    NC0419(*s);
    EXPECT_EQ(attrAt(*s, 3, Attr::NeutralSection), 2);
    EXPECT_EQ(attrAt(*s, 4, Attr::NeutralSection), 4);
    // 0.1 x 2.07 x (2 x 1.2 + 2 x 1.2 + 1 x 0.641) = 1.126287 %
    EXPECT_NEAR(s->record(sectionTo(*s, 4)).real(word::kLampLoss), 1.126287, 1e-5);
    EXPECT_EQ(attrAt(*s, 4, Attr::FixedNeutralSection), 0);
    // When the protection steps may raise neutrals, they get a copy to restore.
    s->job.options(JobOption::KeepNeutrals) = 0;
    NC0419(*s);
    EXPECT_EQ(attrAt(*s, 3, Attr::FixedNeutralSection), 2);
    EXPECT_EQ(attrAt(*s, 4, Attr::FixedNeutralSection), 4);
}

}  // namespace
}  // namespace q04::engine
