/*
 * Saves a project document to INI text and reads it back, and decides whether a file can be loaded
 * without loss. Settings live in section Project, each line in PL_i, each of its sections in
 * Par_i_j, and user groups in Par_i_j_ukK. The writer, the reader and the checks all build these
 * names with the same helpers. LoadFromName reads the file with a size cap, and ProjectFileProblem
 * refuses any file the reader would only half take in. Only after both pass does FromIni fill the
 * document.
 */
#include "editor/qxdata.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cassert>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <span>

#include "common/codepage.h"
#include "common/systemtext.h"
#include "editor/inifile.h"

namespace q04::editor {

namespace {

// ---- Wire and mask text ----------------------------------------------------------------------

int hexDigit(char c) {
    // Returns 0..15 for a hexadecimal digit in either case and -1 otherwise; readMaskText skips a
    // pair on -1.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Two lowercase digits per byte, high nibble first: byte 0x3A becomes "3a", so the text is always
// twice the mask's length.
std::string maskText(const std::array<std::uint8_t, kMaskBytes>& mask) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : mask) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0f];
    }
    return out;
}

// The first digit pairs of `text` become the first bytes of the mask; bytes beyond the text
// keep their values, and so does a byte whose pair is not two hexadecimal digits.
void readMaskText(std::string_view text, std::array<std::uint8_t, kMaskBytes>& mask) {
    // An odd trailing digit and any pairs beyond the mask are ignored. For example, "3a7" sets
    // byte 0 to 0x3a and leaves byte 1 untouched.
    const size_t pairs = std::min(text.size() / 2, mask.size());
    for (size_t b = 0; b < pairs; ++b) {
        const int high = hexDigit(text[2 * b]);
        const int low = hexDigit(text[2 * b + 1]);
        if (high < 0 || low < 0) continue;
        mask[b] = static_cast<std::uint8_t>(high * 16 + low);
    }
}

// ---- File sections and keys --------------------------------------------------------------------

constexpr std::string_view kProject = "Project";

// The writer, the reader and the whole-read check all name sections and keys through these
// helpers. A change here changes all three at once.
std::string wireKey(int i) { return "WMark_" + std::to_string(i); }
std::string lineSection(int i) { return "PL_" + std::to_string(i); }
std::string parcelSection(int i, int j) { return "Par_" + std::to_string(i) + "_" + std::to_string(j); }
std::string userSection(const std::string& parcel, int k) { return parcel + "_uk" + std::to_string(k); }

// A wire text; an empty mark keeps its single trailing blank unquoted, as the format has it.
void writeWire(IniFile& ini, std::string_view section, const std::string& key, const TProfileWires& wire) {
    if (wire.MarkName.empty())
        ini.writeString(section, key, wire.ToText());
    else
        ini.writeText(section, key, wire.ToText());
}

void writeUser(IniFile& ini, const std::string& s, const TUserKnot& u) {
    ini.writeInteger(s, "code", u.code);
    ini.writeInteger(s, "numb", u.numb);
    ini.writeBool(s, "bED", u.bED);
    ini.writeReal(s, "FixPower", u.FixPower);
    ini.writeBool(s, "bSpecific", u.bSpecific);
    ini.writeInteger(s, "WorkCurrent", u.WorkCurrent);
    ini.writeInteger(s, "InitCurrent", u.InitCurrent);
    ini.writeInteger(s, "PowerFactor", u.PowerFactor);
    ini.writeInteger(s, "InitLegVoltage", u.InitLegVoltage);
    ini.writeInteger(s, "WorkLegVoltage", u.WorkLegVoltage);
}

// A missing key reads as 0 or false, so an absent user-group section gives an all-zero group.
void readUser(const IniFile& ini, const std::string& s, TUserKnot& u) {
    u.code = ini.readInteger(s, "code", 0);
    u.numb = ini.readInteger(s, "numb", 0);
    u.bED = ini.readBool(s, "bED", false);
    u.FixPower = ini.readReal(s, "FixPower", 0);
    u.bSpecific = ini.readBool(s, "bSpecific", false);
    u.WorkCurrent = ini.readInteger(s, "WorkCurrent", 0);
    u.InitCurrent = ini.readInteger(s, "InitCurrent", 0);
    u.PowerFactor = ini.readInteger(s, "PowerFactor", 0);
    u.InitLegVoltage = ini.readInteger(s, "InitLegVoltage", 0);
    u.WorkLegVoltage = ini.readInteger(s, "WorkLegVoltage", 0);
}

