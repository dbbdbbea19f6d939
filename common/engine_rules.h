// What a job may hold, as the engine's job reader decides it: the sizes of its data model, the
// layout of a job line, the ranges of the values it checks, the defaults it puts in, and what
// its output marks. The engine checks with these; the editor sizes its fields and checks its
// jobs with the same, so the two never disagree.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace q04::enginerule {

// ---- sizes of the data model --------------------------------------------------------------------

inline constexpr int kMaxSections = 160;                  // section 1 is the substation busbar
inline constexpr int kMaxSectionLines = kMaxSections - 1;  // section lines of one job
inline constexpr int kMaxLines = 16;                      // outgoing lines
inline constexpr int kMaxSizes = 10;                      // nominal cross-sections
inline constexpr int kMaxMarks = 16;                      // wire marks
inline constexpr int kMaxConsumerCodes = 384;
inline constexpr int kMaxNode = 999;

// ---- the job file -------------------------------------------------------------------------------

inline constexpr int kFieldWidth = 10;        // characters of one value of a table line
inline constexpr std::size_t kLineUsed = 80;  // characters of a table line the reader reads
inline constexpr std::size_t kNameWidth = 78;  // characters of an object-name line

// A real as the job carries it: fixed point with one decimal ("%1.1f"), "+" in front when `plus`.
inline std::string jobReal(float value, bool plus = false) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, double{value}, std::chars_format::fixed, 1);
    return (plus ? "+" : "") + std::string(buffer, result.ptr);
}

// ---- values the reader fills in -----------------------------------------------------------------

inline constexpr int kDefaultMinProtectedLength = 1000;  // table 3 value 3 given as 0, m
inline constexpr int kDefaultMotorStartCos = 40;         // table 4 value 12 given as 0, %
inline constexpr int kDefaultMotorVoltage = 80;          // table 4 values 13, 14 given as 0, %
inline constexpr int kLightingWattsPerMetre = 3;         // table 4 value 9 left empty
inline constexpr int kMotorFromCurrent = 2;              // table 4 value 10: a motor from this running current on

// ---- ranges of the values -----------------------------------------------------------------------

// The values of a job the reader checks against a range. Where the range depends on
// directory 1, the directory's value bounds it (DirBounds).
enum class JobField {
    SubstationNumber,     // table 1 value 1
    SubstationExists,     // table 1 value 2
    TransformerCount,     // table 1 value 3 (0 stands for 1)
    WindingConnection,    // table 1 value 5
    LoadKind,             // table 1 value 6
    Zone,                 // table 1 value 7 (0 stands for 1)
    SeasonTemperature,    // table 1 value 8, not checked beyond its field
    PhaseMethod,          // table 1 value 9, not checked beyond its field
    WireMark,             // table 2 section 1
    CrossSectionsUsed,    // table 2 section 3 value 1 (at most the usable ones)
    AllowedLossPhase,     // table 2 section 4 value 1, %, above 0
    AllowedLossLighting,  // table 2 section 4 value 2, % (at most value 1)
    ProtectionDirectory,  // table 3 value 1
    CostRegion,           // table 2 section 3 value 2
    Span,                 // table 3 value 2, m
    MinProtectedLength,   // table 3 value 3, m (0 stands for 1000)
    Node,                 // table 4 values 1, 2
    Length,               // table 4 value 3, m
    ConsumerCode,         // table 4 value 4 (1.. on an extra-consumer line)
    ConsumerCount,        // table 4 value 5
    ConsumerLoad,         // table 4 value 6, kW
    SectionCode,          // table 4 value 7
    Lighting,             // table 4 value 9, W
    MotorRunCurrent,      // table 4 value 10, A
    MotorStartCurrent,    // table 4 value 11, A (above value 10 with a motor)
    MotorPercent,         // table 4 values 12..14, %
    ExistingPhases,       // table 4 value 15
    Flag,                 // a yes/no value: table 2 section 2, table 3 values 4..22, table 4 value 8
};

