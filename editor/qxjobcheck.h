// The engine's limits, checked on the project before a job is written: every value must fit
// its field of the job line and the range the engine accepts, and the network must fit the
// engine's data model. A project that passes is never refused by the engine's job reader.
#pragma once

#include <optional>
#include <string>

#include "editor/qxdata.h"

namespace q04::editor {

// Sizes of the engine's data model.
constexpr int kJobMaxSections = 159;     // section lines of one job (section 1 is the busbar)
constexpr int kJobMaxLineHeads = 16;     // outgoing lines: sections that start at the busbar
constexpr int kJobMaxConsumerCode = 384;
constexpr int kJobFieldWidth = 10;       // characters of one value of a job line
constexpr float kJobMaxConsumerLoad = 10000.0f;  // kW of one consumer: above any 0.38 kV consumer

// What the engine's directory 1 says about the values of a job: read from the directory the
// program carries, so that the check and the engine agree.
struct TJobDirectory {
    int Zones = 5, LoadKinds = 28, Marks = 11, Sections = 10, Regions = 42, MaxLossPct = 15;
    bool Selectable[17] = {};
    bool WireMade[11][17] = {};  // [cross-section 1..10][mark 1..16]: resistance and current given
    bool CodeHasLoads[385] = {};  // [consumer code 1..384]: its load record is not empty
    bool CodesKnown = false;      // CodeHasLoads was filled from the carried load records
    bool Valid = false;
};
// The carried directory 1; Valid is false when it could not be read (the engine will then say why).
const TJobDirectory& JobDirectory();
// A directory-1 text (SPRAV1.DAT, Windows-1251).
TJobDirectory ParseJobDirectory(const std::string& text);

// The first value of the project the engine would refuse or could not hold, as a Windows-1251
// message that names the line and the section; nothing when the job fits.
std::optional<std::string> CheckJobLimits(const TQuorv04_Project& project, const TJobDirectory& dir = JobDirectory());

}  // namespace q04::editor
