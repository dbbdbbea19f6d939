// The project document (Qxdata): one 0.4 kV network fed from one substation, with its general
// and protection settings and its outgoing lines of sections; read from and written to the
// project file (*.q04, INI text in Windows-1251).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q04::editor {

class IniFile;

// Texts of the document are Windows-1251 bytes. Reals are single precision.

// One wire record: a wire mark chosen for a nominal cross-section (project), or a wire given
// for a section (phase, neutral, street-lighting wire).
struct TProfileWires {
    std::string MarkName;  // a mark of WireMarks, or a cable name from the cable directory
    int Section = 16;      // mm2; 0 = not given, otherwise one of NominalSections
    int MarkCode = 1;      // overhead wire: mark number in WireMarks; cable: its type code 8..11
    bool Allowed = false;  // project records only: the cross-section may be used

    // The file form "Section MarkCode Allowed MarkName", e.g. "25 7 1 АС"; an empty mark
    // leaves one trailing blank ("16 1 0 ").
    std::string ToText() const;
    // Reads up to three blank-separated integers into Section, MarkCode and Allowed (non-zero =
    // true); a number that is missing or does not parse leaves its field as it was. The mark is
    // the rest after the blank that follows the third number, blanks inside included, else "".
    void FromText(std::string_view text);

    bool operator==(const TProfileWires&) const = default;
};

// One consumer group at a section's end node.
struct TUserKnot {
    int code = 0;            // consumer code in the consumer-load catalogue
    int numb = 0;            // number of consumers
    bool bED = false;        // the consumers have electric motors
    float FixPower = 0;      // installed (or maximum daytime) power of one consumer, kW
    bool bSpecific = false;  // the power is a specific value
    int WorkCurrent = 0;     // motor rated running current, A
    int InitCurrent = 0;     // motor starting current, A
    int PowerFactor = 0;     // motor starting power factor, %
    int InitLegVoltage = 0;  // allowed voltage at the starting motor's terminals, %
    int WorkLegVoltage = 0;  // allowed voltage at the running motors' terminals, %

    bool operator==(const TUserKnot&) const = default;
};

constexpr int kUserGroups = 2;
constexpr int kSectionWires = 3;
enum SectionWire { PhaseWire = 0, NeutralWire = 1, LampWire = 2 };  // positions in TParcel::Wires

// One section of a line, from node Beg to node End.
struct TParcel {
    int Beg = 0;                  // start node
    int End = 0;                  // end node
    int Length = 45;              // m
    bool bPassage = false;        // carried through file, copy and comparison
    bool bCable = false;          // a cable (true) or an overhead wire (false)
    bool bChangeWires = false;    // carried like bPassage
    bool bChangeMarks = false;    // marks and cross-sections may change at the end node
    bool bSection = false;        // wires of at least 35 mm2 on this section
    bool bIncLamp = true;         // street lamps incandescent (true) or luminescent (false)
    bool bExistentWires = false;  // carried like bPassage
    int LighDemand = 0;           // street-lighting load, W
    int Montage = 0;              // carried like bPassage
    int PhaseNumb = 1;            // phases of the given phase wire, 0..3
    int Ucount = 1;               // consumer groups at the end node in use, 1..2 (kUserGroups)
    std::array<TUserKnot, kUserGroups> Users{};
    std::array<TProfileWires, kSectionWires> Wires{};  // indexed by SectionWire

    TParcel() = default;
    explicit TParcel(int beg) : Beg(beg) {}

    bool operator==(const TParcel&) const = default;
};

// One outgoing line.
struct TParcelList {
    std::vector<TParcel> Parcels;  // in entry order
    int Numb = 0;                  // line number as the user typed it; neither range nor uniqueness is checked
    int CurrentRow = 0;            // grid row last selected; run-time only, neither stored nor compared

    // A default section appended at the end.
    TParcel& AddParcel();
    // A default section placed before the section at `position` (0 .. count; count appends).
    TParcel& InsertParcel(int position);
    // Removes the section at `position`; a position outside the list is ignored.
    void DeleteParcel(int position);
    // Removes every section and sets CurrentRow to 0.
    void ClearParcels();

    int ParcelCount() const { return static_cast<int>(Parcels.size()); }

    // Numb and the sections; CurrentRow is not compared.
    bool operator==(const TParcelList& other) const { return Numb == other.Numb && Parcels == other.Parcels; }
};

constexpr int kWireMarkRecords = 10;  // one per nominal cross-section

// What one project can hold: a network has at most 999 nodes, so at most 998 sections (each
// ends at a node of its own) and 999 lines; its file is far below 2 MB. A file beyond these is
// damaged and is refused before it is read.
constexpr int kMaxProjectLines = 999;
constexpr int kMaxProjectSections = 998;
constexpr qint64 kMaxProjectFileBytes = 2 * 1024 * 1024;
constexpr std::size_t kMaxProjectFileSections = 1 + kMaxProjectLines + 3 * kMaxProjectSections;
constexpr std::size_t kMaxProjectFileKeys = 64;  // keys in one file section (the longest has 31)
constexpr int kMaskBytes = 16;
constexpr int kMaskLines = 16;          // lines 1..16 own bits in bytes 8 and 9 of ZachMask
constexpr int kFirstLineMaskByte = 8;

