/*
 * Feeds NC0401 small SPRAV1.DAT files written into a work directory. The tests check every table's
 * values, tables with no entries, each fault's messages and exit code, and a missing file. They
 * also check the 8-character wire names MARKA builds, from directory marks or from the job's
 * chosen mark.
 */
#include "engine/directory1.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/codepage.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::makeState;
using testing::WorkDir;

// A small directory 1: 2 + 1 transformer powers, 2 marks, 3 cross-sections, 2 devices,
// 3 releases, with comments and reminder texts where the shipped file has them.
std::vector<std::string> smallDirectory() {
    return {
        ": СПРАВОЧНИК N 1",
        "2,1,5,28,2,3,42,15,2,3,",
        "25,40,",
        "20,",
        ": марки",
        "СИП      1",
        "AsXSn    2",
        "16,25,35,",
        "1.910,1.200,0.868,    СИП",
        "1.8,1.1,0,            AsXSn",
        "100,130,160,",
        "95,120,0,",
        "1,1,",
        "1,2,2,",
        "3,3,3,",
        "0.154,0.088,",
        "0.244,0.156,",
        "0.906,0.562,",
        "0.15,0.087,",
        "0.24,0.155,",
        "0.3,0.2,",
        "0.3,",
        "0.4,",
        "0.9,",
        "   1 :ВА57-35         ",
        "   2 :ПН2-100",
        "   1 :   16,   3500,  ВА57-35",
        ": ------ ПН2-100",
        "   2 :   20,   3150,",
        "   3 :  31.5,  5000,  ПН2-100",
    };
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
}

TEST(Directory1, ReadsEveryTable) {
    WorkDir dir(false);
    dir.writeText("SPRAV1.DAT", join(smallDirectory()));
    auto s = makeState(dir);
    NC0401(*s);
    const Directory1& d = s->dir1;
    EXPECT_EQ(d.dirConst(DirConst::CostRegions), 42);
    EXPECT_EQ(d.dirConst(DirConst::Releases), 3);
    EXPECT_EQ(d.transformerPower(1, 2), 40);
    EXPECT_EQ(d.transformerPower(2, 1), 20);
    EXPECT_EQ(d.markName(1), cp1251("СИП     "));
    EXPECT_EQ(d.markName(2), "AsXSn   ");
    EXPECT_EQ(d.nominalSection(3), 35);
    EXPECT_EQ(d.wireR0(1, 1), 1.910f);
    EXPECT_EQ(d.wireR0(2, 2), 1.1f);
    EXPECT_EQ(d.wireIadm(2, 2), 120);
    EXPECT_EQ(d.wireIadm(3, 2), 0);
    EXPECT_EQ(d.markSelectable(2), 1);
    EXPECT_EQ(d.neutralRange(1, 3), 2);
    EXPECT_EQ(d.neutralRange(2, 1), 3);
    EXPECT_EQ(d.transformerZ(1)(3, 2), 0.562f);
    EXPECT_EQ(d.transformerZ(2)(1, 1), 0.15f);
    EXPECT_EQ(d.transformerZ(3)(3, 1), 0.9f);
    EXPECT_EQ(d.deviceName(1), cp1251("ВА57-35         "));
    EXPECT_EQ(d.deviceName(2), cp1251("ПН2-100         "));
    EXPECT_EQ(d.releaseInom(1), 16.0f);
    EXPECT_EQ(d.releaseIbreakHundredsA(1), 35);
    // The breaking current is divided by 100 as an integer: 3150 / 100 = 31.
    EXPECT_EQ(d.releaseIbreakHundredsA(2), 31);  // 3150 A, truncated to hundreds
    EXPECT_EQ(d.releaseInom(3), 31.5f);
    EXPECT_EQ(d.releaseIbreakHundredsA(3), 50);
}

TEST(Directory1, TablesWithoutEntriesAreSkipped) {
    auto lines = smallDirectory();
    // With 0 devices and 0 releases, tables 13 and 14 read no lines, so the file can end with the
    // last impedance line (index 23).
    lines[1] = "2,1,5,28,2,3,42,15,0,0,";
    lines.resize(24);  // ends with table 12
    WorkDir dir(false);
    dir.writeText("SPRAV1.DAT", join(lines));
    auto s = makeState(dir);
    NC0401(*s);
    EXPECT_EQ(s->dir1.transformerZ(3)(3, 1), 0.9f);
}

