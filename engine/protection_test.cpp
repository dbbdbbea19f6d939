#include "engine/protection.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

// The hand values below are rounded to six significant digits; single precision adds less.
constexpr double kRel = 1e-5;

void expectClose(double expected, Real actual, const char* what) {
    EXPECT_NEAR(actual, expected, kRel * expected) << what;
}


// What the wire steps and the motor check leave on a section.
struct Hung {
    int node, phases, phaseSec, neutralSec;
    std::int32_t distanceWord;  // word 37 as stored
    Real phaseROhm;             // word 31
};

void hang(EngineState& s, const Hung& h) {
    const int k = sectionTo(s, h.node);
    s.net.attr(k, Attr::PhaseCount) = static_cast<std::int8_t>(h.phases);
    s.net.attr(k, Attr::PhaseSection) = static_cast<std::int8_t>(h.phaseSec);
    s.net.attr(k, Attr::NeutralSection) = static_cast<std::int8_t>(h.neutralSec);
    s.record(k).setInteger(word::kDistance, h.distanceWord);
    s.record(k).setReal(word::kPhaseR, h.phaseROhm);
}

TEST(ProtectionCurrents, ShortCircuitsAlongALine) {
    // 1-2: 100 m, 40 kVA, 50/35 mm2; 2-3: 200 m, 20 kVA, 35/25 mm2; 2-4: 50 m, 2 kVA on one
    // phase, 16/16 mm2; 2-5: 50 m without load, holding values of an earlier pass.
    auto s = designJob({{1, 2, 100, 40}, {2, 3, 200, 20}, {2, 4, 50, 2}, {2, 5, 50, 0}});
    testing::setTransformer(*s);
    hang(*s, {2, 3, 4, 3, 100, 0.0641f});
    hang(*s, {3, 3, 3, 2, 300 | (17 << 16), 0.2377f});  // the high half names a motor's node
    hang(*s, {4, 1, 1, 1, 150, 0.1596f});
    hang(*s, {5, 0, 0, 0, 150, 0});
    WorkRecord& idle = s->record(sectionTo(*s, 5));
    idle.setReal(word::kShortCircuit1, 11);
    idle.setReal(word::kShortCircuit2, 22);
    idle.setReal(word::kLoopR, 0.33f);
    idle.setReal(word::kProtCurrent, 10);
    NC0420(*s);

    // Busbar: 690 / 0.779 and 200 / sqrt(0.0315^2 + 0.0647^2).
    expectClose(885.751, s->record(1).real(word::kShortCircuit1), "busbar Ik1");
    expectClose(2779.30, s->record(1).real(word::kShortCircuit2), "busbar Ik2");

    const WorkRecord& head = s->record(sectionTo(*s, 2));
    // Id = 40 x 4.558 / 3 = 60.773 A; I1 = 1.1 Id, I2 = 1.2 Id, I0 = Id / 2 on an ordinary line.
    expectClose(66.8507, head.real(word::kProtCurrent), "I1");
    expectClose(72.9280, head.real(word::kSettingCurrent), "I2");
    expectClose(30.3867, head.real(word::kNeutralCurrent), "I0");
    expectClose(6685.07, head.real(word::kCurrentMoment), "moment 100 m x I1");
    // Loop (0.641 + 0.868) x 0.1 = 0.1509 ohm: 230 / (sqrt(0.1509^2 + 3.6e-7 x 100^2) + 0.779 / 3).
    expectClose(0.1509, head.real(word::kLoopR), "loop R");
    expectClose(544.949, head.real(word::kShortCircuit1), "Ik1");
    // 200 / sqrt((0.0315 + 0.0641)^2 + (0.0647 + 0.03)^2)
    expectClose(1486.28, head.real(word::kShortCircuit2), "Ik2");

    const WorkRecord& end = s->record(sectionTo(*s, 3));
    // Loop 0.1509 + (0.868 + 1.2) x 0.2 = 0.5645 ohm at 300 m.
    expectClose(0.5645, end.real(word::kLoopR), "loop R");
    expectClose(269.899, end.real(word::kShortCircuit1), "Ik1");
    // 200 / sqrt((0.0315 + 0.2377)^2 + (0.0647 + 0.09)^2)
    expectClose(644.154, end.real(word::kShortCircuit2), "Ik2");
    // 6685.07 + 200 m x 1.1 x 20 x 4.558 / 3
    expectClose(13370.13, end.real(word::kCurrentMoment), "moment");

    const WorkRecord& single = s->record(sectionTo(*s, 4));
    // Loop 0.1509 + 3.82 x 0.05 = 0.3419 ohm at 150 m; one phase: no two-phase fault.
    expectClose(375.073, single.real(word::kShortCircuit1), "single-phase Ik1");
    EXPECT_EQ(single.real(word::kShortCircuit2), 0.0f);

    EXPECT_EQ(idle.real(word::kShortCircuit1), 11.0f);
    EXPECT_EQ(idle.real(word::kShortCircuit2), 22.0f);
    EXPECT_EQ(idle.real(word::kLoopR), 0.33f);
    expectClose(6685.07 + 50 * 10, idle.real(word::kCurrentMoment), "unloaded moment");
}

