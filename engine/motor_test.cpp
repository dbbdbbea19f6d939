#include "engine/motor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/constants.h"

namespace q04::engine {
namespace {

// The engine rounds every step to single precision (about 1e-7 relative); over the dozen
// operations of a voltage that stays within about 1e-6. In the cases built to show where the
// starting-current iteration stops, one iteration more or less moves the voltage by 1.7e-5 or
// more, so this tolerance tells them apart.
constexpr double kVoltageTol = 5e-6;
constexpr double kOhmTol = 1e-6;

// A network fed through a transformer of R1 = 0.03 ohm, X1 = 0.08 ohm, with phase wires of
// one mark: r0 = 1.2, 0.8, 0.6 ohm/km for cross-sections 1..3, all allowed in the pass. Allowed
// voltage loss 5 %, so a node with a loss of 2 % is at 0.925 + 0.03 = 0.955 before a start.
class Fixture {
public:
    Fixture() : s_(std::make_unique<EngineState>()) {
        EngineState& s = *s_;
        s.dir1.dirConst(DirConst::Sizes) = 3;
        const Real r0[] = {1.2f, 0.8f, 0.6f};
        for (int i = 1; i <= 3; ++i) {
            s.dir1.wireR0(i, 1) = r0[i - 1];
            s.job.wireChoice(i) = 1;
            s.job.chosenR0(i) = r0[i - 1];
            s.design.allowedCost(i, 1) = static_cast<std::int16_t>(100 * i);
            s.design.allowedCost(i, 2) = static_cast<std::int16_t>(10 * i);
        }
        s.dir1.wireR0(3, 2) = 0.5f;  // an existing wire of another mark
        s.job.transformerStandard = 1;
        s.job.header(JobHeader::WindingConnection) = 0;  // star-star: impedance table 1
        s.job.transformerIndex = 1;
        setTransformer(0.03f, 0.08f);
        s.job.allowedLossPhase = 5;
        s.net.sectionCount = 1;
        s.net.endNode(1) = 1;
        s.net.dfsOrder(1) = 1;
        s.net.attr(1, Attr::PhaseCount) = 3;
    }

    EngineState& state() { return *s_; }
    Network& net() { return s_->net; }
    WorkRecord& rec(int k) { return s_->record(k); }

    void setTransformer(Real r_ohm, Real x_ohm) {
        s_->dir1.transformerZ(1)(1, 1) = r_ohm;
        s_->dir1.transformerZ(1)(2, 1) = x_ohm;
    }

    // Appends a three-phase section after the section at `parent` (sections are added in
    // depth-first order, so section = position), with a loss of 2 % in every season-period.
    int add(int parent, int endNode, int length_m, int sec) {
        Network& n = net();
        const int k = ++n.sectionCount;
        n.dfsOrder(k) = static_cast<std::int16_t>(k);
        n.dfsParent(k) = static_cast<std::int16_t>(parent);
        n.startNode(k) = n.endNode(parent);
        n.endNode(k) = static_cast<std::int16_t>(endNode);
        n.sectionLength(k) = static_cast<std::int16_t>(length_m);
        n.attr(k, Attr::PhaseCount) = 3;
        n.attr(k, Attr::PhaseSection) = static_cast<std::int8_t>(sec);
        rec(k).setInteger(word::kDistance, rec(parent).integer(word::kDistance) + length_m);
        setLoss(k, 2);
        return k;
    }

    void motor(int k, int start_A, int startMinPct = 50, int runMinPct = 50) {
        net().motorStartCurrent(k) = static_cast<std::int16_t>(start_A);
        net().attr(k, Attr::MotorStartCosPct) = 40;
        net().attr(k, Attr::MotorStartMinPct) = static_cast<std::int8_t>(startMinPct);
        net().attr(k, Attr::MotorRunMinPct) = static_cast<std::int8_t>(runMinPct);
    }

    void setLoss(int k, Real pct, int period = 0) {
        for (int m = 1; m <= 8; ++m)
            if (period == 0 || period == m) rec(k).setReal(word::kLossFirst + m - 1, pct);
    }