TEST(Directory1, FaultsEndTheRunWithTheirMessages) {
    struct Case {
        const char* what;
        int line;             // line replaced, or -1 to drop the last two lines
        const char* text;
        std::vector<std::string> output;
    } cases[] = {
        {"value does not convert", 9, "1.8,1.1,x,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " 1.8,1.1,x,"}},
        {"too many devices", 1, "2,1,5,28,2,3,42,15,49,3,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " 2,1,5,28,2,3,42,15,49,3,"}},
        {"too many releases", 1, "2,1,5,28,2,3,42,15,2,201,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " 2,1,5,28,2,3,42,15,2,201,"}},
        {"too many marks", 1, "2,1,5,28,17,3,42,15,2,3,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " 2,1,5,28,17,3,42,15,2,3,"}},
        {"too many powers", 1, "16,1,5,28,2,3,42,15,2,3,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " 16,1,5,28,2,3,42,15,2,3,"}},
        {"neutral beyond table 5", 14, "3,3,4,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " 3,3,4,"}},
        {"file ends early", -1, "",
         {" СПРАВОЧНИК 1 - НЕПОЛНЫЙ", " ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", " : ------ ПН2-100"}},
        {"breaking current does not fit", 28, "   2 :   20, 9999999,", {" ОШИБКА В СТРОКЕ СПРАВОЧНИКА 1", "    2 :   20, 9999999,"}},
    };
    for (const auto& c : cases) {
        auto lines = smallDirectory();
        if (c.line < 0) lines.resize(lines.size() - 2);
        else lines[static_cast<size_t>(c.line)] = c.text;
        WorkDir dir(false);
        dir.writeText("SPRAV1.DAT", join(lines));
        auto s = makeState(dir);
        try {
            NC0401(*s);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.code, ExitCode::Directory1) << c.what;
        }
        s->out.close();
        EXPECT_EQ(dir.outputLines(), c.output) << c.what;
    }
}

TEST(Directory1, MissingFile) {
    WorkDir dir(false);
    auto s = makeState(dir);
    EXPECT_THROW(NC0401(*s), FatalStop);
    s->out.close();
    EXPECT_EQ(dir.outputLines(), std::vector<std::string>{" НЕТ ФАЙЛА SPRAV1.DAT"});
}

TEST(Directory1, WireNames) {
    // Builds a bare EngineState with no files, because MARKA reads only the directory and the job
    // in memory.
    EngineState s;
    s.dir1.markName(1) = cp1251("АС      ");
    s.dir1.markName(2) = "AsXSn   ";
    s.dir1.markName(3) = "ABCDEF  ";
    s.dir1.markName(4) = "        ";
    s.dir1.nominalSection(4) = 50;
    s.dir1.nominalSection(7) = 120;
    s.job.chosenMarkName(4) = cp1251("СИП50   ");
    // The stored mark name is cut at its first blank and followed by the nominal cross-section:
    // "АС" and 50 give "АС50", padded to 8 characters.
    EXPECT_EQ(MARKA(s, 1, 4), cp1251("АС50    "));
    EXPECT_EQ(MARKA(s, 2, 7), "AsXSn120");
    // Mark 0 takes the job's chosen name for the cross-section; with cross-section 0 as well, the
    // result is 8 blanks.
    EXPECT_EQ(MARKA(s, 0, 4), cp1251("СИП50   "));
    EXPECT_EQ(MARKA(s, 0, 0), "        ");
    // Mark 3's name is 6 characters and mark 4's name is empty after the cut, so both end the run
    // with MarkName.
    for (const int bad : {3, 4}) {
        try {
            MARKA(s, bad, 4);
            ADD_FAILURE() << "mark " << bad << " accepted";
        } catch (const FatalStop& stop) {
            EXPECT_EQ(stop.code, ExitCode::MarkName);
        }
    }
}

}  // namespace
}  // namespace q04::engine
