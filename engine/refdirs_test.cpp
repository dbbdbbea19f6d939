/*
 * Tests the three job-dependent reference readers against small directory files that are written
 * in code page 866 into a work directory. Each test checks the values stored in the engine state
 * and the exact output lines. Helpers build a valid zone file and a valid protection file, and
 * each failure case changes or drops one line of them. expectStop checks that run-ending faults
 * throw FatalStop with the protection exit code. Output is read only after `s->out` is closed.
 */
#include "engine/refdirs.h"

#include <gtest/gtest.h>

#include "common/codepage.h"
#include "engine/constants.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::makeState;
using testing::WorkDir;

// Zone and protection directories are kept in code page 866.
void writeCp866(const WorkDir& dir, const std::string& name, const std::vector<std::string>& lines) {
    std::string text;
    // CRLF line ends, as in the directory files the readers split.
    for (const auto& l : lines) text += l + "\r\n";
    dir.writeBytes(name, *encode(text, CodePage::Cp866));
}

template <typename F>
void expectStop(F&& f, ExitCode code, const char* what) {
    try {
        // If f returns, the fault was accepted and the test fails. An exception other than
        // FatalStop escapes and fails the test too.
        f();
        ADD_FAILURE() << what << ": accepted";
    } catch (const FatalStop& stop) {
        EXPECT_EQ(stop.code, code) << what;
    }
}

// ---- zone directory -------------------------------------------------------------------

// 28 rows with 3 economic limits each; the design temperature of row k is -k.
std::vector<std::string> zoneFile() {
    std::vector<std::string> lines = {": СПРАВОЧНИК N 2.1"};
    for (int k = 1; k <= 28; ++k) {
        // Comment lines before rows 10 and 20 check that comments do not count toward the load
        // kind.
        if (k % 10 == 0) lines.push_back(": ---");
        char buf[160];
        // Row k has first limit 40 + k and temperature -k, followed by a trailing word that the
        // reader ignores.
        std::snprintf(buf, sizeof buf, "%3d   : %d, 85, 125, 63, 1.65, 1.59, 0.0092, 1.75, 1.73, 0.0077, %d, зима", k,
                      40 + k, -k);
        lines.push_back(buf);
    }
    return lines;
}

std::unique_ptr<EngineState> zoneState(const WorkDir& dir, int zone, int kind) {
    auto s = makeState(dir);
    // Three powers make each row 3 + 8 = 11 values.
    s->dir1.dirConst(DirConst::Powers1) = 3;
    s->job.header(JobHeader::LoadKind) = static_cast<std::int16_t>(kind);
    s->job.header(JobHeader::Zone) = static_cast<std::int16_t>(zone);
    return s;
}

TEST(ZoneDirectory, ReadsTheRowOfTheLoadKind) {
    WorkDir dir(false);
    writeCp866(dir, "EI1.DAT", zoneFile());
    // The first and last data rows; row 28 comes after both inserted comment lines.
    for (const int kind : {1, 28}) {
        auto s = zoneState(dir, 0, kind);  // zone 0 stands for zone 1
        ASSERT_TRUE(NC0403(*s)) << kind;
        EXPECT_EQ(s->zone.econLimit(1), 40 + kind);
        EXPECT_EQ(s->zone.econLimit(3), 125);
        EXPECT_EQ(s->zone.limitPower, 63);
        EXPECT_EQ(s->zone.loadCoef(3), 0.0092f);
        EXPECT_EQ(s->zone.loadCoef(6), 0.0077f);
        EXPECT_EQ(s->zone.designTemp, -kind);
    }
}

