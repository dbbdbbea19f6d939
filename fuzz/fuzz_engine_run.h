// Runs the whole engine in the fuzzing work directory, as the editor runs it: no console.
#pragma once

#include <sstream>

#include "engine/model.h"
#include "engine/nc04.h"
#include "fuzz/fuzz_support.h"

namespace q04::fuzz {

inline int runEngine() {
    engine::EngineState state;
    state.dir = workDir();
    std::istringstream noConsole;
    state.console = &noConsole;
    return engine::NC04(state);
}

}  // namespace q04::fuzz
