// The engine's shared state: run options, reference directories, the job's input values,
// the network model and the per-section work records. Every step routine (NC04xx, S00x)
// takes this one object by reference, so each step can be driven and tested alone.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "common/engine_rules.h"
#include "common/record.h"
#include "common/textfile.h"

namespace q04::engine {

// The engine computes in single precision on purpose: its results must match the
// established hand and table calculations digit for digit.
using Real = float;

// Truncation toward zero to an integer, wherever a rule says "truncated". A value beyond the
// 32-bit range (no valid job comes near it) saturates, and NaN gives 0, instead of the
// undefined conversion.
inline std::int32_t truncToInt(Real v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

// Array bounds of the engine's data model.
constexpr int kMaxSections = enginerule::kMaxSections;  // section 1 is the substation busbar
constexpr int kMaxLines = enginerule::kMaxLines;        // outgoing lines
constexpr int kMaxSizes = enginerule::kMaxSizes;        // nominal cross-sections
constexpr int kMaxMarks = enginerule::kMaxMarks;        // wire marks
constexpr int kMaxPowers1 = 15;        // transformer powers, GOST 12022-76
constexpr int kMaxPowers2 = 10;        // transformer powers, GOST 401-41
constexpr int kMaxZones = 5;
constexpr int kMaxLoadKinds = 28;
constexpr int kMaxRegions = 48;
constexpr int kMaxDevices = 48;        // protection devices of directory 1
constexpr int kMaxReleases = 200;      // releases and fuse links of directory 1
constexpr int kMaxConsumerCodes = enginerule::kMaxConsumerCodes;
constexpr int kMaxProtRows = 25;       // priority rows of a protection directory
constexpr int kMaxSchemes = 40;        // typical schemes of a protection directory
constexpr int kMaxSchemePairs = 200;   // feeder pairs of all typical schemes
constexpr int kMaxNode = enginerule::kMaxNode;
constexpr int kWorkWords = 43;         // words of a section's work record
constexpr int kWorkRecordBytes = 688;  // record length of WORK.FIL
constexpr int kSpr5RecordBytes = 224;  // record length of SPR5.DAT

// 1-based array with checked access: the engine's tables are numbered from 1.
template <typename T, int N>
class Arr1 {
public:
    T& operator()(int i) {
        assert(i >= 1 && i <= N && "index outside the table");
        return data_[static_cast<size_t>(i - 1)];
    }
    const T& operator()(int i) const {
        assert(i >= 1 && i <= N && "index outside the table");
        return data_[static_cast<size_t>(i - 1)];
    }
    void fill(const T& v) { data_.fill(v); }
    static constexpr int size() { return N; }

private:
    std::array<T, N> data_{};
};

// A numbered table whose slots have names: `jobError(JobError::PhaseLoss)`. `at(n)` reaches a
// slot by its number where a loop walks the slots in order.
template <typename Slot, typename T, int N>
class Slots {
public:
    T& operator()(Slot slot) { return data_(static_cast<int>(slot)); }
    const T& operator()(Slot slot) const { return data_(static_cast<int>(slot)); }
    T& at(int i) { return data_(i); }
    const T& at(int i) const { return data_(i); }
    void fill(const T& v) { data_.fill(v); }
    static constexpr int size() { return N; }

private:
    Arr1<T, N> data_;
};

template <typename T, int R, int C>
class Arr2 {
public:
    T& operator()(int r, int c) {
        assert(r >= 1 && r <= R && c >= 1 && c <= C && "index outside the table");
        return data_[static_cast<size_t>((r - 1) * C + (c - 1))];
    }
    const T& operator()(int r, int c) const {
        assert(r >= 1 && r <= R && c >= 1 && c <= C && "index outside the table");
        return data_[static_cast<size_t>((r - 1) * C + (c - 1))];
    }
    void fill(const T& v) { data_.fill(v); }

private:
    std::array<T, static_cast<size_t>(R * C)> data_{};
};

// Columns of the per-section attribute matrix.
enum class Attr : int {
    WireRule = 1,        // section code 0..3
    ChangePoint,         // 1 run boundary at the end node, -1 branch end, 0 none
    MotorStartCosPct,
    MotorStartMinPct,
    MotorRunMinPct,
    ExPhaseCount,
    ExPhaseMark,
    ExPhaseSection,
    ExNeutralMark,
    ExNeutralSection,
    ExLampMark,
    ExLampSection,
    ProtBits,            // 1 branch end done, 2 on the path, 4 inserted section, 8..128 defects
    ExistingPhases,
    PhaseCount,
    PhaseMarkKept,
    PhaseSection,
    NeutralMark,
    NeutralSection,
    LampMark,
    LampSection,
    FixedNeutralMark,
    FixedNeutralSection,
};
constexpr int kAttrColumns = 23;

// Bits of the ProtBits column. Bits 1 and 2 mark the walk of the step at work (a branch end
// done, a section on the path being walked); the others last for the pass.
namespace protbit {
constexpr int kEndDone = 1;
constexpr int kOnPath = 2;
constexpr int kPathExhausted = 2;  // the wire steps: nothing is left to strengthen on the path
constexpr int kInserted = 4;       // the section was inserted by a split
using enginerule::defect::kRatingLow;
using enginerule::defect::kBreakingLow;
using enginerule::defect::kReleaseLow;
using enginerule::defect::kCutoffLow;
using enginerule::defect::kUnprotected;
}  // namespace protbit

// Words of a section's work record (1-based word numbers).
namespace word {
constexpr int kLightP = 33, kLightQ = 34, kOwnLightP = 35, kOwnLightQ = 36, kDistance = 37;
constexpr int kLightS = 17, kLightCos = 18;
constexpr int kLossFirst = 19;  // 19..26: voltage loss of season-periods 1..8, %
constexpr int kProtCurrent = 38, kSettingCurrent = 39, kNeutralCurrent = 40, kCurrentMoment = 41;
constexpr int kMotorStartU = 42, kMotorRunU = 43;
constexpr int kLampLoss = 27, kShortCircuit1 = 28, kShortCircuit2 = 29, kDevice = 30, kPhaseR = 31,
              kLoopR = 32;
}  // namespace word

// The 43-word record of one section; words hold reals or 32-bit integers.
class WorkRecord {
public:
    Real real(int w) const { return std::bit_cast<Real>(at(w)); }
    void setReal(int w, Real v) { at(w) = std::bit_cast<std::uint32_t>(v); }
    std::int32_t integer(int w) const { return static_cast<std::int32_t>(at(w)); }
    void setInteger(int w, std::int32_t v) { at(w) = static_cast<std::uint32_t>(v); }
    void clear() { words_.fill(0); }
    const std::array<std::uint32_t, kWorkWords>& words() const { return words_; }

private:
    std::uint32_t& at(int w) {
        assert(w >= 1 && w <= kWorkWords && "word outside the work record");
        return words_[static_cast<size_t>(w - 1)];
    }
    const std::uint32_t& at(int w) const {
        assert(w >= 1 && w <= kWorkWords && "word outside the work record");
        return words_[static_cast<size_t>(w - 1)];
    }
    std::array<std::uint32_t, kWorkWords> words_{};
};

// The job's errors: each one stops the job or is reported after it, with its own message.
enum class JobError : int {
    NetworkBroken = 1,      // a node ends two sections, or a section is not reached
    ExistingWires,          // existing wires differ inside a run, or phases grow downstream
    NoTransformer,          // no transformer carries the design load
    NoSchemeForPower,       // no typical scheme for the transformer's power
    NoSchemeForSubstation,  // no typical scheme for the substation and its lines
    NoWireByHeating,        // no cross-section carries a section's current
    NoMarkFrom35,           // no allowed mark for a cross-section of 35 mm2 or more
    PhaseLoss,              // voltage loss in the phase wires above the allowed one
    MotorVoltage,           // a motor's terminal voltage below its minimum
    NoLineStartDevice,      // no device of the line-start set for a line's current
    LineDeviceRating,       // a line-start device rated below the design current
    DeviceNotChosen,        // no sectioning device found for a section
    BreakingCurrent,        // a line-start device breaks less than the largest fault current
    ReleaseCurrent,         // an electromagnetic release trips below the setting current
    CutoffCurrent,          // a breaker's cut-off efficiency below the minimum
    NoRoomForSection,       // the model is full: no section can be inserted
    DeviceCoverage,         // a device does not protect its section
    LightingLoss,           // voltage loss from the street lighting above the allowed one
};
constexpr int kJobErrors = 18;

// Per-job state of the wire-selection passes.
enum class JobFlag : int {
    RepeatedPasses = 1,     // passes run after the first one
    ExcludedSection = 2,    // cross-section excluded last by the consumption step, 0 none
    ExcludedFixedCost = 3,  // its cost pair before the exclusion: fixed part
    ExcludedWireCost = 4,   // and part per phase wire
    ReductionClosed = 6,    // the reduction of cross-sections has closed
    AnotherPass = 7,        // the consumption step asks for another pass
};
constexpr int kJobFlags = 9;

// Run options and per-job flags.
struct RunState {
    int jobNumber = 1;
    std::uint32_t jobBit = 1;
    std::uint16_t protectionControlJobs = 0;
    std::uint16_t extendedPrintJobs = 0;
    bool showProtectionTable = true;
    int jobStatus = 0;  // 1 read completely, 2 dropped
    Slots<JobError, std::int16_t, kJobErrors> jobError;
    Slots<JobFlag, std::int16_t, kJobFlags> jobFlag;
};

// Constants of directory 1 (its table 1): the sizes of its tables and one limit.
enum class DirConst : int {
    Powers1 = 1,   // transformer powers, GOST 12022-76
    Powers2,       // transformer powers, GOST 401-41
    Zones,         // climatic zones
    LoadKinds,     // load kinds of the economic intervals
    Marks,         // wire marks
    Sizes,         // nominal cross-sections
    CostRegions,   // regions of the construction costs
    MaxPhaseLoss,  // largest allowed voltage loss in phase wires, %
    Devices,       // protection devices
    Releases,      // releases and fuse links
};

// Directory 1: general reference data.
struct Directory1 {
    Slots<DirConst, std::int32_t, 10> dirConst;
    Arr2<std::int16_t, 2, kMaxPowers1> transformerPower;  // (standard, i)
    Arr1<std::string, kMaxMarks> markName;                // 8 characters
    Arr1<std::int16_t, kMaxSizes> nominalSection;         // mm2
    Arr2<Real, kMaxSizes, kMaxMarks> wireR0;              // (s, m) ohm/km
    Arr2<std::int16_t, kMaxSizes, kMaxMarks> wireIadm;    // (s, m) A
    Arr1<std::int16_t, kMaxMarks> markSelectable;
    Arr2<std::int16_t, 2, kMaxSizes> neutralRange;        // (1 min / 2 max, s)
    // (table 1..3, quantity 1 R1 / 2 X1 / 3 impedance to a fault to the casing, power index) ohm
    Arr1<Arr2<Real, 3, kMaxPowers1>, 3> transformerZ;
    Arr1<std::string, kMaxDevices> deviceName;            // 16 characters
    Arr1<Real, kMaxReleases> releaseInom;                 // A
    Arr1<std::int16_t, kMaxReleases> releaseIbreakHundredsA;  // limit breaking current, truncated to hundreds of A

    // Limit breaking current of release r, A (a whole number of hundreds).
    std::int32_t releaseIbreakA(int r) const { return releaseIbreakHundredsA(r) * 100; }
};

// Values of the job's zone directory row.
struct ZoneRow {
    Arr1<std::int16_t, kMaxPowers1> econLimit;  // kVA
    std::int16_t limitPower = 0;                // kVA
    Arr1<Real, 6> loadCoef;
    std::int16_t designTemp = 0;                // deg C
};

// Constants of a protection directory (its table 1): rows of its tables and check limits.
enum class ProtConst : int {
    Protections = 1,         // rows of the priority table
    LineStartFirst,          // first and last row of the line-start set
    LineStartLast,
    SectioningFirst,         // first and last row of the sectioning devices
    SectioningLast,
    Schemes,                 // typical schemes
    MinCutoffRatio,          // minimum efficiency of a breaker's current cut-off
    MinSensitivityThermal,   // minimum sensitivity: thermal release or fuse
    MinSensitivityMagnetic,  // the same, electromagnetic release against phase-to-phase faults
    MinSensitivityZero,      // the same, zero-sequence protection
};

// The job's protection directory.
struct ProtectionDirectory {
    std::string fileName;
    Slots<ProtConst, Real, 10> protConst;
    Arr2<std::int16_t, kMaxProtRows, 8> protRow;       // 1..7 values, 8 "+" flags
    struct Scheme {
        std::int16_t standard = 0, powerIndex = 0, transformers = 0, feeders = 0;
    };
    std::vector<Scheme> schemes;                       // SchemeSize and their keys, in file order
    std::vector<std::pair<std::int16_t, std::int16_t>> schemeFeeder;  // (protection row, release row)
    Arr2<std::int16_t, kMaxPowers1, 2> schemeCount;    // (power, standard)
};

// Values of the job header (table 1 of the job file).
enum class JobHeader : int {
    SubstationNumber = 1,
    SubstationExists,   // 1: the transformer's power is given
    TransformerCount,   // 1 or 2
    TransformerPower,   // kVA, 0 = chosen by the engine
    WindingConnection,  // 0 star-star, 1 the other connection
    LoadKind,           // code of the predominant consumer
    Zone,               // climatic zone
    SeasonTemperature,  // mean daily temperature of the design season, deg C
};

// Options of the job (table 3 of the job file).
enum class JobOption : int {
    ProtectionDirectory = 1,  // number of the protection directory file
    Span,                     // span of the overhead line, m
    MinProtectedLength,       // m, for the protection checks
    KeepNeutrals,             // 1: neutral wires may not be raised for protection
    KeepLineStartDevices,     // 1: no smaller typical device may replace a line-start device
    ByCurrent,                // 1: devices chosen by current, 0: by the typical scheme
    FirstProductionLine,      // 7..22: outgoing lines 1..16 carry production consumers
};

// Job input values (tables 1-3 of the job file) and what the reader derives from them.
struct JobInput {
    std::string nameLine1, nameLine2;  // 78 characters each
    Slots<JobHeader, std::int16_t, 8> header;
    std::int32_t phaseMethod = 0;
    int transformerStandard = 0, transformerIndex = 0, transformerMode = 0;
    Arr1<std::int16_t, 22> wireChoice;
    Real allowedLossPhase = 0, allowedLossLighting = 0;
    Slots<JobOption, std::int16_t, 22> options;
    Arr1<Real, kMaxSizes> chosenR0;
    Arr1<std::int16_t, kMaxSizes> chosenIadm;
    Arr1<std::string, kMaxSizes> chosenMarkName;  // 8 characters
    Arr2<std::int16_t, kMaxSizes, 2> sectionCost; // (s, 1 fixed / 2 per phase wire)

    // Production mark of outgoing line 1..16: 1 when it feeds production consumers.
    std::int16_t productionMark(int line) const {
        return options.at(static_cast<int>(JobOption::FirstProductionLine) + line - 1);
    }
};

// The section tree.
struct Network {
    std::int32_t sectionCount = 0;
    Arr1<std::int16_t, kMaxSections> startNode, endNode, sectionLength;
    Arr1<std::int16_t, kMaxSections> motorRunCurrent, motorStartCurrent;
    Arr2<std::int8_t, kMaxSections, kAttrColumns> attrs;
    Arr1<std::int16_t, kMaxSections> dfsOrder, dfsParent;
    Arr1<Real, kMaxSections> sectionMaxLoad;

    std::int8_t& attr(int k, Attr a) { return attrs(k, static_cast<int>(a)); }
    std::int8_t attr(int k, Attr a) const { return attrs(k, static_cast<int>(a)); }
};

// What the steps decide for the whole job (transformer, typical scheme).
struct Design {
    std::int16_t outgoingLineCount = 0;
    std::int16_t schemeFeederCount = 0;
    std::int16_t schemeFirstPair = 0;
    Arr1<std::uint8_t, kMaxLines> lineFlags;  // per outgoing line, used by the protection steps
    Arr2<std::int16_t, kMaxSizes, 2> allowedCost;  // (s, 1 fixed / 2 per phase wire) of this pass
    int motorCheckMode = 1;                         // 1 inside a pass, 2 once after the last pass
    Arr1<Real, kMaxSections> motorStartVoltage, motorRunVoltage;  // relative voltages, per section
    Arr1<std::int16_t, kMaxSections> motorRunVoltageCause;        // end node of the starting motor
    Arr1<Real, kMaxSizes> wireUse;                  // metres of new conductor per cross-section
    Arr1<std::uint8_t, kMaxLines> lineNeutralRaised;  // a neutral was raised for protection on the line
    Arr1<std::uint8_t, kMaxLines> lineDefects;        // defects (bits 8..128) of the line-start device
    Arr1<Real, kMaxLines> lineCutoffRatio;            // its cut-off efficiency; 0 = not checked
    Arr1<std::int16_t, kMaxLines> lineReach;          // metres from the line start it protects
};

// Fatal stops end the run after their message has been written.
enum class ExitCode : int {
    Normal = 0,
    AnswersFile = 2,       // inputg.DAT missing or exhausted in the dialogue
    OperatorStop = 3,      // end of console input, or of the answers file
    JobFile = 4,           // job file missing, or ending inside a job's first lines
    Directory1 = 5,        // SPRAV1.DAT missing or broken
    Template = 6,          // FORMAT.DAT, SPR5.DAT or HAP.DAT missing or unreadable
    ProtectionDir = 7,     // a protection directory that is broken or incomplete
    MarkName = 8,          // a directory mark name that does not fit a wire name
    Output = 9,            // outputg.DAT cannot be written
};

struct FatalStop {
    ExitCode code;
};

// Everything one run of the engine works on.
struct ReadCache;  // reference files read once per run (engine/readcache.h)

struct EngineState {
    std::string dir;              // working directory, with a trailing "/" (or empty)
    RecordFile out;               // outputg.DAT
    std::istream* console = nullptr;  // replacement lines after an input error
    LineSource answers;           // inputg.DAT
    LineSource jobFile;           // untitled1.txt
    bool protocol = false;        // step titles (the dialogue always answers "no")

    RunState run;
    Directory1 dir1;
    JobInput job;
    ZoneRow zone;
    ProtectionDirectory prot;
    Network net;
    Design design;
    std::vector<WorkRecord> work = std::vector<WorkRecord>(kMaxSections + 1);  // index = section
    std::shared_ptr<ReadCache> readCache;

    // Where the reference files come from when not from `dir`: the file's bytes by its name, or
    // nothing when there is no such file (a check in another program, from files it carries).
    std::function<std::optional<std::string>(const std::string& name)> files;

    std::string path(const std::string& name) const { return dir + name; }
    // A reference file's bytes (from `files` when set, otherwise from `dir`), or nothing.
    std::optional<std::string> readFile(const std::string& name) const;
    WorkRecord& record(int k) {
        assert(k >= 1 && k <= kMaxSections && "section outside the model");
        return work[static_cast<size_t>(k)];
    }
    const WorkRecord& record(int k) const {
        assert(k >= 1 && k <= kMaxSections && "section outside the model");
        return work[static_cast<size_t>(k)];
    }
    // Writes a record given as UTF-8 text (the program's own literals) in code page 1251.
    void say(std::string_view utf8Text);
    void sayList(std::string_view utf8Text);
    [[noreturn]] void stop(ExitCode code) { throw FatalStop{code}; }
};

}  // namespace q04::engine
