/*
 * Checks the editor's marks and cross-sections against tables 4 and 5 of SPRAV1.DAT in the source
 * tree, then checks that reloading the marks does not change them and that the section lookups
 * round-trip.
 */
#include "refdata/qxwiresdata.h"

#include <gtest/gtest.h>

#include <string_view>

#include "common/codepage.h"
#include "common/textfile.h"

namespace q04::refdata {
namespace {

// Only spaces are stripped, not tabs.
std::string trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

// The data lines that follow the comment line holding `title` in directory 1.
std::vector<std::string> tableLines(const std::vector<std::string>& lines, const std::string& title, int count) {
    // Lines starting with ':' are comment lines. The first one containing the title opens the
    // table, and later ones are skipped. Fewer than `count` lines come back when the file ends
    // first, and none when no comment line holds the title.
    std::vector<std::string> out;
    bool inTable = false;
    for (const auto& line : lines) {
        if (!inTable) {
            inTable = line.starts_with(':') && line.find(title) != std::string::npos;
            continue;
        }
        if (line.starts_with(':')) continue;
        out.push_back(line);
        if (static_cast<int>(out.size()) == count) break;
    }
    return out;
}

// The engine looks up every mark number and cross-section the editor stores in directory 1,
// so the editor's lists must equal its tables 4 and 5 as shipped.
TEST(WireMarks, AgreeWithDirectory1) {
    const auto bytes = readFileBytes(std::string(Q04_DEFAULT_SOURCE_DIR) + "/resources/SPRAV1.DAT");
    ASSERT_TRUE(bytes.has_value());
    const auto lines = splitLines(*bytes);

    const auto marks = tableLines(lines, cp1251("ТАБЛИЦА 4."), kWireMarkCount);
    ASSERT_EQ(marks.size(), static_cast<size_t>(WireMarks().Count()));
    for (int i = 0; i < WireMarks().Count(); ++i) {
        EXPECT_EQ(WireMarks().At(i).Number, i + 1);
        // A mark fills the first eight bytes of its row, padded with spaces.
        EXPECT_EQ(WireMarks().At(i).Mark, trimmed(std::string_view(marks[i]).substr(0, 8))) << "row " << i + 1;
    }

    const auto sections = tableLines(lines, cp1251("ТАБЛИЦА 5."), 1);
    ASSERT_EQ(sections.size(), 1u);
    std::vector<int> inFile;
    std::string_view rest = sections[0];
    // Table 5 is one comma-separated line. Parsing stops after ten values, so any further values
    // on that line are ignored.
    while (!rest.empty() && inFile.size() < NominalSections.size()) {
        const size_t comma = rest.find(',');
        inFile.push_back(std::stoi(trimmed(rest.substr(0, comma))));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    EXPECT_EQ(inFile, std::vector<int>(NominalSections.begin(), NominalSections.end()));
}

TEST(WireMarks, LastMarkAndRepeatedLoad) {
    TMarkWiresList list;
    list.Load();
    list.Load();
    ASSERT_EQ(list.Count(), 11);
    EXPECT_EQ(list.At(10).Mark, cp1251("МСПЭ"));
    EXPECT_EQ(list.At(10).Number, 11);
    EXPECT_EQ(list.At(1).Mark, "AsXSn");  // the one Latin mark
}

TEST(NominalSections, Lookups) {
    EXPECT_EQ(IndexOfSection(16), 0);
    EXPECT_EQ(IndexOfSection(240), 9);
    EXPECT_EQ(IndexOfSection(300), -1);
    EXPECT_EQ(IndexOfSection(0), -1);
    // Every position round-trips through SectionOf and IndexOfSection.
    for (int p = 0; p < kNominalSectionCount; ++p) EXPECT_EQ(IndexOfSection(SectionOf(p)), p);
    EXPECT_EQ(SectionOf(-1), 0);
    EXPECT_EQ(SectionOf(10), 0);
}

}  // namespace
}  // namespace q04::refdata