TEST(ProtectionCurrents, MotorsOfTheSubtree) {
    // Four lines, each a 30 kVA head (Id = 45.58 A) feeding a 10 kVA section with a motor.
    struct Case {
        int productionMark, startA, runA;
        double i1, i2, i0;
    };
    const Case cases[] = {
        {1, 300, 40, (45.58 + 80) * 1.1, (45.58 + 260) * 1.2, 0},              // 300 x 0.4 - 40
        {0, 300, 40, (45.58 + 20) * 1.1, (45.58 + 260) * 1.2, 45.58 / 2},      // 300 x 0.2 - 40
        {0, 300, 1, 45.58 * 1.1, 45.58 * 1.2, 45.58 / 2},                     // ignored
        {1, 300, 0, 45.58 * 1.1, 45.58 * 1.2, 0},                             // ignored
    };
    auto s = designJob({{1, 2, 100, 30}, {2, 3, 100, 10}, {1, 4, 100, 30}, {4, 5, 100, 10},
                        {1, 6, 100, 30}, {6, 7, 100, 10}, {1, 8, 100, 30}, {8, 9, 100, 10}});
    testing::setTransformer(*s);
    for (int c = 0; c < 4; ++c) {
        const int headNode = 2 + 2 * c;
        hang(*s, {headNode, 3, 4, 4, 100, 0.064f});
        hang(*s, {headNode + 1, 3, 3, 3, 200, 0.151f});
        const int motor = sectionTo(*s, headNode + 1);
        s->net.motorStartCurrent(motor) = static_cast<std::int16_t>(cases[c].startA);
        s->net.motorRunCurrent(motor) = static_cast<std::int16_t>(cases[c].runA);
        s->job.options.at(7 + c) = static_cast<std::int16_t>(cases[c].productionMark);
    }
    NC0420(*s);
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(::testing::Message() << "line " << c + 1);
        const WorkRecord& head = s->record(sectionTo(*s, 2 + 2 * c));
        expectClose(cases[c].i1, head.real(word::kProtCurrent), "I1");
        expectClose(cases[c].i2, head.real(word::kSettingCurrent), "I2");
        EXPECT_NEAR(head.real(word::kNeutralCurrent), cases[c].i0, kRel * 100) << "I0";
    }
}

// Lines fed straight from the busbar, one section each, with the given I1 at their heads.
std::unique_ptr<EngineState> starNetwork(const std::vector<Real>& lineA) {
    auto s = std::make_unique<EngineState>();
    Network& net = s->net;
    net.sectionCount = static_cast<int>(lineA.size()) + 1;
    net.dfsOrder(1) = 1;
    for (int p = 2; p <= net.sectionCount; ++p) {
        net.dfsOrder(p) = static_cast<std::int16_t>(p);
        net.dfsParent(p) = 1;
        s->record(p).setReal(word::kProtCurrent, lineA[static_cast<size_t>(p - 2)]);
    }
    return s;
}

