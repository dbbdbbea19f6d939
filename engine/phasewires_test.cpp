#include "engine/phasewires.h"

#include <gtest/gtest.h>

#include "engine/wires.h"
#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

int phases(const EngineState& s, int node) { return s.net.attr(sectionTo(s, node), Attr::PhaseCount); }
int section(const EngineState& s, int node) { return s.net.attr(sectionTo(s, node), Attr::PhaseSection); }

TEST(WireQuantities, FactorsCurrentsAndCosts) {
    EXPECT_EQ(phaseFactor(3), 1.0f);
    EXPECT_EQ(phaseFactor(2), 2.25f);
    EXPECT_EQ(phaseFactor(1), 6.0f);
    EXPECT_EQ(designCurrent(100, 3), 151);  // 455.8 / 3 = 151.9, truncated
    EXPECT_EQ(designCurrent(100, 1), 455);
    // 20 kVA on three phases of 35 mm2: 347 + 3 x 25 + (0.266 + 0.066) x 1 x 400 x 0.868 x 0.69
    auto s = designJob({{1, 2, 100, 20}});
    EXPECT_NEAR(reducedCost(*s, 2, 3, 3), 422 + 0.332 * 400 * 0.868 * 0.69, 1e-3);
    EXPECT_NEAR(reducedCost(*s, 2, 1, 3), 347 + 25 + 0.332 * 6 * 400 * 0.868 * 0.69, 1e-3);
}

TEST(PhaseWires, LeastReducedCostWithinTheParent) {
    // 20 kVA: Z(16) = 557.0, Z(25) = 511.0, Z(35) = 501.5, Z(50) = 512.7 on three phases.
    auto s = designJob({{1, 2, 100, 20}});
    NC0412(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoWireByHeating), 0);
    EXPECT_EQ(phases(*s, 2), 3);
    EXPECT_EQ(section(*s, 2), 3);
    // An unloaded section gets no wire; a child never exceeds its parent.
    s = designJob({{1, 2, 100, 20}, {2, 3, 100, 0}, {2, 4, 100, 200}});
    NC0412(*s);
    EXPECT_EQ(phases(*s, 3), 0);
    EXPECT_EQ(section(*s, 3), 0);
    EXPECT_LE(section(*s, 4), section(*s, 2));
}

TEST(PhaseWires, EqualCostsKeepTheSmallerCrossSection) {
    auto s = designJob({{1, 2, 100, 20}}, {1, 2});
    s->job.chosenR0(2) = s->job.chosenR0(1);
    s->design.allowedCost(2, 1) = s->design.allowedCost(1, 1);
    s->design.allowedCost(2, 2) = s->design.allowedCost(1, 2);
    s->job.sectionCost(2, 1) = s->job.sectionCost(1, 1);
    NC0412(*s);
    EXPECT_EQ(section(*s, 2), 1);
}

TEST(PhaseWires, ReducedPhaseCountsTowardsTheLineEnds) {
    // Head 100 kVA; branches of 20, 40, 70, 4 and 2 kVA and a 10 kVA one with a motor.
    auto s = designJob({{1, 2, 50, 100}, {2, 3, 50, 20}, {2, 4, 50, 40}, {2, 5, 50, 70}, {2, 6, 50, 4},
                        {2, 7, 50, 2}, {2, 8, 50, 10}});
    s->net.motorRunCurrent(sectionTo(*s, 8)) = 15;
    assignPhaseCounts(*s, true);
    const int expected[] = {3, 1, 2, 3, 2, 1, 3};
    for (int node = 2; node <= 8; ++node) EXPECT_EQ(phases(*s, node), expected[node - 2]) << "node " << node;
    // The wire search then takes the cheapest count between these and the parent's.
    NC0412C(*s);
    for (int node = 2; node <= 8; ++node) EXPECT_GE(phases(*s, node), expected[node - 2]) << "node " << node;
    assignPhaseCounts(*s, false);
    EXPECT_EQ(phases(*s, 3), 3);
}

TEST(PhaseWires, HeatingCheckPassesAtEqualityOnly) {
    // Only 35 mm2 is allowed (160 A): 105.4 kVA gives trunc(105.4 x 4.558 / 3) = 160 A.
    auto s = designJob({{1, 2, 100, 105.4f}}, {3});
    NC0412(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoWireByHeating), 0);
    EXPECT_EQ(section(*s, 2), 3);
    s = designJob({{1, 2, 100, 106.0f}}, {3});  // 161 A: nothing larger exists
    NC0412(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoWireByHeating), 1);
    EXPECT_EQ(section(*s, 2), 0);
}

TEST(PhaseWires, ExcludedCrossSectionIsTakenWhenNothingElseCarriesTheLoadAndStaysLocked) {
    // 35 mm2 allowed, 50 mm2 excluded by the job: 120 kVA (182 A) needs 50.
    auto s = designJob({{1, 2, 100, 120}}, {3, 4});
    s->job.wireChoice(14) = 1;
    NC0411(*s);
    NC0412(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoWireByHeating), 0);
    EXPECT_EQ(section(*s, 2), 4);
    EXPECT_LT(s->job.sectionCost(4, 1), 0);  // locked for the rest of the job
    NC0411(*s);
    EXPECT_EQ(s->design.allowedCost(4, 1), 355);
}

TEST(PhaseWires, ExistingWireKeptWhileItCarriesTheLoad) {
    auto s = designJob({{1, 2, 100, 20}});
    const int k = sectionTo(*s, 2);
    s->net.attr(k, Attr::ExPhaseCount) = 3;
    s->net.attr(k, Attr::ExPhaseMark) = 1;
    s->net.attr(k, Attr::ExPhaseSection) = 4;  // 50 mm2, 195 A
    NC0412(*s);
    EXPECT_EQ(s->net.attr(k, Attr::ExistingPhases), 3);
    const Wire w = S001(*s, k);
    EXPECT_EQ(w.sec, 4);  // the existing 50 mm2 is larger than a new 35 mm2 would be
}

TEST(PhaseWires, RunIsGivenUpWhenItsWireCannotCarryTheLoad) {
    // Two sections in one run with an existing 16 mm2 (100 A); 80 kVA is 121 A.
    auto s = designJob({{1, 2, 100, 80}, {2, 3, 100, 40}});
    for (const int node : {2, 3}) {
        const int k = sectionTo(*s, node);
        s->net.attr(k, Attr::ExPhaseCount) = 3;
        s->net.attr(k, Attr::ExPhaseMark) = 1;
        s->net.attr(k, Attr::ExPhaseSection) = 1;
    }
    NC0412(*s);
    for (const int node : {2, 3}) {
        const int k = sectionTo(*s, node);
        EXPECT_EQ(s->net.attr(k, Attr::ExistingPhases), 0) << node;
        EXPECT_GT(section(*s, node), 0) << node;
        EXPECT_EQ(S001(*s, k).sec, section(*s, node));  // new wires
    }
}

TEST(S001, AtLeast35WhereTheSectionDemandsIt) {
    auto s = designJob({{1, 2, 100, 5}}, {2, 4, 5});
    const int k = sectionTo(*s, 2);
    s->net.attr(k, Attr::PhaseSection) = 2;  // 25 mm2
    s->net.attr(k, Attr::WireRule) = 2;
    EXPECT_EQ(S001(*s, k).sec, 4);  // no mark at 35: the first allowed above it, 50 mm2
    s->job.wireChoice(4) = 0;
    s->job.wireChoice(5) = 0;
    S001(*s, k);
    EXPECT_EQ(s->run.jobError(JobError::NoMarkFrom35), 1);
}

}  // namespace
}  // namespace q04::engine