TEST(ZoneDirectory, Failures) {
    WorkDir dir(false);
    auto lines = zoneFile();
    // "1x5" does not convert, so the row is rejected at its third limit.
    lines[2] = "  2   : 42, 85, 1x5, 63, 1.65, 1.59, 0.0092, 1.75, 1.73, 0.0077, -2, зима";
    // This row has only ten values, one short of eleven, so pieces() fails.
    lines[3] = "  3   : 43, 85, 125, 63, 1.65, 1.59, 0.0092, 1.75, 1.73, 0.0077";  // no temperature
    writeCp866(dir, "EI2.DAT", lines);
    writeCp866(dir, "EI1.DAT", zoneFile());
    struct Case {
        int zone, kind;
        std::vector<std::string> output;
    } cases[] = {
        {3, 1, {" НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ЧТЕНИИ ФАЙЛА EI3.DAT ", " СПРАВОЧНИК 2 - НЕПОЛНЫЙ"}},
        {1, 29, {" СПРАВОЧНИК 2 - НЕПОЛНЫЙ"}},
        {2, 2, {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 2", " " + lines[2]}},
        {2, 3, {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 2", " " + lines[3]}},
    };
    // The cases cover a missing file with its padded name, a kind past the last row, and the two
    // bad rows echoed in full.
    for (const auto& c : cases) {
        auto s = zoneState(dir, c.zone, c.kind);
        EXPECT_FALSE(NC0403(*s)) << c.zone << "/" << c.kind;
        s->out.close();
        EXPECT_EQ(dir.outputLines(), c.output) << c.zone << "/" << c.kind;
    }
}

// ---- construction costs ---------------------------------------------------------------

TEST(ConstructionCosts, Table) {
    struct Case {
        int m, s;
        std::int16_t fixed, perPhase;
    } cases[] = {
        {1, 1, 337, 15}, {2, 7, 398, 74}, {3, 6, 382, 58}, {3, 7, 0, 0},   {4, 1, 0, 0},
        {4, 7, 398, 73}, {4, 8, 0, 0},    {7, 10, 428, 103}, {8, 1, 0, 0}, {0, 1, 0, 0},
    };
    // Covers the first and last sizes, sizes where a mark has no wire, a mark past the table and
    // mark 0.
    for (const auto& c : cases) {
        const CostPair p = constructionCost(c.m, c.s);
        EXPECT_EQ(p.fixed, c.fixed) << c.m << "/" << c.s;
        EXPECT_EQ(p.perPhase, c.perPhase) << c.m << "/" << c.s;
    }
}

TEST(ConstructionCosts, SectionCostsOfTheJob) {
    WorkDir dir(false);
    auto s = makeState(dir);
    s->dir1.dirConst(DirConst::Sizes) = 10;
    // Marks 0 leave sections without wire; the rest are offered at their sizes.
    const std::int16_t marks[10] = {1, 0, 3, 4, 0, 7, 0, 0, 0, 2};
    for (int i = 1; i <= 10; ++i) s->job.wireChoice(i) = marks[i - 1];
    ASSERT_TRUE(NC0404(*s));
    EXPECT_EQ(s->job.sectionCost(1, 1), 337);
    // A section with mark 0 gets kNoWire in both cost columns.
    EXPECT_EQ(s->job.sectionCost(2, 1), kNoWire);
    EXPECT_EQ(s->job.sectionCost(2, 2), kNoWire);
    // Mark 4 at size 4 gives 33 per phase; mark 2 at size 10 gives 103.
    EXPECT_EQ(s->job.sectionCost(4, 2), 33);
    EXPECT_EQ(s->job.sectionCost(10, 2), 103);

    for (const int mark : {4, 8}) {  // АП has no 16 mm2 wire; marks past 7 have no costs
        WorkDir d2(false);
        auto t = makeState(d2);
        t->dir1.dirConst(DirConst::Sizes) = 10;
        t->job.wireChoice(1) = static_cast<std::int16_t>(mark);
        EXPECT_FALSE(NC0404(*t)) << mark;
        t->out.close();
        // Only the single error line is written, however many sections fail.
        EXPECT_EQ(d2.outputLines(), std::vector<std::string>{" kerr=1"});
    }
}

// ---- protection directory -------------------------------------------------------------

// Rows 1-2 serve the line starts, row 3 the sectioning; three typical schemes.
std::vector<std::string> protectionFile() {
    // Three priority rows and three schemes. Row 1 carries '+' markers and trailing text that is
    // ignored; rows 2 and 3 hold multiples.
    return {
        ": СПРАВОЧНИК ЗАЩИТ N 4.7",
        "3, 1, 2, 3, 3, 3, 1.2, 1.5, 1.3, 1.1",
        ": приоритеты",
        "  1  :   +1,  0,  2,  +80,    0,  1,  2,  ВА57-35",
        "  2  :    2,  1,  3,   10,  1.5,  3,  4",
        "  3  :    2,  0,  0,  1.3,    0,  3,  5",
        ": схемы",
        "1, 3, 1, 2, 1, 2, 2, 4",
        "1, 3, 2, 3, 1, 1, 2, 3, 2, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0",
        "2, 7, 1, 2, 1, 1, 1, 2",
    };
}

std::unique_ptr<EngineState> protState(const WorkDir& dir, int number) {
    auto s = makeState(dir);
    // These bound the scheme powers of standards 1 and 2; the third scheme uses power 7, the last
    // of standard 2.
    s->dir1.dirConst(DirConst::Powers1) = 12;
    s->dir1.dirConst(DirConst::Powers2) = 7;
    s->job.options(JobOption::ProtectionDirectory) = static_cast<std::int16_t>(number);
    return s;
}

TEST(ProtectionDirectory, ReadsAllThreeTables) {
    WorkDir dir(false);
    writeCp866(dir, "Z07.DAT", protectionFile());
    auto s = protState(dir, 7);
    ASSERT_TRUE(NC0405(*s));
    const ProtectionDirectory& p = s->prot;
    EXPECT_EQ(p.fileName, "Z07.DAT");
    EXPECT_EQ(p.protConst(ProtConst::Schemes), 3);
    EXPECT_EQ(p.protConst(ProtConst::MinSensitivityThermal), 1.5f);
    // Row 1 has '+' before values 1 and 4, which gives flags 1 | 8; its value 80 is absolute and
    // stays 80.
    const std::int16_t row1[8] = {1, 0, 2, 80, 0, 1, 2, 1 | 8};
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(p.protRow(1, i), row1[i - 1]) << i;
    EXPECT_EQ(p.protRow(2, 4), 100);  // multiples kept in tenths
    EXPECT_EQ(p.protRow(2, 5), 15);
    EXPECT_EQ(p.protRow(3, 4), 13);
    ASSERT_EQ(p.schemes.size(), 3u);
    EXPECT_EQ(p.schemes[1].transformers, 2);
    EXPECT_EQ(p.schemes[1].feeders, 3);
    // The schemes have 2 + 3 + 2 = 7 pairs, and pair index 4 is the third pair of the second
    // scheme.
    ASSERT_EQ(p.schemeFeeder.size(), 7u);
    EXPECT_EQ(p.schemeFeeder[4], (std::pair<std::int16_t, std::int16_t>{2, 4}));
    // Two schemes of standard 1 have power 3, and one of standard 2 has power 7.
    EXPECT_EQ(p.schemeCount(3, 1), 2);
    EXPECT_EQ(p.schemeCount(7, 2), 1);
    s->out.close();
    // Only the listed file name is written, with no error lines.
    EXPECT_EQ(dir.outputLines(), std::vector<std::string>{" Z07.DAT"});
}

TEST(ProtectionDirectory, FaultsEndTheRun) {
    struct Case {
        const char* what;
        // Index into protectionFile(): 1 is the constants line, 4 is priority row 2, and 7 and 9
        // are the first and third schemes.
        int line;  // replaced line, -1 to drop the last line
        const char* text;
    } cases[] = {
        {"1 transformer after 2 of the same power", 9, "1, 3, 1, 2, 1, 1, 2, 3"},
        {"smaller power after a larger one", 9, "1, 2, 1, 2, 1, 1, 2, 3"},
        {"release outside the row's range", 7, "1, 3, 1, 2, 1, 3, 2, 4"},
        {"sectioning row at a line start", 7, "1, 3, 1, 2, 3, 3, 2, 4"},
        {"value after the feeder pairs", 7, "1, 3, 1, 2, 1, 2, 2, 4, 5"},
        {"pair missing", 7, "1, 3, 1, 2, 1, 2"},
        {"power beyond the series", 9, "2, 8, 1, 2, 1, 1, 1, 2"},
        {"too many schemes", 1, "3, 1, 2, 3, 3, 41, 1.2, 1.5, 1.3, 1.1"},
        {"too many rows", 1, "26, 1, 2, 3, 3, 3, 1.2, 1.5, 1.3, 1.1"},
        {"value does not convert", 4, "  2  :    2,  1,  3,   1O,  1.5,  3,  4"},
    };
    for (const auto& c : cases) {
        auto lines = protectionFile();
        lines[static_cast<size_t>(c.line)] = c.text;
        WorkDir dir(false);
        writeCp866(dir, "Z07.DAT", lines);
        auto s = protState(dir, 7);
        expectStop([&] { NC0405(*s); }, ExitCode::ProtectionDir, c.what);
        s->out.close();
        EXPECT_EQ(dir.outputLines(),
                  (std::vector<std::string>{" Z07.DAT", " ОШИБКА В СТРОКЕ СПРАВОЧНИКА ЗАЩИТ Z07.DAT", std::string(" ") + c.text}))
            << c.what;
    }
}

TEST(ProtectionDirectory, IncompleteOrMissing) {
    WorkDir dir(false);
    auto lines = protectionFile();
    // Without the third scheme, next() reaches end of file and reports the directory incomplete.
    lines.pop_back();
    writeCp866(dir, "Z11.DAT", lines);
    auto s = protState(dir, 11);
    expectStop([&] { NC0405(*s); }, ExitCode::ProtectionDir, "incomplete");
    s->out.close();
    EXPECT_EQ(dir.outputLines(), (std::vector<std::string>{" Z11.DAT", " СПРАВОЧНИК ЗАЩИТ Z11.DAT - НЕПОЛНЫЙ"}));
    // A missing directory only returns false; its message does not pad the name.
    s = protState(dir, 9);
    EXPECT_FALSE(NC0405(*s));
    s->out.close();
    EXPECT_EQ(dir.outputLines(),
              (std::vector<std::string>{" Z09.DAT", " НЕДИАГНОСТИРУЕМАЯ ОШИБКА ПРИ ЧТЕНИИ ФАЙЛА Z09.DAT"}));
}

TEST(ProtectionDirectory, AtMost200FeederPairs) {
    // 12 schemes of 16 feeders hold 192 pairs; a 13th exceeds the limit.
    std::vector<std::string> lines = {"1, 1, 1, 1, 1, 13, 1.2, 1.5, 1.3, 1.1", "  1  :    1,  0,  0,    3,    0,  1,  1"};
    auto scheme = [](int standard, int power) {
        std::string l = std::to_string(standard) + "," + std::to_string(power) + ",1,16";
        for (int f = 0; f < 16; ++f) l += ",1,1";
        return l;
    };
    // Powers 1 to 12 of standard 1 in ascending order, then standard 2 power 1, so the order check
    // passes.
    for (int power = 1; power <= 12; ++power) lines.push_back(scheme(1, power));
    lines.push_back(scheme(2, 1));
    WorkDir dir(false);
    writeCp866(dir, "Z01.DAT", lines);
    auto s = protState(dir, 1);
    expectStop([&] { NC0405(*s); }, ExitCode::ProtectionDir, "pair limit");
    // The 12 schemes read before the fault stay in s->prot, because the reader fills it in place.
    EXPECT_EQ(s->prot.schemeFeeder.size(), 192u);
}

}  // namespace
}  // namespace q04::engine
