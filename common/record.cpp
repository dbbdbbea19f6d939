#include "common/record.h"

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

}  // namespace

void appendI(std::string& out, std::int64_t value, int width) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    const int len = static_cast<int>(end - buf);
    if (ec != std::errc() || len > width) return stars(out, width);
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(width), ' ');  // one growth: blanks, then the digits
    std::memcpy(out.data() + at + (width - len), buf, static_cast<size_t>(len));
}

void appendF(std::string& out, double value, int width, int decimals) {
    if (!std::isfinite(value)) return stars(out, width);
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
    if (bytes.size() >= w) {
        buf_.append(bytes.substr(0, w));
    } else {
        buf_.append(bytes);
        buf_.append(w - bytes.size(), ' ');
    }
    return *this;
}

RecordFile::~RecordFile() { close(); }

bool RecordFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    failed_ = file_ == nullptr;
    return file_ != nullptr;
}

void RecordFile::close() {
    if (file_) {
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
    }
}

void RecordFile::write(std::string_view record) {
    if (!file_) return;
    if (std::fwrite(record.data(), 1, record.size(), file_) != record.size() || std::fputs("\r\n", file_) < 0)
        failed_ = true;
}

void RecordFile::writeList(std::string_view text) {
    std::string r(" ");
    r += text;
    write(r);
}

}  // namespace q04
