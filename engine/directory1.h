// Directory 1 (SPRAV1.DAT): NC0401 reads it once per run; MARKA builds wire names.
#pragma once

#include <string>

#include "engine/model.h"

namespace q04::engine {

// Reads SPRAV1.DAT into EngineState::dir1. Every failure writes its message and ends the
// run (FatalStop with ExitCode::Directory1).
void NC0401(EngineState& s);

// The 8-character wire name of mark m and cross-section number s (code page 1251 bytes).
// A directory mark name that is empty or longer than 5 characters ends the run
// (ExitCode::MarkName) after "1" on the console.
std::string MARKA(const EngineState& s, int m, int section);

}  // namespace q04::engine
