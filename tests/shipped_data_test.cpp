// Checks of the engine's reference files as shipped: each one reads with the engine's own
// readers, stays within the engine's limits and holds physically sensible values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/fields.h"
#include "common/layout.h"
#include "common/textfile.h"
#include "engine/directory1.h"
#include "engine/jobreader.h"
#include "engine/model.h"
#include "engine/refdirs.h"

namespace q04::engine {
namespace {

std::string shippedDir() {
    const char* d = std::getenv("Q04_SHIPPED_DIR");
    return std::string(d && *d ? d : Q04_DEFAULT_SHIPPED_DIR) + "/";
}

std::vector<std::string> textFiles() {
    std::vector<std::string> names = {"SPRAV1.DAT", "FORMAT.DAT", "HAP.DAT", "inputg.DAT", "ElDemand.dat"};
    for (int z = 1; z <= 5; ++z) names.push_back("EI" + std::to_string(z) + ".DAT");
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
        outPath = (std::filesystem::temp_directory_path() / ("q04-data-" + std::to_string(getpid()) + ".out")).string();
        ASSERT_TRUE(s.out.open(outPath));
        ASSERT_TRUE(run([&] { NC0401(s); })) << "SPRAV1.DAT:\n" << output();
    }
    void TearDown() override {
        s.out.close();
        std::remove(outPath.c_str());
    }

