// Checks of the engine's reference files as shipped: each one reads with the engine's own
// readers, stays within the engine's limits and holds physically sensible values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/layout.h"
#include "common/textfile.h"
#include "engine/directory1.h"
#include "engine/model.h"
#include "engine/refdirs.h"

namespace q04::engine {
namespace {

// Q04_SHIPPED_DIR overrides the build-time default when set and non-empty; the trailing "/" lets
// file names be appended directly.
std::string shippedDir() {
    const char* d = std::getenv("Q04_SHIPPED_DIR");
    return std::string(d && *d ? d : Q04_DEFAULT_SHIPPED_DIR) + "/";
}

std::vector<std::string> textFiles() {
    std::vector<std::string> names = {"SPRAV1.DAT", "FORMAT.DAT", "HAP.DAT", "inputg.DAT", "ElDemand.dat"};
    for (int z = 1; z <= 5; ++z) names.push_back("EI" + std::to_string(z) + ".DAT");
    // Zone protection files get two digits: n = 3 gives "Z03.DAT", n = 11 gives "Z11.DAT".
    for (int n = 1; n <= 11; ++n) names.push_back(n < 10 ? "Z0" + std::to_string(n) + ".DAT" : "Z" + std::to_string(n) + ".DAT");
    return names;
}

// An engine state reading the shipped files, its output going to a scratch file; directory 1
// is loaded.
class ShippedData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(shippedDir().empty()) << "Q04_SHIPPED_DIR is not set";
        s.dir = shippedDir();
        // The process id in the name keeps test processes running at the same time from sharing
        // one scratch file.
        outPath = (std::filesystem::temp_directory_path() / ("q04-data-" + std::to_string(getpid()) + ".out")).string();
        ASSERT_TRUE(s.out.open(outPath));
        // Every test starts with NC0401 already run, so s.dir1 is filled; a FatalStop stops the
        // test and shows the text written so far.
        ASSERT_TRUE(run([&] { NC0401(s); })) << "SPRAV1.DAT:\n" << output();
    }
    void TearDown() override {
        s.out.close();
        std::remove(outPath.c_str());
    }

    // Runs a reader; false when it ended the run.
    template <typename F>
    bool run(F&& f) {
        // Only FatalStop counts as a reader ending the run; any other exception passes through to
        // the test framework.
        try {
            f();
            return true;
        } catch (const FatalStop&) {
            return false;
        }
    }
    // What the readers have written so far.
    std::string output() {
        // Closing first makes what was written reach the file; the same path is then opened again
        // so later readers keep writing.
        s.out.close();
        const auto bytes = readFileBytes(outPath);
        // A missing scratch file reads as empty text.
        const std::string text = bytes ? decode(*bytes, CodePage::Cp1251) : "";
        s.out.open(outPath);
        return text;
    }

    EngineState s;
    std::string outPath;
};

TEST_F(ShippedData, Directory1WithinTheEngineLimits) {
    const Directory1& d = s.dir1;
    const int maxima[10] = {kMaxPowers1, kMaxPowers2, kMaxZones, kMaxLoadKinds, kMaxMarks,
                            kMaxSizes,   kMaxRegions, 100,       kMaxDevices,   kMaxReleases};
    // Each of the ten constants of directory 1 must lie between 1 and the limit at the same
    // position in maxima.
    for (int i = 1; i <= 10; ++i) {
        EXPECT_GE(d.dirConst.at(i), 1) << "constant " << i;
        EXPECT_LE(d.dirConst.at(i), maxima[i - 1]) << "constant " << i;
    }
    // The editor numbers marks and cross-sections the same way.
    const char* marks[] = {"СИП", "AsXSn", "А", "АП", "АН", "АЖ", "АС", "АБПИ", "МБПИ", "АСПЭ", "МСПЭ"};
    const int sections[] = {16, 25, 35, 50, 70, 95, 120, 150, 185, 240};
    ASSERT_EQ(d.dirConst(DirConst::Marks), 11);
    ASSERT_EQ(d.dirConst(DirConst::Sizes), 10);
    // The name of mark m at the first size must start with the mark followed by "16", e.g. mark 4
    // gives "АП16".
    for (int m = 1; m <= 11; ++m) {
        const std::string wire = decode(MARKA(s, m, 1), CodePage::Cp1251);
        EXPECT_EQ(wire.substr(0, wire.find(' ')), std::string(marks[m - 1]) + "16") << m;
    }
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(d.nominalSection(i), sections[i - 1]);
}

