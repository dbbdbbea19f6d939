// NC0413 (voltage losses in the phase wires), NC0414 (correction of the phase wires where
// losses exceed the allowed one) and NC0416 (levelling of the runs).
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0413(EngineState& s);  // stops at once when S001 raises JobError(7)
void NC0414(EngineState& s);  // JobError(8) where a branch end cannot be brought within the limit
void NC0416(EngineState& s);

}  // namespace q04::engine
