// NC0417 (neutral wires), NC0418 (their share of the street-lighting loss, corrected),
// NC0419 (levelling, the neutral share into word 27, the copy kept for the protection steps).
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0417(EngineState& s);  // JobError(7) when a lighting-only section finds no mark of 35 mm2 or more
void NC0418(EngineState& s);
void NC0419(EngineState& s);

}  // namespace q04::engine
