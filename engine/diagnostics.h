// NC0430: one message per diagnostic flag of the job, in flag order.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0430(EngineState& s);

// The 8-character name of a transformer standard (1 or 2) as the messages and report show it.
std::string standardName(int standard);

// The power of the job's transformer, kVA; 0 while none is chosen.
int transformerPowerKva(const EngineState& s);

// True when the flags of the job allow the result report.
bool reportAllowed(const RunState& run);

}  // namespace q04::engine
