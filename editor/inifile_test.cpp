/*
 * Tests the INI-file number helpers (parseInteger, parseReal, formatReal) and the IniFile class,
 * which builds text from its write methods, gives it back with CRLF line ends through text(), and
 * parses it again with fromText. Round-trip tests chain all three steps (write, text, fromText,
 * then a typed read), so each one checks the writer and the reader together. The lookup tests fix
 * the reading rules: section and key names match whatever their case, the first match wins, blanks
 * around names and values are dropped, and typed reads return the caller's default when the text
 * does not parse.
 */
#include "editor/inifile.h"

#include <gtest/gtest.h>

#include <limits>

#include <bit>
#include <climits>
#include <cstdint>

namespace q04::editor {
namespace {

// Each case pairs a text with the expected result, nullopt meaning refused. Worked examples: "$1F"
// is 1×16+15 = 31, and "-$10" is -16. "$FFFFFFFF" is taken as a 32-bit pattern and gives -1, while
// "$100000000" needs 33 bits and is refused. "2147483648" is one above INT_MAX and refused, yet
// "-2147483648" is INT_MIN and accepted. Blanks are allowed around the number but not inside it.
TEST(ParseInteger, DecimalAndHexadecimalForms) {
    const struct {
        const char* text;
        std::optional<int> value;
    } cases[] = {
        {"0", 0},
        {"-17", -17},
        {"+5", 5},
        {" 42\t", 42},
        {"$1F", 31},
        {"0x1f", 31},
        {"0XFF", 255},
        {"-$10", -16},
        {"$FFFFFFFF", -1},  // the 32-bit pattern
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", std::nullopt},
        {"$100000000", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"12a", std::nullopt},
        {"1.0", std::nullopt},
        {"1 2", std::nullopt},
        {"x10", std::nullopt},
    };
    // The streamed text names the failing case in quotes, so blanks at its edges stay visible.
    for (const auto& c : cases) EXPECT_EQ(parseInteger(c.text), c.value) << '"' << c.text << '"';
}

// Only plain decimal notation with an optional exponent is read. "inf", "nan", the hex form
// "0x1p3", a comma as decimal separator and "1e400" (beyond double range) all give nullopt, as do
// a lone "." and "1e" with no exponent digits.
TEST(ParseReal, AcceptsDecimalTextOnly) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"7.5", 7.5},         {"-0.25", -0.25},      {"1E-6", 1e-6},        {"1e+3", 1000.0},
        {"5.", 5.0},          {".5", 0.5},           {"+2", 2.0},           {" 3 ", 3.0},
        {"", std::nullopt},   {".", std::nullopt},   {"1,5", std::nullopt}, {"inf", std::nullopt},
        {"nan", std::nullopt}, {"0x1p3", std::nullopt}, {"1e", std::nullopt}, {"--1", std::nullopt},
        {"1e400", std::nullopt}, {"2.3.4", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseReal(c.text), c.value) << '"' << c.text << '"';
}

// The expectations show the rule: 15 significant digits, trailing zeros dropped. Fixed notation is
// used from 0.00001 up to 999999999999999; below and above that the exponent form "E" is used,
// with no plus sign or leading zeros. The widened float 2.3f shows its binary error at 15 digits.
// 0.9999999999999999 rounds up to 1.00000000000000, a new leading digit, and is written "1".
TEST(FormatReal, FifteenDigitsFixedOrExponent) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {5, "5"},
        {7.5, "7.5"},
        {static_cast<double>(2.3f), "2.29999995231628"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {0, "0"},
        {-1.5, "-1.5"},
        {100, "100"},
        {123456.789, "123456.789"},
        {0.00001, "0.00001"},
        {1e-6, "1E-6"},
        {-2.5e-7, "-2.5E-7"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.9999999999999999, "1"},  // rounding carries into a new digit
    };
    for (const auto& c : cases) EXPECT_EQ(formatReal(c.value), c.text) << c.value;
}

// Every single-precision value written and read back is the same value, bit for bit.
TEST(FormatReal, SinglePrecisionRoundTrips) {
    // The stride 0x10001 steps through about 32,640 positive finite float bit patterns. It starts
    // at the smallest subnormal (pattern 1) and stops below 0x7F800000, the pattern of infinity,
    // changing low and high bits alike. Each pattern is also tried negated.
    for (std::uint64_t bits = 1; bits < 0x7F800000u; bits += 0x10001u) {
        for (const float f : {std::bit_cast<float>(static_cast<std::uint32_t>(bits)),
                              -std::bit_cast<float>(static_cast<std::uint32_t>(bits))}) {
            IniFile ini;
            ini.writeReal("S", "K", f);
            // Fifteen significant digits are more than the nine a float needs, so parsing the text
            // back and narrowing it to float has to give the same bit pattern.
            const float back = IniFile::fromText(ini.text()).readReal("S", "K", 0.0f);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(f)) << formatReal(f);
        }
    }
    // The extremes: the largest value is written as 15 digits just above it.
    for (const float f : {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min(), 0.0f}) {
        IniFile ini;
        ini.writeReal("S", "K", f);
        // The default 1.0f is none of the values tried, so a read that fell back would show up
        // here. For the largest float, readReal has to accept text slightly above it and still
        // narrow it.
        EXPECT_EQ(IniFile::fromText(ini.text()).readReal("S", "K", 1.0f), f) << formatReal(f);
    }
    // 3.5E38 is above the largest float (about 3.4028E38), so readReal refuses it and returns the
    // default.
    EXPECT_EQ(IniFile::fromText("[S]\r\nK=3.5E38\r\n").readReal("S", "K", 1.0f), 1.0f);  // beyond it
}

