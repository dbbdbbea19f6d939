// NC0402: reads and checks one job of the job file; NC0406: the statistical load
// components of one consumer group.
#pragma once

#include <array>

#include "engine/model.h"

namespace q04::engine {

// Reads one job into the model and WORK records and echoes it; sets run.jobStatus to 1
// (accepted) or 2 (dropped). Ends the run (FatalStop) where the job file or the console
// input ends early, or a template file cannot be read.
void NC0402(EngineState& s);

// NC0402 for a check: the same reading, and the first refusal of the job in `refusal`.
struct JobRefusal;
void readJob(EngineState& s, JobRefusal& refusal);

// Load kind of a consumer group: no load given, load given, load given with "+".
enum class LoadKind { None = 1, Given = 2, GivenSpecific = 3 };

// Words 3..14 of a SPR5.DAT record, as W(1)..W(12).
using ConsumerRecord = std::array<Real, 12>;

// The 32 load components (four seasons x day/evening x P/Q x mean/variance term) of
// `count` consumers of one record. Returns false when a load is given for a consumer whose
// record has no day load to scale (the reader reports value 6).
bool NC0406(ConsumerRecord w, int count, Real load, LoadKind kind, std::array<Real, 32>& components);

}  // namespace q04::engine