void writeParcel(IniFile& ini, const std::string& s, const TParcel& p) {
    ini.writeInteger(s, "Beg", p.Beg);
    ini.writeInteger(s, "End", p.End);
    ini.writeInteger(s, "Length", p.Length);
    ini.writeBool(s, "bCable", p.bCable);
    ini.writeBool(s, "bPassage", p.bPassage);
    ini.writeBool(s, "bChangeWires", p.bChangeWires);
    ini.writeBool(s, "bChangeMarks", p.bChangeMarks);
    ini.writeBool(s, "bSection", p.bSection);
    ini.writeBool(s, "bIncLamp", p.bIncLamp);
    ini.writeBool(s, "bExistentWires", p.bExistentWires);
    ini.writeInteger(s, "Montage", p.Montage);
    ini.writeInteger(s, "PhaseNumb", p.PhaseNumb);
    ini.writeInteger(s, "Ucount", p.Ucount);
    ini.writeInteger(s, "LighDemand", p.LighDemand);
    // Wires are stored under WMark_0 and up inside the section itself. Each user group gets its
    // own section, named by the parcel section plus a suffix.
    for (int w = 0; w < kSectionWires; ++w) writeWire(ini, s, wireKey(w), p.Wires[w]);
    for (int k = 0; k < kUserGroups; ++k) writeUser(ini, userSection(s, k), p.Users[k]);
}

// Fills a default section; a missing key gives the file's read default, not the new-section value.
void readParcel(const IniFile& ini, const std::string& s, TParcel& p) {
    p.Beg = ini.readInteger(s, "Beg", 0);
    p.End = ini.readInteger(s, "End", 0);
    p.Length = ini.readInteger(s, "Length", 0);
    p.bCable = ini.readBool(s, "bCable", false);
    p.bPassage = ini.readBool(s, "bPassage", false);
    p.bChangeWires = ini.readBool(s, "bChangeWires", false);
    p.bChangeMarks = ini.readBool(s, "bChangeMarks", false);
    p.bSection = ini.readBool(s, "bSection", false);
    p.bIncLamp = ini.readBool(s, "bIncLamp", false);
    p.bExistentWires = ini.readBool(s, "bExistentWires", false);
    p.Montage = ini.readInteger(s, "Montage", 0);
    p.PhaseNumb = ini.readInteger(s, "PhaseNumb", 0);
    // Ucount is the only parcel key whose read default is 1 rather than 0.
    p.Ucount = ini.readInteger(s, "Ucount", 1);
    p.LighDemand = ini.readInteger(s, "LighDemand", 0);
    for (int w = 0; w < kSectionWires; ++w) p.Wires[w].FromText(ini.readString(s, wireKey(w), ""));
    for (int k = 0; k < kUserGroups; ++k) readUser(ini, userSection(s, k), p.Users[k]);
}

}  // namespace

// ---- TProfileWires ---------------------------------------------------------------------------

std::string TProfileWires::ToText() const {
    // Three numbers and the mark name, separated by blanks. Section 35, mark code 2, allowed, mark
    // "AC" gives "35 2 1 AC"; an empty mark leaves a trailing blank.
    return std::to_string(Section) + " " + std::to_string(MarkCode) + " " + (Allowed ? "1" : "0") + " " + MarkName;
}

void TProfileWires::FromText(std::string_view text) {
    std::string_view rest = text;
    bool more = true;  // a blank followed the last piece taken
    // At most three blank-separated pieces are taken, and a piece that does not parse leaves its
    // field unchanged. For "35 2", Section becomes 35 and MarkCode 2, more turns false, and
    // Allowed keeps its value.
    for (int n = 0; n < 3 && more; ++n) {
        const size_t blank = rest.find(' ');
        const auto number = parseInteger(rest.substr(0, blank));
        if (number && n == 0) Section = *number;
        if (number && n == 1) MarkCode = *number;
        if (number && n == 2) Allowed = *number != 0;
        more = blank != std::string_view::npos;
        rest = more ? rest.substr(blank + 1) : std::string_view();
    }
    // Only text after a third blank becomes the mark, blanks included. Both "35 2 1" and "35 2 1 "
    // give an empty mark.
    MarkName = more ? std::string(rest) : std::string();
}