// Values with blanks at their edges, values that start and end with a quote character, the empty
// string and a single blank must all come back unchanged through writeText, text, fromText and
// readString.
TEST(IniFile, BlanksAtTheEdgesSurviveInQuotes) {
    for (const std::string value : {"  two  words ", "\"quoted\"", "'single'", "plain", "", " "}) {
        IniFile ini;
        ini.writeText("S", "K", value);
        // The default "?" differs from every value, so a key lost on the way would show.
        EXPECT_EQ(IniFile::fromText(ini.text()).readString("S", "K", "?"), value) << ini.text();
    }
    IniFile ini;
    ini.writeText("S", "K", "plain");
    EXPECT_EQ(ini.text(), "[S]\r\nK=plain\r\n");  // quotes only where they are needed
}

// The text mixes CRLF, LF and lone CR line ends. It also has blanks around brackets, names and
// values, a line without '=', a key before any section, the section Project repeated in another
// case, and a section line with no closing bracket.
TEST(IniFile, LookupRulesOfTheProfileFunctions) {
    const IniFile ini = IniFile::fromText(
        "\xEF\xBB\xBF"
        "Orphan=1\r\n"
        "[Project]\r\n"
        "Name =  Two words  \r\n"
        "no key here\r\n"
        "Zone=3\n"
        "zone=4\r"
        "\r\n"
        "  [ pl_0 ]  \r\n"
        "Numb=$A\r\n"
        "[PROJECT]\r\n"
        "Span=45\r\n"
        "[Broken\r\n"
        "Eq=a=b\r\n");
    // Names match whatever their case, and the value loses the blanks around it but keeps the one
    // inside.
    EXPECT_EQ(ini.value("project", "NAME"), "Two words");
    EXPECT_EQ(ini.readInteger("Project", "Zone", 0), 3);                       // first key wins
    EXPECT_EQ(ini.readInteger("PL_0", "numb", 0), 10);
    // Span sits in the second, upper-case [PROJECT], which lookups never reach.
    EXPECT_EQ(ini.readInteger("Project", "Span", -1), -1);                     // only the first section counts
    // Only the first '=' separates key from value, and "[Broken" without its bracket still opens a
    // section.
    EXPECT_EQ(ini.value("Broken", "Eq"), "a=b");
    // Orphan comes before any section header, so it belongs to no section.
    EXPECT_EQ(ini.value("Project", "Orphan"), std::nullopt);
    EXPECT_EQ(ini.readString("Missing", "Name", "dflt"), "dflt");
    // The four are Project, pl_0, PROJECT and Broken: the duplicate still counts as a section,
    // though lookups see only the first.
    EXPECT_EQ(ini.sectionCount(), 4);
}

// readBool reads an integer: 2 gives true and 0 gives false, while text that is no integer gives
// the default. readReal gives the default both for text a double holds but a float cannot (1e40)
// and for a comma decimal.
TEST(IniFile, TypedReadsFallBackOnBadValues) {
    const IniFile ini = IniFile::fromText(
        "[S]\r\nBad=abc\r\nTwo=2\r\nZero=0\r\nHuge=1e40\r\nComma=2,5\r\nEmpty=\r\nHalf=0.5\r\n");
    EXPECT_EQ(ini.readInteger("S", "Bad", 7), 7);
    EXPECT_EQ(ini.readInteger("S", "Empty", 7), 7);
    EXPECT_TRUE(ini.readBool("S", "Two", false));
    EXPECT_FALSE(ini.readBool("S", "Zero", true));
    EXPECT_TRUE(ini.readBool("S", "Bad", true));
    EXPECT_EQ(ini.readReal("S", "Huge", 1.0f), 1.0f);  // beyond single precision
    EXPECT_EQ(ini.readReal("S", "Comma", 1.0f), 1.0f);
    EXPECT_EQ(ini.readReal("S", "Half", 1.0f), 0.5f);
}

// Sections and keys come out in the order of their first write. Rewriting "a"/"KEY" replaces the
// value in place and keeps the first spelling of both names. A key written to A after B exists
// still goes under [A]. CR and LF inside a value each become one blank, so "line1\r\nline2" stays
// on one line as "line1  line2".
TEST(IniFile, WritesInOrderWithCrLf) {
    IniFile ini;
    ini.writeString("A", "Key", "one");
    ini.writeInteger("B", "N", -3);
    ini.writeString("a", "KEY", "two");  // replaces, whatever the case
    ini.writeBool("A", "Flag", true);
    ini.writeString("B", "Text", "line1\r\nline2");
    EXPECT_EQ(ini.text(), "[A]\r\nKey=two\r\nFlag=1\r\n[B]\r\nN=-3\r\nText=line1  line2\r\n");
}

}  // namespace
}  // namespace q04::editor
