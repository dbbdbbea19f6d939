#include "common/record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace q04 {

namespace {

// The value with `decimals` places, rounded correctly from the exact binary value; a value
// that lies exactly halfway (12.25 to one place) is rounded away from zero, as a reader of
// the report expects, where printf would round to even.
// Writes |value| with `decimals` places into buf (no sign); returns the length, or 0 when the
// value is too large for the exact path.
int roundedDecimal(double magnitude, int decimals, char* buf) {
    if (decimals < 0 || decimals > 9 || !(magnitude < 1e18)) return 0;
    // Exact: |value| = m x 2^e, so |value| x 10^d = m x 10^d x 2^e, rounded with integers.
    // m and e come straight from the bits of the double (subnormals have no hidden bit).
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
    const int e = (biased != 0 ? biased : 1) - 1075;
    static constexpr std::uint64_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPow10[decimals];
    unsigned __int128 q = 0;
    if (e >= 0) {
        q = scaled << e;  // |value| < 1e18 keeps this within 128 bits
    } else if (-e < 127) {
        const int k = -e;
        q = scaled >> k;
        const unsigned __int128 rest = scaled & ((static_cast<unsigned __int128>(1) << k) - 1);
        if (rest >= (static_cast<unsigned __int128>(1) << (k - 1))) ++q;  // halves away from zero
    }
    char digits[48];
    int n = 0;
    while (q > UINT64_MAX) {  // rare: the 64-bit loop below does the usual values
        digits[n++] = static_cast<char>('0' + static_cast<int>(q % 10));
        q /= 10;
    }
    auto q64 = static_cast<std::uint64_t>(q);
    do {
        digits[n++] = static_cast<char>('0' + static_cast<int>(q64 % 10));
        q64 /= 10;
    } while (q64 != 0);
    while (n <= decimals) digits[n++] = '0';
    int len = 0;
    for (int i = n - 1; i >= 0; --i) {
        buf[len++] = digits[i];
        if (i == decimals && decimals > 0) buf[len++] = '.';
    }
    return len;
}

void stars(std::string& out, int width) { out.append(static_cast<size_t>(width > 0 ? width : 0), '*'); }


// The general forms: any width, any number of places, any magnitude.
void appendIGeneral(std::string& out, std::int64_t value, int width) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    const int len = static_cast<int>(end - buf);
    if (ec != std::errc() || len > width) return stars(out, width);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(width), ' ');  // one growth: blanks, then the digits
    std::memcpy(out.data() + at + (width - len), buf, static_cast<size_t>(len));
}

void appendFGeneral(std::string& out, double value, int width, int decimals) {
    char buf[400];
    int len = roundedDecimal(std::fabs(value), decimals, buf);
    if (len == 0) {
        // Very large values: the library's correctly rounded conversion.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed, decimals);
        if (ec != std::errc()) return stars(out, width);
        len = static_cast<int>(end - buf);
    }
    std::string_view digits(buf, static_cast<size_t>(len));
    // A value that rounds to zero is written without a minus sign.
    const bool negative = value < 0 && digits.find_first_not_of("0.") != std::string_view::npos;
    // Where only that makes it fit, the leading zero of a value below 1 is dropped.
    if (len + (negative ? 1 : 0) > width && digits.size() > 1 && digits[0] == '0' && digits[1] == '.')
        digits.remove_prefix(1);
    const int total = static_cast<int>(digits.size()) + (negative ? 1 : 0);
    if (total > width) return stars(out, width);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(width), ' ');
    char* field = out.data() + at + (width - total);
    if (negative) *field++ = '-';
    std::memcpy(field, digits.data(), digits.size());
}

// The fields of the reports are narrow and their values moderate: those are built in a
// buffer of blanks on the stack, right to left, and appended in one piece.
constexpr int kFastWidth = 64;

// |value| x 10^decimals rounded (halves away from zero) from the exact binary value, as
// roundedDecimal does, for 0 <= decimals <= 9 and |value| < 2^52; false when the result
// would not fit 64 bits or the value is outside that range.
bool roundedScaled(double magnitude, int decimals, std::uint64_t& q) {
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased >= 1075) return false;  // 2^52 and above, infinities and NaN
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (biased != 0 ? std::uint64_t{1} << 52 : 0);
    const int k = 1075 - (biased != 0 ? biased : 1);  // |value| = m / 2^k, k >= 1
    static constexpr std::uint64_t kPow10[10] = {1,      10,      100,      1000,      10000,
                                                 100000, 1000000, 10000000, 100000000, 1000000000};
    if (decimals <= 3) {
        const std::uint64_t scaled = m * kPow10[decimals];  // below 2^53 x 1000 < 2^63
        if (k >= 64) {
            q = 0;  // scaled < 2^63 <= half of 2^k
            return true;
        }
        q = scaled >> k;
        if ((scaled & ((std::uint64_t{1} << k) - 1)) >= (std::uint64_t{1} << (k - 1))) ++q;
        return true;
    }
    const unsigned __int128 scaled = static_cast<unsigned __int128>(m) * kPow10[decimals];  // below 2^83
    if (k >= 84) {
        q = 0;
        return true;
    }
    unsigned __int128 r = scaled >> k;
    if ((scaled & ((static_cast<unsigned __int128>(1) << k) - 1)) >= (static_cast<unsigned __int128>(1) << (k - 1))) ++r;
    if (r > UINT64_MAX) return false;
    q = static_cast<std::uint64_t>(r);
    return true;
}

}  // namespace

