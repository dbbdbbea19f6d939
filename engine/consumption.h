// NC0429: wire consumption of the pass and the decision whether the number of cross-sections
// in use must be reduced by another pass.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0429(EngineState& s);  // sets JobFlag(7) when another pass is needed

// Metres of new conductor per cross-section in the current design (design.wireUse).
void measureWireUse(EngineState& s);

}  // namespace q04::engine
