// NC0400: the run dialogue, answered from the answers file inputg.DAT.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/model.h"

namespace q04::engine {

// Asks the six questions, fills the run options and opens the job file. Ends the run
// (FatalStop) when the answers file is exhausted or the job file cannot be opened.
void NC0400(EngineState& s);

// One job-list line: 16 integer fields of 8 columns. Nothing when it does not convert.
std::optional<std::array<std::int32_t, 16>> parseJobList(std::string_view line);

}  // namespace q04::engine
