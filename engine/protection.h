// NC0420 (currents for the protection: load, setting and neutral currents, current-length
// moment, loop resistance, short-circuit currents) and NC0421 (devices at the line heads, by
// typical scheme or by current).
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0420(EngineState& s);
void NC0421(EngineState& s);  // JobError(10) when no line-start row may be chosen by current

// Word 30 of a record: the device at the section's start, protection row and release row.
struct Device {
    int row = 0;      // row of the protection directory's priority table
    int release = 0;  // row of directory 1 table 14
};
inline Device deviceOf(const WorkRecord& r) {
    const auto v = static_cast<std::uint32_t>(r.integer(word::kDevice));
    return {static_cast<int>(v & 0xFFFF), static_cast<int>(v >> 16)};
}
inline void setDevice(WorkRecord& r, Device d) {
    r.setInteger(word::kDevice, static_cast<std::int32_t>(static_cast<std::uint32_t>(d.row) |
                                                          (static_cast<std::uint32_t>(d.release) << 16)));
}

}  // namespace q04::engine
