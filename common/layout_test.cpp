/*
 * Checks RecordLayout from parse to formatted record: a shipped layout filled completely, output
 * cut short when values run out, rejection of malformed notation with an error text, and the
 * limits on repetition, record length and nesting depth.
 */
#include "common/layout.h"

#include <gtest/gtest.h>

namespace q04 {
namespace {

// The 24 values fill the repeated groups exactly (10 + 10 + 2 + 2), so the whole layout is written
// and nothing is left over.
TEST(RecordLayout, ShippedTableTwoLayoutWithTenSections) {
    const auto layout = RecordLayout::parse("(' :',10(I3,' :'),10(I2,' :'),2(I3,' :'),2(F5.1,' :'))");
    ASSERT_TRUE(layout.has_value());
    std::vector<double> v = {1, 1, 3, 3, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 3, 42, 7.5, 4.0};
    EXPECT_EQ(layout->apply(v),
              std::string(" :  1 :  1 :  3 :  3 :  7 :  7 :  7 :  0 :  0 :  0 :") +
                  " 0 : 0 : 0 : 0 : 0 : 0 : 0 : 1 : 1 : 1 :  3 : 42 :  7.5 :  4.0 :");
}

TEST(RecordLayout, OutputStopsWhereValuesRunOut) {
    const auto layout = RecordLayout::parse("('A',2(I2,'|'),'Z')");
    ASSERT_TRUE(layout);
    const double one[] = {5};
    // The first I2 writes " 5" and the '|' after it still appears; the second I2 finds no value,
    // so output stops before 'Z'.
    EXPECT_EQ(layout->apply(one), "A 5|");
    const double three[] = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(layout->apply(three, &error));
    // Three values against two I2 items leave one over, which fails the record.
    EXPECT_NE(error.find("room for 2"), std::string::npos);
    const double half[] = {1.5};
    EXPECT_FALSE(layout->apply(half));
}

TEST(RecordLayout, MalformedLayoutsAreRejected) {
    for (const char* bad : {"", "I3", "(I3", "(I)", "(F5)", "(F5.5)", "(X3)", "('abc)", "(2'a')", "(I3) x",
                            "(0(I3))", "(  (I3,' :'),  )"}) {
        std::string error;
        EXPECT_FALSE(RecordLayout::parse(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    // A doubled quote inside a text is one quote, not its end.
    EXPECT_TRUE(RecordLayout::parse("('it''s',I1)"));
}

TEST(RecordLayout, ExpansionIsBoundedByDepthAndRecordLength) {
    // Repeated texts and empty groups: each expansion ends at once instead of growing without end.
    for (const char* endless : {"(9(9(9(9(9(9(9('x'))))))))", "(999(999(999(999(999(999(999()))))))))",
                                "(999(999(999(999(999(999(999(''))))))))"}) {
        std::string error;
        const auto layout = RecordLayout::parse(endless, &error);
        if (!layout) continue;  // refused already for its depth
        // Either parse refuses the pattern or apply must fail under the 132-character limit
        // instead of walking 999^7 repetitions.
        EXPECT_FALSE(layout->apply({}, &error, 132)) << endless;
        EXPECT_FALSE(error.empty()) << endless;
    }
    const auto wide = RecordLayout::parse("(140('x'))");
    ASSERT_TRUE(wide);
    EXPECT_FALSE(wide->apply({}, nullptr, 132));
    // The limit is inclusive: 140 characters pass at 140 and fail at 132.
    EXPECT_EQ(wide->apply({}, nullptr, 140)->size(), 140u);
    const double huge[] = {1e30};
    EXPECT_FALSE(RecordLayout::parse("(I5)")->apply(huge));

    // Nesting: the limit holds, one level more is malformed, and a very deep one ends cleanly.
    const auto nested = [](int depth) { return std::string(depth, '(') + "I1" + std::string(depth, ')'); };
    // nested(depth) counts the list's own parentheses as a level.
    EXPECT_TRUE(RecordLayout::parse(nested(RecordLayout::kMaxDepth)));
    EXPECT_FALSE(RecordLayout::parse(nested(RecordLayout::kMaxDepth + 1)));
    std::string error;
    EXPECT_FALSE(RecordLayout::parse(nested(60000), &error));
    EXPECT_NE(error.find("nested"), std::string::npos);
}

}  // namespace
}  // namespace q04
