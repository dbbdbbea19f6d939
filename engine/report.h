// NC0431: the result report of a job, under the table headers of HAP.DAT.
#pragma once

#include "engine/model.h"

namespace q04::engine {

// Writes the report; a missing or short HAP.DAT ends the run (ExitCode::Template).
void NC0431(EngineState& s);

}  // namespace q04::engine
