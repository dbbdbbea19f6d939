// The results of one calculation, read from the engine's output "outputg.DAT": the substation,
// the sections with their wires, devices, loads, losses and short-circuit currents, the
// protection tables and the diagnostics. One model shared by the results window, the export
// and the command line. The column map of the report is docs/report-layout.md.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "editor/qxcalc.h"

namespace q04::editor {

// A number as the report prints it: absent when its field is blank, NaN when the engine
// filled the field with asterisks (the value did not fit its width).
using TNum = std::optional<double>;

inline bool IsValue(const TNum& n) { return n && !std::isnan(*n); }
// A value the engine printed as asterisks: too large for its field.
inline bool IsOverflow(const TNum& n) { return n && std::isnan(*n); }

// The eight season-periods in report order, then the street lighting.
inline constexpr int kPeriods = 8;
inline constexpr const char* kPeriodNames[kPeriods] = {"зима, день", "зима, вечер", "весна, день", "весна, вечер",
                                                        "лето, день", "лето, вечер", "осень, день", "осень, вечер"};

struct TResultSubstation {
    int Number = 0;        // "ТП N"
    int Transformers = 0;  // number of transformers
    int PowerKva = 0;      // power of one transformer
    std::string Standard;  // "12022-76" or "401-41", as printed without trailing blanks
    std::array<TNum, kPeriods> Loads{};  // apparent power of the substation, kVA, per season-period
    TNum Ik1, Ik2, Ik3;                  // short-circuit currents at the busbar, kA
};

// One section of the report, in depth-first order.
struct TResultSection {
    // The engine's numbering.
    int StartNode = 0, EndNode = 0;
    int Parent = -1;     // position of the section feeding this one in Sections; -1 for a line head
    int LineIndex = 0;   // outgoing line, 0-based, in depth-first order of the line heads
    // What the user entered: the line's number and the nodes on it. A node the engine added
    // (a sectioning split) keeps its engine number and is marked as added.
    int LineNumb = 0;
    int UserStart = 0, UserEnd = 0;
    bool AddedStart = false, AddedEnd = false;
    double Distance = 0;  // metres from the busbar to the end node along the tree

    // Wires and devices (block 2).
    int Length = 0;                                // m
    int PhaseCount = 0;                            // of the new phase wire; 0 when printed blank
    std::string PhaseWire, NeutralWire, LampWire;  // new wires, empty when none
    std::string Device;                            // protection device at the start, empty when none
    TNum DeviceCurrent;                            // its release current, A
    bool DeviceCurrentFractional = false;          // printed with one decimal rather than as an integer
    int ExPhaseCount = 0;                          // of the existing wire; 0 when printed blank
    std::string ExPhaseWire, ExNeutralWire, ExLampWire;

    // Calculation results (block 3); only nodes when the section carries no load.
    bool Loaded = false;
    TNum DayLoad, EveningLoad;  // kVA, the largest of the day / evening season-periods
    TNum DayLoss, EveningLoss;  // %, at the end of the section
    TNum Ip, Iu, I0;            // design, setting and unbalance current, A
    TNum Ik1, Ik2, Ik3;         // at the end of the section, kA
    TNum MotorStartU, MotorRunU;  // least motor terminal voltage at its own start / while others start, %
    int MotorStartNode = 0;       // engine node of the started motor behind MotorRunU; 0 when blank

