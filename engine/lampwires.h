// NC0428: street-lighting (lamp) wires: selection, check, correction, levelling and the final
// lighting loss in word 27.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0428(EngineState& s);  // JobError(18) when a branch end stays above the allowed lighting loss

}  // namespace q04::engine
