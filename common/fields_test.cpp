/*
 * Checks the field readers on small lines. Each test traces one rule: when a comma ends a field,
 * how blanks, signs and exponents convert, where a '+' is searched for, and how missing values
 * read.
 */
#include "common/fields.h"

#include <gtest/gtest.h>

namespace q04 {
namespace {

// Collects the raw text of the first count fields, with the empty fields past the end included.
std::vector<std::string> fields(std::string_view line, int width, int count) {
    FieldCursor c(line, width);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(c.next());
    return out;
}

TEST(FieldCursor, CommaEndsFieldEarlyAndFullWidthFieldsRunOn) {
    EXPECT_EQ(fields("12,7,,5", 9, 5), (std::vector<std::string>{"12", "7", "", "5", ""}));
    // 9 characters used up before the comma: the comma then yields an empty field.
    EXPECT_EQ(fields("123456789,4", 9, 3), (std::vector<std::string>{"123456789", "", "4"}));
    // The first nine characters fill a field, so "0" becomes its own field, ended by the comma.
    EXPECT_EQ(fields("1234567890,4", 9, 3), (std::vector<std::string>{"123456789", "0", "4"}));
    // UTF-8 here, so the Cyrillic letters take two bytes each
    EXPECT_EQ(fields("   16,   3500,  ВА57-35", 9, 3), (std::vector<std::string>{"   16", "   3500", "  \xD0\x92\xD0\x90" "57-"}));
}

TEST(Fields, IntegerConversion) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"", 0}, {"   ", 0}, {" 1 2 ", 12}, {"+100", 100}, {"-7", -7}, {"+", 0},
        {"32767", 32767}, {"32768", std::nullopt}, {"-32769", std::nullopt},  // 16-bit storage
        {"1.5", std::nullopt}, {"Y", std::nullopt}, {"1-", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    // Every case uses the 16-bit range, so 32768 and -32769 fall just outside it. The twenty-digit
    // text misses the fast path and is stopped by the 2^40 cap.
    for (const auto& c : cases) EXPECT_EQ(parseIntField(c.text, INT16_MIN, INT16_MAX), c.expected) << c.text;
}

TEST(Fields, RealConversion) {
    struct Case {
        const char* text;
        std::optional<float> expected;
    } cases[] = {
        {"", 0.0f},        {"0.0092", 0.0092f}, {" 1.9 10", 1.91f}, {"-10", -10.0f}, {"+2.5", 2.5f},
        {"1.5E2", 150.0f}, {"2d-1", 0.2f},      {".5", 0.5f},       {"1.2.3", std::nullopt},
        {"abc", std::nullopt}, {".", std::nullopt}, {"1E", std::nullopt},
    };
    // Exact float equality holds because both sides are correctly rounded from the same decimal; "
    // 1.9 10" loses its blanks and reads as 1.910.
    for (const auto& c : cases) EXPECT_EQ(parseRealField(c.text), c.expected) << c.text;
}

TEST(Fields, PlusMarkerFoundBetweenEnclosingCommas) {
    const std::string_view line = "1,1,1,+100,0,1,1,-10,0,";
    EXPECT_FALSE(plusBeforeValue(line, 3));
    EXPECT_TRUE(plusBeforeValue(line, 4));
    EXPECT_FALSE(plusBeforeValue(line, 5));
    EXPECT_TRUE(plusBeforeValue("+1,  0,  2,  +80", 1));
    EXPECT_TRUE(plusBeforeValue("+1,  0,  2,  +80", 4));  // last value ends at the line end
    // The line has two values, so value 7 is never reached.
    EXPECT_FALSE(plusBeforeValue("1,2", 7));              // missing value
}

TEST(Fields, MissingTrailingValuesReadZero) {
    std::vector<std::int64_t> v;
    ASSERT_TRUE(readIntFields("5,6", 10, 4, INT16_MIN, INT16_MAX, v));
    EXPECT_EQ(v, (std::vector<std::int64_t>{5, 6, 0, 0}));
    EXPECT_FALSE(readIntFields("5,x", 10, 4, INT16_MIN, INT16_MAX, v));
}

}  // namespace
}  // namespace q04
