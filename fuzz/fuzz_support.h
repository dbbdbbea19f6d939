// Shared by the fuzzing harnesses: one scratch work directory per process holding the shipped
// engine files, into which a harness writes the file it mutates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace q04::fuzz {

// The directory (ending in "/"), made and filled on first use, removed at exit.
const std::string& workDir();
// Writes `bytes` as the file `name` of the work directory.
void writeWorkFile(const std::string& name, std::string_view bytes);
// Restores the shipped file `name` in the work directory.
void restoreShipped(const std::string& name);
// The shipped file `name`.
const std::string& shipped(const std::string& name);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace q04::fuzz
