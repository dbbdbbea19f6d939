// NC0429: wire consumption of the pass and the decision whether the number of cross-sections
// in use must be reduced by another pass.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0429(EngineState& s);  // sets JobFlag(7) when another pass is needed

// Metres of new conductor per cross-section in the current design (design.wireUse), counting
// only the cross-sections still allowed in this pass: the reduction decides on them.
void measureWireUse(EngineState& s);

// Metres of every new conductor hung, per cross-section, whatever the pass allows: a wire
// forced onto a cross-section excluded in the last pass (the 35 mm2 rules) is hung all the
// same and belongs in the report's consumption list.
Arr1<Real, kMaxSizes> hungWireUse(const EngineState& s);

}  // namespace q04::engine