// ---- list operations shared by lines and sections ----------------------------------------------

namespace {

// A new default element at `position` (0..size; a position outside is a caller's fault, kept
// in range in release builds).
template <typename T>
T& insertAt(std::vector<T>& items, int position) {
    const int size = static_cast<int>(items.size());
    assert(position >= 0 && position <= size && "insert position outside the list");
    // The clamp keeps a bad position inside the list when the assert is compiled out.
    position = std::clamp(position, 0, size);
    // The new element is value-initialized and placed before the element now at position; position
    // == size appends.
    return *items.emplace(items.begin() + position);
}

// Removes the element at `position`; a position outside the list changes nothing.
template <typename T>
void eraseAt(std::vector<T>& items, int position) {
    if (position < 0 || position >= static_cast<int>(items.size())) return;
    items.erase(items.begin() + position);
}

}  // namespace

// ---- TParcelList -------------------------------------------------------------------------------

TParcel& TParcelList::AddParcel() { return Parcels.emplace_back(); }

TParcel& TParcelList::InsertParcel(int position) { return insertAt(Parcels, position); }

void TParcelList::DeleteParcel(int position) { eraseAt(Parcels, position); }

void TParcelList::ClearParcels() {
    Parcels.clear();
    // CurrentRow goes back to 0 so it cannot point past the emptied list.
    CurrentRow = 0;
}

// ---- TQuorv04_Project --------------------------------------------------------------------------

void TQuorv04_Project::ResetSettings() {
    // Only the settings fields are copied from a default project, so the defaults are defined in
    // one place. Lines and protection fields keep their values.
    const TQuorv04_Project fresh;
    Name = fresh.Name;
    Zone = fresh.Zone;
    NumbTP = fresh.NumbTP;
    FixPower = fresh.FixPower;
    WireSplice = fresh.WireSplice;
    TypeLoading = fresh.TypeLoading;
    MidTemp = fresh.MidTemp;
    NegProfitF = fresh.NegProfitF;
    NegProfitL = fresh.NegProfitL;
    MaxNumbProfile = fresh.MaxNumbProfile;
    bPhase = fresh.bPhase;
    WMark = fresh.WMark;
    TransNumb = fresh.TransNumb;
    bNewBuild = fresh.bNewBuild;
}

// Restores the protection fields, the whole ZachMask included, from a default project.
void TQuorv04_Project::ResetProtection() {
    const TQuorv04_Project fresh;
    TypeZach = fresh.TypeZach;
    ZachMask = fresh.ZachMask;
    bIncSection = fresh.bIncSection;
    bReplDevice = fresh.bReplDevice;
    bSelStandard = fresh.bSelStandard;
    Span = fresh.Span;
    MinZone = fresh.MinZone;
}

void TQuorv04_Project::ClearLines() { Lines.clear(); }

TParcelList& TQuorv04_Project::AddLine() { return Lines.emplace_back(); }

TParcelList& TQuorv04_Project::InsertLine(int position) { return insertAt(Lines, position); }

void TQuorv04_Project::DeleteLine(int position) { eraseAt(Lines, position); }

// An empty list gives 0, and so does a list whose numbers are all zero or negative.
int TQuorv04_Project::MaxLineNumber() const {
    int result = 0;
    for (const TParcelList& line : Lines) result = std::max(result, line.Numb);
    return result;
}

bool TQuorv04_Project::IsLineMaskSet(int lineNumber) const {
    assert(lineNumber >= 1 && lineNumber <= kMaskLines && "line number outside the mask");
    const int bit = lineNumber - 1;
    return (ZachMask[kFirstLineMaskByte + bit / 8] >> (bit % 8) & 1) != 0;
}

