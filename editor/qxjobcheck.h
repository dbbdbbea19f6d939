// The engine's judgement of a project's job before it is written: the engine's own job reader
// reads the job the calculation would write, against the reference files the program carries,
// and a refusal comes back naming the project's line, section and field. The ranges the
// dialogs offer come from the same place, so a dialog never stores what the engine refuses
// for its range, nor clamps what the engine accepts.
#pragma once

#include <QString>

#include <optional>
#include <string>

#include "common/engine_rules.h"
#include "editor/qxdata.h"
#include "engine/jobcheck.h"

namespace q04::editor {

// The reference files of the engine the program carries, by name.
engine::ReferenceFiles CarriedReferences();

// Directory 1 the program carries, read by the engine; nothing when it cannot be read.
const std::optional<engine::Directory1>& CarriedDirectory();

// The range the engine accepts for a value of the job, bounded by the carried directory 1.
enginerule::FieldRange FieldRangeOf(enginerule::JobField field);

// True when the carried directory 1 has wire mark `markCode` (1..) in the nominal cross-section
// at `sizePosition` (0..9 of NominalSections): the engine can use such a wire. True for every
// wire when the directory cannot be read (nothing is withheld on a guess).
bool WireMade(int markCode, int sizePosition);
// True when the project may allow mark `markCode` for that cross-section: the wire is made and
// the mark is one the construction costs may choose.
bool MarkOffered(int markCode, int sizePosition);

// The first value of the project the engine would refuse, with the engine's reference files
// `refs`, as a UTF-8 message (no Qt: the command line's quick path calls it); CheckJobLimits
// below with the carried files.
std::optional<std::string> JobLimitsProblem(const TQuorv04_Project& project, const engine::ReferenceFiles& refs);

// The first value of the project the engine would refuse, or could not read as it is written,
// as a message that names the line and the section; nothing when the job fits.
// A project whose job the engine's check cannot run (its files cannot be read) passes: the
// engine then says what is wrong.
std::optional<QString> CheckJobLimits(const TQuorv04_Project& project);

// The first section whose existing wires break the rule of the engine's network model, as the
// model finds it: inside a run of sections between branch points the existing wires are the
// same, and their phase count never grows away from the substation. Line and Parcel are the
// positions in the project; Message names the line and the section. Nothing when
// the wires keep the rule, or when the engine's check cannot run or refuses the job otherwise.
struct TExistingWiresProblem {
    int Line = -1;
    int Parcel = -1;
    std::string Message;  // UTF-8
};
std::optional<TExistingWiresProblem> ExistingWiresProblem(const TQuorv04_Project& project,
                                                          const engine::ReferenceFiles& refs);
// JobLimitsProblem, then ExistingWiresProblem, from one reading of the job by the engine's
// reader (the calculation's checks); Line and Parcel -1 for a limit.
std::optional<TExistingWiresProblem> JobProblem(const TQuorv04_Project& project, const engine::ReferenceFiles& refs);
struct TExistingWiresFault {
    int Line = -1;
    int Parcel = -1;
    QString Message;
};
std::optional<TExistingWiresFault> CheckExistingWires(const TQuorv04_Project& project);

}  // namespace q04::editor
