// NC0415: motor start check (mode 1 inside a pass, with corrections; mode 2 once after the
// last pass, results for the report). The mode is EngineState::design.motorCheckMode.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0415(EngineState& s);

}  // namespace q04::engine
