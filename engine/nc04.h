// NC04: the engine's main program. Start-up, the job loop and the step chain of one job.
#pragma once

#include "engine/model.h"

namespace q04::engine {

// Runs the whole batch in s.dir: answers file, dialogue, directory 1, every job. Returns the
// process exit status (ExitCode); every fatal stop has written its message first.
int NC04(EngineState& s);

// The calculation steps of one read job, in their fixed order; each stops the chain by
// the job flags it sets.
void runStepChain(EngineState& s);

// Writes the work records 1..SectionCount to WORK.FIL (fixed records, record = section).
bool saveWorkFile(const EngineState& s);

}  // namespace q04::engine