TEST_F(ShippedData, WiresArePhysicallySensible) {
    const Directory1& d = s.dir1;
    // Walking sizes upward, a nonzero resistance must fall and a nonzero current must rise; sizes
    // with zeros are skipped without resetting lastR0 or lastIadm, so each check is against the
    // last size present.
    for (int m = 1; m <= d.dirConst(DirConst::Marks); ++m) {
        Real lastR0 = 0;
        int lastIadm = 0;
        for (int i = 1; i <= d.dirConst(DirConst::Sizes); ++i) {
            const Real r0 = d.wireR0(i, m);
            const int iadm = d.wireIadm(i, m);
            // Resistance and current are both zero or both nonzero for each mark and size.
            EXPECT_EQ(r0 == 0, iadm == 0) << "mark " << m << " section " << i << ": resistance without current or back";
            if (r0 != 0) {
                EXPECT_GT(r0, 0) << m << "/" << i;
                if (lastR0 != 0) {
                    EXPECT_LT(r0, lastR0) << "mark " << m << " section " << i;
                }
                lastR0 = r0;
            }
            if (iadm != 0) {
                // lastIadm starts at 0, so the first size present only has to have a positive
                // current.
                EXPECT_GT(iadm, lastIadm) << "mark " << m << " section " << i;
                lastIadm = iadm;
            }
            // A mark and size that are offered with costs must also have wire data.
            if (constructionCost(m, i).offered()) {
                EXPECT_TRUE(r0 != 0 && iadm != 0) << "mark " << m << " section " << i << " has costs but no wire";
            }
        }
    }
    // For each size, the first neutral range value may not exceed the second.
    for (int i = 1; i <= d.dirConst(DirConst::Sizes); ++i) EXPECT_LE(d.neutralRange(1, i), d.neutralRange(2, i)) << i;
}

TEST_F(ShippedData, TransformerImpedancesFallWithPower) {
    const Directory1& d = s.dir1;
    for (int t = 1; t <= 3; ++t) {
        // Tables 1 and 2 are indexed by the powers of standard 1, table 3 by those of standard 2;
        // the standard's constant gives the number of powers.
        const int standard = t == 3 ? 2 : 1;
        for (int q = 1; q <= 3; ++q)
            for (int i = 1; i <= d.dirConst.at(standard); ++i) {
                // Messages number the tables 10 to 12, as 9 + t.
                EXPECT_GT(d.transformerZ(t)(q, i), 0) << "table " << 9 + t << " row " << q << " power " << i;
                if (i > 1) {
                    // From one power to the next, each of the three impedance rows must fall
                    // strictly while the rated power rises strictly.
                    EXPECT_LT(d.transformerZ(t)(q, i), d.transformerZ(t)(q, i - 1)) << "table " << 9 + t << " row " << q << " power " << i;
                    EXPECT_GT(d.transformerPower(standard, i), d.transformerPower(standard, i - 1));
                }
            }
    }
}

TEST_F(ShippedData, ReleasesHaveCurrentsAndBreakingCapacities) {
    for (int r = 1; r <= s.dir1.dirConst(DirConst::Releases); ++r) {
        EXPECT_GT(s.dir1.releaseInom(r), 0) << "release " << r;
        EXPECT_GT(s.dir1.releaseIbreakHundredsA(r), 0) << "release " << r;
    }
}

TEST_F(ShippedData, ZoneDirectoriesHaveARowPerLoadKind) {
    for (int zone = 1; zone <= s.dir1.dirConst(DirConst::Zones); ++zone) {
        // NC0403 reads the zone directory chosen by the Zone header entry, for the load kind set
        // in the header.
        s.job.header(JobHeader::Zone) = static_cast<std::int16_t>(zone);
        for (int kind = 1; kind <= s.dir1.dirConst(DirConst::LoadKinds); ++kind) {
            s.job.header(JobHeader::LoadKind) = static_cast<std::int16_t>(kind);
            ASSERT_TRUE(NC0403(s)) << "EI" << zone << ".DAT kind " << kind << ":\n" << output();
            for (int i = 2; i <= s.dir1.dirConst(DirConst::Powers1); ++i)
                EXPECT_GT(s.zone.econLimit(i), s.zone.econLimit(i - 1)) << "EI" << zone << ".DAT kind " << kind << " power " << i;
            EXPECT_GT(s.zone.limitPower, 0) << zone << "/" << kind;
        }
        // Asking for one kind past the count must make NC0403 return false, which shows the file
        // has no extra rows.
        s.job.header(JobHeader::LoadKind) = static_cast<std::int16_t>(s.dir1.dirConst(DirConst::LoadKinds) + 1);
        EXPECT_FALSE(NC0403(s)) << "EI" << zone << ".DAT has more rows than load kinds";
    }
}

