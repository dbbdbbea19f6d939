/*
 * Checks the conversion tables from three sides. Every byte of each code page must survive decode
 * and then encode. A few letters must map to known bytes in both directions. Text that a page
 * cannot hold, or malformed UTF-8, must yield no result and an error naming the cause.
 */
#include "common/codepage.h"

#include <gtest/gtest.h>

namespace q04 {
namespace {

TEST(CodePage, EveryByteRoundTrips) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (const CodePage cp : {CodePage::Cp1251, CodePage::Cp866}) {
        // If a table held the same character at two positions, byteOf would return the first one
        // and this comparison would fail.
        const auto back = encode(decode(all, cp), cp);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, all);
    }
}

TEST(CodePage, KnownLetters) {
    struct Case {
        const char* utf8;
        CodePage cp;
        const char* bytes;
    } cases[] = {
        {"А", CodePage::Cp1251, "\xC0"},  {"я", CodePage::Cp1251, "\xFF"}, {"Ё", CodePage::Cp1251, "\xA8"},
        {"№", CodePage::Cp1251, "\xB9"},  {"с", CodePage::Cp1251, "\xF1"}, {"А", CodePage::Cp866, "\x80"},
        {"р", CodePage::Cp866, "\xE0"},   {"ё", CodePage::Cp866, "\xF1"},  {"═", CodePage::Cp866, "\xCD"},
        {"AsXSn120", CodePage::Cp1251, "AsXSn120"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.utf8, c.cp), std::string(c.bytes)) << c.utf8;
        EXPECT_EQ(decode(c.bytes, c.cp), c.utf8);
    }
}

TEST(CodePage, UnencodableTextIsReportedNotDropped) {
    std::string error;
    EXPECT_FALSE(encode("ТП ═", CodePage::Cp1251, &error).has_value());  // box drawing: only in 866
    EXPECT_NE(error.find("U+2550"), std::string::npos);
    // "Т" and "П" take two UTF-8 bytes each and the space takes one, so the box character starts
    // at byte 5.
    EXPECT_NE(error.find("byte 5"), std::string::npos);
    EXPECT_FALSE(encode("€", CodePage::Cp866, &error).has_value());
    EXPECT_FALSE(encode("\xD0", CodePage::Cp1251, &error).has_value());  // truncated sequence
    EXPECT_NE(error.find("malformed"), std::string::npos);
    // C0 80 decodes to 0, which fits in one byte, so the two-byte form is overlong.
    EXPECT_FALSE(encode("\xC0\x80", CodePage::Cp1251).has_value());  // overlong NUL
}

}  // namespace
}  // namespace q04