void TQuorv04_Project::SetLineMask(int lineNumber, bool set) {
    assert(lineNumber >= 1 && lineNumber <= kMaskLines && "line number outside the mask");
    const int bit = lineNumber - 1;
    std::uint8_t& byte = ZachMask[kFirstLineMaskByte + bit / 8];
    const auto value = static_cast<std::uint8_t>(1u << (bit % 8));
    // Only the line's own bit changes; the other bits of the byte are kept.
    byte = set ? static_cast<std::uint8_t>(byte | value) : static_cast<std::uint8_t>(byte & ~value);
}

bool TQuorv04_Project::Equals(const TQuorv04_Project& other) const {
    // Reals compare with ==; the file reader never produces NaN, for which that would differ
    // from "neither less nor greater".
    return Name == other.Name && WMark == other.WMark && Zone == other.Zone && bNewBuild == other.bNewBuild &&
           TransNumb == other.TransNumb && NumbTP == other.NumbTP && FixPower == other.FixPower &&
           WireSplice == other.WireSplice && TypeLoading == other.TypeLoading && MidTemp == other.MidTemp &&
           NegProfitF == other.NegProfitF && NegProfitL == other.NegProfitL &&
           MaxNumbProfile == other.MaxNumbProfile && bPhase == other.bPhase && TypeZach == other.TypeZach &&
           Span == other.Span && MinZone == other.MinZone && bIncSection == other.bIncSection &&
           bReplDevice == other.bReplDevice && bSelStandard == other.bSelStandard &&
           ZachMask[kFirstLineMaskByte] == other.ZachMask[kFirstLineMaskByte] &&
           ZachMask[kFirstLineMaskByte + 1] == other.ZachMask[kFirstLineMaskByte + 1] && Lines == other.Lines;
}

std::string TQuorv04_Project::ToIniText() const {
    IniFile ini;
    ini.writeText(kProject, "Name", Name);
    ini.writeInteger(kProject, "Zone", Zone);
    for (int i = 0; i < kWireMarkRecords; ++i) writeWire(ini, kProject, wireKey(i), WMark[i]);
    ini.writeInteger(kProject, "FixPower", FixPower);
    ini.writeReal(kProject, "NegProfitF", NegProfitF);
    ini.writeReal(kProject, "NegProfitL", NegProfitL);
    ini.writeInteger(kProject, "TransNumb", TransNumb);
    ini.writeBool(kProject, "bNewBuild", bNewBuild);
    ini.writeInteger(kProject, "WireSplice", WireSplice);
    ini.writeInteger(kProject, "TypeLoading", TypeLoading);
    ini.writeInteger(kProject, "MidTemp", MidTemp);
    ini.writeInteger(kProject, "MaxNumbProfile", MaxNumbProfile);
    ini.writeInteger(kProject, "bPhase", bPhase);
    ini.writeInteger(kProject, "NumbTP", NumbTP);
    // The mask is stored as plain hexadecimal text, which readMaskText reads back pair by pair.
    ini.writeString(kProject, "ZachMask", maskText(ZachMask));
    ini.writeInteger(kProject, "TypeZach", TypeZach);
    ini.writeBool(kProject, "bIncSection", bIncSection);
    ini.writeBool(kProject, "bReplDevice", bReplDevice);
    ini.writeBool(kProject, "bSelStandard", bSelStandard);
    ini.writeInteger(kProject, "Span", Span);
    ini.writeInteger(kProject, "MinZone", MinZone);
    // LineCount and PL_Count are left out when zero, which is what the reader's default of 0
    // restores.
    if (!Lines.empty()) ini.writeInteger(kProject, "LineCount", LineCount());

    // Sections are named by position in the list, not by Numb, so PL_0 is always the first line
    // whatever its number.
    for (int i = 0; i < LineCount(); ++i) {
        const TParcelList& line = Lines[static_cast<size_t>(i)];
        ini.writeInteger(lineSection(i), "Numb", line.Numb);
        if (!line.Parcels.empty()) ini.writeInteger(lineSection(i), "PL_Count", line.ParcelCount());
        for (int j = 0; j < line.ParcelCount(); ++j) writeParcel(ini, parcelSection(i, j), line.Parcels[j]);
    }
    return ini.text();
}

void TQuorv04_Project::FromIniText(std::string_view text) {
    // The same section and key limits are used here as in LoadFromName and ProjectFileProblem.
    FromIni(IniFile::fromText(text, kMaxProjectFileSections, kMaxProjectFileKeys));
}