TEST_F(ShippedData, ProtectionDirectoriesReadAndFitDirectory1) {
    const Directory1& d = s.dir1;
    for (int n = 1; n <= 11; ++n) {
        s.job.options(JobOption::ProtectionDirectory) = static_cast<std::int16_t>(n);
        bool ok = false;
        // Both conditions are needed: NC0405 must neither end the run through FatalStop nor return
        // false.
        ASSERT_TRUE(run([&] { ok = NC0405(s); }) && ok) << "protection directory " << n << ":\n" << output();
        const ProtectionDirectory& p = s.prot;
        const int rows = static_cast<int>(p.protConst(ProtConst::Protections));
        EXPECT_LE(rows, kMaxProtRows);
        EXPECT_LE(p.protConst(ProtConst::Schemes), kMaxSchemes);
        EXPECT_LE(p.schemeFeeder.size(), static_cast<size_t>(kMaxSchemePairs));
        // Constants 2 and 3, then 4 and 5, are pairs that must form a range of rows: first at
        // least 1, first no more than second, second no more than the row count.
        for (const int first : {2, 4}) {
            EXPECT_GE(p.protConst.at(first), 1) << p.fileName;
            EXPECT_LE(p.protConst.at(first), p.protConst.at(first + 1)) << p.fileName;
            EXPECT_LE(p.protConst.at(first + 1), rows) << p.fileName;
        }
        for (int row = 1; row <= rows; ++row) {
            // Column 1 of a row names a device and columns 6 and 7 a range of releases, whose
            // nominal currents must rise strictly.
            const int device = p.protRow(row, 1), lo = p.protRow(row, 6), hi = p.protRow(row, 7);
            EXPECT_TRUE(device >= 1 && device <= d.dirConst(DirConst::Devices)) << p.fileName << " row " << row;
            // This is an assertion because the loop below indexes releases lo to hi.
            ASSERT_TRUE(lo >= 1 && lo <= hi && hi <= d.dirConst(DirConst::Releases)) << p.fileName << " row " << row;
            for (int r = lo + 1; r <= hi; ++r)
                EXPECT_GT(d.releaseInom(r), d.releaseInom(r - 1)) << p.fileName << " row " << row << " release " << r;
        }
    }
}

TEST(ShippedFiles, FormatTemplateGivesTheTable2Layout) {
    const auto bytes = readFileBytes(shippedDir() + "FORMAT.DAT");
    ASSERT_TRUE(bytes);
    const auto lines = splitLines(*bytes);
    ASSERT_EQ(lines.size(), 1u);
    std::string layout = lines[0];
    // FORMAT.DAT is one line of 20 to 54 characters, with blank two-character slots at positions 6
    // and 18.
    ASSERT_LE(layout.size(), 54u);
    ASSERT_GE(layout.size(), 20u);
    EXPECT_EQ(layout.substr(6, 2), "  ");
    EXPECT_EQ(layout.substr(18, 2), "  ");
    // Filling both slots with "10" turns the template into a layout RecordLayout::parse accepts.
    layout.replace(6, 2, "10");
    layout.replace(18, 2, "10");
    std::string error;
    const auto parsed = RecordLayout::parse(layout, &error);
    ASSERT_TRUE(parsed) << error;
    std::vector<double> values(24, 1.0);
    const auto record = parsed->apply(values, &error);
    ASSERT_TRUE(record) << error;
    // Applied to 24 values, the layout must give 2 + 10*5 + 10*4 + 2*5 + 2*7 = 116 fields.
    EXPECT_EQ(record->size(), 2u + 10 * 5 + 10 * 4 + 2 * 5 + 2 * 7);
}

TEST(ShippedFiles, ReportHeaders) {
    const auto bytes = readFileBytes(shippedDir() + "HAP.DAT");
    ASSERT_TRUE(bytes);
    const auto lines = splitLines(*bytes);
    ASSERT_EQ(lines.size(), 48u);
    // Trailing spaces are trimmed before the first of the 48 header lines is decoded and compared.
    EXPECT_EQ(decode(trimRight(lines[0]), CodePage::Cp1251), "СЕЗОННЫЕ НАГРУЗКИ,КВА");
}

TEST(ShippedFiles, TextFilesEndLinesWithCrLf) {
    for (const auto& name : textFiles()) {
        const auto bytes = readFileBytes(shippedDir() + name);
        ASSERT_TRUE(bytes) << name;
        ASSERT_FALSE(bytes->empty()) << name;
        for (size_t i = 0; i < bytes->size(); ++i) {
            const char c = (*bytes)[i];
            // An LF at byte 0 or not after a CR is bare, as is a CR at the end or not before an
            // LF; in "a\r\nb\n" the LF at byte 4 fails.
            const bool bareLf = c == '\n' && (i == 0 || (*bytes)[i - 1] != '\r');
            const bool bareCr = c == '\r' && (i + 1 == bytes->size() || (*bytes)[i + 1] != '\n');
            ASSERT_FALSE(bareLf || bareCr) << name << ": line end at byte " << i << " is not CR LF";
        }
        // Z11.DAT is delivered without a line end after its last line.
        if (name != "Z11.DAT") {
            // Together with the check above, a final LF means the file ends with CR LF.
            EXPECT_EQ(bytes->back(), '\n') << name;
        }
    }
}

}  // namespace
}  // namespace q04::engine
