// The layout interpreter: the first line is a layout, the rest gives the values (each byte a
// value, every fourth a fraction).
#include <string_view>
#include <vector>

#include "common/layout.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = q04::fuzz::asText(data, size);
    const size_t end = text.find('\n');
    const std::string_view notation = text.substr(0, end);
    std::vector<double> values;
    if (end != std::string_view::npos) {
        for (size_t i = end + 1; i < text.size() && values.size() < 64; ++i) {
            const auto byte = static_cast<signed char>(text[i]);
            values.push_back(values.size() % 4 == 3 ? byte / 8.0 : static_cast<double>(byte));
        }
    }
    if (const auto layout = q04::RecordLayout::parse(notation)) {
        std::string error;
        const auto record = layout->apply(values, &error, 132);
        if (record && record->size() > 132) __builtin_trap();  // the bound holds
    }
    return 0;
}