void TQuorv04_Project::FromIni(const IniFile& ini) {
    Name = ini.readString(kProject, "Name", "");
    Zone = ini.readInteger(kProject, "Zone", 0);
    for (int i = 0; i < kWireMarkRecords; ++i) WMark[i].FromText(ini.readString(kProject, wireKey(i), ""));
    FixPower = ini.readInteger(kProject, "FixPower", 0);
    NegProfitF = ini.readReal(kProject, "NegProfitF", 0);
    NegProfitL = ini.readReal(kProject, "NegProfitL", 0);
    // TransNumb reads as 1 when missing; every other project number reads as 0.
    TransNumb = ini.readInteger(kProject, "TransNumb", 1);
    bNewBuild = ini.readBool(kProject, "bNewBuild", false);
    WireSplice = ini.readInteger(kProject, "WireSplice", 0);
    TypeLoading = ini.readInteger(kProject, "TypeLoading", 0);
    MidTemp = ini.readInteger(kProject, "MidTemp", 0);
    MaxNumbProfile = ini.readInteger(kProject, "MaxNumbProfile", 0);
    bPhase = ini.readInteger(kProject, "bPhase", 0);
    NumbTP = ini.readInteger(kProject, "NumbTP", 0);
    // ZachMask is not reset first, so bytes that the stored text does not cover keep this
    // document's earlier values.
    readMaskText(ini.readString(kProject, "ZachMask", ""), ZachMask);
    TypeZach = ini.readInteger(kProject, "TypeZach", 0);
    bIncSection = ini.readBool(kProject, "bIncSection", false);
    bReplDevice = ini.readBool(kProject, "bReplDevice", false);
    bSelStandard = ini.readBool(kProject, "bSelStandard", false);
    Span = ini.readInteger(kProject, "Span", 0);
    MinZone = ini.readInteger(kProject, "MinZone", 0);

    // A damaged count must not make a huge document: every line and section the writer stores
    // has its own file section, so together they never outnumber the file's sections, nor what
    // one project can hold.
    int budget = ini.sectionCount();
    int sectionsLeft = kMaxProjectSections;
    ClearLines();
    // A negative count runs no line, and a huge one is capped at kMaxProjectLines.
    const int lineCount = std::min(ini.readInteger(kProject, "LineCount", 0), kMaxProjectLines);
    for (int i = 0; i < lineCount && budget > 0; ++i, --budget) {
        TParcelList& line = AddLine();
        line.Numb = ini.readInteger(lineSection(i), "Numb", 0);
        const int parcelCount =
            std::min({ini.readInteger(lineSection(i), "PL_Count", 0), budget - 1, sectionsLeft});
        for (int j = 0; j < parcelCount; ++j, --budget, --sectionsLeft)
            readParcel(ini, parcelSection(i, j), line.AddParcel());
    }
}

