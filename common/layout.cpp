#include "common/layout.h"

#include <cmath>

#include "common/record.h"

namespace q04 {
namespace {

class Parser {
public:
    explicit Parser(std::string_view s) : s_(s) {}

    // Each nested group raises depth by one, so the recursion is bounded by kMaxDepth. "()" is
    // accepted as an empty list.
    bool parseList(std::vector<RecordLayout::Item>& out, std::string& error, int depth = 1) {
        if (depth > RecordLayout::kMaxDepth)
            return fail("groups nested deeper than " + std::to_string(RecordLayout::kMaxDepth), error);
        skipBlanks();
        if (!eat('(')) return fail("a layout starts with '('", error);
        skipBlanks();
        if (eat(')')) return true;
        while (true) {
            RecordLayout::Item item;
            if (!parseItem(item, error, depth)) return false;
            out.push_back(std::move(item));
            skipBlanks();
            if (eat(',')) continue;
            if (eat(')')) return true;
            return fail("expected ',' or ')'", error);
        }
    }

    bool atEnd() {
        skipBlanks();
        return pos_ >= s_.size();
    }
    size_t pos() const { return pos_; }

private:
    bool parseItem(RecordLayout::Item& item, std::string& error, int depth) {
        skipBlanks();
        int repeat = 0;
        const bool hasRepeat = readNumber(repeat);
        if (hasRepeat && repeat < 1) return fail("a repeat count must be at least 1", error);
        skipBlanks();
        if (pos_ >= s_.size()) return fail("the layout ends inside an item", error);
        const char c = s_[pos_];
        if (c == '\'') {
            if (hasRepeat) return fail("a text cannot be repeated", error);
            ++pos_;
            item.kind = RecordLayout::Item::Kind::Text;
            while (true) {
                if (pos_ >= s_.size()) return fail("unterminated text", error);
                if (s_[pos_] == '\'') {
                    // A doubled quote inside a text stands for one quote: 'it''s' reads as it's.
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                        item.text += '\'';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    return true;
                }
                item.text += s_[pos_++];
            }
        }
        item.repeat = hasRepeat ? repeat : 1;
        if (c == '(') {
            item.kind = RecordLayout::Item::Kind::Group;
            return parseList(item.items, error, depth + 1);
        }
        if (c == 'I' || c == 'i' || c == 'F' || c == 'f') {
            ++pos_;
            if (!readNumber(item.width) || item.width < 1) return fail("a field needs a width", error);
            if (c == 'I' || c == 'i') {
                item.kind = RecordLayout::Item::Kind::Integer;
                return true;
            }
            item.kind = RecordLayout::Item::Kind::Fixed;
            if (!eat('.') || !readNumber(item.decimals)) return fail("an F field needs width.decimals", error);
            // The decimals must leave room in the width: F4.2 passes, while F3.3 is refused.
            if (item.decimals >= item.width) return fail("an F field needs more width than decimals", error);
            return true;
        }
        return fail(std::string("unknown item '") + c + "'", error);
    }

    bool readNumber(int& value) {
        const size_t start = pos_;
        value = 0;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
            value = value * 10 + (s_[pos_] - '0');
            // Numbers are capped at 1000, so a long run of digits cannot overflow the int; a width
            // or repeat of 5000 is read as 1000.
            if (value > 1000) value = 1000;
            ++pos_;
        }
        return pos_ > start;
    }
    bool eat(char c) {
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    void skipBlanks() {
        while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
    }
    // Columns are counted from 1 at the current position.
    bool fail(const std::string& what, std::string& error) {
        error = what + " at column " + std::to_string(pos_ + 1);
        return false;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

// Bounds of one expansion: the record length, and the items visited, so that repeats of
// empty groups or empty texts end as well.
struct Budget {
    size_t maxLength;
    long steps = 1'000'000;
};

// Returns false when the values ran out (output stops there) or the expansion failed.
bool emit(const std::vector<RecordLayout::Item>& items, std::span<const double> values, size_t& next,
          std::string& out, std::string& error, bool& failed, Budget& budget) {
    for (const auto& item : items) {
        for (int r = 0; r < item.repeat; ++r) {
            // The check runs before each repetition is written. A single append can therefore pass
            // maxLength, which is why apply checks the length again. The step count also stops
            // repeats of items that write nothing, such as 1000(1000('')).
            if (out.size() > budget.maxLength || --budget.steps < 0) {
                error = out.size() > budget.maxLength
                            ? "the record is longer than " + std::to_string(budget.maxLength) + " characters"
                            : "the layout repeats without end";
                failed = true;
                return false;
            }
            switch (item.kind) {
                case RecordLayout::Item::Kind::Text:
                    out += item.text;
                    break;
                case RecordLayout::Item::Kind::Group:
                    if (!emit(item.items, values, next, out, error, failed, budget)) return false;
                    break;
                case RecordLayout::Item::Kind::Integer: {
                    // When the values run out, emission stops without setting failed: the record
                    // ends just before this field, and any text after it is not written.
                    if (next >= values.size()) return false;
                    const double v = values[next++];
                    // NaN, infinities and magnitudes from 9e18 up fail this test, so the cast to
                    // int64 only ever sees a value that fits. For example, 2.5 fails as not whole.
                    if (v != std::trunc(v) || !(std::fabs(v) < 9.0e18)) {
                        // next has already been advanced, so it gives the value's 1-based
                        // position.
                        error = "value " + std::to_string(next) + " is not a whole number";
                        failed = true;
                        return false;
                    }
                    out += formatI(static_cast<std::int64_t>(v), item.width);
                    break;
                }
                case RecordLayout::Item::Kind::Fixed:
                    if (next >= values.size()) return false;
                    out += formatF(values[next++], item.width, item.decimals);
                    break;
            }
        }
    }
    return true;
}

}  // namespace

std::optional<RecordLayout> RecordLayout::parse(std::string_view notation, std::string* error) {
    Parser parser(notation);
    RecordLayout layout;
    std::string why;
    if (!parser.parseList(layout.items_, why)) {
        if (error) *error = why;
        return std::nullopt;
    }
    if (!parser.atEnd()) {
        // Only blanks may follow the closing bracket of the outer list.
        if (error) *error = "text after the closing ')' at column " + std::to_string(parser.pos() + 1);
        return std::nullopt;
    }
    return layout;
}

std::optional<std::string> RecordLayout::apply(std::span<const double> values, std::string* error,
                                               std::size_t maxLength) const {
    std::string out;
    std::string why;
    size_t next = 0;
    bool failed = false;
    Budget budget{maxLength};
    emit(items_, values, next, out, why, failed, budget);
    // This check catches the output of the last append, which the check inside emit never sees.
    if (!failed && out.size() > maxLength) {
        failed = true;
        why = "the record is longer than " + std::to_string(maxLength) + " characters";
    }
    // Fewer values than fields is accepted and gives a shorter record, while more values is an
    // error. For example, "(2I3)" with three values reports room for 2 values, 3 given.
    if (!failed && next < values.size()) {
        failed = true;
        why = "the layout has room for " + std::to_string(next) + " values, " + std::to_string(values.size()) +
              " were given";
    }
    if (failed) {
        if (error) *error = why;
        return std::nullopt;
    }
    return out;
}

}  // namespace q04
