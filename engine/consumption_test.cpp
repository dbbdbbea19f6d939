#include "engine/consumption.h"

#include <gtest/gtest.h>

#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

// Gives the section ending at `node` new three-phase wires of `phase` with a neutral of `neutral`.
void wire(EngineState& s, int node, int phase, int neutral) {
    const int k = sectionTo(s, node);
    s.net.attr(k, Attr::PhaseCount) = 3;
    s.net.attr(k, Attr::PhaseSection) = static_cast<std::int8_t>(phase);
    s.net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(neutral);
}

// Three lines of 100, 200 and 400 m; 35, 50 and 70 mm2 allowed.
std::unique_ptr<EngineState> threeLines(int allowedCount) {
    auto s = designJob({{1, 2, 100, 10}, {1, 3, 200, 10}, {1, 4, 400, 10}}, {3, 4, 5});
    s->job.wireChoice(21) = static_cast<std::int16_t>(allowedCount);
    wire(*s, 2, 3, 3);  // 35 mm2: 3 x 100 + 100 = 400 m
    wire(*s, 3, 4, 4);  // 50 mm2: 800 m
    wire(*s, 4, 5, 4);  // 70 mm2: 1200 m; its neutral 50 mm2: +400 m
    return s;
}

TEST(WireConsumption, MetresOfNewConductorPerCrossSection) {
    auto s = threeLines(3);
    measureWireUse(*s);
    EXPECT_FLOAT_EQ(s->design.wireUse(3), 400);
    EXPECT_FLOAT_EQ(s->design.wireUse(4), 1200);
    EXPECT_FLOAT_EQ(s->design.wireUse(5), 1200);
    // An existing phase wire that stays is not new conductor.
    s->net.attr(sectionTo(*s, 4), Attr::PhaseMarkKept) = 1;
    measureWireUse(*s);
    EXPECT_FLOAT_EQ(s->design.wireUse(5), 0);
}

TEST(WireConsumption, ExactlyTheAllowedNumberIsFinal) {
    auto s = threeLines(3);
    NC0429(*s);
    EXPECT_EQ(s->run.jobFlag(JobFlag::AnotherPass), 0);
    EXPECT_EQ(s->run.jobFlag(JobFlag::RepeatedPasses), 0);
    EXPECT_EQ(s->net.attr(sectionTo(*s, 2), Attr::PhaseSection), 3);  // results kept
}

TEST(WireConsumption, OneTooManyExcludesTheDearestPerMetreAndPreparesAPass) {
    // Fixed cost per metre used: 35 mm2 347/400 = 0.87, 50 mm2 355/1200, 70 mm2 370/1200.
    auto s = threeLines(2);
    s->record(sectionTo(*s, 3)).setReal(word::kLossFirst, 1.5f);
    s->record(sectionTo(*s, 3)).setInteger(word::kDevice, 0x10001);
    s->run.jobError(JobError::PhaseLoss) = 0;
    NC0429(*s);
    EXPECT_EQ(s->run.jobFlag(JobFlag::AnotherPass), 1);
    EXPECT_EQ(s->run.jobFlag(JobFlag::ReductionClosed), 1);  // no defect: the reduction is closed
    EXPECT_EQ(s->run.jobFlag(JobFlag::ExcludedSection), 3);
    EXPECT_EQ(s->run.jobFlag(JobFlag::ExcludedFixedCost), 347);
    EXPECT_EQ(s->run.jobFlag(JobFlag::ExcludedWireCost), 25);
    EXPECT_EQ(s->job.sectionCost(3, 1), kNoWire);
    EXPECT_EQ(s->run.jobFlag(JobFlag::RepeatedPasses), 1);
    // Results of the pass are cleared; the line head keeps its device.
    EXPECT_EQ(s->net.attr(sectionTo(*s, 2), Attr::PhaseSection), 0);
    EXPECT_EQ(s->record(sectionTo(*s, 3)).real(word::kLossFirst), 0.0f);
    EXPECT_EQ(s->record(sectionTo(*s, 3)).integer(word::kDevice), 0x10001);
}

TEST(WireConsumption, DefectAfterClosedReductionRestoresTheLastExcludedLocked) {
    auto s = threeLines(3);
    s->run.jobFlag(JobFlag::ReductionClosed) = 1;
    s->run.jobFlag(JobFlag::ExcludedSection) = 6;  // 95 mm2 was excluded last
    s->run.jobFlag(JobFlag::ExcludedFixedCost) = 382;
    s->run.jobFlag(JobFlag::ExcludedWireCost) = 57;
    s->run.jobError(JobError::PhaseLoss) = 1;
    NC0429(*s);
    EXPECT_EQ(s->job.sectionCost(6, 1), -382);
    EXPECT_EQ(s->job.sectionCost(6, 2), -57);
    EXPECT_EQ(s->run.jobFlag(JobFlag::ExcludedSection), 3);  // and another one goes
    EXPECT_EQ(s->run.jobFlag(JobFlag::AnotherPass), 1);
    EXPECT_EQ(s->run.jobError(JobError::PhaseLoss), 0);
}

TEST(WireConsumption, LockedCrossSectionsAtTheSmallEndGoFirst) {
    auto s = designJob({{1, 2, 100, 10}, {1, 3, 200, 10}, {1, 4, 400, 10}}, {1, 4, 5});
    s->job.wireChoice(21) = 2;
    wire(*s, 2, 1, 1);
    wire(*s, 3, 4, 4);
    wire(*s, 4, 5, 4);
    s->job.sectionCost(1, 1) = -337;  // 16 mm2 locked
    s->job.sectionCost(1, 2) = -15;
    NC0429(*s);
    EXPECT_EQ(s->job.sectionCost(1, 1), kNoWire);
    EXPECT_EQ(s->run.jobFlag(JobFlag::ExcludedSection), 0);  // dropping it was enough: nothing chosen
    EXPECT_EQ(s->run.jobFlag(JobFlag::AnotherPass), 1);
}

TEST(WireConsumption, UnusedCrossSectionsAreNotOfferedAgain) {
    auto s = threeLines(3);
    NC0411(*s);
    s->design.allowedCost(6, 1) = 382;  // offered in this pass, but no section took it
    s->job.sectionCost(6, 1) = 382;
    NC0429(*s);
    EXPECT_EQ(s->job.sectionCost(6, 1), kNoWire);
}

}  // namespace
}  // namespace q04::engine
