/*
 * Tests NC0409 and NC0410 on a hand-built state. `substation` fills both transformer power series,
 * the zone's economic limits and load coefficients, and the job header. `withSchemes` builds on it
 * with a protection directory and outgoing lines all fed from the busbar. Each case checks the
 * standard, index and mode NC0409 leaves behind, or the scheme NC0410 picks.
 */
#include "engine/transformer.h"

#include <gtest/gtest.h>

namespace q04::engine {
namespace {

// Directory powers and the zone-1 row of load kind 1 (design season -10 C).
std::unique_ptr<EngineState> substation(Real load, int transformers, int mode, int power, int theta = -10) {
    auto s = std::make_unique<EngineState>();
    const int powers1[] = {25, 40, 63, 100, 160, 250, 400, 630, 1000, 1250, 1600, 2500};
    const int powers2[] = {20, 30, 50, 60, 100, 180, 320};
    s->dir1.dirConst(DirConst::Powers1) = 12;
    s->dir1.dirConst(DirConst::Powers2) = 7;
    for (int i = 1; i <= 12; ++i) s->dir1.transformerPower(1, i) = static_cast<std::int16_t>(powers1[i - 1]);
    for (int i = 1; i <= 7; ++i) s->dir1.transformerPower(2, i) = static_cast<std::int16_t>(powers2[i - 1]);
    // The first power whose economic limit is not below the per-transformer load is where NC0409's
    // search starts.
    const int limits[] = {45, 85, 125, 160, 320, 355, 620, 830, 1590, 1980, 2540, 3970};
    for (int i = 1; i <= 12; ++i) s->zone.econLimit(i) = static_cast<std::int16_t>(limits[i - 1]);
    // Powers up to 63 kVA take coefficient columns 1 and 4, and larger ones take columns 2 and 5.
    // Columns 3 and 6 are the per-degree corrections.
    s->zone.limitPower = 63;
    const Real coef[] = {1.65f, 1.59f, 0.0092f, 1.75f, 1.73f, 0.0077f};
    for (int i = 1; i <= 6; ++i) s->zone.loadCoef(i) = coef[i - 1];
    s->zone.designTemp = -10;
    s->net.sectionCount = 1;
    s->net.sectionMaxLoad(1) = load;
    JobInput& j = s->job;
    j.header(JobHeader::TransformerCount) = static_cast<std::int16_t>(transformers);
    j.header(JobHeader::TransformerPower) = static_cast<std::int16_t>(power);
    j.header(JobHeader::SeasonTemperature) = static_cast<std::int16_t>(theta);
    j.transformerMode = mode;
    // Mode 3 stands for the second standard, whose powers come from the shorter series.
    j.transformerStandard = mode == 3 ? 2 : 1;
    const int* series = mode == 3 ? powers2 : powers1;
    const int count = mode == 3 ? 7 : 12;
    j.transformerIndex = 0;
    // The index is the 1-based position of the given power in its series. It stays 0 when the
    // power is 0 or not listed.
    for (int i = 0; i < count && power != 0; ++i)
        if (series[i] == power) j.transformerIndex = i + 1;
    return s;
}

// Emergency case traced: 400 kVA on two transformers is 200 each, first within the 320 limit at
// index 5 (160 kVA). 200/160 = 1.25 passes 1.59, but 400/160 = 2.5 exceeds 1.73, so index 6 (250
// kVA) gives 1.6.
TEST(TransformerChoice, Cases) {
    struct Case {
        const char* what;
        Real load;
        int transformers, mode, power;
        int standard, index, modeAfter;
    } cases[] = {
        // Selection: the first economic interval that holds the load, equality included.
        {"load equal to the 250 kVA limit", 355, 1, 1, 0, 1, 6, 1},
        {"just above it", 356, 1, 1, 0, 1, 7, 1},
        // 160 kVA holds 160 economically, but 160/100 > 1.59: systematic overload moves on.
        {"systematic overload", 160, 1, 1, 0, 1, 5, 1},
        // Two transformers: 200 kVA each fits 160 kVA, but 400/160 > 1.73 in an emergency.
        {"emergency check", 400, 2, 1, 0, 1, 6, 1},
        {"given power is a lower bound", 100, 1, 1, 250, 1, 6, 1},
        {"economic choice above the given power", 100, 1, 1, 40, 1, 3, 1},
        // Existing 63 kVA: Sadm = trunc(63 x 1.65) = 103 (1.65 is 1.6499999 in single precision).
        {"existing at exactly its admissible load", 103, 1, 2, 63, 1, 3, 2},
        {"existing just above it", 103.5f, 1, 2, 63, 1, 3, 1},
        // Existing GOST 401-41 100 kVA is judged 5 C hotter: Sadm = trunc(100 x (1.59 - 5 x 0.0092)) = 154.
        {"old standard at 154", 154, 1, 3, 100, 2, 5, 3},
        {"old standard above 154", 156, 1, 3, 100, 1, 4, 1},
        {"same load, current standard stays", 156, 1, 2, 100, 1, 4, 2},
    };
    // In mode 3 the temperature difference is -10 + 15 + 10 - 10 = 5, which gives the 5 C
    // correction used in the old-standard cases.
    for (const auto& c : cases) {
        auto s = substation(c.load, c.transformers, c.mode, c.power);
        NC0409(*s);
        EXPECT_EQ(s->run.jobError(JobError::NoTransformer), 0) << c.what;
        EXPECT_EQ(s->job.transformerStandard, c.standard) << c.what;
        EXPECT_EQ(s->job.transformerIndex, c.index) << c.what;
        EXPECT_EQ(s->job.transformerMode, c.modeAfter) << c.what;
    }
}

// 5000 kVA exceeds the largest economic limit, 3970, so the first search runs past the series and
// the failure path zeroes the standard and index.
TEST(TransformerChoice, LoadAboveTheLargestFails) {
    auto s = substation(5000, 1, 1, 0);
    NC0409(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoTransformer), 1);
    EXPECT_EQ(s->job.transformerStandard, 0);
    EXPECT_EQ(s->job.transformerIndex, 0);
}

// Schemes for 100 kVA (index 4): one transformer with 3, 4 and 5 feeders, two with 4; one
// scheme of 63 kVA before them.
std::unique_ptr<EngineState> withSchemes(int lines, int transformers, int byCurrent = 0) {
    // The load and mode only serve to build the state; the standard and index are then set
    // directly.
    auto s = substation(100, transformers, 1, 0);
    s->job.transformerStandard = 1;
    s->job.transformerIndex = 4;
    ProtectionDirectory& p = s->prot;
    // With one scheme counted at index 3, the 100 kVA schemes start at directory entry 2 and span
    // four entries.
    p.schemes = {{1, 3, 1, 2}, {1, 4, 1, 3}, {1, 4, 1, 4}, {1, 4, 1, 5}, {1, 4, 2, 4}};
    p.schemeCount(3, 1) = 1;
    p.schemeCount(4, 1) = 4;
    s->job.options(JobOption::ByCurrent) = static_cast<std::int16_t>(byCurrent);
    Network& net = s->net;
    net.sectionCount = 1 + lines;
    // Every extra section hangs on the busbar, so the outgoing line count equals `lines`.
    for (int k = 2; k <= net.sectionCount; ++k) net.dfsParent(k) = 1;
    return s;
}

// Entry 3 is the first matching one. Its first pair adds 1 to the feeders of entries 1 and 2. With
// two transformers only entry 5 matches.
TEST(SchemeChoice, FewestFeedersThatServeAllLines) {
    auto s = withSchemes(4, 1);
    NC0410(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoSchemeForPower) + s->run.jobError(JobError::NoSchemeForSubstation), 0);
    EXPECT_EQ(s->design.outgoingLineCount, 4);
    EXPECT_EQ(s->design.schemeFeederCount, 4);
    EXPECT_EQ(s->design.schemeFirstPair, 1 + 2 + 3);  // after the 2- and 3-feeder schemes
    s = withSchemes(3, 2);
    NC0410(*s);
    EXPECT_EQ(s->design.schemeFeederCount, 4);
    EXPECT_EQ(s->design.schemeFirstPair, 1 + 2 + 3 + 4 + 5);
}

// Six lines exceed every feeder count, giving error 5. Index 5 has a scheme count of 0, giving
// error 4. With ByCurrent, NC0410 returns right after counting the lines.
TEST(SchemeChoice, Failures) {
    auto s = withSchemes(6, 1);
    NC0410(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoSchemeForSubstation), 1);
    s = withSchemes(2, 1);
    s->job.transformerIndex = 5;  // no scheme at all for 160 kVA
    NC0410(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoSchemeForPower), 1);
    s = withSchemes(9, 1, 1);  // devices chosen by current: no scheme is looked up
    NC0410(*s);
    EXPECT_EQ(s->run.jobError(JobError::NoSchemeForPower) + s->run.jobError(JobError::NoSchemeForSubstation), 0);
    EXPECT_EQ(s->design.outgoingLineCount, 9);
}

}  // namespace
}  // namespace q04::engine
