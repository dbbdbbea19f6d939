// The network model: NC0407 lays out the section tree, NC0408 sums the loads up the tree.
#pragma once

#include "engine/model.h"

namespace q04::engine {

// Checks the topology and builds the depth-first order, the parent positions, the change
// marks and the existing-wire runs. Sets JobError(1) (closed or broken network) or
// JobError(2) (existing wires inconsistent).
void NC0407(EngineState& s);

// Sums the load components from the leaves to the busbar and turns them into apparent
// powers and power factors per season-period; fills SectionMaxLoad and the distances.
void NC0408(EngineState& s);

}  // namespace q04::engine
