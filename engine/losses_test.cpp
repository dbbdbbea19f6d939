#include "engine/losses.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/wires.h"
#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

Real lossAt(const EngineState& s, int node, int m = 1) {
    return s.record(sectionTo(s, node)).real(word::kLossFirst + m - 1);
}

TEST(VoltageLosses, AddUpAlongTheLine) {
    // Three 100 m sections of 35 mm2 (0.868 ohm/km) carrying 20 kVA at cos 0.9:
    // each 0.00069 x 20 x 100 x (0.868 x 0.9 + 0.3 x 0.43589) = 1.25852 %.
    auto s = designJob({{1, 2, 100, 20, 0.9f}, {2, 3, 100, 20, 0.9f}, {3, 4, 100, 20, 0.9f}}, {3}, 15);
    NC0412(*s);
    NC0413(*s);
    const double own = 0.00069 * 20 * 100 * (0.868 * 0.9 + 0.3 * std::sqrt(1 - 0.81));
    EXPECT_NEAR(lossAt(*s, 2), own, 1e-5);
    EXPECT_NEAR(lossAt(*s, 4), 3 * own, 1e-5);
    EXPECT_NEAR(lossAt(*s, 4, 8), 3 * own, 1e-5);
}

TEST(VoltageLosses, SectionWithoutWiresPassesItsParentsLossOnUntilLevelled) {
    auto s = designJob({{1, 2, 100, 20}, {2, 3, 100, 0}}, {3}, 15);
    NC0412(*s);
    NC0413(*s);
    EXPECT_EQ(lossAt(*s, 3), lossAt(*s, 2));
    NC0416(*s);
    EXPECT_EQ(lossAt(*s, 3), 0.0f);
    EXPECT_GT(lossAt(*s, 2), 0.0f);
}

TEST(VoltageLosses, CorrectionUpgradesTheLineHeadWhenNothingElseIsLeft) {
    // Two lines, 35 and 50 mm2 allowed, 5 % allowed loss, cos 1.
    // Line to 2: 50 kVA over 1000 m picks 50 mm2 (Z 931 against 1067 for 35), loss
    //   0.00069 x 50 x 1000 x 0.641 = 22.1 %: nothing larger exists, the path is closed.
    // Line to 3: 5 kVA over 2000 m picks 35 mm2, loss 5.99 %; 50 mm2 gives 4.42 %.
    auto s = designJob({{1, 2, 1000, 50}, {1, 3, 2000, 5}}, {3, 4}, 5);
    NC0412(*s);
    ASSERT_EQ(s->net.attr(sectionTo(*s, 2), Attr::PhaseSection), 4);
    ASSERT_EQ(s->net.attr(sectionTo(*s, 3), Attr::PhaseSection), 3);
    NC0413(*s);
    EXPECT_NEAR(lossAt(*s, 3), 0.00069 * 5 * 2000 * 0.868, 1e-4);
    NC0414(*s);
    EXPECT_EQ(s->run.jobError(JobError::PhaseLoss), 1);
    EXPECT_EQ(s->net.attr(sectionTo(*s, 3), Attr::PhaseSection), 4);  // the other end is still corrected
    EXPECT_NEAR(lossAt(*s, 3), 0.00069 * 5 * 2000 * 0.641, 1e-4);
    EXPECT_NEAR(lossAt(*s, 2), 0.00069 * 50 * 1000 * 0.641, 1e-3);
    // Bit 1 is gone from the ends again; bit 2 stays on the closed path.
    EXPECT_EQ(s->net.attr(sectionTo(*s, 3), Attr::ProtBits) & 1, 0);
    EXPECT_EQ(s->net.attr(sectionTo(*s, 2), Attr::ProtBits) & 2, 2);
}

TEST(VoltageLosses, EndExactlyAtTheAllowedLossIsSatisfied) {
    auto s = designJob({{1, 2, 1000, 5}}, {3, 4}, 15);
    NC0412(*s);
    NC0413(*s);
    s->job.allowedLossPhase = lossAt(*s, 2);
    const int before = s->net.attr(sectionTo(*s, 2), Attr::PhaseSection);
    NC0414(*s);
    EXPECT_EQ(s->run.jobError(JobError::PhaseLoss), 0);
    EXPECT_EQ(s->net.attr(sectionTo(*s, 2), Attr::PhaseSection), before);
}

TEST(VoltageLosses, SinglePhaseBranchGoesToThreePhasesWhenThatPaysBest) {
    // Head 100 kVA, branch 20 kVA on one phase (ratio 0.2) over 600 m: kn = 6, so going to
    // the parent's three phases removes 5/6 of the branch's loss for 2 x 25 in cost, far
    // better than the next cross-section.
    auto s = designJob({{1, 2, 50, 100}, {2, 3, 600, 20}}, {3, 4, 5}, 5);
    NC0412C(*s);
    const int branch = sectionTo(*s, 3);
    s->net.attr(branch, Attr::PhaseCount) = 1;  // as a cheaper phase wire would leave it
    NC0413(*s);
    const Real before = lossAt(*s, 3);
    ASSERT_GT(before, 5.0f);
    NC0414(*s);
    EXPECT_EQ(s->net.attr(branch, Attr::PhaseCount), 3);
    EXPECT_LT(lossAt(*s, 3), before);
}

TEST(Levelling, RunTakesTheWireOfItsFirstSection) {
    auto s = designJob({{1, 2, 100, 60}, {2, 3, 100, 10}}, {1, 2, 3, 4, 5}, 15);
    NC0412(*s);
    const int head = sectionTo(*s, 2), tail = sectionTo(*s, 3);
    ASSERT_NE(s->net.attr(head, Attr::PhaseSection), s->net.attr(tail, Attr::PhaseSection));
    NC0413(*s);
    NC0416(*s);
    EXPECT_EQ(s->net.attr(tail, Attr::PhaseSection), s->net.attr(head, Attr::PhaseSection));
    const double r0 = testing::kR0[s->net.attr(head, Attr::PhaseSection) - 1];
    EXPECT_NEAR(lossAt(*s, 3), lossAt(*s, 2) + 0.00069 * 10 * 100 * r0, 1e-4);
}

}  // namespace
}  // namespace q04::engine