namespace {

// How a key's value is read, to know whether it reads whole.
enum class ValueKind { Text, Integer, Real, Wire, Mask };

struct KeyKind {
    std::string_view key;
    ValueKind kind;
};
// Every key the writer puts into each kind of section. A key written but missing from these tables
// makes wholeReadProblem refuse the writer's own files.
constexpr KeyKind kProjectKinds[] = {
    {"Name", ValueKind::Text},        {"Zone", ValueKind::Integer},         {"FixPower", ValueKind::Integer},
    {"NegProfitF", ValueKind::Real},  {"NegProfitL", ValueKind::Real},      {"TransNumb", ValueKind::Integer},
    {"bNewBuild", ValueKind::Integer}, {"WireSplice", ValueKind::Integer},  {"TypeLoading", ValueKind::Integer},
    {"MidTemp", ValueKind::Integer},  {"MaxNumbProfile", ValueKind::Integer}, {"bPhase", ValueKind::Integer},
    {"NumbTP", ValueKind::Integer},   {"ZachMask", ValueKind::Mask},        {"TypeZach", ValueKind::Integer},
    {"bIncSection", ValueKind::Integer}, {"bReplDevice", ValueKind::Integer}, {"bSelStandard", ValueKind::Integer},
    {"Span", ValueKind::Integer},     {"MinZone", ValueKind::Integer},      {"LineCount", ValueKind::Integer}};
constexpr KeyKind kLineKinds[] = {{"Numb", ValueKind::Integer}, {"PL_Count", ValueKind::Integer}};
constexpr KeyKind kParcelKinds[] = {
    {"Beg", ValueKind::Integer},       {"End", ValueKind::Integer},          {"Length", ValueKind::Integer},
    {"bCable", ValueKind::Integer},    {"bPassage", ValueKind::Integer},     {"bChangeWires", ValueKind::Integer},
    {"bChangeMarks", ValueKind::Integer}, {"bSection", ValueKind::Integer},  {"bIncLamp", ValueKind::Integer},
    {"bExistentWires", ValueKind::Integer}, {"Montage", ValueKind::Integer}, {"PhaseNumb", ValueKind::Integer},
    {"Ucount", ValueKind::Integer},    {"LighDemand", ValueKind::Integer}};
constexpr KeyKind kUserKinds[] = {
    {"code", ValueKind::Integer},        {"numb", ValueKind::Integer},        {"bED", ValueKind::Integer},
    {"FixPower", ValueKind::Real},       {"bSpecific", ValueKind::Integer},   {"WorkCurrent", ValueKind::Integer},
    {"InitCurrent", ValueKind::Integer}, {"PowerFactor", ValueKind::Integer}, {"InitLegVoltage", ValueKind::Integer},
    {"WorkLegVoltage", ValueKind::Integer}};

// Keys and section names are matched without regard to ASCII case, as the comparisons here treat
// the file.
bool sameAscii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The kind of `key` in a section holding `kinds` and `wires` wire keys; nothing for a key the
// writer does not know.
std::optional<ValueKind> kindOf(std::string_view key, std::span<const KeyKind> kinds, int wires) {
    for (const KeyKind& k : kinds)
        if (sameAscii(k.key, key)) return k.kind;
    for (int w = 0; w < wires; ++w)
        if (sameAscii(wireKey(w), key)) return ValueKind::Wire;
    return std::nullopt;
}

bool readsWhole(std::string_view value, ValueKind kind) {
    switch (kind) {
        case ValueKind::Text: return true;
        case ValueKind::Integer: return parseInteger(value).has_value();
        case ValueKind::Real: {
            const auto v = parseReal(value);
            return v && std::fabs(*v) < 0x1.ffffffp127;  // what rounds into single precision
        }
        case ValueKind::Mask:
            // Any length passes, the empty one included; readMaskText ignores digits beyond the
            // mask.
            return std::ranges::all_of(value, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        case ValueKind::Wire: {
            // Its numbers, as many as are there (up to three), each an integer.
            std::string_view rest = value;
            // The condition tests the whole value, so an empty wire passes. "35 2 1 AC" checks 35,
            // 2 and 1 and stops; "35 x" fails on x.
            for (int n = 0; n < 3 && !value.empty(); ++n) {
                const size_t blank = rest.find(' ');
                if (!parseInteger(rest.substr(0, blank))) return false;
                if (blank == std::string_view::npos) break;
                rest.remove_prefix(blank + 1);
            }
            return true;
        }
    }
    return false;
}

// Why the file would not come back whole from the document it reads into, so that saving it
// would drop or change what it holds: a line that is not read, a section or key the program
// does not keep, one given twice, a value that does not parse. Empty when it reads whole.
std::string wholeReadProblem(std::string_view text, const IniFile& ini) {
    if (const int line = IniFile::firstSkippedLine(text))
        return "файл повреждён или от другой версии программы: строка " + std::to_string(line) + " не читается";
    // The file sections the counts announce, with the keys each holds.
    std::map<std::string, std::pair<std::span<const KeyKind>, int>> known;
    const auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    known[lower(std::string(kProject))] = {kProjectKinds, kWireMarkRecords};
    // The counts are capped as the reader caps them, so only sections the reader could reach count
    // as known.
    const int lineCount = std::min(ini.readInteger(kProject, "LineCount", 0), kMaxProjectLines);
    for (int i = 0; i < lineCount; ++i) {
        known[lower(lineSection(i))] = {kLineKinds, 0};
        const int parcelCount = std::min(ini.readInteger(lineSection(i), "PL_Count", 0), kMaxProjectSections);
        for (int j = 0; j < parcelCount; ++j) {
            known[lower(parcelSection(i, j))] = {kParcelKinds, kSectionWires};
            for (int k = 0; k < kUserGroups; ++k) known[lower(userSection(parcelSection(i, j), k))] = {kUserKinds, 0};
        }
    }
    const auto lost = [](const std::string& what) {
        return "файл повреждён или от другой версии программы: " + what + "; при сохранении это было бы потеряно";
    };
    // Names and values are decoded from CP1251 only for the messages; the matching works on raw
    // bytes.
    const auto utf8 = [](std::string_view bytes) { return decode(bytes, CodePage::Cp1251); };
    std::set<std::string> seen;
    // Every section must be known and appear once. Every key in it must be known, appear once and
    // parse.
    for (const IniFile::Outline& section : ini.outline()) {
        const std::string name = utf8(section.name);
        const auto it = known.find(lower(section.name));
        if (it == known.end()) return lost("раздел [" + name + "] не из этого проекта");
        if (!seen.insert(it->first).second) return lost("раздел [" + name + "] повторяется");
        std::set<std::string> keys;
        for (const std::string& key : section.keys) {
            const std::string keyName = utf8(key);
            const auto kind = kindOf(key, it->second.first, it->second.second);
            if (!kind) return lost("в разделе [" + name + "] неизвестный ключ " + keyName);
            if (!keys.insert(lower(key)).second)
                return lost("в разделе [" + name + "] ключ " + keyName + " повторяется");
            const std::string value = ini.value(section.name, key).value_or("");
            if (!readsWhole(value, *kind))
                return lost("в разделе [" + name + "] значение " + keyName + "=" + utf8(value) + " не читается");
        }
    }
    return {};
}

}  // namespace

// What makes a file a project that can be read whole: text, the section "Project" with keys
// of its own, and a file section for every line and section the counts announce. The empty
// string when it is one; otherwise why not.
std::string ProjectFileProblem(std::string_view text) {
    // Parses with the same limits as LoadFromName, then runs the full check.
    return ProjectFileProblem(text, IniFile::fromText(text, kMaxProjectFileSections, kMaxProjectFileKeys));
}

std::string ProjectFileProblem(std::string_view text, const IniFile& ini) {
    // A NUL byte marks binary data, which is never taken as project text.
    if (text.find('\0') != std::string_view::npos) return "это не файл проекта (двоичные данные)";
    // At least one known key must be present in Project, so an empty [Project] section does not
    // pass.
    if (!ini.hasSection(kProject) ||
        std::ranges::none_of(kProjectKinds, [&](const KeyKind& k) { return ini.value(kProject, k.key).has_value(); }))
        return "это не файл проекта (нет раздела [Project] с данными проекта)";
    const auto missing = [](const std::string& section) {
        return "файл повреждён или неполон: нет раздела [" + section + "]";
    };
    const int lineCount = std::min(ini.readInteger(kProject, "LineCount", 0), kMaxProjectLines);
    for (int i = 0; i < lineCount; ++i) {
        if (!ini.hasSection(lineSection(i))) return missing(lineSection(i));
        const int parcelCount = std::min(ini.readInteger(lineSection(i), "PL_Count", 0), kMaxProjectSections);
        // Each announced parcel needs its own section and its user-group sections 0 and 1.
        for (int j = 0; j < parcelCount; ++j) {
            const std::string parcel = parcelSection(i, j);
            for (const std::string& section : {parcel, userSection(parcel, 0), userSection(parcel, 1)})
                if (!ini.hasSection(section)) return missing(section);
        }
    }
    // The whole-read check runs last, once every announced section is known to exist.
    return wholeReadProblem(text, ini);
}

bool TQuorv04_Project::LoadFromName(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& reason) {
        if (error != nullptr) *error = "Не читается файл " + path + ": " + reason;
        return false;
    };
    struct stat st {};
    // Any stat failure is reported with the ENOENT reason, and anything that is not a regular file
    // with the EISDIR reason.
    if (::stat(path.c_str(), &st) != 0) return fail(SystemReasonText(ENOENT));
    if (!S_ISREG(st.st_mode)) return fail(SystemReasonText(EISDIR));
    const std::string tooLarge = "в файле больше, чем может быть в проекте (не более " + std::to_string(kMaxProjectLines) +
                                 " линий, " + std::to_string(kMaxProjectSections) + " участков, " +
                                 std::to_string(kMaxProjectFileBytes) + " байт)";
    // The size is checked before opening, so an oversized file is never read.
    if (st.st_size > kMaxProjectFileBytes) return fail(tooLarge);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(SystemReasonText(errno ? errno : EIO));
    // Room for the file as it is now and a byte more (it may grow while read), never more than
    // one byte over the limit: a buffer of the limit's size would be paged in for nothing.
    const std::size_t limit = static_cast<std::size_t>(kMaxProjectFileBytes) + 1;
    // The buffer has one byte more than the file had. A 1000-byte file gets 1001 bytes, the read
    // stops at end of file with got = 1000, and the buffer grows only if the file grew meanwhile.
    std::string bytes(std::min(limit, static_cast<std::size_t>(st.st_size) + 1), '\0');
    std::size_t got = 0;
    int readError = 0;
    for (;;) {
        if (got == bytes.size()) {
            // At the limit the read stops; the size check below then refuses the file as too
            // large.
            if (bytes.size() == limit) break;
            bytes.resize(std::min(limit, 2 * bytes.size()));
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Any read error is reported with the EIO reason, and the partial bytes are dropped.
    if (readError) return fail(SystemReasonText(EIO));
    bytes.resize(got);
    if (bytes.size() > static_cast<std::size_t>(kMaxProjectFileBytes)) return fail(tooLarge);
    const std::string_view text(bytes);
    const IniFile ini = IniFile::fromText(text, kMaxProjectFileSections, kMaxProjectFileKeys);
    // overLimit means the parse reached the section or key caps, which is also reported as too
    // large.
    if (ini.overLimit()) return fail(tooLarge);
    const int lineCount = ini.readInteger(kProject, "LineCount", 0);
    long long sections = 0;
    for (int i = 0; i < std::min(lineCount, kMaxProjectLines); ++i)
        sections += std::max(0, ini.readInteger(lineSection(i), "PL_Count", 0));
    if (lineCount > kMaxProjectLines || sections > kMaxProjectSections) return fail(tooLarge);
    // A file that is not a project, or one that cannot be read whole, is refused: a document
    // half read would be saved over the file as if it were the whole.
    if (const std::string problem = ProjectFileProblem(text, ini); !problem.empty()) return fail(problem);
    FromIni(ini);
    return true;
}

// ---- TParIndexList -----------------------------------------------------------------------------

void TParIndexList::Build(const TParcelList& line) {
    // One item per user row of each parcel, with Ucount capped at kUserGroups. If kUserGroups is
    // at least 2, parcels with Ucount 2 and 1 give {0,0}, {0,1}, {1,0}; a Ucount of 0 or less
    // gives no rows.
    Items.clear();
    for (int i = 0; i < line.ParcelCount(); ++i) {
        const int rows = std::min(line.Parcels[i].Ucount, kUserGroups);
        for (int j = 0; j < rows; ++j) Items.push_back({i, j});
    }
}

// ---- Constant tables ---------------------------------------------------------------------------

int PowerOf(int position) {
    // A position outside the table gives 0 rather than failing.
    if (position < 0 || position >= static_cast<int>(PowerTable.size())) return 0;
    return PowerTable[static_cast<size_t>(position)];
}

int IndexOfPower(int kva) {
    // Gives the first position holding kva, or -1 when the table does not contain it.
    const auto it = std::find(PowerTable.begin(), PowerTable.end(), kva);
    return it == PowerTable.end() ? -1 : static_cast<int>(it - PowerTable.begin());
}

std::string WindingText(int position) {
    static constexpr const char* kWindings[kWindingCount] = {"Зв/Зв", "Тр/Зв", "Зв/Зиг"};
    // A position outside the table gives an empty string; a valid one gives its text recoded to
    // CP1251.
    if (position < 0 || position >= kWindingCount) return {};
    return cp1251(kWindings[position]);
}

}  // namespace q04::editor
