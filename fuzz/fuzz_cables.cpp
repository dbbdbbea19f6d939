// The cable directory file (base_cable.dat): read, and written and read back unchanged.
#include <QString>

#include "fuzz/fuzz_support.h"
#include "refdata/qxcablesdata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using q04::refdata::TCableList;
    q04::fuzz::writeWorkFile("base_cable.dat", q04::fuzz::asText(data, size));
    TCableList list;
    if (!list.Load(q04::fuzz::workDir() + "base_cable.dat")) return 0;
    QString error;
    if (!list.Save(q04::fuzz::workDir() + "base_cable.copy", &error)) return 0;
    TCableList back;
    if (!back.Load(q04::fuzz::workDir() + "base_cable.copy") ||
        !std::equal(back.begin(), back.end(), list.begin(), list.end())) {
        bool storable = true;  // marks the file cannot hold are no finding
        for (const auto& cable : list) storable = storable && q04::refdata::IsStorableMark(cable.Mark);
        if (storable) __builtin_trap();
    }
    return 0;
}
