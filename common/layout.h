// Interpreter for the record layout notation of the engine's layout file: a parenthesised
// list of items separated by commas, where an item is a quoted text ('...', with '' for a
// quote), Iw (integer of width w), Fw.d (fixed point), or a parenthesised group, each data
// item or group optionally preceded by a repeat count.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace q04 {

class RecordLayout {
public:
    struct Item {
        enum class Kind { Text, Integer, Fixed, Group } kind = Kind::Text;
        int repeat = 1;
        int width = 0;
        int decimals = 0;
        std::string text;
        std::vector<Item> items;  // for a group
    };

    // Groups nest at most this deep; a deeper layout is malformed.
    static constexpr int kMaxDepth = 8;

    // Parses a layout; on a malformed one returns nothing and describes the fault in *error.
    static std::optional<RecordLayout> parse(std::string_view notation, std::string* error = nullptr);

    // Formats values into one record. Output stops at the first data item for which no value
    // is left. Values left over when the layout ends are an error (returns nothing), and so is
    // a record longer than `maxLength` characters: repeated groups cannot make a record grow
    // without bound, and the expansion stops as soon as it passes the limit.
    std::optional<std::string> apply(std::span<const double> values, std::string* error = nullptr,
                                     std::size_t maxLength = 1024) const;

private:
    std::vector<Item> items_;
};

}  // namespace q04
