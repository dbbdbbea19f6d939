// Reading of table lines: values in comma-ended fields of a fixed maximum width.
//
// A field is the next `width` characters of the line, or fewer when a comma comes first
// (the comma ends the field and is consumed). When all `width` characters are used the
// next field starts right after them, so a comma found there yields an empty field.
// Blanks inside a field are ignored, an empty field reads 0 and fields past the end of
// the line read 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q04 {

class FieldCursor {
public:
    FieldCursor(std::string_view line, int width) : line_(line), width_(width) {}

    // The raw text of the next field (without its comma); empty past the end of the line.
    std::string_view next() {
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
    bool atEnd() const { return pos_ >= line_.size(); }
    size_t position() const { return pos_; }

private:
    std::string_view line_;
    int width_;
    size_t pos_ = 0;
};

// Integer field: optional sign and digits, blanks ignored; empty reads 0. The value must
// fit [min, max] (the storage type); otherwise, like any malformed text, nothing is returned.
std::optional<std::int64_t> parseIntField(std::string_view field, std::int64_t min, std::int64_t max);
inline std::optional<std::int16_t> parseInt16Field(std::string_view field) {
    auto v = parseIntField(field, INT16_MIN, INT16_MAX);
    if (!v) return std::nullopt;
    return static_cast<std::int16_t>(*v);
}

// Real field in fixed-point (or exponent) form, blanks ignored, empty reads 0, rounded
// correctly to single precision. A value without a decimal point is a whole number.
std::optional<float> parseRealField(std::string_view field);

// True when a "+" stands between the two commas that enclose value k (k from 1; value 1
// starts at the beginning of the line, the last value may end at the end of the line).
bool plusBeforeValue(std::string_view line, int k);

// Reads `count` integer fields of the given width; returns false on the first field that
// does not convert or does not fit [min, max].
bool readIntFields(std::string_view line, int width, int count, std::int64_t min, std::int64_t max,
                   std::vector<std::int64_t>& out);

// Splits a line at commas into trimmed pieces (for directories whose values are located by
// their commas rather than by fixed widths).
std::vector<std::string_view> splitAtCommas(std::string_view text);

// Removes trailing blanks, tabs, CR and LF.
std::string_view trimRight(std::string_view text);

}  // namespace q04
