// NC0422: checks of the line-start devices and placing of sectioning devices; NC0425: a
// smaller line-start device from the typical scheme; NC0427: the table of selected
// protections.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0422(EngineState& s);  // JobError(11..17); stops at once on JobError(16)

// Returns 1 (no smaller device) or 2 (the line head got a smaller one; the line's sectioning
// devices are removed and its inserted sections merged back; `last` follows).
int NC0425(EngineState& s, int head, int& last);

// Writes the table of selected protections when the job asks for it or a line-start device
// has a defect. Reads no answer; the devices stay as they are.
void NC0427(EngineState& s);

}  // namespace q04::engine
