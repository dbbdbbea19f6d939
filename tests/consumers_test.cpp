// The consumer catalogue (ElDemand.dat) and the engine's consumer loads (SPR5.DAT) agree code
// by code: both come from resources/src/consumers.csv.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "common/textfile.h"
#include "engine/jobreader.h"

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

TEST(ConsumerData, CatalogueAndLoadDirectoryAgreeCodeByCode) {
    const auto catalogue = readFileBytes(shipped("ElDemand.dat"));
    const auto spr5 = readFileBytes(shipped("SPR5.DAT"));
    ASSERT_TRUE(catalogue && spr5);
    ASSERT_EQ(spr5->size(), 384u * 224u);
    std::map<int, Entry> entries;
    int group = -1;
    std::vector<std::string> groups;
    for (const auto& line : splitLines(*catalogue)) {
        if (line.empty()) continue;
        if (line[0] == '#') {
            groups.push_back(decode(line.substr(1), CodePage::Cp1251));
            ++group;
            continue;
        }
        Entry e{group, splitSemicolons(line)};
        ASSERT_EQ(e.fields.size(), 11u) << line;
        const int code = std::atoi(e.fields[0].c_str());
        ASSERT_TRUE(entries.emplace(code, e).second) << "code " << code << " twice";
    }
    ASSERT_EQ(groups.size(), 29u);
    EXPECT_EQ(groups[0], "Жилые дома, квартиры");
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
        // A catalogue code has a load: the engine refuses a code with an empty record.
        bool loaded = false;
        for (int w = 3; w <= 10; ++w) loaded = loaded || word(code, w) != 0.0;
        EXPECT_TRUE(loaded) << "code " << code << " has no load in SPR5.DAT";
        const Entry& e = it->second;
        const double dayP = e.num(3), dayTan = tanOf(e.num(4)), eveP = e.num(5), eveTan = tanOf(e.num(6));
        SCOPED_TRACE("code " + std::to_string(code));
        for (int season = 0; season < 4; ++season) EXPECT_NEAR(word(code, 11 + season), e.num(7 + season), 1e-6);
        if (e.group == 0) {  // dwellings: specific records
            for (const int w : {3, 5, 7, 9}) EXPECT_EQ(word(code, w), 0.0);
            EXPECT_NEAR(word(code, 4), dayP, 1e-6);
            EXPECT_NEAR(word(code, 6), dayTan, 1e-4);
            EXPECT_NEAR(word(code, 8), eveP, 1e-6);
            EXPECT_NEAR(word(code, 10), eveTan, 1e-4);
        } else {  // ordinary: the design value of one consumer is its maximum, the mean below it
            EXPECT_NEAR(word(code, 4), dayP, 1e-5);
            EXPECT_NEAR(word(code, 6), dayP * dayTan, 1e-4);
            EXPECT_NEAR(word(code, 8), eveP, 1e-5);
            EXPECT_NEAR(word(code, 10), eveP * eveTan, 1e-4);
            EXPECT_GT(word(code, 3), 0.0);
            EXPECT_LT(word(code, 3), word(code, 4));
            for (const int w : {5, 7, 9}) EXPECT_LE(word(code, w), word(code, w + 1));
        }
    }
    // Fixed rows of the catalogue.
    EXPECT_EQ(decode(entries.at(347).fields[1], CodePage::Cp1251), "Жилой дом (кв.) с плитой на газе, жидком или тв. топливе");
    EXPECT_EQ(entries.at(355).fields[3], "4.0");
    EXPECT_EQ(entries.at(299).fields[2], "25");
}

// The dwellings of a village summed by the engine's law (NC0406 for each house, then means
// added and deviations added in squares): 100 gas-cooking houses give about 0.7 kW each in the
// evening (regional planning norm 950 kWh/person/yr over 4100 h for 3 persons), 100 houses with
// electric stoves about 0.9 kW (1350 kWh/person/yr over 4400 h), not two to three times that.
TEST(ConsumerData, VillageOfHundredHousesMeetsThePublicNorms) {
    const auto spr5 = readFileBytes(shipped("SPR5.DAT"));
    ASSERT_TRUE(spr5);
    auto perHouse = [&](int code) {
        engine::ConsumerRecord rec{};
        for (int w = 3; w <= 14; ++w) {
            const size_t at = static_cast<size_t>(code - 1) * 224 + static_cast<size_t>(w - 1) * 4;
            std::uint32_t u = 0;
            for (int b = 0; b < 4; ++b) u |= std::uint32_t{static_cast<unsigned char>((*spr5)[at + b])} << (8 * b);
            rec[static_cast<size_t>(w - 3)] = std::bit_cast<float>(u);
        }
        std::array<engine::Real, 32> c{};
        EXPECT_TRUE(engine::NC0406(rec, 1, 0, engine::LoadKind::None, c));
        const double mean = 100.0 * c[4], variance = 100.0 * c[5];  // winter evening P
        return (mean + std::sqrt(variance)) / 100.0;
    };
    EXPECT_NEAR(perHouse(349), 0.70, 0.05) << "gas-cooking village house";
    EXPECT_NEAR(perHouse(346), 0.92, 0.05) << "electric-stove village house";
    EXPECT_NEAR(perHouse(352), 1.5, 0.1) << "flat with electric stove";
    EXPECT_NEAR(perHouse(351), 0.85, 0.05) << "flat with gas stove";
}

}  // namespace
}  // namespace q04
