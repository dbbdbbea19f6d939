#include "engine/report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/protection.h"
#include "testing/design_fixture.h"
#include "testing/test_support.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

// The report of a small hand-made design: one line 1-2-3 with a device at its head.
std::vector<std::string> reportOf(EngineState& s, bool extended) {
    testing::WorkDir dir;  // the shipped HAP.DAT
    s.dir = dir.path();
    // s.out must be open before NC0431 writes. It is closed again so the file is complete before
    // being read back.
    EXPECT_TRUE(s.out.open(dir.path() + "outputg.DAT"));
    // Report::write ANDs jobBit with extendedPrintJobs, so `extended` decides whether blocks 4 and
    // 5 are written.
    s.run.jobBit = 1;
    s.run.extendedPrintJobs = extended ? 1 : 0;
    NC0431(s);
    s.out.close();
    return dir.outputLines();
}

std::unique_ptr<EngineState> smallDesign() {
    auto s = designJob({{1, 2, 250, 40, 0.9f}, {2, 3, 120, 0, 1.0f}}, {3, 4, 5});
    Network& net = s->net;
    for (int i = 1; i <= 10; ++i) s->job.chosenMarkName(i) = "\xD1\xC8\xCF" + std::to_string(testing::kSizes[i - 1]);
    // The names of sizes 3, 4 and 5 are padded to 8 characters, the width of a wire field in block
    // 2.
    for (auto& n : {3, 4, 5}) s->job.chosenMarkName(n).resize(8, ' ');
    s->job.nameLine1 = std::string("TEST") + std::string(74, ' ');
    s->job.nameLine2 = std::string(78, ' ');
    s->job.header(JobHeader::SubstationNumber) = 17;
    s->job.header(JobHeader::TransformerCount) = 1;
    s->job.transformerStandard = 1;
    s->job.transformerIndex = 4;
    s->dir1.transformerPower(1, 4) = 100;
    // The section ending at node 2, the head of the line, receives the wires and the device.
    const int k = sectionTo(*s, 2);
    net.attr(k, Attr::PhaseCount) = 3;
    net.attr(k, Attr::PhaseSection) = 5;    // СИП70
    net.attr(k, Attr::NeutralSection) = 4;  // СИП50
    s->dir1.deviceName(2) = "BA57-35";
    // Protection row 1 points to device code 2, and release 7 gives 63 A, so block 2 prints that
    // name and "  63  ".
    s->prot.protRow(1, 1) = 2;
    s->dir1.releaseInom(7) = 63;
    setDevice(s->record(k), {1, 7});
    WorkRecord& bus = s->record(1);
    for (int m = 1; m <= 8; ++m) bus.setReal(2 * m - 1, 12.5f + m);  // 13.5 .. 20.5: halves go up
    bus.setReal(word::kShortCircuit1, 1234.4f);
    bus.setReal(word::kShortCircuit2, 2000.0f);
    WorkRecord& r = s->record(k);
    r.setReal(5, 44.44f);                // spring day, the largest day load
    r.setReal(word::kLossFirst + 1, 3.456f);
    r.setReal(word::kProtCurrent, 57.7f);
    r.setReal(word::kSettingCurrent, 61.25f);
    r.setReal(word::kNeutralCurrent, 25.0f);
    r.setReal(word::kShortCircuit1, 512.0f);
    r.setReal(word::kShortCircuit2, 900.0f);
    s->design.wireUse(5) = 750;
    s->design.wireUse(4) = 250;
    return s;
}

TEST(Report, ValuesStandUnderTheirHeaders) {
    auto s = smallDesign();
    const auto out = reportOf(*s, false);
    // Returns the first line that begins with `start`. Otherwise it returns a marker naming the
    // prefix, so a failed EXPECT_EQ shows which line was missing.
    auto find = [&](const std::string& start) {
        for (const auto& l : out)
            if (l.rfind(start, 0) == 0) return l;
        return std::string("<missing: " + start + ">");
    };
    EXPECT_EQ(out[3], "1TEST" + std::string(74, ' '));
    EXPECT_EQ(out[6], "          ТП N  17   МОЩНОСТЬ 1* 100 КВА  ГОСТ 12022-76");
    // Block 1: eight fields of 8, halves rounded up.
    EXPECT_EQ(find("      14"), "      14      15      16      17      18      19      20      21");
    // Block 2: nodes, length, new wires, the device, no existing wire; 95 characters.
    const std::string b2 = find("    1   2  250");
    // The phase count 3 comes just before the new phase wire. With no existing wires, the row ends
    // in 31 blanks.
    EXPECT_EQ(b2, "    1   2  250 3СИП70    СИП50              BA57-35           63" + std::string(31, ' '));
    EXPECT_EQ(find("    2   3  120"), "    2   3  120" + std::string(81, ' '));  // no wires, no device
    EXPECT_EQ(find("           ОБЩАЯ"), "           ОБЩАЯ ДЛИНА ВЛ  0.250 КМ");
    EXPECT_EQ(find("              СИП50"), "              СИП50       0.250");
    EXPECT_EQ(find("              СИП70"), "              СИП70       0.750");
    // Block 3: the busbar's currents after 79 blanks, then the section.
    const auto busbar = std::find(out.begin(), out.end(), std::string(79, ' ') + "  1.234  2.000  2.310");
    ASSERT_NE(busbar, out.end());
    // Word 5 (44.44) gives the 44.4 maximum, kLossFirst+1 (3.456) gives 3.46, and 512 A and 900 A
    // give 0.512 and 0.900 kA. Three phases fill both the two-phase and three-phase columns, and
    // with no motor voltage the line ends there.
    EXPECT_EQ(busbar[1], "   1   2      44.4    40.0       0.00     3.46       57.7     61.3     25.0      0.512  0.900  1.039");
    EXPECT_EQ(busbar[2], "   2   3");  // no load: nodes only
    EXPECT_EQ(out.back(), "       0           1");  // not in the extended set: the report ends here
}

TEST(Report, ExtendedPrintAddsLoadsAndLosses) {
    auto s = smallDesign();
    const auto out = reportOf(*s, true);
    ASSERT_GE(out.size(), 4u);
    // Each line holds the section's end node, then the nine loss words. Only kLossFirst+1 of
    // section 1-2 is set, which prints as 3.46.
    EXPECT_EQ(out[out.size() - 2], "    2    0.00    3.46    0.00    0.00    0.00    0.00    0.00    0.00    0.00");
    EXPECT_EQ(out.back(), "    3    0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00    0.00");
}

}  // namespace
}  // namespace q04::engine
