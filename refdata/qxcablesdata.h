// The user's cable directory (Qxcablesdata): cable marks with conductor material and
// insulation, kept in "base_cable.dat" (see CableFileToRead for where it is read from).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q04::refdata {

// One cable of the directory.
struct TCable {
    std::string Mark;               // as the user typed it, Windows-1251
    std::int16_t Material = 0;      // index into ConductorNames()
    std::int16_t Insulation = 0;    // index into InsulationNames()

    // The number of the standard cable mark of this material and insulation in the wire mark
    // list: 8 + Material + 2 * Insulation (8 "АБПИ", 9 "МБПИ", 10 "АСПЭ", 11 "МСПЭ").
    int TypeCode() const { return 8 + Material + 2 * Insulation; }

    bool operator==(const TCable&) const = default;
};

// Names by index, Windows-1251: 0 "алюминиевый", 1 "медный".
const std::array<std::string, 2>& ConductorNames();
// Names by index, Windows-1251: 0 "пропитанная бумага", 1 "сшитый полиэтилен".
const std::array<std::string, 2>& InsulationNames();

// The file of the directory: `exeDir` (ending with "/") followed by "base_cable.dat".
std::string CableFilePath(const std::string& exeDir);

// True when `mark` reads back unchanged after Save and Load: no ";" (the field separator),
// no control character, no leading blank. The cable dialog refuses any other mark.
bool IsStorableMark(std::string_view mark);

// The cable directory in insertion order. File format: one line per cable,
// Mark ";" Material ";" Insulation, Windows-1251, CR LF line ends; no header.
class TCableList {
public:
    // Remembers `path` as FileName, then reads the file. False when it cannot be opened; the
    // list is then left as it was. Each line is trimmed of leading and trailing blanks and
    // control characters and split at ";": field 1 is the mark, fields 2 and 3 the material
    // and insulation as the decimal integer at the start of the field (0 when it does not
    // start with one). A line with fewer than three fields, or with a material or insulation
    // other than 0 or 1, is damaged and skipped.
    bool Load(const std::string& path);
    // Writes every entry (an empty list writes an empty file, so deleted cables stay deleted),
    // replacing the file only once all of it has been written. False with a message in *error.
    [[nodiscard]] bool Save(const std::string& path, QString* error) const;

    // Appends a copy; returns its position. Duplicates and empty marks are accepted.
    int Add(const TCable& cable);
    // Removes the entry at `position`; a position outside the list does nothing.
    void DeleteAt(int position);
    // Overwrites the entry at `position` (0 .. Count() - 1).
    void Replace(int position, const TCable& cable);
    // The position of the first entry whose Mark equals `mark` byte for byte, or -1.
    int IndexOfMark(std::string_view mark) const;
    // The type code of the entry IndexOfMark finds, or 0 when there is none.
    int TypeCodeOf(std::string_view mark) const;
    void Clear() { items_.clear(); }

    int Count() const { return static_cast<int>(items_.size()); }
    const TCable& At(int position) const;
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // The path given to the last Load.
    const std::string& FileName() const { return fileName_; }

private:
    std::vector<TCable> items_;
    std::string fileName_;
};

// The user's own copy of the directory: "base_cable.dat" in the user's data directory
// (QStandardPaths::AppDataLocation), in the file system's encoding. An installed program's
// directory is not writable, so the directory is always written here.
std::string UserCableFilePath();
// The directory a user starts with, carried inside the program: the common 0.4 kV cables,
// aluminium and copper, paper and XLPE insulation, 4-core and 3+1 (resources/base_cable.dat).
// A path for Load only (a Qt resource).
std::string DefaultCableFilePath();
// The file to read: the user's copy when it exists, otherwise one placed beside the program
// (CableFilePath(exeDir)), otherwise the default the program carries. The first change is
// written to the user's copy; nothing else is ever written.
std::string CableFileToRead(const std::string& exeDir);
// Writes `list` to UserCableFilePath(), creating the user's data directory when needed.
// False with a message in *error.
[[nodiscard]] bool SaveToUserFile(const TCableList& list, QString* error);

}  // namespace q04::refdata