    // Runs a reader; false when it ended the run.
    template <typename F>
    bool run(F&& f) {
        try {
            f();
            return true;
        } catch (const FatalStop&) {
            return false;
        }
    }
    // What the readers have written so far.
    std::string output() {
        s.out.close();
        const auto bytes = readFileBytes(outPath);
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
    for (int i = 1; i <= 10; ++i) {
        EXPECT_GE(d.dirConst.at(i), 1) << "constant " << i;
        EXPECT_LE(d.dirConst.at(i), maxima[i - 1]) << "constant " << i;
    }
    // The editor numbers marks and cross-sections the same way.
    const char* marks[] = {"СИП", "AsXSn", "А", "АП", "АН", "АЖ", "АС", "АБПИ", "МБПИ", "АСПЭ", "МСПЭ"};
    const int sections[] = {16, 25, 35, 50, 70, 95, 120, 150, 185, 240};
    ASSERT_EQ(d.dirConst(DirConst::Marks), 11);
    ASSERT_EQ(d.dirConst(DirConst::Sizes), 10);
    for (int m = 1; m <= 11; ++m) {
        const std::string wire = decode(MARKA(s, m, 1), CodePage::Cp1251);
        EXPECT_EQ(wire.substr(0, wire.find(' ')), std::string(marks[m - 1]) + "16") << m;
    }
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(d.nominalSection(i), sections[i - 1]);
}

TEST_F(ShippedData, WiresArePhysicallySensible) {
    const Directory1& d = s.dir1;
    for (int m = 1; m <= d.dirConst(DirConst::Marks); ++m) {
        Real lastR0 = 0;
        int lastIadm = 0;
        for (int i = 1; i <= d.dirConst(DirConst::Sizes); ++i) {
            const Real r0 = d.wireR0(i, m);
            const int iadm = d.wireIadm(i, m);
            EXPECT_EQ(r0 == 0, iadm == 0) << "mark " << m << " section " << i << ": resistance without current or back";
            if (r0 != 0) {
                EXPECT_GT(r0, 0) << m << "/" << i;
                if (lastR0 != 0) {
                    EXPECT_LT(r0, lastR0) << "mark " << m << " section " << i;
                }
                lastR0 = r0;
            }
            if (iadm != 0) {
                EXPECT_GT(iadm, lastIadm) << "mark " << m << " section " << i;
                lastIadm = iadm;
            }
        }
    }
    for (int i = 1; i <= d.dirConst(DirConst::Sizes); ++i) EXPECT_LE(d.neutralRange(1, i), d.neutralRange(2, i)) << i;
}

// A wire that is not made must not be designed with: every mark with costs at a cross-section
// has a resistance and a current there, or the job reader refuses that mark at that
// cross-section (an error of its value in section 1 of table 2).
TEST_F(ShippedData, EveryWireWithCostsIsMadeOrRefusedByTheJobReader) {
    const Directory1& d = s.dir1;
    int refused = 0;
    for (int m = 1; m <= d.dirConst(DirConst::Marks); ++m)
        for (int i = 1; i <= d.dirConst(DirConst::Sizes); ++i) {
            if (!constructionCost(m, i).offered() || (d.wireR0(i, m) != 0 && d.wireIadm(i, m) != 0)) continue;
            std::string marks, flags;
            for (int j = 1; j <= d.dirConst(DirConst::Sizes); ++j) {
                marks += (j == i ? std::to_string(m) : "0") + ",";
                flags += "0,";
            }
            std::vector<std::string> job = {cp1251("ПРОВЕРКА"), cp1251("МАРКИ"), "1,0,1,0,0,1,1,-10,0,",
                                            marks + flags + "1,1,7.5,0.0,",
                                            "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,",
                                            "1,2,100,347,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,", ""};
            s.jobFile = LineSource(job);
            std::istringstream noConsole;
            s.console = &noConsole;
            const size_t before = output().size();
            run([&] { NC0402(s); });
            char message[64];
            std::snprintf(message, sizeof message, "%3d", i);
            EXPECT_NE(output().find("ОШИБКА В ГРАФЕ" + std::string(message) + " РАЗДЕЛА 1 ТАБЛИЦЫ 2", before), std::string::npos)
                << "mark " << m << " at cross-section " << d.nominalSection(i) << " has costs but no wire";
            ++refused;
        }
    EXPECT_GE(refused, 3);  // AsXSn is made up to 120 mm2 only
}

TEST_F(ShippedData, TransformerImpedancesFallWithPower) {
    const Directory1& d = s.dir1;
    for (int t = 1; t <= 3; ++t) {
        const int standard = t == 3 ? 2 : 1;
        for (int q = 1; q <= 3; ++q)
            for (int i = 1; i <= d.dirConst.at(standard); ++i) {
                EXPECT_GT(d.transformerZ(t)(q, i), 0) << "table " << 9 + t << " row " << q << " power " << i;
                if (i > 1) {
                    EXPECT_LT(d.transformerZ(t)(q, i), d.transformerZ(t)(q, i - 1)) << "table " << 9 + t << " row " << q << " power " << i;
                    EXPECT_GT(d.transformerPower(standard, i), d.transformerPower(standard, i - 1));
                }
            }
    }
}

// The fault currents are computed from 230 V and 200 V, the 0.4 kV basis, so the impedances
// must be the 0.4 kV ones: R1 = Pk U^2 / S^2 and Z1 = uk U^2 / S with U = 0.4 kV, from the
// load losses Pk and the short-circuit voltages uk of the transformer series (GOST 12022-76,
// GOST 11920-85; the GOST 401-41 series as estimated in the directory). Values referred to
// 0.38 kV are 10 % lower and fail here.
TEST_F(ShippedData, TransformerImpedancesAgreeWithTheirLossesAtFourHundredVolts) {
    const Directory1& d = s.dir1;
    struct Series {
        int table, standard;
        std::vector<double> pkKw, ukPct;
        int lastEqualZeroSequence;  // powers 1..n whose Zt(1) is 3 Z1 (zigzag, delta-star)
    };
    const std::vector<Series> series = {
        {10, 1, {0.60, 0.88, 1.28, 1.97, 2.65, 3.70, 5.5, 7.6, 10.8, 13.5, 16.5, 25},
         {4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 4.5, 5.5, 5.5, 5.5, 5.5, 5.5}, 0},
        {11, 1, {0.69, 1.00, 1.47, 2.27, 3.10, 4.20, 5.9, 8.5, 12.2, 15, 18.0, 25},
         {4.7, 4.7, 4.7, 4.7, 4.7, 4.7, 4.5, 5.5, 5.5, 5.5, 5.5, 5.5}, 12},
        {12, 2, {0.60, 0.85, 1.325, 1.5, 2.4, 4.0, 6.07}, {5.5, 5.5, 5.5, 5.5, 5.5, 5.5, 5.5}, 0},
    };
    for (const Series& ser : series) {
        const int t = ser.table - 9;
        ASSERT_EQ(static_cast<size_t>(d.dirConst(ser.standard == 1 ? DirConst::Powers1 : DirConst::Powers2)), ser.pkKw.size()) << "table " << ser.table;
        for (int i = 1; i <= d.dirConst(ser.standard == 1 ? DirConst::Powers1 : DirConst::Powers2); ++i) {
            const double sMva = d.transformerPower(ser.standard, i) * 0.001;
            const double r1 = ser.pkKw[i - 1] * 0.001 * 0.16 / (sMva * sMva);
            const double z1 = ser.ukPct[i - 1] * 0.01 * 0.16 / sMva;
            const double x1 = std::sqrt(z1 * z1 - r1 * r1);
            const double R = d.transformerZ(t)(1, i), X = d.transformerZ(t)(2, i), Zf = d.transformerZ(t)(3, i);
            SCOPED_TRACE("table " + std::to_string(ser.table) + " power " + std::to_string(d.transformerPower(ser.standard, i)));
            EXPECT_NEAR(R, r1, 0.04 * r1);
            EXPECT_NEAR(X, x1, 0.04 * x1);
            const double threeZ1 = 3 * std::hypot(R, X);
            if (i <= ser.lastEqualZeroSequence) {
                EXPECT_NEAR(Zf, threeZ1, 0.03 * threeZ1);
            } else {  // star-star: the zero-sequence impedance adds to 2 Z1
                EXPECT_GT(Zf, 1.5 * threeZ1);
            }
        }
    }
}

// Every device of a typical scheme must break the largest fault current on the busbar of the
// transformer the scheme is meant for, whatever its windings (tables 10 and 11).
TEST_F(ShippedData, TypicalSchemesBreakTheBusbarCurrentOfTheirTransformer) {
    const Directory1& d = s.dir1;
    for (int n = 1; n <= 11; ++n) {
        s.job.options(JobOption::ProtectionDirectory) = static_cast<std::int16_t>(n);
        bool ok = false;
        ASSERT_TRUE(run([&] { ok = NC0405(s); }) && ok) << output();
        const ProtectionDirectory& p = s.prot;
        size_t pair = 0;
        for (const auto& scheme : p.schemes) {
            Real busbar = 0;
            for (const int t : scheme.standard == 1 ? std::vector<int>{1, 2} : std::vector<int>{3}) {
                const Real R = d.transformerZ(t)(1, scheme.powerIndex), X = d.transformerZ(t)(2, scheme.powerIndex);
                const Real ik2 = 200.0f / std::sqrt(R * R + X * X);
                busbar = std::max({busbar, 1.155f * ik2, 690.0f / d.transformerZ(t)(3, scheme.powerIndex)});
            }
            Real weakest = 1e9f;
            for (int f = 0; f < scheme.feeders; ++f, ++pair) {
                ASSERT_LT(pair, p.schemeFeeder.size());
                weakest = std::min(weakest, static_cast<Real>(d.releaseIbreakA(p.schemeFeeder[pair].second)));
            }
            EXPECT_GE(weakest, busbar) << p.fileName << ": scheme for " << scheme.transformers << " x "
                                       << d.transformerPower(scheme.standard, scheme.powerIndex) << " kVA";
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
        s.job.header(JobHeader::Zone) = static_cast<std::int16_t>(zone);
        for (int kind = 1; kind <= s.dir1.dirConst(DirConst::LoadKinds); ++kind) {
            s.job.header(JobHeader::LoadKind) = static_cast<std::int16_t>(kind);
            ASSERT_TRUE(NC0403(s)) << "EI" << zone << ".DAT kind " << kind << ":\n" << output();
            for (int i = 2; i <= s.dir1.dirConst(DirConst::Powers1); ++i)
                EXPECT_GT(s.zone.econLimit(i), s.zone.econLimit(i - 1)) << "EI" << zone << ".DAT kind " << kind << " power " << i;
            EXPECT_GT(s.zone.limitPower, 0) << zone << "/" << kind;
        }
        s.job.header(JobHeader::LoadKind) = static_cast<std::int16_t>(s.dir1.dirConst(DirConst::LoadKinds) + 1);
        EXPECT_FALSE(NC0403(s)) << "EI" << zone << ".DAT has more rows than load kinds";
    }
}

TEST_F(ShippedData, ProtectionDirectoriesReadAndFitDirectory1) {
    const Directory1& d = s.dir1;
    for (int n = 1; n <= 11; ++n) {
        s.job.options(JobOption::ProtectionDirectory) = static_cast<std::int16_t>(n);
        bool ok = false;
        ASSERT_TRUE(run([&] { ok = NC0405(s); }) && ok) << "protection directory " << n << ":\n" << output();
        const ProtectionDirectory& p = s.prot;
        const int rows = static_cast<int>(p.protConst(ProtConst::Protections));
        EXPECT_LE(rows, kMaxProtRows);
        EXPECT_LE(p.protConst(ProtConst::Schemes), kMaxSchemes);
        EXPECT_LE(p.schemeFeeder.size(), static_cast<size_t>(kMaxSchemePairs));
        for (const int first : {2, 4}) {
            EXPECT_GE(p.protConst.at(first), 1) << p.fileName;
            EXPECT_LE(p.protConst.at(first), p.protConst.at(first + 1)) << p.fileName;
            EXPECT_LE(p.protConst.at(first + 1), rows) << p.fileName;
        }
        for (int row = 1; row <= rows; ++row) {
            const int device = p.protRow(row, 1), lo = p.protRow(row, 6), hi = p.protRow(row, 7);
            EXPECT_TRUE(device >= 1 && device <= d.dirConst(DirConst::Devices)) << p.fileName << " row " << row;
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
    ASSERT_LE(layout.size(), 54u);
    ASSERT_GE(layout.size(), 20u);
    EXPECT_EQ(layout.substr(6, 2), "  ");
    EXPECT_EQ(layout.substr(18, 2), "  ");
    layout.replace(6, 2, "10");
    layout.replace(18, 2, "10");
    std::string error;
    const auto parsed = RecordLayout::parse(layout, &error);
    ASSERT_TRUE(parsed) << error;
    std::vector<double> values(24, 1.0);
    const auto record = parsed->apply(values, &error);
    ASSERT_TRUE(record) << error;
    EXPECT_EQ(record->size(), 2u + 10 * 5 + 10 * 4 + 2 * 5 + 2 * 7);
}

TEST(ShippedFiles, ReportHeaders) {
    const auto bytes = readFileBytes(shippedDir() + "HAP.DAT");
    ASSERT_TRUE(bytes);
    const auto lines = splitLines(*bytes);
    ASSERT_EQ(lines.size(), 48u);
    EXPECT_EQ(decode(trimRight(lines[0]), CodePage::Cp1251), "СЕЗОННЫЕ НАГРУЗКИ,КВА");
}

TEST(ShippedFiles, TextFilesEndLinesWithCrLf) {
    for (const auto& name : textFiles()) {
        const auto bytes = readFileBytes(shippedDir() + name);
        ASSERT_TRUE(bytes) << name;
        ASSERT_FALSE(bytes->empty()) << name;
        for (size_t i = 0; i < bytes->size(); ++i) {
            const char c = (*bytes)[i];
            const bool bareLf = c == '\n' && (i == 0 || (*bytes)[i - 1] != '\r');
            const bool bareCr = c == '\r' && (i + 1 == bytes->size() || (*bytes)[i + 1] != '\n');
            ASSERT_FALSE(bareLf || bareCr) << name << ": line end at byte " << i << " is not CR LF";
        }
        // Z11.DAT is delivered without a line end after its last line.
        if (name != "Z11.DAT") {
            EXPECT_EQ(bytes->back(), '\n') << name;
        }
    }
}

}  // namespace
}  // namespace q04::engine
