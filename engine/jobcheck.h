// The engine's judgement of a job without a run: its own job reader (NC0401 for directory 1,
// NC0402 for the job) reads the job's lines against reference files handed in by name, and
// says where and why it refuses the job. Another program asks this before it writes a job, so
// that what it writes is what the engine accepts.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/engine_rules.h"
#include "engine/model.h"
#include "engine/topology.h"

namespace q04::engine {

// A reference file's bytes by its name ("SPRAV1.DAT", "EI1.DAT", ...), nothing when missing.
using ReferenceFiles = std::function<std::optional<std::string>(const std::string& name)>;

// Where and why the reader refused a job: the first refusal, as the engine makes it.
struct JobRefusal {
    enum class Kind {
        Conversion,   // a value that does not convert (or does not fit its 16-bit field)
        Value,        // a value outside what the reader accepts
        TooMany,      // more section lines than the model holds (" СНЯТО ПО ИЗБЫТКУ ДАННЫХ")
        NoSection,    // no section line (" СНЯТО ПО НЕДОСТАТКУ ДАННЫХ")
        Incomplete,   // the lines end inside the name or tables 1-3
        References,   // a reference file is missing or damaged; the engine could not go on
    };
    Kind kind = Kind::Value;
    int table = 0;    // 1..4; 0 for Incomplete and References
    int row = 0;      // table 4: the line of the table, from 1 (TooMany: the first line too many)
    int value = 0;    // the value's number in its line (within its section for table 2); 0 when unknown
    int section = 0;  // table 2: the section of the line (1..4)
    std::string message;  // the engine's record about it, Windows-1251
};

// The first refusal of the job in `lines` (two name lines, tables 1-3, table 4 up to a blank
// line or the end), nothing when the engine's reader accepts it. `jobNumber` is the number the
// engine's records give the job (its place in the file it comes from).
std::optional<JobRefusal> checkJob(std::vector<std::string> lines, const ReferenceFiles& files, int jobNumber = 1);

// Where the network model of a job the reader accepts finds the existing wires breaking its
// rule (NC0407): the fault with `section` and `parent` counted as the job's section lines from 1
// (extra-consumer lines not counted; parent 0 is the busbar). Nothing when the reader refuses
// the job, the network is closed or broken, or the existing wires keep the rule.
std::optional<ExistingWireFault> checkExistingWires(std::vector<std::string> lines, const ReferenceFiles& files);

// Both judgements from one reading of the job: the refusal checkJob gives (job 1), and, only
// for a job the reader accepts, the fault checkExistingWires gives.
struct JobCheck {
    std::optional<JobRefusal> refusal;
    std::optional<ExistingWireFault> wires;
};
JobCheck checkJobAndWires(std::vector<std::string> lines, const ReferenceFiles& files);

// Directory 1 as the engine reads it from `files`; nothing when it cannot be read.
std::optional<Directory1> readDirectory1(const ReferenceFiles& files);

// The values of directory 1 that bound the ranges of a job's values.
enginerule::DirBounds dirBounds(const Directory1& d);

// True when the engine knows a wire of mark `mark` (1..) and cross-section number `size` (1..):
// both within directory 1 and with a resistance and an admissible current given.
bool wireMade(const Directory1& d, int mark, int size);

// True when the construction costs may choose mark `mark` (directory-1 table 8).
bool markSelectable(const Directory1& d, int mark);

}  // namespace q04::engine
