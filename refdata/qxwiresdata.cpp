/*
 * Fills the mark list from a fixed table, numbering each mark by its position plus one, and serves
 * the shared list and the cross-section lookups. WireMarks builds its list once, on first call,
 * through a function-local static.
 */
#include "refdata/qxwiresdata.h"

#include <cassert>

#include "common/codepage.h"

namespace q04::refdata {

void TMarkWiresList::Load() {
    // Directory 1, table 4, row for row: the engine looks every mark number up there.
    static constexpr const char* kMarks[kWireMarkCount] = {
        "СИП", "AsXSn", "А", "АП", "АН", "АЖ", "АС", "АБПИ", "МБПИ", "АСПЭ", "МСПЭ",
    };
    // Clearing first makes a second Load give the same eleven items, not twenty-two.
    items_.clear();
    for (int i = 0; i < kWireMarkCount; ++i)
        items_.push_back({cp1251(kMarks[i]), static_cast<std::int16_t>(i + 1)});
}

const TMarkWires& TMarkWiresList::At(int position) const {
    assert(position >= 0 && position < Count() && "mark position outside the list");
    return items_[static_cast<size_t>(position)];
}

const TMarkWiresList& WireMarks() {
    static const TMarkWiresList list = [] {
        TMarkWiresList l;
        l.Load();
        return l;
    }();
    return list;
}

int SectionOf(int position) {
    if (position < 0 || position >= kNominalSectionCount) return 0;
    return NominalSections[static_cast<size_t>(position)];
}

// A linear search over the ten values; anything else, including 0, gives -1.
int IndexOfSection(int squareMillimetres) {
    for (int i = 0; i < kNominalSectionCount; ++i)
        if (NominalSections[static_cast<size_t>(i)] == squareMillimetres) return i;
    return -1;
}

}  // namespace q04::refdata
