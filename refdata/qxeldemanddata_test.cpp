/*
 * Tests the consumer catalogue reader. One test checks the catalogue in the source tree: its group
 * sizes, code range and uniqueness, and a few known entries. The others check how AddEntry splits
 * fields, which lines Load skips, and that a failed Load keeps the old catalogue and reports the
 * path.
 */
#include "refdata/qxeldemanddata.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <set>

#include "common/codepage.h"
#include "common/textfile.h"

namespace q04::refdata {
namespace {

std::string shippedCatalogue() { return std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/ElDemand.dat"; }

struct Values {
    int code, installed;
    float day, dayCos, evening, eveningCos, winter, spring, summer, autumn;
};

// Compares the eight float fields with EXPECT_FLOAT_EQ. The index is printed as i + 4 so it
// matches the field numbers of TElDemand, where DayPower is field 4.
void expectValues(const TElDemand& e, const Values& v) {
    EXPECT_EQ(e.Code, v.code);
    EXPECT_EQ(e.InstalledPower, v.installed) << "code " << e.Code;
    const float got[] = {e.DayPower, e.DayCosPhi, e.EveningPower, e.EveningCosPhi, e.Winter, e.Spring, e.Summer, e.Autumn};
    const float want[] = {v.day, v.dayCos, v.evening, v.eveningCos, v.winter, v.spring, v.summer, v.autumn};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "code " << e.Code << ", field " << i + 4;
}

// The per-group counts below must follow the resource file: its 29 groups sum to the 222 entries
// checked next.
TEST(ConsumerCatalogue, ShippedFile) {
    TElDemandList list;
    QString error;
    ASSERT_TRUE(list.Load(shippedCatalogue(), &error)) << error.toStdString();

    // Entries per group, in file order.
    const std::vector<int> perGroup = {10, 8, 4, 7, 10, 1, 6, 12, 11, 1, 5, 13, 10, 2, 4,
                                       5, 3, 11, 13, 19, 24, 5, 8, 4, 6, 4, 6, 6, 4};
    ASSERT_EQ(list.Groups().size(), perGroup.size());
    ASSERT_EQ(list.Items().size(), 222u);
    std::vector<int> counted(perGroup.size());
    std::set<int> codes;
    for (const auto& e : list.Items()) {
        ASSERT_TRUE(e.Group >= 0 && e.Group < static_cast<int>(counted.size()));
        ++counted[e.Group];
        EXPECT_TRUE(e.Code >= 1 && e.Code <= 384) << e.Code;
        // std::set::insert returns false in .second for a code already seen, which flags a
        // duplicate.
        EXPECT_TRUE(codes.insert(e.Code).second) << "code " << e.Code << " twice";
    }
    EXPECT_EQ(counted, perGroup);
    EXPECT_EQ(list.Groups().front(), cp1251("Жилые дома, квартиры"));
    EXPECT_EQ(list.Groups().back(), cp1251("Теплицы, парники"));

    const TElDemand& first = list.Items().front();
    EXPECT_EQ(first.Name, cp1251("Жилой дом (кв.) с плитой на газе, жидком или тв. топливе"));
    expectValues(first, {347, 0, 0.3f, 0.89f, 1.0f, 0.93f, 1.0f, 0.8f, 0.7f, 0.9f});

    const int stove = list.IndexOfCode(355);
    ASSERT_GE(stove, 0);
    EXPECT_EQ(list.Items()[stove].Group, 0);
    EXPECT_EQ(list.Items()[stove].Name, cp1251("Жилой дом с электроплитой"));
    expectValues(list.Items()[stove], {355, 0, 4.0f, 0.95f, 6.0f, 0.97f, 1.0f, 0.8f, 0.7f, 0.9f});

    ASSERT_GE(list.IndexOfCode(299), 0);
    EXPECT_EQ(list.Items()[list.IndexOfCode(299)].InstalledPower, 25);
    // No entry has code 0, the value a code field that fails to parse would give.
    EXPECT_EQ(list.IndexOfCode(0), -1);
}

// Every case is added to group 3 although no group exists; AddEntry does not check the group
// against Groups().
TEST(ConsumerCatalogue, EntryFieldSplitting) {
    struct Case {
        const char* line;
        const char* name;
        Values values;
    } cases[] = {
        {"5;A;10;1.5;0.9;2;0.95;1;0.8;0.7;0.6", "A", {5, 10, 1.5f, 0.9f, 2, 0.95f, 1, 0.8f, 0.7f, 0.6f}},
        // Separators at the ends give no field; a run of n gives n - 1 empty fields.
        {";;5;A;10;1.5;0.9;2;0.95;1;0.8;0.7;0.6;;", "A", {5, 10, 1.5f, 0.9f, 2, 0.95f, 1, 0.8f, 0.7f, 0.6f}},
        {"7;;;;;;;;;;0.5", "", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f}},
        {"9;B;3;1;1;1;1;;;0.7;0.6", "B", {9, 3, 1, 1, 1, 1, 0, 0, 0.7f, 0.6f}},
        // Field 11 is read up to the first character after the number.
        {"4;C;1;1;1;1;1;1;1;1;0.25 \t", "C", {4, 1, 1, 1, 1, 1, 1, 1, 1, 0.25f}},
        {"4;C;1;1;1;1;1;1;1;1;x", "C", {4, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        // An empty first field shifts every field by one place.
        {";C;1;1;1;1;1;1;1;1;1", "1", {0, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
    };
    TElDemandList list;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Entries accumulate in one list, so each case reads its own entry through the returned
        // position.
        const int at = list.AddEntry(3, c.line);
        EXPECT_EQ(list.Items()[at].Name, c.name);
        EXPECT_EQ(list.Items()[at].Group, 3);
        expectValues(list.Items()[at], c.values);
    }
}

TEST(ConsumerCatalogue, LinesThatAreSkipped) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/cat.dat";
    // Expected outcome line by line: the orphan is dropped (no group yet), the empty line, "x" and
    // "#" fail the length test, and "#G2\n" is ended by its bare LF. "ab \t" is trimmed to "ab",
    // two characters, so it is skipped as well.
    ASSERT_TRUE(writeFileBytes(path,
                               "1;orphan;1;1;1;1;1;1;1;1;1\r\n"  // before any group
                               "#G1\r\n"
                               "\r\n"
                               "x\r\n"
                               "#\r\n"
                               "2;A;1;1;1;1;1;1;1;1;1\r\n"
                               "#G2\n"  // a bare LF ends a line too
                               "3;B;1;1;1;1;1;1;1;1;1\r\n"
                               "ab \t"));  // a last line without line end is trimmed first
    TElDemandList list;
    // The stale group must disappear, showing that Load clears groups as well as entries.
    list.AddGroup("stale");
    QString error;
    ASSERT_TRUE(list.Load(path, &error));
    EXPECT_EQ(list.Groups(), (std::vector<std::string>{"G1", "G2"}));
    ASSERT_EQ(list.Items().size(), 2u);
    EXPECT_EQ(list.Items()[0].Code, 2);
    EXPECT_EQ(list.Items()[0].Group, 0);
    EXPECT_EQ(list.Items()[1].Code, 3);
    EXPECT_EQ(list.Items()[1].Group, 1);
}

TEST(ConsumerCatalogue, UnreadableFileLeavesTheCatalogue) {
    TElDemandList list;
    list.AddGroup("G");
    list.AddEntry(0, "12;A;1;1;1;1;1;1;1;1;1");
    QString error;
    const std::string path = "/nonexistent-dir/ElDemand.dat";
    EXPECT_FALSE(list.Load(path, &error));
    // The message carries the path exactly as passed in.
    EXPECT_EQ(error, QString::fromUtf8("Не открывается файл /nonexistent-dir/ElDemand.dat"));
    EXPECT_EQ(list.Items().size(), 1u);
    EXPECT_EQ(list.IndexOfCode(12), 0);
    list.Clear();
    EXPECT_TRUE(list.Items().empty() && list.Groups().empty());
}

}  // namespace
}  // namespace q04::refdata