namespace {

constexpr std::uint64_t kPow10u[20] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

int digitCount(std::uint64_t u) {
    int n = 1;
    while (n < 20 && u >= kPow10u[n]) ++n;
    return n;
}

// "00" to "99": two digits per division.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the `count` lowest decimal digits of u backwards, ending just before `at`; returns
// the new start.
inline __attribute__((always_inline)) char* digitsBackwards(char* at, std::uint64_t u, int count) {
    for (; count >= 2; count -= 2) {
        const auto pair = static_cast<size_t>(u % 100) * 2;
        u /= 100;
        at -= 2;
        at[0] = kDigitPairs[pair];
        at[1] = kDigitPairs[pair + 1];
    }
    if (count == 1) *--at = static_cast<char>('0' + u % 10);
    return at;
}

// Blanks in front of the value: a few bytes, written in place (the loop is kept as a loop,
// see CMakeLists.txt: a call to memset costs more here).
void blanksUpTo(char* field, char* at) {
    while (at > field) *--at = ' ';
}

}  // namespace

void putI(char* field, std::int64_t value, int width) {
    const bool negative = value < 0;
    const std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const int digits = digitCount(u);
    if (digits + (negative ? 1 : 0) > width) {
        std::memset(field, '*', static_cast<size_t>(width));
        return;
    }
    char* at = digitsBackwards(field + width, u, digits);
    if (negative) *--at = '-';
    blanksUpTo(field, at);
}

void putF(char* field, double value, int width, int decimals) {
    std::uint64_t q = 0;
    if (!std::isfinite(value) || decimals < 0 || decimals > 9 || !roundedScaled(std::fabs(value), decimals, q)) {
        std::string general;
        if (std::isfinite(value)) appendFGeneral(general, value, width, decimals);
        else stars(general, width);
        std::memcpy(field, general.data(), static_cast<size_t>(width));
        return;
    }
    // A value that rounds to zero is written without a minus sign.
    const bool negative = value < 0 && q != 0;
    // The digits: the whole part (at least one digit) and the places.
    int digits = std::max(digitCount(q), decimals + 1);
    int length = digits + (decimals > 0 ? 1 : 0) + (negative ? 1 : 0);
    // Where only that makes it fit, the leading zero of a value below 1 is dropped.
    if (length > width && decimals > 0 && q < kPow10u[decimals]) {
        --digits;
        --length;
    }
    if (length > width) {
        std::memset(field, '*', static_cast<size_t>(width));
        return;
    }
    char* at = field + width;
    if (decimals > 0) {
        at = digitsBackwards(at, q % kPow10u[decimals], decimals);
        *--at = '.';
    }
    at = digitsBackwards(at, q / kPow10u[decimals], digits - decimals);  // none in ".500"
    if (negative) *--at = '-';
    blanksUpTo(field, at);
}

void appendI(std::string& out, std::int64_t value, int width) {
    if (width <= 0) return;
    if (width > kFastWidth) return appendIGeneral(out, value, width);
    char field[kFastWidth];
    putI(field, value, width);
    out.append(field, static_cast<size_t>(width));
}

void appendF(std::string& out, double value, int width, int decimals) {
    if (width <= 0) return;
    if (width > kFastWidth) {
        if (!std::isfinite(value)) return stars(out, width);
        return appendFGeneral(out, value, width, decimals);
    }
    char field[kFastWidth];
    putF(field, value, width, decimals);
    out.append(field, static_cast<size_t>(width));
}

std::string formatI(std::int64_t value, int width) {
    std::string s;
    appendI(s, value, width);
    return s;
}

std::string formatF(double value, int width, int decimals) {
    std::string s;
    appendF(s, value, width, decimals);
    return s;
}

Record& Record::padded(std::string_view bytes, int width) {
    const size_t w = static_cast<size_t>(width > 0 ? width : 0);
    if (bytes.size() >= w) return text(bytes.substr(0, w));
    text(bytes);
    return blanks(static_cast<int>(w - bytes.size()));
}

Record& Record::plusInFront(size_t fieldStart) {
    char* const data = heap_.empty() ? inline_ : heap_.data();
    size_t value = fieldStart;
    while (value < size_ && data[value] == ' ') ++value;
    if (value < size_ && value > fieldStart) data[value - 1] = '+';
    return *this;
}

char* Record::growOnHeap(size_t n) {
    if (heap_.empty()) heap_.assign(inline_, size_);
    heap_.resize(size_ + n);
    char* at = heap_.data() + size_;
    size_ += n;
    return at;
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    failed_ = file_ == nullptr;
    if (file_) pending_.reserve(kFlushAt + kTypicalMaxRecord);
    return file_ != nullptr;
}

void RecordFile::flush() {
    if (!file_ || pending_.empty()) return;
    if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) failed_ = true;
    pending_.clear();
}

void RecordFile::close() {
    if (file_) {
        flush();
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
    }
    pending_.clear();
}

void RecordFile::write(std::string_view record) {
    if (!file_) return;
    pending_.append(record);
    pending_.append("\r\n", 2);
    if (pending_.size() >= kFlushAt) flush();
}

void RecordFile::writeList(std::string_view text) {
    if (!file_) return;
    pending_.push_back(' ');
    write(text);
}

}  // namespace q04
