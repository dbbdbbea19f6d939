// The network's drawing: labels apart on networks of every size, the sheet that holds it, the
// symbols of devices, nodes, consumers and motors, the title block, and the DXF's texts.
#include "editor/qxdrawing.h"

#include <gtest/gtest.h>

#include <limits>

#include <algorithm>

#include "editor/qxdxf.h"
#include "testing/results_testing.h"
#include "testing/generated_job.h"

namespace q04::editor {
namespace {

// Every pair of texts that overlap, as "a | b".
std::vector<std::string> overlaps(const TDrawing& d) {
    std::vector<std::pair<TDwgBox, const TDwgText*>> boxes;
    for (const TDwgText& t : d.Shapes.Texts) boxes.push_back({DwgTextBox(t), &t});
    // Sorting by left edge lets the inner loop stop at the first box that starts at or beyond box
    // i's right edge, since Overlaps needs o.Left < Right and every later box starts even further
    // right. Each overlapping pair is then reported once, the text with the smaller left edge
    // first.
    std::sort(boxes.begin(), boxes.end(), [](const auto& a, const auto& b) { return a.first.Left < b.first.Left; });
    std::vector<std::string> found;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size() && boxes[j].first.Left < boxes[i].first.Right; ++j)
            if (boxes[i].first.Overlaps(boxes[j].first)) found.push_back(boxes[i].second->Text + " | " + boxes[j].second->Text);
    // Empty when no two text boxes share any area; boxes that only touch at an edge do not count,
    // because Overlaps compares strictly.
    return found;
}

// Texts that leave the frame (20 mm on the left, 5 mm elsewhere).
std::vector<std::string> outsideFrame(const TDrawing& d) {
    std::vector<std::string> found;
    for (const TDwgText& t : d.Shapes.Texts) {
        const TDwgBox b = DwgTextBox(t);
        // DwgTextBox includes descenders, so a label whose baseline sits exactly on the 5 mm
        // bottom margin is already reported.
        if (b.Left < 20 || b.Right > d.Width - 5 || b.Bottom < 5 || b.Top > d.Height - 5) found.push_back(t.Text);
    }
    return found;
}

int inserts(const TDrawing& d, const std::string& block) {
    // Counts inserts by exact block name, so a symbol is checked by its block, whatever layer or
    // scale it has.
    return static_cast<int>(std::count_if(d.Inserts.begin(), d.Inserts.end(), [&](const TDwgInsert& i) { return i.Block == block; }));
}

bool hasText(const TDrawing& d, const std::string& text) {
    // Matches a whole label exactly, not a part of one, so a label with extra words around the
    // expected text fails.
    return std::any_of(d.Shapes.Texts.begin(), d.Shapes.Texts.end(), [&](const TDwgText& t) { return t.Text == text; });
}

// The Winding and Date set here are the values the tests look for later: "Y/Yн-0" among the
// labels, and "13.12.2026" and "12.26" in the title block.
TDrawingTitle title(const std::string& object = "Деревня Ключи") {
    TDrawingTitle t;
    t.Project = "kluchi";
    t.Object = object;
    t.Winding = "Y/Yн-0";
    t.Date = "13.12.2026";
    return t;
}

// A network without the engine: `lines` lines, each a trunk of `trunk` sections with a
// branch of two sections from its second node.
TResults network(int lines, int trunk, const std::string& device = "ВА57-35", const std::string& wire = "СИП70") {
    // Node numbers start at 2, and each new section takes the next one. Length and DayLoad are
    // computed after node++, so the first section ends at node 2 with Length 80 + 10·(3 % 7) = 110
    // and DayLoad 13.
    TResults r;
    r.Substation.Number = 12;
    r.Substation.Transformers = 1;
    r.Substation.PowerKva = 160;
    r.Substation.Standard = "12022-76";
    r.LineCount = lines;
    int node = 2;
    for (int line = 0; line < lines; ++line) {
        r.LineNumbs.push_back(line + 1);
        // Parent -1 marks a line's first section; `second` stays -1 when the trunk has fewer than
        // two sections, and then no branch is added.
        int parent = -1, second = -1;
        auto add = [&](int from) {
            TResultSection s;
            s.Parent = from;
            s.LineIndex = line;
            s.LineNumb = line + 1;
            s.UserEnd = s.EndNode = node++;
            s.Length = 80 + 10 * (node % 7);
            s.PhaseCount = 3;
            s.PhaseWire = wire;
            s.NeutralWire = wire;
            s.Loaded = true;
            s.DayLoad = 10.0 + node;
            s.DayLoss = 1.5;
            s.Ik1 = 0.4;
            r.Sections.push_back(s);
            // Returns the new section's index, which the next call takes as its Parent; this is
            // how the trunk is chained.
            return static_cast<int>(r.Sections.size()) - 1;
        };
        for (int i = 0; i < trunk; ++i) {
            parent = add(parent);
            if (i == 0) {
                r.Sections.back().Device = device;
                r.Sections.back().DeviceCurrent = 63;
            }
            if (i == 1) second = parent;
        }
        if (second >= 0) add(add(second));
    }
    return r;
}

TEST(NetworkDrawing, LabelsStayApartOnGeneratedNetworksOfEverySize) {
    testing::EngineRun run;
    ASSERT_TRUE(run.ready());
    const std::string job = engine::generatedJob(3);
    for (const int sections : {9, 40, 159}) {
        const TReadResult read = ReadResults(run.output(testing::firstSections(job, sections), /*utf8=*/true));
        ASSERT_TRUE(read.Results) << read.Error;
        const TResults& r = *read.Results;
        const TDrawing d = BuildNetworkDrawing(r, {}, title());
        EXPECT_EQ(overlaps(d), std::vector<std::string>{}) << sections << " sections";
        EXPECT_EQ(outsideFrame(d), std::vector<std::string>{}) << sections << " sections";
        EXPECT_EQ(d.DiagramScale, 1.0) << sections << " sections fit a standard sheet";
        // Each section ends in exactly one node symbol, plain or added, so together the two counts
        // equal the number of sections.
        EXPECT_EQ(inserts(d, "NODE") + inserts(d, "NODE_ADDED"), static_cast<int>(r.Sections.size()));
        for (const TResultSection& s : r.Sections)
            EXPECT_TRUE(hasText(d, UserNodeText(s.UserEnd, s.AddedEnd))) << "node " << s.UserEnd;
    }
}

TEST(NetworkDrawing, SheetIsTheSmallestThatHoldsTheDiagram) {
    struct Case {
        int lines, trunk;
        const char* format;
        bool shrunk;
    };
    for (const Case c : {Case{0, 0, "A3", false}, Case{1, 1, "A3", false}, Case{2, 3, "A3", false}, Case{16, 8, "A0", false},
                         Case{1, 157, "A0x3", true}}) {
        const TDrawing d = BuildNetworkDrawing(network(c.lines, c.trunk), {}, title());
        EXPECT_EQ(d.Format, c.format) << c.lines << "x" << c.trunk;
        EXPECT_EQ(d.DiagramScale < 1.0, c.shrunk) << c.lines << "x" << c.trunk;
        EXPECT_GT(d.Width, d.Height) << "landscape";
        // Shrunk or not, labels keep apart and inside the frame.
        EXPECT_EQ(overlaps(d), std::vector<std::string>{}) << c.lines << "x" << c.trunk;
        EXPECT_EQ(outsideFrame(d), std::vector<std::string>{}) << c.lines << "x" << c.trunk;
    }
}

TEST(NetworkDrawing, SymbolsAndLabelsFollowTheResults) {
    TResults r = network(2, 3, "РПС-2/ПН2-250");
    // Line 2: a breaker, a sectioning fuse further on, a split node, a raised neutral, a lamp
    // wire of its own, a motor, and an old wire kept.
    auto& s = r.Sections;
    const std::size_t head2 = 5;
    ASSERT_EQ(s[head2].LineIndex, 1);
    s[head2].Device = "ВА88-35";
    s[head2].DeviceCurrent = 31.5;
    // With the fractional flag, the current is printed with a decimal comma, giving "31,5 А" in
    // the label checked below.
    s[head2].DeviceCurrentFractional = true;
    s[head2 + 1].Device = "ПВР-0,38";
    s[head2 + 1].DeviceCurrent = 40;
    s[head2 + 1].UserEnd = 31;
    // AddedEnd gives the node the NODE_ADDED symbol and the label "31 (доб.)".
    s[head2 + 1].AddedEnd = true;
    s[head2 + 2].NeutralWire = "СИП95";
    s[head2 + 2].LampWire = "СИП16";
    // EndNode 77 is the key of the MotorMinimum entry below; it puts the MOTOR symbol on this
    // section's end node.
    s[head2 + 2].EndNode = 77;
    s[head2 + 3].PhaseWire.clear();
    s[head2 + 3].PhaseCount = 0;
    s[head2 + 3].ExPhaseWire = "А50";
    // With no new phase wire but an existing one, the label reads "<length> м сущ. 3ф А50".
    s[head2 + 3].ExPhaseCount = 3;
    TResultLimits limits;
    limits.MotorMinimum[77] = {80.0, 85.0};
    const TDrawing d = BuildNetworkDrawing(r, limits, title());
    EXPECT_EQ(inserts(d, "FUSE"), 2);     // the line-start switch-fuse and the sectioning one
    EXPECT_EQ(inserts(d, "BREAKER"), 1);
    EXPECT_EQ(inserts(d, "NODE_ADDED"), 1);
    EXPECT_EQ(inserts(d, "MOTOR"), 1);
    EXPECT_EQ(inserts(d, "NEUTRAL_RAISED"), 1);
    EXPECT_EQ(inserts(d, "TRANSFORMER_YY"), 1);
    for (const char* text : {"РПС-2/ПН2-250 63 А", "ВА88-35 31,5 А", "ПВР-0,38 40 А", "31 (доб.)", "N СИП95, НО СИП16",
                             "Линия 1", "Линия 2", "ТП 12", "Т 1×160 кВА", "Y/Yн-0", "ГОСТ 12022-76"})
        EXPECT_TRUE(hasText(d, text)) << text;
    EXPECT_TRUE(hasText(d, std::to_string(s[head2].Length) + " м 3ф СИП70"));
    EXPECT_TRUE(hasText(d, std::to_string(s[head2 + 3].Length) + " м сущ. 3ф А50"));
    EXPECT_EQ(overlaps(d), std::vector<std::string>{});
}

// A loss too large for the report's field stands in the line table as the report prints it,
// never as 0.00.
TEST(NetworkDrawing, OverflowedLossIsPrintedAsTheReportPrintsIt) {
    TResults r = network(1, 3, "РПС-2/ПН2-250");
    // A NaN counts as an overflow, as the assertion checks, and the line table is expected to show
    // it as "********".
    r.Sections[1].DayLoss = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(IsOverflow(r.Sections[1].DayLoss));
    const TDrawing d = BuildNetworkDrawing(r, TResultLimits{}, title());
    EXPECT_TRUE(hasText(d, "********"));
}

TEST(NetworkDrawing, TitleBlockCarriesTheProjectAndLongNamesStayInTheirCells) {
    std::string longName;
    for (int i = 0; i < 40; ++i) longName += "Щ";
    const TDrawing d = BuildNetworkDrawing(network(1, 2, "ВЫКЛЮЧАТЕЛЬ АВТОМАТИЧЕСКИЙ ВА57-35", "СИП4х120+1х95"), {},
                                           title("Жилой посёлок " + longName + " и его окрестности"));
    EXPECT_TRUE(hasText(d, "kluchi-ЭС"));
    EXPECT_TRUE(hasText(d, "Однолинейная схема"));
    EXPECT_TRUE(hasText(d, "13.12.2026"));
    // "12.26" is the month and the two-digit year of the date in title().
    EXPECT_TRUE(hasText(d, "12.26"));
    EXPECT_TRUE(hasText(d, "Сеть 0,38 кВ от ТП 12"));
    // The object's name is made smaller, then cut, to stay within the title block.
    const double stampLeft = d.Width - 5 - 185;
    bool object = false;
    for (const TDwgText& t : d.Shapes.Texts) {
        if (t.Text.rfind("Жилой посёлок", 0) != 0) continue;
        object = true;
        const TDwgBox b = DwgTextBox(t);
        EXPECT_GE(b.Left, stampLeft + 65);
        EXPECT_LE(b.Right, d.Width - 5);
        // The name may shrink to no less than 1.8 mm; past that it is cut instead, so the
        // right-edge check still holds.
        EXPECT_GE(t.Height, 1.8);
    }
    EXPECT_TRUE(object);
    EXPECT_EQ(overlaps(d), std::vector<std::string>{});
    EXPECT_EQ(outsideFrame(d), std::vector<std::string>{});
}

TEST(DxfText, Windows1251WithEscapesForTheRest) {
    struct Case {
        const char* utf8;
        std::string dxf;
    };
    // Letters that Windows-1251 has are kept as its bytes, and others become \U+ escapes. Control
    // characters become spaces. For "%%d", the first "%" sees a "%" after it and yields "%%%",
    // then the second "%" passes through, giving "%%%%d". The byte 0xFF starts no UTF-8 sequence
    // and becomes "?".
    for (const Case& c : {Case{"Линия 1", cp1251("Линия 1")}, Case{"ΔU макс, %", "\\U+0394U " + cp1251("макс") + ", %"},
                          Case{"1×40", "1\\U+00D740"}, Case{"два\nряда\r", cp1251("два ряда ")},
                          Case{"%%d", "%%%%d"}, Case{"a\xff" "b", "a?b"}, Case{"№ 5", cp1251("№ 5")}})
        EXPECT_EQ(DxfText(c.utf8), c.dxf) << c.utf8;
}

TEST(DxfText, TheFileHasItsUnitsCodePageAndVersion) {
    const std::optional<std::string> bytes = DxfBytes(BuildNetworkDrawing(network(1, 2), {}, title()), nullptr);
    ASSERT_TRUE(bytes);
    for (const char* tag : {"$ACADVER\n  1\nAC1015", "$INSUNITS\n 70\n4", "$DWGCODEPAGE\n  3\nANSI_1251"})
        EXPECT_NE(bytes->find(tag), std::string::npos) << tag;
    // The drawing's code "kluchi-ЭС" must appear in the file's Windows-1251 bytes, not in UTF-8.
    EXPECT_NE(bytes->find(cp1251("kluchi-ЭС")), std::string::npos);
}

// The dimension style names the text style "Standard" by its handle, and the same drawing gives
// the same bytes every time.
TEST(DxfText, TheDimensionStyleNamesTheStandardTextStyle) {
    const TDrawing drawing = BuildNetworkDrawing(network(1, 2), {}, title());
    const std::optional<std::string> bytes = DxfBytes(drawing, nullptr);
    ASSERT_TRUE(bytes);
    // Two runs over the same drawing must give identical bytes, so the style handle written into
    // the dimension style must not change from run to run.
    EXPECT_EQ(DxfBytes(drawing, nullptr), bytes);
    // The value of the first group `code` after `from`.
    auto valueAfter = [&](std::size_t from, const std::string& code) -> std::string {
        const std::size_t at = bytes->find("\n" + code + "\n", from);
        if (at == std::string::npos) return {};
        // Skips both newlines around the code; the code strings are passed with their padding, as
        // in "  5".
        const std::size_t start = at + code.size() + 2;
        return bytes->substr(start, bytes->find('\n', start) - start);
    };
    const std::size_t standard = bytes->find("\nAcDbTextStyleTableRecord\n  2\nStandard\n");
    // The STYLE record that starts before "Standard" is where that record's handle, group 5,
    // follows.
    const std::size_t style = bytes->rfind("\nSTYLE\n", standard);
    const std::size_t dimstyle = bytes->find("\nDIMSTYLE\n105\n");
    ASSERT_NE(standard, std::string::npos);
    ASSERT_NE(style, std::string::npos);
    ASSERT_NE(dimstyle, std::string::npos);
    const std::string handle = valueAfter(style, "  5");
    EXPECT_FALSE(handle.empty());
    // Group 340 of the DIMSTYLE record must name the handle of the "Standard" text style.
    EXPECT_EQ(valueAfter(dimstyle, "340"), handle);
}

}  // namespace
}  // namespace q04::editor