    // Loads by season-period (block 4) and losses at the end node (block 5), when printed.
    bool HasPeriods = false;
    std::array<TNum, kPeriods + 1> S{}, Cos{};        // kVA and power factor; [8] the lighting
    bool HasNodeLosses = false;
    std::array<TNum, kPeriods + 1> NodeLoss{};        // %, busbar to the end node; [8] the lighting
};

struct TWireUse {
    std::string Wire;  // name of the wire (job's mark and cross-section)
    TNum Km;
};

// The devices chosen for the outgoing lines, as printed by the first selection pass.
struct TProtFeeder {  // one feeder of the typical scheme
    int Feeder = 0;
    std::string Device;
    TNum In, Ibr, Iem, Izs;
};
struct TProtLine {  // one outgoing line
    int Line = 0;   // engine line number, 1-based
    std::string Device;
    TNum In, I1, Ibr, Imax, Iem, I2, CutoffRatio;
    int Reach = 0;      // m
    int Defects = 0;    // protection defect bits 8, 16, 32, 64, 128 marked with "*"
};
struct TProtTable {
    bool Present = false;
    std::vector<TProtFeeder> Typical;  // empty when devices are chosen by current
    std::vector<TProtLine> Lines;      // in the printed order (by design current)
};

// One diagnostic message of the engine (the numbered job diagnostics).
struct TResultDiagnostic {
    int Code = 0;           // 1..18
    std::string Text;       // the message as written, trimmed
    bool Blocking = false;  // the engine wrote no report because of it
    std::vector<int> Sections;  // positions in Sections the message names
    std::vector<int> Lines;     // LineIndex of the lines those sections belong to
};

struct TResults {
    std::string ObjectName1, ObjectName2;  // the two object-name lines of the report
    TResultSubstation Substation;
    std::vector<TResultSection> Sections;  // depth-first order
    int LineCount = 0;                     // outgoing lines
    std::vector<int> LineNumbs;            // the user's number of each outgoing line
    TNum TotalKm;                          // total length of new overhead line
    std::vector<TWireUse> WireUse;
    int ExtendedMask = 0, JobBit = 0;      // the list-directed record after block 3
    TProtTable Protection;
    std::vector<TResultDiagnostic> Diagnostics;
    bool ReportWritten = false;            // false: a blocking diagnostic, only the messages
    bool Renumbered = false;               // the engine numbered the nodes itself

    // The report text exactly as written (Windows-1251 decoded), for viewing.
    std::string OutputText;

    // Header lines of the report as read, kept so that the report can be written back.
    std::vector<std::string> HeaderLines[5];
};

// Where the calculated project's lines and nodes came from, to map the engine's numbering
// back; without it the engine's numbers stand for themselves.
struct TResultsOrigin {
    std::vector<int> LineNumbs;             // the user's line numbers in job order
    std::vector<std::set<int>> LineNodes;   // the nodes the user entered, per line
    TNodeMap Nodes;
};
TResultsOrigin OriginOf(const TQuorv04_Project& project, const TNodeMap& nodes);

struct TReadResult {
    std::optional<TResults> Results;
    std::string Error;  // UTF-8; set when Results is empty
};

// Reads the engine's output (Windows-1251 bytes). A damaged or truncated output yields an
// error naming the line and what is wrong, never partial values.
TReadResult ReadResults(const std::string& outputCp1251, const TResultsOrigin* origin = nullptr);

// Limits the window and the export mark.
struct TResultLimits {
    double AllowedLoss = 0;  // % for the phase wires (project NegProfitF); 0 when unknown
    // Engine end node of a motor -> least allowed terminal voltage at its start and while
    // running, %.
    std::map<int, std::pair<double, double>> MotorMinimum;
    // The section whose existing wires break the network model's rule, as the check before the
    // run names it (CheckExistingWires): the engine's message about them names no section.
    struct TPlace {
        int LineIndex = -1;  // the line's position in the project
        int LineNumb = 0;
        int UserStart = 0, UserEnd = 0;
    };
    std::optional<TPlace> ExistingWiresAt;
    // Engine end node of a section laid in cable -> the standard mark the engine computes it
    // with and names it by in the report (its type code's, "АСПЭ") and the cable's name in the
    // user's cable directory; both UTF-8.
    std::map<int, std::pair<std::string, std::string>> CableNames;
};
TResultLimits LimitsOf(const TQuorv04_Project& project, const TNodeMap& nodes);
// The section breaks its allowed loss / its device does not clear a single-phase fault /
// a motor voltage is below its allowed value (as the engine found them).
// A loss that did not fit its field is above every limit, known or not.
bool LossAboveAllowed(const TResultSection& s, const TResultLimits& limits);
bool LossOverAllowed(const TNum& loss, const TResultLimits& limits);
bool FaultNotCleared(const TResults& r, int section);
bool MotorBelowAllowed(const TResultSection& s, const TResultLimits& limits);

// Text of a user node for display: the number, or "N (доб.)" for a node the engine added.
std::string UserNodeText(int node, bool added);

}  // namespace q04::editor
