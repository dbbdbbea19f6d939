// Wire and cable marks and the nominal cross-sections (Qxwiresdata): the editor's own copy
// of tables 4 and 5 of directory 1, from which every mark and cross-section drop-down is filled.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace q04::refdata {

// One wire or cable mark.
struct TMarkWires {
    std::string Mark;         // as shown to the user, Windows-1251 bytes
    std::int16_t Number = 0;  // the mark's number in directory 1, counted from 1

    bool operator==(const TMarkWires&) const = default;
};

// Marks 8..11 are cables; these numbers are also the type codes of the cable directory.
constexpr int kFirstCableMark = 8;
constexpr int kLastCableMark = 11;
constexpr int kWireMarkCount = 11;

// The ordered list of marks. A drop-down shows position p; the mark number stored for it is p + 1.
class TMarkWiresList {
public:
    // Empties the list and appends the eleven marks of directory 1, table 4, in its order.
    void Load();

    int Count() const { return static_cast<int>(items_.size()); }
    // The entry at `position` (0 .. Count() - 1).
    const TMarkWires& At(int position) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TMarkWires> items_;
};

// The program's one mark list, loaded on first use; it does not change afterwards.
const TMarkWiresList& WireMarks();

constexpr int kNominalSectionCount = 10;
// Nominal cross-sections, mm2, as directory 1, table 5. Positions count from 0.
constexpr std::array<int, kNominalSectionCount> NominalSections{16, 25, 35, 50, 70, 95, 120, 150, 185, 240};

// The cross-section at `position` (0..9), mm2; 0 (no wire) for a position outside the table.
int SectionOf(int position);

// The position of `squareMillimetres` in NominalSections, or -1 when it is not one of the ten.
int IndexOfSection(int squareMillimetres);

}  // namespace q04::refdata
