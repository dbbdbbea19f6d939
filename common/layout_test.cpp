#include "common/layout.h"

#include <gtest/gtest.h>

namespace q04 {
namespace {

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
    EXPECT_EQ(layout->apply(one), "A 5|");
    const double three[] = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(layout->apply(three, &error));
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
    EXPECT_TRUE(RecordLayout::parse("('it''s',I1)"));
}

}  // namespace
}  // namespace q04
