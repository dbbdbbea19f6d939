// Changes of the network made for protection: raising and restoring neutral wires (NC0424,
// NC0423) and splitting a section where a device's zone ends (NC0426; merge.h merges an
// inserted section back). Positions held by the caller (last, endpos, cur, pos) are passed by
// reference and kept pointing at the same sections when positions shift.
#pragma once

#include "engine/model.h"

namespace q04::engine {

// Restores the neutral wires saved after levelling on positions head..last.
void NC0423(EngineState& s, int head, int last);

// Raises the neutral of the best run on the path from pos to the line head. Returns 1 (nothing
// raised), 2 (raised at or below the device at cur) or 3 (raised above it: cur is then the
// nearest device at or above the raised run).
int NC0424(EngineState& s, int amax, int line, int& last, int& endpos, int& cur, int& pos);

// Splits the section at pos where a fault of `kind` (2 two-phase, otherwise single-phase)
// still gives `requiredA`; returns the length cut off (<= 0: no split). JobError(16) when the
// model is full.
int NC0426(EngineState& s, int& last, int& endpos, int pos, int kind, Real requiredA);

}  // namespace q04::engine
