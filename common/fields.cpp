#include "common/fields.h"

#include <charconv>

namespace q04 {

std::string_view FieldCursor::next() {
    if (pos_ >= line_.size()) return {};
    const size_t start = pos_;
    const size_t limit = std::min(line_.size(), start + static_cast<size_t>(width_));
    for (size_t i = start; i < limit; ++i) {
        if (line_[i] == ',') {
            pos_ = i + 1;
            return line_.substr(start, i - start);
        }
    }
    pos_ = limit;
    return line_.substr(start, limit - start);
}

namespace {

std::string withoutBlanks(std::string_view field) {
    std::string s;
    s.reserve(field.size());
    for (const char c : field)
        if (c != ' ') s += c;
    return s;
}

}  // namespace

std::optional<std::int64_t> parseIntField(std::string_view field, std::int64_t min, std::int64_t max) {
    // Blanks are ignored wherever they stand.
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < field.size() && field[i] == ' ') ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    skipBlanks();
    if (i == field.size()) return (0 >= min && 0 <= max) ? std::optional<std::int64_t>(0) : std::nullopt;
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > (std::int64_t{1} << 40)) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<float> parseRealField(std::string_view field) {
    std::string s = withoutBlanks(field);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (i == s.size()) return 0.0f;
    // Validate the form: digits [. digits] [E|D [sign] digits], at least one mantissa digit.
    size_t digits = 0;
    size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (j < s.size() && (s[j] == 'E' || s[j] == 'e' || s[j] == 'D' || s[j] == 'd')) {
        s[j] = 'e';
        ++j;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (j != s.size()) return std::nullopt;
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), value);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

bool plusBeforeValue(std::string_view line, int k) {
    size_t start = 0;
    for (int n = 1; n < k; ++n) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) return false;
        start = comma + 1;
    }
    const size_t end = line.find(',', start);
    const std::string_view value = line.substr(start, end == std::string_view::npos ? line.npos : end - start);
    return value.find('+') != std::string_view::npos;
}

bool readIntFields(std::string_view line, int width, int count, std::int64_t min, std::int64_t max,
                   std::vector<std::int64_t>& out) {
    out.clear();
    FieldCursor cursor(line, width);
    for (int n = 0; n < count; ++n) {
        const auto v = parseIntField(cursor.next(), min, max);
        if (!v) return false;
        out.push_back(*v);
    }
    return true;
}

std::vector<std::string_view> splitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string_view piece = text.substr(start, comma == text.npos ? text.npos : comma - start);
        while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
        while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
        parts.push_back(piece);
        if (comma == text.npos) break;
        start = comma + 1;
    }
    return parts;
}

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace q04
