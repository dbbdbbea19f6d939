#include "engine/protcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "engine/protection.h"
#include "engine/topology.h"
#include "engine/wires.h"
#include "testing/design_fixture.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

// Protection directory of the tests: sectioning rows 2..3; Kco 1.3, Kth 3, Kzti 1.1, Kzs 1.5.
//   row 1: fuse ПН2-250, links 1..3 (100, 160, 250 A; 10 000 A)
//   row 2: breaker А3716 without zero-sequence protection, Iem = 10 In checked against I2,
//          releases 4..5 (16, 25 A; 1 000 A)
//   row 3: fuse ПН2-250, link 6 (63 A; 5 000 A)
//   row 4: breaker ВА51-31, Iem = 10 In, Izs = 150 A, both checks, release 7 (100 A; 2 500 A)
//   row 5: breaker ВА51-31 with ЗТИ0.4, Iem = 400 A, Izs = 100 A, release 8 (100 A; 5 000 A)
void setDirectory(EngineState& s) {
    ProtectionDirectory& p = s.prot;
    const Real constants[10] = {5, 1, 1, 2, 3, 0, 1.3f, 3, 1.1f, 1.5f};
    for (int i = 1; i <= 10; ++i) p.protConst.at(i) = constants[i - 1];
    const std::int16_t rows[5][8] = {{1, 0, 0, 0, 0, 1, 3, 0},
                                     {3, 0, 1, 100, 0, 4, 5, 0},
                                     {1, 0, 0, 0, 0, 6, 6, 0},
                                     {2, 0, 3, 100, 150, 7, 7, 16},
                                     {2, 1, 3, 400, 100, 8, 8, 8 | 16}};
    for (int r = 1; r <= 5; ++r)
        for (int v = 1; v <= 8; ++v) p.protRow(r, v) = rows[r - 1][v - 1];
    const Real inom[8] = {100, 160, 250, 16, 25, 63, 100, 100};
    const std::int16_t ibreak[8] = {100, 100, 100, 10, 10, 50, 25, 50};
    for (int e = 1; e <= 8; ++e) {
        s.dir1.releaseInom(e) = inom[e - 1];
        s.dir1.releaseIbreakHundredsA(e) = ibreak[e - 1];
    }
    s.dir1.deviceName(1) = cp1251("ПН2-250");
    s.dir1.deviceName(2) = cp1251("ВА51-31");
    s.dir1.deviceName(3) = cp1251("А3716");
}


// What the protection currents step leaves on a three-phase section.
struct Hung {
    int node;
    int distanceM;
    Real ik1, ik2, i1, i2, i0, momentAm;
};

void hang(EngineState& s, const Hung& h) {
    const int k = sectionTo(s, h.node);
    s.net.attr(k, Attr::PhaseCount) = 3;
    WorkRecord& r = s.record(k);
    r.setInteger(word::kDistance, h.distanceM | (9 << 16));  // the high half names a motor's node
    r.setReal(word::kShortCircuit1, h.ik1);
    r.setReal(word::kShortCircuit2, h.ik2);
    r.setReal(word::kProtCurrent, h.i1);
    r.setReal(word::kSettingCurrent, h.i2);
    r.setReal(word::kNeutralCurrent, h.i0);
    r.setReal(word::kCurrentMoment, h.momentAm);
}

// The busbar (Ik1 = Ik2 = 2000 A, so Ik3 = 2310 A), Lmin 1000 m, neither raising nor replacing,
// not the first pass (no table).
void prepare(EngineState& s, int lines) {
    setDirectory(s);
    s.net.attr(1, Attr::PhaseCount) = 3;
    s.record(1).setReal(word::kShortCircuit1, 2000);
    s.record(1).setReal(word::kShortCircuit2, 2000);
    s.design.outgoingLineCount = static_cast<std::int16_t>(lines);
    s.job.options(JobOption::Span) = 50;
    s.job.options(JobOption::MinProtectedLength) = 1000;
    s.job.options(JobOption::KeepNeutrals) = 1;
    s.job.options(JobOption::KeepLineStartDevices) = 1;
    s.run.jobFlag(JobFlag::RepeatedPasses) = 1;
}

std::uint8_t bitsOf(const EngineState& s, int node) { return protBits(s.net, sectionTo(s, node)); }
Device deviceAt(const EngineState& s, int node) { return deviceOf(s.record(sectionTo(s, node))); }