// The document.
class TQuorv04_Project {
public:
    std::vector<TParcelList> Lines;  // outgoing lines in the order shown
    std::string Name;                // object name
    int Zone = 1;                    // climatic zone 1..5
    int NumbTP = 0;                  // substation number
    int FixPower = 0;                // installed transformer power, kVA, one of PowerTable; 0 = automatic
    int WireSplice = 0;              // winding connection, position in WindingNames
    int TypeLoading = 1;             // prevailing load type 1..28
    int MidTemp = 0;                 // mean daily air temperature of the design season, deg C
    float NegProfitF = 1.0f;         // allowed voltage loss in the phase wires, %
    float NegProfitL = 0.0f;         // allowed voltage loss from the lighting load, %
    int MaxNumbProfile = 0;          // maximum wanted number of different cross-sections
    int bPhase = 0;                  // 0: all sections three phases and neutral; 1: 2 or 1 phases at line ends
    std::array<TProfileWires, kWireMarkRecords> WMark{};  // element i: NominalSections position i
    int TransNumb = 0;               // number of transformers
    bool bNewBuild = true;           // new substation (true) or an existing one
    int TypeZach = 1;                // typical protection scheme 1..11
    std::array<std::uint8_t, kMaskBytes> ZachMask{0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};  // see IsLineMaskSet
    bool bIncSection = false;        // neutral cross-section may be increased for protection
    bool bReplDevice = false;        // typical device may be replaced by one of smaller current
    bool bSelStandard = false;       // device selection typical (true) or by the calculated current
    int Span = 45;                   // design span, m
    int MinZone = 1000;              // minimum zone, m

    // A new document: no lines, and the values above, which are those ResetSettings and
    // ResetProtection give.
    TQuorv04_Project() = default;

    // Name .. bPhase, WMark, TransNumb and bNewBuild to their new-project values.
    void ResetSettings();
    // TypeZach, ZachMask (lines 1..16 set), bIncSection, bReplDevice, bSelStandard, Span, MinZone.
    void ResetProtection();

    void ClearLines();
    // A new empty line appended at the end.
    TParcelList& AddLine();
    // A new empty line placed before the line at `position` (0 .. count; count appends).
    TParcelList& InsertLine(int position);
    // Removes the line at `position`; a position outside the list is ignored.
    void DeleteLine(int position);
    int LineCount() const { return static_cast<int>(Lines.size()); }
    // The largest Numb of all lines; 0 when there are none or all are negative.
    int MaxLineNumber() const;

    // ZachMask bit of line number 1..16: bit (n - 1) mod 8 of byte 8 + (n - 1) div 8. A set bit
    // shows the line unmarked in the protection dialog.
    bool IsLineMaskSet(int lineNumber) const;
    void SetLineMask(int lineNumber, bool set);

    void Assign(const TQuorv04_Project& other) { *this = other; }
    // Deep comparison for "modified": every stored field, of ZachMask only the bytes of lines
    // 1..16, of the lines not CurrentRow.
    bool Equals(const TQuorv04_Project& other) const;
    bool operator==(const TQuorv04_Project& other) const { return Equals(other); }

    // Writes the project file anew, atomically: on failure the previous file is left as it was,
    // the result is false and *error (when given) names the file and the reason, in Russian.
    bool SaveToFile(const QString& path, QString* error = nullptr) const;
    // Reads a project file. False, with the document unchanged and *error naming the file and
    // the reason, when the file does not exist, cannot be read, holds more than a project can
    // (kMaxProject...), is not a project (ProjectFileProblem) or cannot be read whole; the
    // message is Russian. Otherwise every value that is missing or does not parse takes its read
    // default (these differ from the new-document values); the numbers of WMark and the bytes
    // of ZachMask keep their previous values where the file gives none.
    bool LoadFromFile(const QString& path, QString* error = nullptr);
    // The same by the file's name in the file system's encoding, with the message in UTF-8.
    bool LoadFromName(const std::string& path, std::string* error = nullptr);

    // The file text (Windows-1251, CR LF) and its reading, without the file system.
    std::string ToIniText() const;
    void FromIniText(std::string_view text);
    // The same from the file already read as such (read once, checked and taken).
    void FromIni(const IniFile& ini);
};

// Why `text` is not a project file that can be read whole (binary data, no section "Project"
// with keys of its own, a line or section the counts announce without its file section); empty
// when it is one. UTF-8.
std::string ProjectFileProblem(std::string_view text);
std::string ProjectFileProblem(std::string_view text, const IniFile& ini);

// "Modified": the working document differs from the snapshot taken at the last save or reset.
inline bool IsModified(const TQuorv04_Project& work, const TQuorv04_Project& saved) { return !work.Equals(saved); }

// The project name of a file path: the file name without directory, cut before its first ".";
// empty for an empty path.
QString ProjectNameOf(const QString& path);

// One row of the sections grid: the section's position in its line and the consumer group (0/1).
struct TParIndex {
    int Parcel = 0;
    int User = 0;
    bool operator==(const TParIndex&) const = default;
};

// The rows of the sections grid of one line.
struct TParIndexList {
    std::vector<TParIndex> Items;

    // One row (i, j) per section i and j = 0 .. Ucount - 1; a section with Ucount <= 0 has none,
    // and a section never has more rows than it has consumer groups (kUserGroups).
    void Build(const TParcelList& line);
    int Count() const { return static_cast<int>(Items.size()); }
};

// Transformer powers offered, kVA; 0 = chosen by the calculation.
constexpr std::array<int, 13> PowerTable{0, 25, 40, 63, 100, 160, 250, 400, 630, 1000, 1250, 1600, 2500};
constexpr int kWindingCount = 3;

// The power at `position` of PowerTable; 0 outside the table.
int PowerOf(int position);
// The position of `kva` in PowerTable, or -1.
int IndexOfPower(int kva);
// Winding connection text at `position` 0..2 ("Зв/Зв", "Тр/Зв", "Зв/Зиг"), Windows-1251; ""
// outside the table.
std::string WindingText(int position);

}  // namespace q04::editor
