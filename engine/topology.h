// The network model: NC0407 lays out the section tree, NC0408 sums the loads up the tree.
#pragma once

#include "engine/model.h"

namespace q04::engine {

// Checks the topology and builds the depth-first order, the parent positions, the change
// marks and the existing-wire runs. Sets JobError(1) (closed or broken network) or
// JobError(2) (existing wires inconsistent).
void NC0407(EngineState& s);

// Where the existing wires break the network model's rule: wires that differ from those of
// the run's other sections, or a phase count larger than upstream. The first section, in
// depth-first order, at which NC0407 finds it; section 0 when the wires keep the rule. Needs the
// depth-first order and the change marks NC0407 lays out.
struct ExistingWireFault {
    enum class Kind { Differs, MorePhases };
    int section = 0;  // index k of the section, 0 for none
    int parent = 0;   // the section feeding it
    Kind kind = Kind::Differs;
    int phases = 0, upstreamPhases = 0;  // MorePhases: its phase count and the one upstream
};
ExistingWireFault findExistingWireFault(Network& net);

// Sums the load components from the leaves to the busbar and turns them into apparent
// powers and power factors per season-period; fills SectionMaxLoad and the distances.
void NC0408(EngineState& s);

}  // namespace q04::engine