void expectNoProtectionErrors(const EngineState& s) {
    for (int i = 11; i <= 17; ++i) EXPECT_EQ(s.run.jobError.at(i), 0) << "JobError(" << i << ")";
}

TEST(ProtectionCheck, SingleSectionProtectedByItsDevice) {
    // Fuse 100 A, Kth 3: min(Ik1, Ik2) = 600 A at the end, 6 times the rating.
    auto s = designJob({{1, 2, 300, 20}});
    prepare(*s, 1);
    hang(*s, {2, 300, 600, 800, 80, 90, 40, 24000});
    setDevice(s->record(sectionTo(*s, 2)), {1, 1});
    NC0422(*s);
    expectNoProtectionErrors(*s);
    EXPECT_EQ(bitsOf(*s, 2), 1) << "branch end covered, path mark cleared";
    EXPECT_EQ(s->design.lineReach(1), 300);
    EXPECT_EQ(s->design.lineDefects(1), 0);
}

TEST(ProtectionCheck, SectioningDeviceAtTheFailingSection) {
    // The head fuse (100 A) protects 1-2 (500 / 100 = 5) but not 2-3 (250 / 100 = 2.5 < 3); it
    // already protects 1200 m >= Lmin, so 2-3 gets a sectioning device at its start, no split.
    // At 2-3 the start currents are those of 1-2's end: max(Ik1, Ik2, 1.155 Ik2).
    struct Case {
        const char* name;
        Real ik2StartA;  // Ik2 at the end of 1-2
        Real i1A;        // I1 of 2-3
        Device device;   // expected at 2-3
        int bits;        // expected ProtBits of 2-3
    };
    const Case cases[] = {
        // 16 A is below I1; 25 A breaks 1000 A >= 808.5 A and Iem 250 A >= I2.
        {"first release that carries I1", 700, 20, {2, 5}, 1},
        // 1.155 x 900 = 1039.5 A > 1000 A: only the 63 A link of row 3 breaks it.
        {"breaking current rules out a row", 900, 20, {3, 6}, 1},
        // 70 A: no release of the set carries it.
        {"nothing fits", 700, 70, {0, 0}, 8 | 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = designJob({{1, 2, 1200, 40}, {2, 3, 300, 10}});
        prepare(*s, 1);
        hang(*s, {2, 1200, 500, c.ik2StartA, 80, 90, 20, 96000});
        hang(*s, {3, 1500, 250, 350, c.i1A, 30, 5, 96000 + 300 * c.i1A});
        setDevice(s->record(sectionTo(*s, 2)), {1, 1});
        NC0422(*s);
        EXPECT_EQ(s->net.sectionCount, 3) << "no split";
        EXPECT_EQ(deviceAt(*s, 3).row, c.device.row);
        EXPECT_EQ(deviceAt(*s, 3).release, c.device.release);
        EXPECT_EQ(bitsOf(*s, 3), c.bits);
        EXPECT_EQ(bitsOf(*s, 2), 0);
        EXPECT_EQ(s->run.jobError(JobError::DeviceNotChosen), c.bits & 8 ? 1 : 0);
        EXPECT_EQ(s->run.jobError(JobError::DeviceCoverage), 0);
        EXPECT_EQ(s->design.lineReach(1), 1200);
    }
}

TEST(ProtectionCheck, BranchesShareTheSectioningDeviceAndSkipUnloadedEnds) {
    // 1-2 1200 m; 2-3 100 m, where the head fuse fails (280 / 100 < 3) and a 25 A breaker is
    // placed; behind it the ends 3-4 and 3-5, both protected by that breaker (200 / 25, 210 / 25).
    // The end 2-6 would need a device too, but its moment is 0: it is never walked.
    auto s = designJob({{1, 2, 1200, 40}, {2, 3, 100, 20}, {3, 4, 200, 5}, {3, 5, 150, 5}, {2, 6, 100, 0}});
    prepare(*s, 1);
    hang(*s, {2, 1200, 500, 700, 80, 90, 20, 96000});
    hang(*s, {3, 1300, 280, 400, 20, 30, 5, 98000});
    hang(*s, {4, 1500, 200, 300, 5, 8, 2, 99000});
    hang(*s, {5, 1450, 210, 310, 4, 6, 2, 98600});
    hang(*s, {6, 1300, 100, 150, 50, 60, 10, 0});
    setDevice(s->record(sectionTo(*s, 2)), {1, 1});
    NC0422(*s);
    expectNoProtectionErrors(*s);
    EXPECT_EQ(deviceAt(*s, 3).row, 2);
    EXPECT_EQ(deviceAt(*s, 3).release, 5);
    for (const int node : {4, 5, 6}) EXPECT_EQ(s->record(sectionTo(*s, node)).integer(word::kDevice), 0) << node;
    EXPECT_EQ(bitsOf(*s, 4), 1);
    EXPECT_EQ(bitsOf(*s, 5), 1);
    EXPECT_EQ(bitsOf(*s, 6), 0) << "an end without load is not walked";
    EXPECT_EQ(s->design.lineReach(1), 1200);
}

// 160 sections: line 1 is 1-2 (100 m), 2-3 (400 m, end A) and 2-4 (100 m, end B); line 2 a chain
// without devices or load fills the model.
std::unique_ptr<EngineState> fullModel(Real momentA, Real momentB) {
    auto s = std::make_unique<EngineState>();
    Network& net = s->net;
    net.endNode(1) = 1;
    const int line1[3][3] = {{1, 2, 100}, {2, 3, 400}, {2, 4, 100}};
    for (int k = 2; k <= 4; ++k) {
        net.startNode(k) = static_cast<std::int16_t>(line1[k - 2][0]);
        net.endNode(k) = static_cast<std::int16_t>(line1[k - 2][1]);
        net.sectionLength(k) = static_cast<std::int16_t>(line1[k - 2][2]);
    }
    for (int k = 5; k <= kMaxSections; ++k) {
        net.startNode(k) = static_cast<std::int16_t>(k == 5 ? 1 : k + 4);
        net.endNode(k) = static_cast<std::int16_t>(k + 5);
        net.sectionLength(k) = 10;
    }
    net.sectionCount = kMaxSections;
    NC0407(*s);
    s->dir1.dirConst(DirConst::Sizes) = 10;
    s->dir1.wireR0(1, 1) = 1.91f;
    s->job.wireChoice(1) = 1;
    testing::setTransformer(*s);
    prepare(*s, 2);
    hang(*s, {2, 100, 800, 1000, 60, 70, 10, 6000});
    hang(*s, {3, 500, 250, 200, 20, 30, 5, momentA});
    hang(*s, {4, 200, 600, 700, 10, 12, 3, momentB});
    for (const int node : {2, 3, 4}) {
        const int k = sectionTo(*s, node);
        net.attr(k, Attr::PhaseSection) = 1;
        net.attr(k, Attr::NeutralSection) = 1;
    }
    s->record(sectionTo(*s, 2)).setReal(word::kPhaseR, 0.05f);
    s->record(sectionTo(*s, 2)).setReal(word::kLoopR, 0.1f);
    setDevice(s->record(sectionTo(*s, 2)), {1, 1});
    return s;
}

TEST(ProtectionCheck, BranchEndsInOrderOfTheirMoment) {
    // End A fails 100 m from the fuse (min(250, 200) / 100 < 3, below Lmin): the two-phase split
    // would cut about 290 m (250 m in 50 m spans), but the model is full, so the step ends at
    // once. End B passes (600 / 100) and is covered only if it was walked before A.
    struct Case {
        const char* name;
        Real momentA, momentB;
        bool bCovered;
    };
    const Case cases[] = {
        {"A first", 9000, 7000, false},
        {"B first", 7000, 9000, true},
        {"a tie keeps the first position", 8000, 8000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = fullModel(c.momentA, c.momentB);
        NC0422(*s);
        EXPECT_EQ(s->run.jobError(JobError::NoRoomForSection), 1);
        EXPECT_EQ(s->net.sectionCount, kMaxSections);
        EXPECT_EQ(bitsOf(*s, 4) & 1, c.bCovered ? 1 : 0);
        EXPECT_EQ(bitsOf(*s, 3) & 1, 0);
    }
}

TEST(ProtectionCheck, LineHeadDefects) {
    // Breaker ВА51-31 (100 A, breaks 2500 A, Iem 1000 A) on a 300 m line that it protects.
    // Busbar: Ik3 = 1.155 x 2000 = 2310 A; cut-off efficiency 2310 / 1000 = 2.31.
    struct Case {
        const char* name;
        Real busIk2A, i1A, i2A, kco;
        Device device;
        int defects;
        int error;  // JobError set, 0 for none
        Real ratio;
    };
    const Case cases[] = {
        {"none", 2000, 80, 500, 1.3f, {4, 7}, 0, 0, 2.31f},
        {"rating below I1", 2000, 120, 500, 1.3f, {4, 7}, 8, 11, 2.31f},
        {"breaking current below 1.155 x 2200 = 2541 A", 2200, 80, 500, 1.3f, {4, 7}, 16, 13, 2.541f},
        {"release below I2", 2000, 80, 1200, 1.3f, {4, 7}, 32, 14, 2.31f},
        {"cut-off efficiency below Kco", 2000, 80, 500, 2.5f, {4, 7}, 64, 15, 2.31f},
        {"ЗТИ0.4: no cut-off check", 2000, 80, 300, 2.5f, {5, 8}, 0, 0, 0},
        {"fuse: neither release nor cut-off", 2000, 80, 1200, 2.5f, {1, 1}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = designJob({{1, 2, 300, 20}});
        prepare(*s, 1);
        s->prot.protConst(ProtConst::MinCutoffRatio) = c.kco;
        s->record(1).setReal(word::kShortCircuit2, c.busIk2A);
        hang(*s, {2, 300, 600, 800, c.i1A, c.i2A, 40, 300 * c.i1A});
        setDevice(s->record(sectionTo(*s, 2)), c.device);
        NC0422(*s);
        EXPECT_EQ(s->design.lineDefects(1), c.defects);
        EXPECT_EQ(bitsOf(*s, 2), 1 | c.defects);
        for (int i = 11; i <= 17; ++i) EXPECT_EQ(s->run.jobError.at(i), i == c.error ? 1 : 0) << "JobError(" << i << ")";
        EXPECT_NEAR(s->design.lineCutoffRatio(1), c.ratio, 1e-5);
        EXPECT_EQ(s->design.lineReach(1), 300) << "the walk goes on";
    }
}

TEST(ProtectionCheck, CriteriaOfEachDeviceKind) {
    // 1-2 (1200 m) passes; 2-3 is judged with the head device. A failure there places a
    // sectioning device (the 16 A breaker, I1 = 10 A), a pass leaves 2-3 without one.
    // Kth 3, Kzti 1.1, Kzs 1.5.
    struct Case {
        const char* name;
        Device head;
        Real ik1, ik2, i0;
        bool passes;
    };
    const Case cases[] = {
        {"fuse, single-phase section: 400 / 100", {1, 1}, 400, 0, 0, true},
        {"fuse, single-phase section: 290 / 100", {1, 1}, 290, 0, 0, false},
        {"fuse, the smaller current: 290 / 100", {1, 1}, 400, 290, 0, false},
        {"zero sequence: two-phase 290 / 100", {4, 7}, 400, 290, 0, false},
        {"zero sequence: thermal 310 / 100", {4, 7}, 310, 0, 0, true},
        {"zero sequence: (250 - 20) / 150", {4, 7}, 250, 0, 20, true},
        {"zero sequence: (250 - 30) / 150", {4, 7}, 250, 400, 30, false},
        {"ЗТИ0.4: 450 / 400, (200 - 20) / 100", {5, 8}, 200, 450, 20, true},
        {"ЗТИ0.4: 430 / 400", {5, 8}, 200, 430, 20, false},
        {"ЗТИ0.4: (160 - 20) / 100", {5, 8}, 160, 0, 20, false},
        {"ЗТИ0.4: (180 - 20) / 100", {5, 8}, 180, 0, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = designJob({{1, 2, 1200, 40}, {2, 3, 300, 10}});
        prepare(*s, 1);
        hang(*s, {2, 1200, 500, 600, 80, 90, 20, 96000});
        hang(*s, {3, 1500, c.ik1, c.ik2, 10, 15, c.i0, 99000});
        if (c.ik2 == 0) s->net.attr(sectionTo(*s, 3), Attr::PhaseCount) = 1;
        setDevice(s->record(sectionTo(*s, 2)), c.head);
        NC0422(*s);
        const Device d = deviceAt(*s, 3);
        EXPECT_EQ(d.row, c.passes ? 0 : 2);
        EXPECT_EQ(d.release, c.passes ? 0 : 4);
        EXPECT_EQ(bitsOf(*s, 3), 1);
        expectNoProtectionErrors(*s);
    }
}

TEST(LineStartReplacement, SmallerFeederOfTheScheme) {
    // Scheme feeders: fuse links of 100, 160 and 250 A, searched from the last.
    struct Case {
        const char* name;
        int release;  // present link
        Real i1A;
        int result, newRelease;
    };
    const Case cases[] = {
        {"every feeder at or above 100 A", 1, 60, 1, 1},
        {"the last feeder below 250 A that carries I1", 3, 90, 2, 2},
        {"none below 250 A carries I1", 3, 170, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 2-3 was inserted in front of 3-4 by a split and carries a sectioning device.
        auto s = designJob({{1, 2, 100, 30}, {2, 3, 50, 10}, {3, 4, 150, 10}});
        setDirectory(*s);
        s->prot.schemeFeeder = {{3, 6}, {1, 1}, {1, 2}, {1, 3}};
        s->design.schemeFirstPair = 2;
        s->design.schemeFeederCount = 3;
        const int head = sectionTo(*s, 2), piece = sectionTo(*s, 3);
        setDevice(s->record(head), {1, c.release});
        s->record(head).setReal(word::kProtCurrent, c.i1A);
        setDevice(s->record(piece), {2, 5});
        s->net.attr(head, Attr::ProtBits) = 2 | 64;
        s->net.attr(piece, Attr::ProtBits) = 4 | 2 | 8;
        int last = 4;
        EXPECT_EQ(NC0425(*s, 2, last), c.result);
        EXPECT_EQ(deviceAt(*s, 2).release, c.newRelease);
        if (c.result == 1) {
            EXPECT_EQ(last, 4);
            EXPECT_EQ(protBits(s->net, piece), 4 | 2 | 8) << "nothing changes";
            continue;
        }
        EXPECT_EQ(last, 3) << "the inserted piece is merged back";
        EXPECT_EQ(s->net.sectionCount, 3);
        EXPECT_EQ(protBits(s->net, head), 0);
        const int merged = s->net.dfsOrder(3);
        EXPECT_EQ(s->net.sectionLength(merged), 200);
        EXPECT_EQ(protBits(s->net, merged), 0);
        EXPECT_EQ(s->record(merged).integer(word::kDevice), 0) << "sectioning devices are removed";
    }
}

// ---- the table of selected protections ----

// Two lines: 1-2 on the breaker ВА51-31 (I1 120.5 A above its 100 A) and 1-3 on a 100 A fuse;
// the typical scheme offers the fuse and the breaker.
std::unique_ptr<EngineState> tableJob(const testing::WorkDir& dir) {
    auto s = testing::makeState(dir);
    setDirectory(*s);
    Network& net = s->net;
    net.sectionCount = 3;
    for (int p = 1; p <= 3; ++p) net.dfsOrder(p) = static_cast<std::int16_t>(p);
    net.dfsParent(2) = net.dfsParent(3) = 1;
    s->record(1).setReal(word::kShortCircuit1, 1500);
    s->record(1).setReal(word::kShortCircuit2, 2000);  // Imax = 1.155 x 2000 = 2310 A
    setDevice(s->record(2), {4, 7});
    s->record(2).setReal(word::kProtCurrent, 120.5f);
    s->record(2).setReal(word::kSettingCurrent, 400.5f);
    setDevice(s->record(3), {1, 1});
    s->record(3).setReal(word::kProtCurrent, 60);
    s->record(3).setReal(word::kSettingCurrent, 72);
    Design& d = s->design;
    d.outgoingLineCount = 2;
    d.lineDefects(1) = 8;
    d.lineCutoffRatio(1) = 2.25f;
    d.lineReach(1) = 850;
    d.lineReach(2) = 1200;
    s->prot.schemeFeeder = {{1, 1}, {4, 7}};
    d.schemeFirstPair = 1;
    d.schemeFeederCount = 2;
    s->job.header(JobHeader::SubstationNumber) = 12;
    s->job.header(JobHeader::TransformerCount) = 1;
    s->job.transformerStandard = 1;
    s->job.transformerIndex = 3;
    s->dir1.transformerPower(1, 3) = 100;
    s->run.protectionControlJobs = 1;
    return s;
}

const std::vector<std::string> kSelectedHeader = {
    "",
    "   ВЫБРАННЫЕ ЗАЩИТЫ      IН      IР    IПР   IМАКС    IЭР    IУСТ    ЭТО LМАКС",
    " N ЛИНИИ И АППАРАТ  :                      A                     :  -   :  М  :",
};
// Lines by I1: the fuse shows no Iem and no cut-off; "*" in front of the breaker's I1.
const std::vector<std::string> kSelectedLines = {
    //  c device           In       I1       Ibr      Imax     Iem    I2       ratio  Lmax
    std::string("  2 ") + "ПН2-250         " + "  100.0" + "    60.0" + "  10000 " + "   2310 " + "      " +
        "    72.0" + "       " + "  1200" + " ",
    std::string("  1 ") + "ВА51-31         " + "  100.0" + "*  120.5" + "   2500 " + "   2310 " + "1000.0" +
        "   400.5" + "  2.250" + "   850" + " ",
};
const std::vector<std::string> kQuestion = {"", " СОГЛАСНЫ ? ЕСЛИ ДА - <ВК>,НЕТ - ВАШИ ПРЕДЛОЖЕНИЯ ЛИБО ^Z ДЛЯ СНЯТИЯ ЗАДАНИЯ"};

std::vector<std::string> tableOutput(const testing::WorkDir& dir, EngineState& s) {
    NC0427(s);
    s.out.close();
    return dir.outputLines();
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(ProtectionTable, TypicalSchemeAndSelectedDevices) {
    testing::WorkDir dir(false);
    auto s = tableJob(dir);
    const std::vector<std::string> expected = concat({
        {"", "", "", "                     ТП  12   МОЩН. 1* 100 КВА  ГОСТ 12022-76",
         "   ТИПОВЫЕ ЗАЩИТЫ               IН    IПР     IЭР    IЗ0",
         //            device            In       Ibr        Iem      Izs
         std::string(" ФИДЕР  1. ") + "ПН2-250         " + "  100.0" + "  10000 " + "       " + "       ",
         std::string(" ФИДЕР  2. ") + "ВА51-31         " + "  100.0" + "   2500 " + " 1000.0" + "  150.0"},
        kSelectedHeader, kSelectedLines, kQuestion});
    EXPECT_EQ(tableOutput(dir, *s), expected);
}

TEST(ProtectionTable, ByCurrentOnlyHeaderAndSelectedDevices) {
    testing::WorkDir dir(false);
    auto s = tableJob(dir);
    s->job.options(JobOption::ByCurrent) = 1;
    const std::vector<std::string> expected =
        concat({{"", "", "", "                     ТП  12   МОЩН. 1* 100 КВА  ГОСТ 12022-76"}, kSelectedHeader,
                kSelectedLines, kQuestion});
    EXPECT_EQ(tableOutput(dir, *s), expected);
}

TEST(ProtectionTable, PagingLineFromEighteenRows) {
    // Ten feeders and four lines fill 10 + 2 x 4 = 18 rows; with three lines the table fits.
    for (const int lines : {4, 3}) {
        SCOPED_TRACE(lines);
        testing::WorkDir dir(false);
        auto s = tableJob(dir);
        s->prot.schemeFeeder.assign(10, {1, 1});
        s->design.schemeFeederCount = 10;
        s->design.outgoingLineCount = static_cast<std::int16_t>(lines);
        const auto out = tableOutput(dir, *s);
        const auto paging = std::find(out.begin(), out.end(), "$ДЛЯ ВЫВОДА ВЫБРАННЫХ ЗАЩИТ НАЖМИТЕ <ВК>  ");
        if (lines == 3) {
            EXPECT_EQ(paging, out.end());
            continue;
        }
        ASSERT_NE(paging, out.end());
        EXPECT_EQ(paging - out.begin(), 4 + 1 + 10 + 1) << "after the feeders and an empty record";
        EXPECT_EQ(*(paging - 1), "");
    }
}

TEST(ProtectionTable, OtherJobsOnlyWithADefect) {
    struct Case {
        const char* name;
        std::uint8_t defects1, defects2;
        bool written;
    };
    const Case cases[] = {
        {"no defect", 0, 0, false},
        {"breaking current of line 2", 0, 16, true},
        {"not protected", 128, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WorkDir dir(false);
        auto s = tableJob(dir);
        s->run.jobBit = 2;  // job 2; only job 1 is under control
        s->design.lineDefects(1) = c.defects1;
        s->design.lineDefects(2) = c.defects2;
        EXPECT_EQ(tableOutput(dir, *s).empty(), !c.written);
    }
}

}  // namespace
}  // namespace q04::engine
