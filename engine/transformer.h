// NC0409 chooses or confirms the transformer; NC0410 counts the outgoing lines and picks
// the typical protection scheme of their starts.
#pragma once

#include "engine/model.h"

namespace q04::engine {

void NC0409(EngineState& s);  // JobError(3) when no transformer can carry the load
void NC0410(EngineState& s);  // JobError(4) or (5) when the directory has no fitting scheme

}  // namespace q04::engine
