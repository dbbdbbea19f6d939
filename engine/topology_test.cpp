#include "engine/topology.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace q04::engine {
namespace {

// A model with the given sections (start, end, length) after the busbar, as the reader and
// the main program leave it.
std::shared_ptr<EngineState> network(std::initializer_list<std::array<int, 3>> sections) {
    auto s = std::make_shared<EngineState>();
    Network& net = s->net;
    net.startNode(1) = 0;
    net.endNode(1) = 1;
    int k = 1;
    for (const auto& [a, b, len] : sections) {
        ++k;
        net.startNode(k) = static_cast<std::int16_t>(a);
        net.endNode(k) = static_cast<std::int16_t>(b);
        net.sectionLength(k) = static_cast<std::int16_t>(len);
    }
    net.sectionCount = k;
    return s;
}

std::vector<int> endNodesInOrder(const Network& net) {
    std::vector<int> v;
    for (int p = 1; p <= net.sectionCount; ++p) v.push_back(net.endNode(net.dfsOrder(p)));
    return v;
}

TEST(Topology, DepthFirstOrderDoesNotDependOnInputOrder) {
    // Children of each node keep their relative order: 2 before 5 at node 1, 3 before 4 at node 2.
    for (auto s : {network({{1, 2, 10}, {2, 3, 10}, {2, 4, 10}, {1, 5, 10}}),
                   network({{2, 3, 10}, {1, 2, 10}, {1, 5, 10}, {2, 4, 10}}),
                   network({{2, 3, 10}, {2, 4, 10}, {1, 2, 10}, {1, 5, 10}})}) {
        NC0407(*s);
        ASSERT_EQ(s->run.jobError(JobError::NetworkBroken), 0);
        EXPECT_EQ(endNodesInOrder(s->net), (std::vector<int>{1, 2, 3, 4, 5}));
        std::vector<int> parents;
        for (int p = 1; p <= 5; ++p) parents.push_back(s->net.dfsParent(p));
        EXPECT_EQ(parents, (std::vector<int>{0, 1, 2, 2, 1}));
    }
}

TEST(Topology, ClosedOrBrokenNetworks) {
    for (auto s : {network({{1, 2, 10}, {5, 6, 10}}),               // nothing ends at node 5
                   network({{1, 2, 10}, {2, 3, 10}, {1, 3, 10}}),   // node 3 fed twice
                   network({{1, 2, 10}, {2, 1, 10}})}) {           // back to the busbar node
        NC0407(*s);
        EXPECT_EQ(s->run.jobError(JobError::NetworkBroken), 1);
    }
}

TEST(Topology, ChangeMarksAtBranchesAndCodes) {
    auto s = network({{1, 2, 10}, {2, 3, 10}, {2, 4, 10}, {2, 5, 10}, {5, 6, 10}, {6, 7, 10}});
    Network& net = s->net;
    net.attr(7, Attr::WireRule) = 2;  // section 6-7 asks for at least 35 mm2: both ends are change points
    NC0407(*s);
    ASSERT_EQ(s->run.jobError(JobError::NetworkBroken), 0);
    auto mark = [&](int endNode) {
        for (int k = 1; k <= net.sectionCount; ++k)
            if (net.endNode(k) == endNode) return static_cast<int>(net.attr(k, Attr::ChangePoint));
        return 99;
    };
    EXPECT_EQ(mark(1), 1);
    EXPECT_EQ(mark(2), 1);   // branch point
    EXPECT_EQ(mark(3), -1);  // the first two of three branches end here and at 4
    EXPECT_EQ(mark(4), -1);
    EXPECT_EQ(mark(5), 0);
    EXPECT_EQ(mark(6), 1);   // upstream end of the section with code 2
    EXPECT_EQ(mark(7), -1);  // the last section listed
}

TEST(Topology, ExistingWiresMustBeUniformInARunAndPhasesNeverGrow) {
    struct Case {
        const char* what;
        std::array<int, 3> first, second;  // phase count, mark, cross-section of sections 1-2, 2-3
        int changeAt2;
        bool error;
    } cases[] = {
        {"same wires in one run", {3, 7, 3}, {3, 7, 3}, 0, false},
        {"other wire inside a run", {3, 7, 3}, {3, 7, 4}, 0, true},
        {"other wire after a change point", {3, 7, 3}, {1, 7, 2}, 1, false},
        {"phase count grows downstream", {1, 7, 3}, {3, 7, 3}, 1, true},
    };
    for (const auto& c : cases) {
        auto s = network({{1, 2, 10}, {2, 3, 10}});
        Network& net = s->net;
        for (int k : {2, 3}) {
            const auto& w = k == 2 ? c.first : c.second;
            net.attr(k, Attr::ExPhaseCount) = static_cast<std::int8_t>(w[0]);
            net.attr(k, Attr::ExPhaseMark) = static_cast<std::int8_t>(w[1]);
            net.attr(k, Attr::ExPhaseSection) = static_cast<std::int8_t>(w[2]);
        }
        net.attr(2, Attr::ChangePoint) = static_cast<std::int8_t>(c.changeAt2);
        NC0407(*s);
        EXPECT_EQ(s->run.jobError(JobError::ExistingWires), c.error ? 1 : 0) << c.what;
        EXPECT_EQ(net.attr(2, Attr::ExistingPhases), 0) << "scratch column left dirty: " << c.what;
    }
}

TEST(LoadSummation, SumsUpTheTreeWithLightingInTheEveningOnly) {
    auto s = network({{1, 2, 100}, {2, 3, 250}});
    NC0407(*s);
    // Leaf 2-3: ten consumers, winter day P mean 10 and variance term 10 (kW, kW^2);
    // winter evening Q mean 3; its own street lighting 0.5 kW. Section code 1.
    WorkRecord& leaf = s->record(3);
    leaf.setReal(1, 10);
    leaf.setReal(2, 10);
    leaf.setReal(7, 3);
    leaf.setReal(word::kLightP, 0.5f);
    s->net.attr(3, Attr::WireRule) = 1;
    s->net.attr(2, Attr::WireRule) = 2;
    NC0408(*s);

    const Real dayPeak = 10.0f + std::sqrt(10.0f);  // mean + sqrt of the summed variance terms
    for (const int k : {1, 2, 3}) {
        EXPECT_FLOAT_EQ(s->record(k).real(1), dayPeak) << k;  // winter day S
        EXPECT_FLOAT_EQ(s->record(k).real(2), 1.0f) << k;     // power factor
    }
    // Winter evening: only the busbar adds the lighting, S = sqrt(0.5^2 + 3^2).
    EXPECT_FLOAT_EQ(s->record(3).real(3), 3.0f);
    EXPECT_FLOAT_EQ(s->record(3).real(4), 0.0f);
    EXPECT_FLOAT_EQ(s->record(1).real(3), std::sqrt(0.25f + 9.0f));
    EXPECT_FLOAT_EQ(s->record(1).real(4), 0.5f / std::sqrt(0.25f + 9.0f));
    EXPECT_FLOAT_EQ(s->net.sectionMaxLoad(1), dayPeak);
    // Lighting: words 17, 18 over the subtree; 33 then excludes the own lighting.
    EXPECT_FLOAT_EQ(s->record(3).real(word::kLightS), 0.5f);
    EXPECT_FLOAT_EQ(s->record(3).real(word::kLightP), 0.0f);
    EXPECT_FLOAT_EQ(s->record(2).real(word::kLightP), 0.5f);
    EXPECT_FLOAT_EQ(s->record(3).real(word::kOwnLightP), 0.5f);
    EXPECT_EQ(s->record(3).integer(word::kDistance), 350);
    EXPECT_EQ(s->record(2).integer(word::kDistance), 100);
    // Odd codes are carried upstream: 2 becomes 3 and the busbar 1.
    EXPECT_EQ(s->net.attr(2, Attr::WireRule), 3);
    EXPECT_EQ(s->net.attr(1, Attr::WireRule), 1);
    EXPECT_EQ(s->record(3).integer(20), 0);
}

}  // namespace
}  // namespace q04::engine
