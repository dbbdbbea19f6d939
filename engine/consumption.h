// NC0429: wire consumption of the pass and the decision whether the number of cross-sections
// in use must be reduced by another pass.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0429(EngineState& s);  // sets JobFlag(7) when another pass is needed

// Metres of new conductor per cross-section in the current design (design.wireUse).
void measureWireUse(EngineState& s);

// Merges the sections inserted by the sectioning step (protection bit 4) back into the
// section that follows each of them; the section indices stay compact (1..SectionCount).
void mergeInsertedSections(EngineState& s);

}  // namespace q04::engine
