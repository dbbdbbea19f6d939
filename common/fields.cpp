/*
 * Turns the raw text of table-line fields into numbers and finds values by their commas.
 * readIntFields walks a line with a FieldCursor and passes each field to parseIntField, stopping
 * at the first failure. parseRealField reads a single real field. plusBeforeValue and
 * splitAtCommas count commas instead of widths. splitAtCommas and trimRight return views into
 * their argument, so that text must outlive the result.
 */
#include "common/fields.h"

#include <charconv>

namespace q04 {

// Nine digits cannot overflow the 64-bit value, so a field of bare digits is range-checked at
// once. Any other character drops to the general path, which starts again from the first
// character; a byte below '0' wraps around in the unsigned subtraction and so also exceeds 9.
std::optional<std::int64_t> parseIntField(std::string_view field, std::int64_t min, std::int64_t max) {
    // Most fields are a few bare digits.
    if (!field.empty() && field.size() <= 9) {
        std::int64_t value = 0;
        size_t i = 0;
        for (; i < field.size(); ++i) {
            const auto d = static_cast<unsigned>(static_cast<unsigned char>(field[i]) - '0');
            if (d > 9) break;
            value = value * 10 + d;
        }
        if (i == field.size()) return value >= min && value <= max ? std::optional<std::int64_t>(value) : std::nullopt;
    }
    // Blanks are ignored wherever they stand.
    size_t i = 0;
    auto skipBlanks = [&] {
        while (i < field.size() && field[i] == ' ') ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
    skipBlanks();
    // Empty, blank-only or sign-only text reads 0, and only when 0 lies in [min, max]; "+" with
    // the 16-bit range gives 0.
    if (i == field.size()) return (0 >= min && 0 <= max) ? std::optional<std::int64_t>(0) : std::nullopt;
    std::int64_t value = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c == ' ') continue;
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Capping the magnitude at 2^40 keeps the accumulation from overflowing, so a twenty-digit
        // field is refused whatever min and max allow.
        if (value > (std::int64_t{1} << 40)) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::optional<float> parseRealField(std::string_view field) {
    // The field without its blanks; fields are short, so on the stack.
    char small[64];
    std::string large;
    char* const text = field.size() <= sizeof small ? small : (large.resize(field.size()), large.data());
    size_t n = 0;
    for (const char c : field)
        if (c != ' ') text[n++] = c;
    const std::string_view t(text, n);
    size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // A field of blanks and at most a sign reads 0, so "-" gives positive zero.
    if (i == t.size()) return 0.0f;
    // Validate the form: digits [. digits] [E|D [sign] digits], at least one mantissa digit.
    size_t digits = 0;
    size_t j = i;
    while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++digits;
    if (j < t.size() && t[j] == '.') {
        ++j;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (j < t.size() && (t[j] == 'E' || t[j] == 'e' || t[j] == 'D' || t[j] == 'd')) {
        // from_chars accepts only e or E as the exponent mark, so a D is rewritten in the
        // blank-free copy: "2d-1" becomes "2e-1" and reads 0.2.
        text[j] = 'e';
        ++j;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        size_t expDigits = 0;
        while (j < t.size() && t[j] >= '0' && t[j] <= '9') ++j, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (j != t.size()) return std::nullopt;
    // from_chars refuses a leading '+', so it is stepped over; t is not empty here because a
    // mantissa digit was found. A value outside the float range makes from_chars report an error,
    // and nothing is returned.
    const char* first = text + (t[0] == '+' ? 1 : 0);
    float value = 0.0f;
    const auto [ptr, ec] = std::from_chars(first, text + n, value);
    if (ec != std::errc() || ptr != text + n) return std::nullopt;
    return value;
}

bool plusBeforeValue(std::string_view line, int k) {
    // One pass: count the commas up to value k, then look for "+" until the next comma.
    if (line.find('+') == std::string_view::npos) return false;  // the usual line: no sign at all
    if (k < 1) k = 1;
    int value = 1;
    for (const char c : line) {
        if (c == ',') {
            // The comma that closes value k ends the search. In "1,1,1,+100" the third comma makes
            // value 4 current, and its '+' is found.
            if (value == k) return false;
            ++value;
        } else if (c == '+' && value == k) {
            return true;
        }
    }
    return false;
}

bool readIntFields(std::string_view line, int width, int count, std::int64_t min, std::int64_t max,
                   std::vector<std::int64_t>& out) {
    out.clear();
    FieldCursor cursor(line, width);
    for (int n = 0; n < count; ++n) {
        // Fields past the end of the line are empty and read 0 when 0 is in range. After a
        // failure, out keeps only the fields read before it.
        const auto v = parseIntField(cursor.next(), min, max);
        if (!v) return false;
        out.push_back(*v);
    }
    return true;
}

std::vector<std::string_view> splitAtCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // The result always has at least one piece: empty text gives one empty piece, and a trailing
    // comma gives an empty last piece.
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