    void run(int mode) {
        s_->design.motorCheckMode = mode;
        NC0415(*s_);
    }

private:
    std::unique_ptr<EngineState> s_;
};

int causeNode(const WorkRecord& rec) { return static_cast<int>(static_cast<std::uint32_t>(rec.integer(word::kDistance)) >> 16); }
int distanceOf(const WorkRecord& rec) { return rec.integer(word::kDistance) & 0xFFFF; }

TEST(MotorCheck, WithoutMotorsOnlyPhaseResistanceIsAccumulated) {
    Fixture f;
    const int a = f.add(1, 2, 200, 1);
    const int b = f.add(a, 3, 100, 2);
    const int kept = f.add(a, 4, 50, 1);  // the existing 3rd cross-section of mark 2 stays
    f.net().attr(kept, Attr::ExistingPhases) = 3;
    f.net().attr(kept, Attr::ExPhaseSection) = 3;
    f.net().attr(kept, Attr::ExPhaseMark) = 2;
    const int bare = f.add(a, 5, 80, 0);  // no phase wires
    f.net().attr(b, Attr::ProtBits) = 8;

    f.run(1);
    // 200 m x 1.2 ohm/km; then + 100 m x 0.8; + 50 m x 0.5 on the kept wire.
    EXPECT_NEAR(f.rec(a).real(word::kPhaseR), 0.24, kOhmTol);
    EXPECT_NEAR(f.rec(b).real(word::kPhaseR), 0.32, kOhmTol);
    EXPECT_NEAR(f.rec(kept).real(word::kPhaseR), 0.265, kOhmTol);
    EXPECT_EQ(f.rec(bare).real(word::kPhaseR), 0);
    EXPECT_EQ(f.net().attr(b, Attr::ProtBits), 8);
    EXPECT_EQ(f.state().run.jobError(JobError::MotorVoltage), 0);

    const std::vector<WorkRecord> before = f.state().work;
    f.run(2);
    for (int k = 1; k <= f.net().sectionCount; ++k) EXPECT_EQ(f.rec(k).words(), before[static_cast<size_t>(k)].words()) << "section " << k;
}

// The starting-current iteration I <- Imot x Upre / D(I), cos = 0.4, sin = 0.916515,
// Ra(I) = 0.614176 - 0.00378864 I + 0.0000060641 I^2, Upre = 0.955 in every period.
// Line head of 200 m (R = 0.03 + 0.24 = 0.27, X = 0.08 + 0.06 = 0.14 ohm), Imot = 100 A:
//   I = 100: Ra = 0.295953, a = 0.0016167, b = 0.0014913, D = 1.180814 -> 80.87643
//   I = 80.87643: Ra = 0.347430, D = 1.194116 -> 79.97549 (change 0.90)
//   I = 79.97549: Ra = 0.349964, D = 1.194779 -> 79.93108 (change 0.044 < 0.1: stop)
//   U = 0.955 - 79.93108 x 0.004558 x ((0.27 + 0.350089) x 0.4 + 0.14 x 0.916515) = 0.817887
// Line head of 300 m (R = 0.39, X = 0.17 ohm), Imot = 200 A:
//   200 -> 139.84125 -> 133.80946 -> 133.07297 -> 132.98148 (last change 0.0915 < 0.1: stop)
//   U = 0.955 - 132.98148 x 0.004558 x ((0.39 + 0.217595) x 0.4 + 0.17 x 0.916515) = 0.713248
//   (iterating on to 132.96847 would give 0.713265, stopping a step early 0.713130)
// Line head of 250 m (R = 0.33, X = 0.155 ohm), Imot = 390 A:
//   390 -> 230.09188 -> 229.30225 -> 229.16446 (change 0.138, on) -> 229.14029 (0.024: stop)
//   U = 0.955 - 229.14029 x 0.004558 x ((0.33 + 0.064443) x 0.4 + 0.155 x 0.916515) = 0.641844
//   (stopping at 229.16446 would give 0.641821)
TEST(MotorCheck, SingleMotorIsCheckedAgainstItsOwnStart) {
    struct Case {
        int length_m, start_A;
        double startVoltage;
    } cases[] = {{200, 100, 0.817887}, {300, 200, 0.713248}, {250, 390, 0.641844}};
    for (const auto& c : cases) {
        Fixture f;
        const int k = f.add(1, 2, c.length_m, 1);
        f.motor(k, c.start_A);
        f.run(1);
        f.run(2);
        EXPECT_NEAR(f.state().design.motorStartVoltage(k), c.startVoltage, kVoltageTol) << c.length_m << " m";
        EXPECT_NEAR(f.rec(k).real(word::kMotorStartU), c.startVoltage, kVoltageTol) << c.length_m << " m";
        EXPECT_EQ(f.rec(k).real(word::kMotorRunU), 0);
        EXPECT_EQ(f.rec(k).integer(word::kDistance), c.length_m);  // no cause node
        EXPECT_EQ(f.state().run.jobError(JobError::MotorVoltage), 0);
    }
}

// Motor A: 100 A at node 2, 200 m from the busbar (R = 0.27, X = 0.14), losses 2 %; it starts
// with 79.93108 A and 0.817887 as traced above. Motor B: 200 A at node 3, R = 0.39, X = 0.17,
// losses 2 % but 3.5 % in summer evening (Upre = 0.94 there). B starts with 132.98148 A at
// Upre = 0.955; at 0.94: 200 -> 137.64479 -> 131.44639 -> 130.69268 -> 130.59941, so its own
// lowest voltage is 0.94 - 130.59941 x 0.004558 x ((0.39 + 0.222812) x 0.4 + 0.17 x 0.916515) = 0.701336.
// A running motor sees the starting current through the impedance both paths share, without Ra:
// - different lines share the busbar only: R = 0.03, X = 0.08, 0.03 x 0.4 + 0.08 x 0.916515 = 0.085321
//   A: 0.955 - 132.98148 x 0.004558 x 0.085321 = 0.903284;  B: 0.94 - 79.93108 x 0.004558 x 0.085321 = 0.908915
// - B behind A on A's line (100 m more): both share A's section, R = 0.27, X = 0.14, factor 0.236312
//   A: 0.955 - 132.98148 x 0.004558 x 0.236312 = 0.811764;  B: 0.94 - 79.93108 x 0.004558 x 0.236312 = 0.853905
TEST(MotorCheck, RunningMotorsSeeTheSharedPartOfThePath) {
    struct Case {
        const char* what;
        bool sameLine;
        double runA, runB;
    } cases[] = {{"different lines", false, 0.903284, 0.908915}, {"same line", true, 0.811764, 0.853905}};
    for (const auto& c : cases) {
        Fixture f;
        const int a = f.add(1, 2, 200, 1);
        const int b = c.sameLine ? f.add(a, 3, 100, 1) : f.add(1, 3, 300, 1);
        f.motor(a, 100);
        f.motor(b, 200);
        f.setLoss(b, 3.5f, 6);
        f.run(1);
        f.state().design.motorRunVoltage(a) = 0.5f;  // left over from an earlier job
        f.run(2);
        f.run(2);  // the cause nodes now in word 37 must not lengthen the paths
        const Design& d = f.state().design;
        EXPECT_NEAR(d.motorStartVoltage(a), 0.817887, kVoltageTol) << c.what;
        EXPECT_NEAR(d.motorStartVoltage(b), 0.701336, kVoltageTol) << c.what;
        EXPECT_NEAR(f.rec(a).real(word::kMotorRunU), c.runA, kVoltageTol) << c.what;
        EXPECT_NEAR(f.rec(b).real(word::kMotorRunU), c.runB, kVoltageTol) << c.what;
        EXPECT_EQ(causeNode(f.rec(a)), 3) << c.what;
        EXPECT_EQ(causeNode(f.rec(b)), 2) << c.what;
        EXPECT_EQ(distanceOf(f.rec(a)), 200) << c.what;
        EXPECT_EQ(distanceOf(f.rec(b)), 300) << c.what;
    }
}

// Motor C on its own line, with an ideal transformer: while motor A on another line starts,
// nothing of the path is shared, so C keeps its pre-start voltage 0.925 + 0.01 x (5 - 22.5)
// = 0.75, which single precision holds exactly, as it holds 75 x 0.01. C's line head already
// has the largest cross-section, so a failing C cannot be helped.
TEST(MotorCheck, VoltageExactlyAtTheLimitPasses) {
    struct Case {
        int runMinPct, jobError9;
    } cases[] = {{75, 0}, {76, 1}};
    for (const auto& c : cases) {
        Fixture f;
        f.setTransformer(0, 0);
        const int a = f.add(1, 2, 200, 1);
        const int m = f.add(1, 3, 100, 3);
        f.motor(a, 100);
        f.motor(m, 100, 50, c.runMinPct);
        f.setLoss(m, 22.5f);
        f.run(1);
        EXPECT_EQ(f.state().run.jobError(JobError::MotorVoltage), c.jobError9) << c.runMinPct << " %";
        EXPECT_EQ(f.net().attr(m, Attr::PhaseSection), 3);
        f.run(2);
        EXPECT_EQ(f.state().design.motorRunVoltage(m), 0.75f);
    }
}

// One 300 m line head with a 200 A motor; its own start gives (iterations as above, Upre 0.955)
//   cross-section 1: R = 0.39, I = 132.98148, U = 0.713248
//   cross-section 2: R = 0.27: 200 -> 146.88302 -> 141.62774 -> 140.99937 -> 140.92295, U = 0.733984
//   cross-section 3: R = 0.21: 200 -> 150.38770 -> 145.55997 -> 144.99464 -> 144.92735, U = 0.745732
// Mode 1 strengthens the head step by step (each step restarts the evaluation with the new
// starting current) until the start limit is met or no cross-section is left.
TEST(MotorCheck, StartingMotorPathIsStrengthenedUntilTheLimitIsMet) {
    struct Case {
        int startMinPct;
        bool secondExcluded;
        int sec, jobError9;
    } cases[] = {
        {71, false, 1, 0}, {72, false, 2, 0}, {73, false, 2, 0}, {74, false, 3, 0},
        {73, true, 3, 0},  // an excluded cross-section is skipped
        {75, false, 3, 1},  // even the largest is not enough
    };
    const double r0[] = {1.2, 0.8, 0.6};
    for (const auto& c : cases) {
        Fixture f;
        if (c.secondExcluded) f.state().design.allowedCost(2, 1) = kNoWire;
        const int k = f.add(1, 2, 300, 1);
        f.motor(k, 200, c.startMinPct);
        f.run(1);
        const auto what = ::testing::Message() << c.startMinPct << " %" << (c.secondExcluded ? ", 2nd excluded" : "");
        EXPECT_EQ(f.net().attr(k, Attr::PhaseSection), c.sec) << what;
        EXPECT_NEAR(f.rec(k).real(word::kPhaseR), 0.3 * r0[c.sec - 1], kOhmTol) << what;
        EXPECT_EQ(f.state().run.jobError(JobError::MotorVoltage), c.jobError9) << what;
        EXPECT_EQ(f.net().attr(k, Attr::ProtBits), 0) << what;  // path and failure marks are cleared
    }
}

// Motor A (100 A) at the end of a 200 m head of cross-section 2 (word 31 = 0.16 ohm), motor B at
// the end of a 100 m branch behind it of cross-section 1 carrying 10 kVA at cos 1 (word 31 = 0.28).
// A starts through R = 0.19, X = 0.14: 100 -> 82.26986 -> 81.44240 -> 81.40207 A. B shares A's
// section: 0.955 - 81.40207 x 0.004558 x (0.19 x 0.4 + 0.14 x 0.916515) = 0.879194 < 0.88.
// The cheapest help is B's own section to cross-section 2: its loss falls by
// 10 x (1.2 - 0.8) x 100 x 0.00069 = 0.276 %, so B gets 0.881954, and its resistance by 0.04 ohm.
// That section is not on A's path, so only B is evaluated again.
TEST(MotorCheck, RunningMotorBranchIsStrengthened) {
    struct Case {
        int runMinPct;
        int sec;
        double loss, phaseR;
    } cases[] = {{87, 1, 2.0, 0.28}, {88, 2, 1.724, 0.24}};
    for (const auto& c : cases) {
        Fixture f;
        const int a = f.add(1, 2, 200, 2);
        const int b = f.add(a, 3, 100, 1);
        f.motor(a, 100);
        f.motor(b, 100, 50, c.runMinPct);
        for (int k : {a, b}) {
            f.net().sectionMaxLoad(k) = 10;
            for (int m = 1; m <= 8; ++m) {
                f.rec(k).setReal(2 * m - 1, 10);
                f.rec(k).setReal(2 * m, 1);
            }
        }
        f.run(1);
        EXPECT_EQ(f.state().run.jobError(JobError::MotorVoltage), 0) << c.runMinPct << " %";
        EXPECT_EQ(f.net().attr(a, Attr::PhaseSection), 2) << c.runMinPct << " %";
        EXPECT_EQ(f.net().attr(b, Attr::PhaseSection), c.sec) << c.runMinPct << " %";
        EXPECT_NEAR(f.rec(b).real(word::kPhaseR), c.phaseR, kOhmTol) << c.runMinPct << " %";
        EXPECT_NEAR(f.rec(a).real(word::kPhaseR), 0.16, kOhmTol) << c.runMinPct << " %";
        for (int m = 1; m <= 8; ++m) {
            EXPECT_NEAR(f.rec(b).real(word::kLossFirst + m - 1), c.loss, 1e-5) << "period " << m;
            EXPECT_EQ(f.rec(a).real(word::kLossFirst + m - 1), 2.0f) << "period " << m;
        }
    }
}

// A 200 A motor at the end of head H (100 m, cross-section 3) - X (100 m, cross-section 1) -
// Y (100 m, cross-section 2): R = 0.03 + 0.06 + 0.12 + 0.08 = 0.29, X = 0.17 ohm. Its voltage is
// the same in all eight periods, 0.749506 < 0.75, so the first period, winter day, judges the
// upgrades. Both X and Y carry 20 kVA at most, at cos 1: X 20 kVA in winter day and 1 kVA in
// autumn evening, Y the other way round. Reduced costs 100 i + 3 x 10 i + 91.632 x r0 give
// X: 1 -> 2 costs 93.348 for 0.4 S of specific loss, Y: 2 -> 3 costs 111.674 for 0.2 S:
// in winter day X wins (11.67 against 558.4), in autumn evening Y would (233.4 against 27.9).
// After X's upgrade the motor gets 0.756524 (Y's would have given 0.752976).
TEST(MotorCheck, TiedPeriodsLetTheFirstJudgeTheUpgrade) {
    Fixture f;
    const int h = f.add(1, 2, 100, 3);
    const int x = f.add(h, 3, 100, 1);
    const int y = f.add(x, 4, 100, 2);
    f.motor(y, 170, 75);
    for (int k : {x, y}) {
        f.net().sectionMaxLoad(k) = 20;
        for (int m = 1; m <= 8; ++m) {
            const bool big = (k == x) == (m == 1);
            f.rec(k).setReal(2 * m - 1, m == 1 || m == 8 ? (big ? 20.0f : 1.0f) : 10.0f);
            f.rec(k).setReal(2 * m, 1);
        }
    }
    f.run(1);
    EXPECT_EQ(f.state().run.jobError(JobError::MotorVoltage), 0);
    EXPECT_EQ(f.net().attr(x, Attr::PhaseSection), 2);
    EXPECT_EQ(f.net().attr(y, Attr::PhaseSection), 2);
    EXPECT_EQ(f.net().attr(h, Attr::PhaseSection), 3);
}

}  // namespace
}  // namespace q04::engine
