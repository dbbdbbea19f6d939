// NC0415: motor start check (mode 1 inside a pass, with corrections; mode 2 once after the
// last pass, results for the report). The mode is EngineState::design.motorCheckMode.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0415(EngineState& s);

// Word 31 of every section with phase wires: the phase-wire resistance from the busbar, ohm,
// from the wires hung now. Mode 1 of NC0415 starts with it; the frame repeats it once the
// levelling and the later steps have changed phase wires, so that the fault currents and the
// motor voltages of the report belong to the wires printed.
void accumulatePhaseR(EngineState& s);

}  // namespace q04::engine
