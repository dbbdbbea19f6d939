// The consumer catalogue (ElDemand.dat) and the engine's consumer loads (SPR5.DAT) agree code
// by code: both come from resources/src/consumers.csv.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/textfile.h"
#include "engine/jobreader.h"
#include "engine/model.h"
#include "engine/topology.h"

namespace q04 {
namespace {

std::string shipped(const std::string& name) {
    const char* d = std::getenv("Q04_SHIPPED_DIR");
    return std::string(d && *d ? d : Q04_DEFAULT_SHIPPED_DIR) + "/" + name;
}

struct Entry {
    int group = 0;
    std::vector<std::string> fields;
    double num(size_t i) const { return fields[i].empty() ? 0.0 : std::atof(fields[i].c_str()); }
};

std::vector<std::string> splitSemicolons(const std::string& line) {
    std::vector<std::string> f;
    size_t start = 0;
    while (true) {
        const size_t semi = line.find(';', start);
        f.push_back(line.substr(start, semi == std::string::npos ? std::string::npos : semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return f;
}

// A record of SPR5.DAT as the engine reads it: words 3..14.
engine::ConsumerRecord consumerRecord(const std::string& spr5, int code) {
    engine::ConsumerRecord rec{};
    for (int w = 3; w <= 14; ++w) {
        const size_t at = static_cast<size_t>(code - 1) * 224 + static_cast<size_t>(w - 1) * 4;
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b) u |= std::uint32_t{static_cast<unsigned char>(spr5[at + b])} << (8 * b);
        rec[static_cast<size_t>(w - 3)] = std::bit_cast<float>(u);
    }
    return rec;
}

struct Catalogue {
    std::map<int, Entry> entries;
    std::vector<std::string> groups;    // UTF-8
    std::vector<std::string> comments;  // UTF-8, the lines before the first group
};

Catalogue readCatalogue(const std::string& bytes) {
    Catalogue c;
    int group = -1;
    for (const auto& line : splitLines(bytes)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            c.groups.push_back(decode(line.substr(1), CodePage::Cp1251));
            ++group;
            continue;
        }
        if (group < 0) {
            c.comments.push_back(decode(line, CodePage::Cp1251));
            continue;
        }
        Entry e{group, splitSemicolons(line)};
        EXPECT_EQ(e.fields.size(), 11u) << line;
        e.fields.resize(11);
        const int code = std::atoi(e.fields[0].c_str());
        EXPECT_TRUE(c.entries.emplace(code, e).second) << "code " << code << " twice";
    }
    return c;
}

TEST(ConsumerData, CatalogueAndLoadDirectoryAgreeCodeByCode) {
    const auto catalogue = readFileBytes(shipped("ElDemand.dat"));
    const auto spr5 = readFileBytes(shipped("SPR5.DAT"));
    ASSERT_TRUE(catalogue && spr5);
    ASSERT_EQ(spr5->size(), 384u * 224u);
    const Catalogue c = readCatalogue(*catalogue);
    const auto& entries = c.entries;
    ASSERT_EQ(c.groups.size(), 29u);
    EXPECT_EQ(c.groups[0], "Жилые дома, квартиры");
    EXPECT_EQ(entries.size(), 222u);
    EXPECT_EQ(entries.begin()->first, 101);
    EXPECT_EQ(entries.rbegin()->first, 367);

    auto word = [&](int code, int w) {
        const size_t at = static_cast<size_t>(code - 1) * 224 + static_cast<size_t>(w - 1) * 4;
        std::uint32_t u = 0;
        for (int b = 0; b < 4; ++b) u |= std::uint32_t{static_cast<unsigned char>((*spr5)[at + b])} << (8 * b);
        return static_cast<double>(std::bit_cast<float>(u));
    };
    auto tanOf = [](double cosPhi) { return cosPhi > 0 ? std::sqrt(1 - cosPhi * cosPhi) / cosPhi : 0.0; };
    for (int code = 1; code <= 384; ++code) {
        const auto it = entries.find(code);
        if (it == entries.end()) {
            for (int w = 1; w <= 56; ++w) ASSERT_EQ(word(code, w), 0.0) << "unused code " << code;
            continue;
        }
        const Entry& e = it->second;
        const double dayP = e.num(3), dayTan = tanOf(e.num(4)), eveP = e.num(5), eveTan = tanOf(e.num(6));
        SCOPED_TRACE("code " + std::to_string(code));
        for (int season = 0; season < 4; ++season) EXPECT_NEAR(word(code, 11 + season), e.num(7 + season), 1e-6);
        // Ordinary records: the design value of one consumer is its maximum, the mean below it.
        EXPECT_NEAR(word(code, 4), dayP, 1e-5);
        EXPECT_NEAR(word(code, 6), dayP * dayTan, 1e-4);
        EXPECT_NEAR(word(code, 8), eveP, 1e-5);
        EXPECT_NEAR(word(code, 10), eveP * eveTan, 1e-4);
        EXPECT_GT(word(code, 3), 0.0);
        EXPECT_LT(word(code, 3), word(code, 4));
        for (const int w : {5, 7, 9}) EXPECT_LE(word(code, w), word(code, w + 1));
    }
    // Fixed rows of the catalogue.
    EXPECT_EQ(decode(entries.at(347).fields[1], CodePage::Cp1251), "Жилой дом (кв.) с плитой на газе, жидком или тв. топливе");
    EXPECT_EQ(entries.at(355).fields[3], "4.0");
    EXPECT_EQ(entries.at(299).fields[2], "25");
}

// The comment lines at the head of the shipped catalogue name the basis of every row: each code
// is listed under exactly one basis, and the estimates are marked as such.
TEST(ConsumerData, ShippedCatalogueNamesTheBasisOfEveryRow) {
    const auto catalogue = readFileBytes(shipped("ElDemand.dat"));
    ASSERT_TRUE(catalogue);
    const Catalogue c = readCatalogue(*catalogue);
    ASSERT_FALSE(c.comments.empty());
    std::map<int, std::string> basisOf;
    std::string current;  // the basis whose code list continues on the next line
    for (const std::string& line : c.comments) {
        EXPECT_TRUE(line.starts_with("; ")) << line;
        std::string rest = line.substr(2);
        if (const auto at = rest.find("] шифры:"); rest.starts_with("[") && at != std::string::npos) {
            current = rest.substr(1, at - 1);
            rest = rest.substr(at + std::string("] шифры:").size());
        } else if (!rest.starts_with("  ")) {
            current.clear();
            continue;
        }
        if (current.empty()) continue;
        size_t pos = 0;
        while (pos < rest.size()) {
            const size_t comma = rest.find(',', pos);
            const std::string range = rest.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            pos = comma == std::string::npos ? rest.size() : comma + 1;
            const auto dash = range.find('-');
            const int from = std::atoi(range.c_str());
            const int to = dash == std::string::npos ? from : std::atoi(range.c_str() + dash + 1);
            if (from == 0) continue;
            for (int code = from; code <= to; ++code)
                EXPECT_TRUE(basisOf.emplace(code, current).second) << "code " << code << " under two bases";
        }
    }
    for (const auto& [code, entry] : c.entries) EXPECT_TRUE(basisOf.contains(code)) << "code " << code << " has no basis";
    EXPECT_EQ(basisOf.size(), c.entries.size());
    EXPECT_EQ(basisOf[351], basisOf[352]);
    bool estimatesNamed = false;
    for (const std::string& line : c.comments) estimatesNamed = estimatesNamed || line.find("ОЦЕНКА") != std::string::npos;
    EXPECT_TRUE(estimatesNamed);
}

// The busbar loads of `total` consumers of one code, `perGroup` in each consumer group, every
// group on a section of its own fed from the busbar: the engine's own load components (NC0406),
// tree (NC0407) and summation (NC0408). S of the eight season-periods.
std::array<double, 8> busbarLoads(const engine::ConsumerRecord& rec, int total, int perGroup) {
    auto s = std::make_unique<engine::EngineState>();
    engine::Network& net = s->net;
    net.startNode(1) = 0;
    net.endNode(1) = 1;
    int k = 1;
    for (int placed = 0; placed < total; placed += perGroup) {
        ++k;
        net.startNode(k) = 1;
        net.endNode(k) = static_cast<std::int16_t>(k);
        net.sectionLength(k) = 30;
        std::array<engine::Real, 32> components{};
        EXPECT_TRUE(engine::NC0406(rec, perGroup, 0, engine::LoadKind::None, components));
        for (int w = 1; w <= 32; ++w) s->record(k).setReal(w, components[static_cast<size_t>(w - 1)]);
    }
    net.sectionCount = k;
    engine::NC0407(*s);
    engine::NC0408(*s);
    std::array<double, 8> loads{};
    for (int m = 1; m <= 8; ++m) loads[static_cast<size_t>(m - 1)] = s->record(1).real(2 * m - 1);
    return loads;
}

// Grouping changes nothing: 100 consumers of a code as 100 groups of one, 25 of four, 10 of ten
// or one group of 100 load the busbar alike, for every code of the catalogue (each counts
// separate consumers: houses, flats, schools, barns).
TEST(ConsumerData, GroupingTheSameConsumersGivesTheSameBusbarLoad) {
    const auto catalogue = readFileBytes(shipped("ElDemand.dat"));
    const auto spr5 = readFileBytes(shipped("SPR5.DAT"));
    ASSERT_TRUE(catalogue && spr5);
    const Catalogue c = readCatalogue(*catalogue);
    ASSERT_FALSE(c.entries.empty());
    for (const auto& [code, entry] : c.entries) {
        SCOPED_TRACE("code " + std::to_string(code));
        const auto rec = consumerRecord(*spr5, code);
        const auto single = busbarLoads(rec, 100, 1);
        for (const int perGroup : {4, 10, 100}) {
            const auto grouped = busbarLoads(rec, 100, perGroup);
            for (size_t m = 0; m < 8; ++m)
                EXPECT_NEAR(grouped[m], single[m], 0.01 * single[m]) << perGroup << " per group, period " << m + 1;
        }
    }
}

// Flats summed by the engine's law meet СП 256.1325800.2016 table 7.1 (kW per flat) within 15 %
// at 6, 24, 100 and 600 flats: winter evening, the flats' design period.
TEST(ConsumerData, FlatsMeetTheNormAtEveryCount) {
    const auto spr5 = readFileBytes(shipped("SPR5.DAT"));
    ASSERT_TRUE(spr5);
    struct Row {
        int code;
        const char* what;
        double perFlat[4];  // at 6, 24, 100, 600 flats
    };
    const Row rows[] = {{351, "flat with gas stove", {2.8, 1.4, 0.85, 0.69}},
                        {352, "flat with electric stove", {5.1, 2.2, 1.5, 1.23}}};
    const int counts[] = {6, 24, 100, 600};
    for (const Row& row : rows) {
        const auto rec = consumerRecord(*spr5, row.code);
        for (int i = 0; i < 4; ++i) {
            std::array<engine::Real, 32> p{};
            ASSERT_TRUE(engine::NC0406(rec, counts[i], 0, engine::LoadKind::None, p));
            const double perFlat = (p[4] + std::sqrt(p[5])) / counts[i];  // winter evening P
            EXPECT_NEAR(perFlat, row.perFlat[i], 0.15 * row.perFlat[i]) << row.what << ", " << counts[i] << " flats";
        }
    }
}

}  // namespace
}  // namespace q04
