#include "common/record.h"

#include <gtest/gtest.h>

#include "common/textfile.h"

namespace q04 {
namespace {

TEST(RecordFormat, IntegerFields) {
    EXPECT_EQ(formatI(42, 5), "   42");
    EXPECT_EQ(formatI(-42, 3), "-42");
    EXPECT_EQ(formatI(1000, 3), "***");
    EXPECT_EQ(formatI(-100, 3), "***");
}

TEST(RecordFormat, FixedPointFields) {
    struct Case {
        double value;
        int width, decimals;
        const char* expected;
    } cases[] = {
        {3.14159, 7, 2, "   3.14"}, {12.25, 6, 1, "  12.3"}, {-12.25, 6, 1, " -12.3"},  // exact halves: away
        {0.125, 5, 2, " 0.13"},     {9.9996, 6, 2, " 10.00"}, {2.675, 5, 2, " 2.67"},   // 2.675 is 2.67499..
        {0.5, 4, 3, ".500"},        {0.5, 5, 3, "0.500"},    {-0.004, 6, 2, "  0.00"},
        {123456.0, 7, 2, "*******"}, {0.25f, 7, 3, "  0.250"}, {99.96, 5, 1, "100.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatF(c.value, c.width, c.decimals), c.expected) << c.value << " F" << c.width << "." << c.decimals;
}

TEST(RecordFile, RecordsEndWithCrLfAndOpeningTruncates) {
    const std::string path = ::testing::TempDir() + "/record_test.out";
    ASSERT_TRUE(writeFileBytes(path, std::string(100, 'x')));
    {
        RecordFile out;
        ASSERT_TRUE(out.open(path));
        out.write(Record().text("A").i(7, 3).f(1.5, 5, 1).padded("AB", 4));
        out.writeList("NC0412");
    }
    EXPECT_EQ(readFileBytes(path), std::string("A  7  1.5AB  \r\n NC0412\r\n"));
}

}  // namespace
}  // namespace q04
