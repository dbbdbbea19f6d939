/*
 * Builds a five-section job in which the section ending at node 900 is marked as inserted, merges
 * it, and checks the result. The section ending at node 3 should start at node 2, sum both
 * lengths, and take the device and own lighting. The depth-first order and parents should be
 * renumbered and the section indices kept compact.
 */
#include "engine/merge.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/design_fixture.h"

namespace q04::engine {
namespace {

using testing::designJob;
using testing::sectionTo;

TEST(MergeInsertedSections, ClosesUpTheModel) {
    // 1-2, then a section inserted by a split (2-900) ahead of 900-3, then 3-4 and 2-5.
    auto s = designJob({{1, 2, 100, 10}, {2, 900, 50, 10}, {900, 3, 70, 10}, {3, 4, 30, 5}, {2, 5, 40, 5}});
    Network& net = s->net;
    const int inserted = sectionTo(*s, 900);
    // Bit 4 of ProtBits marks the section as inserted by a split.
    net.attr(inserted, Attr::ProtBits) = 4;
    s->record(inserted).setInteger(word::kDevice, 7);
    s->record(inserted).setReal(word::kOwnLightP, 0.15f);
    mergeInsertedSections(*s);
    EXPECT_EQ(net.sectionCount, 5);
    const int merged = sectionTo(*s, 3);
    EXPECT_EQ(net.startNode(merged), 2);
    // The inserted 50 m plus the following 70 m.
    EXPECT_EQ(net.sectionLength(merged), 120);
    EXPECT_EQ(s->record(merged).integer(word::kDevice), 7);
    EXPECT_FLOAT_EQ(s->record(merged).real(word::kOwnLightP), 0.15f);
    EXPECT_EQ(sectionTo(*s, 900), 0);
    // Depth-first order 1, 1-2, 2-3, 3-4, 2-5 with parents 0, 1, 2, 3, 2; indices compact.
    std::vector<int> ends, parents;
    for (int p = 1; p <= net.sectionCount; ++p) {
        ASSERT_LE(net.dfsOrder(p), net.sectionCount);
        ends.push_back(net.endNode(net.dfsOrder(p)));
        parents.push_back(net.dfsParent(p));
    }
    EXPECT_EQ(ends, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(parents, (std::vector<int>{0, 1, 2, 3, 2}));
}

}  // namespace
}  // namespace q04::engine
