/*
 * Checks the fast record formatters against slower reference ones over many values, widths and
 * places. It then checks Record against the string forms and fixed expectations, and RecordFile's
 * bytes, truncation, buffering and failure reporting. The reference formatters build fields in
 * plain strings, rounding exactly from the binary value below 1e18 and using std::to_chars beyond
 * it.
 */
#include "common/record.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string_view>

#include "common/textfile.h"

namespace q04 {
namespace {

// The straightforward formatter the fast one replaced, kept as the reference: the fast one
// must print the same bytes for every value.
std::string referenceI(std::int64_t value, int width) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    const int len = static_cast<int>(end - buf);
    if (ec != std::errc() || len > width) return std::string(static_cast<size_t>(width > 0 ? width : 0), '*');
    return std::string(static_cast<size_t>(width - len), ' ') + std::string(buf, static_cast<size_t>(len));
}

std::string referenceF(double value, int width, int decimals) {
    const std::string stars(static_cast<size_t>(width > 0 ? width : 0), '*');
    if (!std::isfinite(value)) return stars;
    const double magnitude = std::fabs(value);
    std::string digits;
    if (decimals >= 0 && decimals <= 9 && magnitude < 1e18) {
        const auto bits = std::bit_cast<std::uint64_t>(magnitude);
        const int biased = static_cast<int>(bits >> 52) & 0x7FF;
        const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
        const int e = (biased != 0 ? biased : 1) - 1075;
        unsigned __int128 scaled = m;
        for (int i = 0; i < decimals; ++i) scaled *= 10;
        unsigned __int128 q = 0;
        if (e >= 0) {
            q = scaled << e;
        } else if (-e < 127) {
            const int k = -e;
            q = scaled >> k;
            // A remainder of at least half of 2^k rounds up, so exact halves go away from zero;
            // the sign is added afterwards.
            if ((scaled & ((static_cast<unsigned __int128>(1) << k) - 1)) >= (static_cast<unsigned __int128>(1) << (k - 1))) ++q;
        }
        do {
            digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(q % 10)));
            q /= 10;
        } while (q != 0);
        while (static_cast<int>(digits.size()) <= decimals) digits.insert(digits.begin(), '0');
        if (decimals > 0) digits.insert(digits.end() - decimals, '.');
    } else {
        char buf[400];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::fixed, decimals);
        if (ec != std::errc()) return stars;
        digits.assign(buf, end);
    }
    const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string::npos;
    // 0.5 at F4.3 is "0.500", one character too wide, so it becomes ".500".
    if (static_cast<int>(digits.size()) + (negative ? 1 : 0) > width && digits.size() > 1 && digits[0] == '0' &&
        digits[1] == '.')
        digits.erase(0, 1);
    const int total = static_cast<int>(digits.size()) + (negative ? 1 : 0);
    if (total > width) return stars;
    return std::string(static_cast<size_t>(width - total), ' ') + (negative ? "-" : "") + digits;
}

TEST(RecordFormat, FastFormattingPrintsWhatTheReferencePrints) {
    std::mt19937_64 rng(20261213);
    std::vector<double> values = {0.0, -0.0, 0.5, -0.5, 0.05, 0.005, 0.0005, 1.5, 2.5, -2.5, 12.25, -12.25,
                                  0.125, 0.375, 99.95, 999.5, 9.9996, 1e-300, 5e-324, -5e-324, 4503599627370495.5,
                                  4503599627370496.0, 9007199254740993.0, 1e17, -1e17, 1e18, 1e19, 1e300,
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(), 0.1f, 0.7f, 2.675, 1.0005};
    // Exact halves at every place, both signs; the engine's single-precision values; values
    // of every magnitude.
    for (int d = 0; d <= 9; ++d)
        for (int k = 0; k < 40; ++k) {
            const double half = (static_cast<double>(rng() % 200001) + 0.5) / std::pow(10.0, d);
            values.push_back(half);
            values.push_back(-half);
        }
    for (int k = 0; k < 1000; ++k) {
        // Random bit patterns read as float also give single-precision subnormals, infinities and
        // NaN.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
        values.push_back(f);
        const double scale = std::pow(10.0, static_cast<int>(rng() % 24) - 8);
        // The scale runs from 10^-8 to 10^15, so magnitudes reach 1e18, where the exact path gives
        // way to std::to_chars.
        values.push_back((static_cast<double>(rng() % 2000001) - 1000000.0) / 1000.0 * scale);
    }
    int compared = 0;
    // Width 64 still uses the stack field while 70 takes the general path; 10 places lie outside
    // the exact range.
    for (const double v : values)
        for (const int width : {0, 1, 3, 5, 6, 7, 8, 12, 64, 70})
            for (const int decimals : {-1, 0, 1, 2, 3, 4, 9, 10}) {
                if (decimals < 0 && std::isfinite(v)) continue;  // the library decides those
                ASSERT_EQ(formatF(v, width, decimals), referenceF(v, width, decimals))
                    << std::hexfloat << v << " F" << width << "." << decimals;
                ++compared;
            }
    // INT64_MIN needs 20 characters (19 digits and a sign), which widths 19, 20 and 21 straddle.
    std::vector<std::int64_t> ints = {0, -1, 1, 9, 10, -9, -10, 99, 100, -100, 32767, -32768,
                                      INT64_MAX, INT64_MIN, INT64_MIN + 1, 999999999, 1000000000};
    // A random right shift spreads values over every magnitude, and the arithmetic shift keeps
    // negatives negative.
    for (int k = 0; k < 5000; ++k) ints.push_back(static_cast<std::int64_t>(rng()) >> (rng() % 64));
    for (const auto v : ints)
        for (const int width : {0, 1, 2, 3, 4, 5, 8, 19, 20, 21, 64, 80}) {
            ASSERT_EQ(formatI(v, width), referenceI(v, width)) << v << " I" << width;
            ++compared;
        }
    EXPECT_GT(compared, 150000);
}

