// NC0411 (cross-sections allowed in this pass), NC0412 / NC0412C (phase count and phase
// wire of every section; the two differ only in the phase-count rule).
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0411(EngineState& s);
void NC0412(EngineState& s);   // every loaded section three-phase
void NC0412C(EngineState& s);  // one or two phases towards the ends of lines

// The first half of NC0412 / NC0412C alone: the phase count of every section before the
// wires are chosen (the wire search may still raise it up to the parent's count).
void assignPhaseCounts(EngineState& s, bool reducedTowardsEnds);

}  // namespace q04::engine