// Values of directory 1 that bound a range.
struct DirBounds {
    int loadKinds = 0;     // DirConst(4)
    int zones = 0;         // DirConst(3)
    int marks = 0;         // DirConst(5)
    int sizes = 0;         // DirConst(6)
    int costRegions = 0;   // DirConst(7)
    int maxPhaseLoss = 0;  // DirConst(8), %
};

// [min, max], or (min, max] when minOpen.
struct FieldRange {
    double min = 0;
    double max = 0;
    bool minOpen = false;
    constexpr bool contains(double v) const { return (minOpen ? v > min : v >= min) && v <= max; }
};

inline constexpr double kInt16Max = INT16_MAX;
inline constexpr double kInt16Min = INT16_MIN;
inline constexpr float kMaxConsumerLoad = 10000.0f;  // no consumer of a 0.38 kV network takes more, kW

constexpr FieldRange rangeOf(JobField f, const DirBounds& d) {
    switch (f) {
        case JobField::SubstationNumber: return {0, 9999};
        case JobField::SubstationExists: return {0, 1};
        case JobField::TransformerCount: return {0, 2};
        case JobField::WindingConnection: return {0, 1};
        case JobField::LoadKind: return {1, double(d.loadKinds)};
        case JobField::Zone: return {0, double(d.zones)};
        case JobField::SeasonTemperature: return {kInt16Min, kInt16Max};
        case JobField::PhaseMethod: return {INT32_MIN, INT32_MAX};
        case JobField::WireMark: return {0, double(d.marks)};
        case JobField::CrossSectionsUsed: return {0, double(d.sizes)};
        case JobField::AllowedLossPhase: return {0, double(d.maxPhaseLoss), true};
        case JobField::AllowedLossLighting: return {0, double(d.maxPhaseLoss)};
        case JobField::CostRegion: return {1, double(d.costRegions)};
        case JobField::ProtectionDirectory: return {1, 99};
        case JobField::Span: return {1, 100};
        case JobField::MinProtectedLength: return {0, kInt16Max};
        case JobField::Node: return {1, kMaxNode};
        case JobField::Length: return {0, kInt16Max, true};
        case JobField::ConsumerCode: return {0, kMaxConsumerCodes};
        case JobField::ConsumerCount: return {0, kInt16Max};
        case JobField::ConsumerLoad: return {0, kMaxConsumerLoad};
        case JobField::SectionCode: return {0, 3};
        case JobField::Lighting: return {0, kInt16Max};
        case JobField::MotorRunCurrent: return {0, kInt16Max};
        case JobField::MotorStartCurrent: return {0, kInt16Max};
        case JobField::MotorPercent: return {0, 100};
        case JobField::ExistingPhases: return {0, 3};
        case JobField::Flag: return {0, 1};
    }
    return {};
}

// ---- the output ---------------------------------------------------------------------------------

// Defects of a protection device (bits of SectionAttr column 13), each marked with "*" in the
// table of selected protections.
namespace defect {
inline constexpr int kRatingLow = 8;      // line head: rated current below I1; others: no sectioning device
inline constexpr int kBreakingLow = 16;   // breaking current below the largest short-circuit current
inline constexpr int kReleaseLow = 32;    // electromagnetic release below I2
inline constexpr int kCutoffLow = 64;     // cut-off efficiency below the minimum
inline constexpr int kUnprotected = 128;  // the device does not protect the section it stands on
}  // namespace defect

// Diagnostics (JobError 1..18) after which no result report is written.
inline constexpr std::array<int, 8> kBlockingDiagnostics = {1, 2, 3, 4, 5, 7, 10, 16};
constexpr bool isBlocking(int code) {
    return std::find(kBlockingDiagnostics.begin(), kBlockingDiagnostics.end(), code) != kBlockingDiagnostics.end();
}

}  // namespace q04::enginerule
