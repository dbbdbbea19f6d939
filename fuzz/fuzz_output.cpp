// The reading of the engine's output (diagnostics, report, stops): the first two lines are
// the object-name lines of the job, the rest the output.
#include "editor/qxcalc.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace q04::editor;
    const std::string_view text = q04::fuzz::asText(data, size);
    auto line = [](std::string_view& rest) {
        const size_t end = rest.find('\n');
        std::string_view first = rest.substr(0, end);
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return std::string(first);
    };
    std::string_view rest = text;
    TCalcResult result;
    result.NameLines.first = line(rest);
    result.NameLines.second = line(rest);
    result.Output = std::string(rest);
    FindDiagnostics(result);
    // What the engine writes after the echo is the only place a report can be found.
    if (result.ReportWritten && result.Output.find("\xD1\xC5\xC7\xCE\xCD\xCD\xDB\xC5") == std::string::npos)
        __builtin_trap();
    return 0;
}
