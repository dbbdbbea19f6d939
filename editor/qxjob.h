// The calculation's own work without its windows or Qt: the checks a project passes before
// the engine may see it, the job written for the engine, and what the engine's output says.
// The calculation command (editor/qxcalc.h) and the command line's quick path share it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/qxdata.h"
#include "engine/jobcheck.h"

namespace q04::editor {

// The first failed consistency check of the project, in the order the command makes them, as a
// UTF-8 message with the place it concerns (the line's position in the project and the
// section's position in the line, -1 where none is named), against the engine's reference
// files `refs`:
//   no line; a line without sections; no allowed cross-section in WMark; a line whose first
//   section does not start at node 1 (the busbar); NegProfitF < NegProfitL; then every limit
//   and range of the engine (JobLimitsProblem), so that the engine never refuses the job; then
//   the existing wires against the network model's rule (ExistingWiresProblem).
struct TProjectProblem {
    std::string Message;
    int Line = -1;
    int Parcel = -1;
};
std::optional<TProjectProblem> ProjectProblem(const TQuorv04_Project& project, const engine::ReferenceFiles& refs);

// The two object-name lines of the job (each read as 78 characters by the engine): the name
// with control characters as blanks, its first 78 bytes on the first line and the next 78 on
// the second.
std::pair<std::string, std::string> JobNameLines(const std::string& name);

// The node numbers the engine sees. Node 1 is the busbar shared by all lines. When the other
// node numbers of the project are unique across its lines and within 2..999 they are written
// as entered; otherwise every (line, node) pair gets an engine number of its own, 2, 3, ... in
// the order of the lines and sections, and Entries maps them back to what the user entered.
struct TNodeMap {
    struct Entry {
        int EngineNode = 0;
        int LineNumb = 0;  // the line's number as the user gave it
        int UserNode = 0;
    };
    bool Renumbered = false;
    std::vector<Entry> Entries;  // only when renumbered, by engine node
    int EngineNodeOf(std::size_t lineIndex, int userNode) const;

private:
    friend std::optional<TNodeMap> NodeNumbering(const TQuorv04_Project& project);
    std::vector<std::vector<std::pair<int, int>>> byLine_;  // per line: (user node, engine node)
};

// The numbering of a project; nothing when it needs more than the 998 node numbers (2..999)
// the engine has.
std::optional<TNodeMap> NodeNumbering(const TQuorv04_Project& project);
// Why NodeNumbering gave nothing (UTF-8).
std::string TooManyNodesText();

// The whole job file for a checked project: Windows-1251, every line ending in CR LF, every
// value followed by a comma; table 4 ends with a line of one blank.
//   Node numbers as NodeNumbering gives them (as entered when they are unique across lines).
//   Table 2 value 22 (the construction-cost region, which the costs do not depend on) is 1.
//   Table 3 value 6 + c is the production mark of the c-th line of the project, the ZachMask
//   bit of its number (0 for a number outside 1..16). Table 4 value 7 is 2 with bSection,
//   otherwise 0. The given wires (values 15..21) are written when the phase wire has a nominal
//   cross-section and 1..3 phases; the neutral and lighting wires then when theirs is nominal;
//   all three carry the phase wire's mark number (for a cable its type code). bPassage,
//   bChangeWires, bExistentWires and Montage feed nothing.
std::string JobText(const TQuorv04_Project& project);

// Writes the job file anew at `path` (whatever was there, a link included, is removed, never
// followed). False with a UTF-8 message naming the file and the reason.
bool WriteJobFile(const std::string& text, const std::string& path, std::string* message);

// What the engine's output says of a run.
struct TEngineFindings {
    // The two object-name lines of the job, as JobNameLines gave them: the engine echoes them,
    // and only what it writes after that echo counts as its diagnostics and report.
    std::pair<std::string, std::string> NameLines;
    // Diagnostics found in the output: the closed-or-broken-network text, and the positions in
    // EngineDiagnosticKeys of the other texts present, ascending.
    bool NetworkBroken = false;
    std::vector<int> Diagnostics;
    // The result report is in the output (no blocking diagnostic); never for a run that did not
    // end normally, whatever part of a report it left.
    bool ReportWritten = false;
    // Records in which the engine refused a value or dropped the job or the run (" ЗАДАНИЕ   1
    // СНЯТО ПО ИЗБЫТКУ ДАННЫХ", " ОШИБКА В ГРАФЕ ..."), trimmed, Windows-1251, in output order.
    std::vector<std::string> EngineStops;
};

// The engine's diagnostics, report and stops in `output` (NetworkBroken, Diagnostics,
// ReportWritten, EngineStops). They are looked for only in what the engine writes after its
// echo of the object name (NameLines), and before the report's own copy of the name, so that no
// object name can pose as a diagnostic or a report. Without that echo there is neither.
void FindDiagnostics(TEngineFindings& findings, std::string_view output);

// What the command line prints after the engine's output (UTF-8): the node table when nodes
// were renumbered, then one line with how the run ended (`finished`: the engine ended
// normally) and the diagnostics the engine reported.
std::string RunSummary(const TEngineFindings& findings, const TNodeMap& nodes, bool finished);

// Writes what the command line gives for a run (UTF-8 text) to `out` (empty: standard output)
// by the program's write rules, never over `project` (both in the file system's encoding). When
// the file cannot be written, the message goes to standard error and the text to standard
// output, so that the report is not lost. False when the text did not reach its place.
bool WriteRunText(const std::string& text, const std::string& out, const std::string& project);

// How long the engine may run before it is ended and the run reported as failed. Generous: a
// full job of 159 sections ends within a second or two.
inline constexpr int kEngineTimeoutMs = 2 * 60 * 1000;

}  // namespace q04::editor
