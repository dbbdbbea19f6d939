// The consumer load catalogue (Qxeldemanddata): typical consumers by group with their
// installed power, day and evening maxima and seasonal load coefficients, read from
// "ElDemand.dat" so the user can look up a consumer code.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q04::refdata {

// One consumer of the catalogue; the number after each member is its field in an entry line.
struct TElDemand {
    std::string Name;                // 2, Windows-1251
    std::int32_t Group = 0;          // position of the entry's group in Groups()
    std::int32_t Code = 0;           // 1, the consumer code
    std::int32_t InstalledPower = 0;  // 3, kW
    float DayPower = 0;              // 4, day maximum
    float DayCosPhi = 0;             // 5
    float EveningPower = 0;          // 6, evening maximum
    float EveningCosPhi = 0;         // 7
    float Winter = 0;                // 8..11, seasonal load coefficients relative to the maximum
    float Spring = 0;
    float Summer = 0;
    float Autumn = 0;
};

// The catalogue: entries and group names in file order.
//
// File: Windows-1251 text, CR LF line ends. A line "#name" starts a group; every other line is
// an entry of eleven ";"-separated fields. A run of n separators between two values stands for
// n - 1 empty fields; separators at the start or end of a line give no field. An empty field
// gives an empty name or 0.
class TElDemandList {
public:
    // Clears the catalogue and reads `path`. A line shorter than two characters before its line
    // end is skipped (a last line without a line end is first trimmed of trailing blanks and
    // tabs and must have three). Entry lines before the first group line belong to no group
    // and are skipped. False when the file cannot be opened: the catalogue is then left as it
    // was and *error receives LoadFailureMessage(path), to be shown captioned "Ошибка".
    [[nodiscard]] bool Load(const std::string& path, QString* error);
    // "Не открывается файл " followed by the path.
    static QString LoadFailureMessage(const std::string& path);

    void Clear();
    // Appends a group name; returns its position.
    int AddGroup(std::string name);
    // Parses an entry line (without its line end) into a new entry of `group`; returns its
    // position. Field 11 is read up to the first character that does not belong to the number.
    int AddEntry(int group, std::string_view line);
    // The position of the first entry with this code, or -1.
    int IndexOfCode(int code) const;

    const std::vector<TElDemand>& Items() const { return items_; }
    const std::vector<std::string>& Groups() const { return groups_; }

private:
    std::vector<TElDemand> items_;
    std::vector<std::string> groups_;
};

}  // namespace q04::refdata