TEST(ProtectionLineStarts, ByTypicalScheme) {
    struct Case {
        const char* name;
        std::vector<Real> feederA;  // scheme feeders of protection row 2, on release rows 3, 4, ...
        std::vector<Real> lineA;    // I1 of the line heads in line order
        std::vector<int> release;   // expected release row per line
    };
    const Case cases[] = {
        // All first get 100 A; the 100 A group has a line too many, the 160 A group a spare.
        {"surplus moves up", {100, 100, 160}, {70, 50, 60}, {5, 3, 3}},
        {"above every feeder", {100, 160}, {200, 50, 300}, {4, 3, 4}},
        // 100 A: 3 lines on 2 feeders, 125 A: balanced, 160 A: spare; the lines shift up a group.
        {"shift through a group", {100, 100, 125, 160}, {120, 90, 99, 95}, {6, 3, 5, 3}},
        {"equal currents keep their order", {100, 160}, {60, 60}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = starNetwork(c.lineA);
        // An earlier scheme's pair comes first in the directory.
        s->prot.schemeFeeder.push_back({1, 1});
        for (size_t f = 0; f < c.feederA.size(); ++f) {
            const int release = static_cast<int>(f) + 3;
            s->prot.schemeFeeder.push_back({2, static_cast<std::int16_t>(release)});
            s->dir1.releaseInom(release) = c.feederA[f];
        }
        s->design.schemeFirstPair = 2;
        s->design.schemeFeederCount = static_cast<std::int16_t>(c.feederA.size());
        NC0421(*s);
        for (size_t i = 0; i < c.lineA.size(); ++i) {
            const Device d = deviceOf(s->record(static_cast<int>(i) + 2));
            EXPECT_EQ(d.row, 2) << "line " << i + 1;
            EXPECT_EQ(d.release, c.release[i]) << "line " << i + 1;
        }
    }
}

// Line-start rows 1..3: row 1 fits everything but lacks the "+" flag; row 2 carries releases
// 2..4, row 3 release 5. Releases: rated A and breaking current in hundreds of A.
std::unique_ptr<EngineState> byCurrentJob(const std::vector<Real>& lineA) {
    auto s = starNetwork(lineA);
    s->job.options(JobOption::ByCurrent) = 1;
    ProtectionDirectory& prot = s->prot;
    prot.protConst(ProtConst::LineStartFirst) = 1;
    prot.protConst(ProtConst::LineStartLast) = 3;
    const std::int16_t rows[3][3] = {{1, 1, 0}, {2, 4, 1}, {5, 5, 1}};  // first, last release, flags
    for (int r = 1; r <= 3; ++r) {
        prot.protRow(r, 6) = rows[r - 1][0];
        prot.protRow(r, 7) = rows[r - 1][1];
        prot.protRow(r, 8) = rows[r - 1][2];
    }
    const Real inom[5] = {400, 63, 80, 100, 160};
    const std::int16_t ibreak[5] = {100, 20, 10, 30, 30};
    for (int e = 1; e <= 5; ++e) {
        s->dir1.releaseInom(e) = inom[e - 1];
        s->dir1.releaseIbreakHundredsA(e) = ibreak[e - 1];
    }
    // Imax = max(1.155 x 2000, 1500) = 2310 A at the busbar.
    s->record(1).setReal(word::kShortCircuit1, 1500);
    s->record(1).setReal(word::kShortCircuit2, 2000);
    return s;
}

TEST(ProtectionLineStarts, ByCurrent) {
    // 60 A: 63 A breaks only 2000 A, 80 A only 1000 A; 100 A / 3000 A is the first that fits.
    // 150 A: only row 3 fits. 500 A: nothing fits, the last pair tried stays.
    auto s = byCurrentJob({60, 150, 500});
    NC0421(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoLineStartDevice), 0);
    const int expected[3][2] = {{2, 4}, {3, 5}, {3, 5}};
    for (int i = 0; i < 3; ++i) {
        const Device d = deviceOf(s->record(i + 2));
        EXPECT_EQ(d.row, expected[i][0]) << "line " << i + 1;
        EXPECT_EQ(d.release, expected[i][1]) << "line " << i + 1;
    }

    s = byCurrentJob({60, 150});
    s->prot.protRow(2, 8) = s->prot.protRow(3, 8) = 0;  // no row may be chosen by current
    NC0421(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoLineStartDevice), 1);
    EXPECT_EQ(s->record(2).integer(word::kDevice), 0);
}

}  // namespace
}  // namespace q04::engine