TEST(RecordFormat, RecordFieldsMatchTheStringFormsAndGrowPastTheStackBuffer) {
    Record r;
    std::string expected;
    // Each group adds 15 bytes (4 + 7 + 2 + 2), so the 256-byte inline buffer overflows on the
    // 18th group.
    for (int k = 0; k < 60; ++k) {  // about 600 bytes: the record moves to the heap on the way
        r.i(k * 37 - 900, 4).f(k * 0.37 - 9.0, 7, 2).text(" :").blanks(2);
        expected += formatI(k * 37 - 900, 4) + formatF(k * 0.37 - 9.0, 7, 2) + " :  ";
        ASSERT_EQ(r.str(), expected) << "after " << k + 1 << " groups";
    }
    const size_t field = r.size();
    // r.size() is read after the preceding call has grown the record, because C++17 sequences the
    // object expression before the arguments; 12.5 at F8.2 is "   12.50", whose blank before the 1
    // becomes "+".
    r.f(12.5, 8, 2).plusInFront(field).i(123456, 6).plusInFront(r.size() - 6).blanks(3).plusInFront(r.size() - 3);
    EXPECT_EQ(r.str().substr(field), "  +12.50123456   ");  // a full field or blanks keep no sign
}

TEST(RecordFormat, IntegerFields) {
    EXPECT_EQ(formatI(42, 5), "   42");
    EXPECT_EQ(formatI(-42, 3), "-42");
    EXPECT_EQ(formatI(1000, 3), "***");
    // -100 needs four characters with its sign, so it overflows three just as 1000 does.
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
    // 9.9996 carries into a new whole digit, 99.96 fills F5.1 exactly as "100.0", and -0.004
    // rounds to zero and loses its sign.
    for (const auto& c : cases)
        EXPECT_EQ(formatF(c.value, c.width, c.decimals), c.expected) << c.value << " F" << c.width << "." << c.decimals;
}

TEST(RecordFile, RecordsEndWithCrLfAndOpeningTruncates) {
    const std::string path = ::testing::TempDir() + "/record_test.out";
    // The file starts with 100 bytes, more than the expected output, so anything left over would
    // show that open did not truncate.
    ASSERT_TRUE(writeFileBytes(path, std::string(100, 'x')));
    {
        RecordFile out;
        ASSERT_TRUE(out.open(path));
        // The fields are "A", "  7", "  1.5" and "AB" padded to four; leaving the block runs the
        // destructor, which flushes and closes.
        out.write(Record().text("A").i(7, 3).f(1.5, 5, 1).padded("AB", 4));
        out.writeList("NC0412");
    }
    EXPECT_EQ(readFileBytes(path), std::string("A  7  1.5AB  \r\n NC0412\r\n"));
}

TEST(RecordFile, ManyRecordsArriveWholeAndInOrder) {
    const std::string path = ::testing::TempDir() + "/record_test_many.out";
    std::string expected;
    {
        RecordFile out;
        ASSERT_TRUE(out.open(path));
        for (int k = 0; k < 20000; ++k) {  // several times the file's collection buffer
            // With the line end a record averages 6 + 48 + 2 = 56 bytes, about 1.1 MB in all, so
            // the 64 KiB buffer is flushed some seventeen times.
            const Record r = Record().i(k, 6).text(std::string(static_cast<size_t>(k % 97), 'x'));
            out.write(r);
            expected += std::string(r.str()) + "\r\n";
        }
        // failed() is read after an explicit close because the last piece is written only then.
        out.close();
        EXPECT_FALSE(out.failed());
    }
    EXPECT_EQ(readFileBytes(path), expected);
}

TEST(RecordFile, AFullDeviceIsReported) {
    RecordFile out;
    if (!out.open("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // The 80 bytes stay below the flush threshold, so the failure shows only when close writes
    // them or fclose reports it.
    for (int k = 0; k < 10; ++k) out.write("record");
    out.close();
    EXPECT_TRUE(out.failed());
}

}  // namespace
}  // namespace q04
