// Directory 1 (SPRAV1.DAT): its reader, and the wire names it makes.
#include "engine/directory1.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace q04::engine;
    q04::fuzz::writeWorkFile("SPRAV1.DAT", q04::fuzz::asText(data, size));
    EngineState s;
    s.dir = q04::fuzz::workDir();
    if (!s.out.open(s.path("outputg.DAT"))) return 0;
    // A FatalStop from the engine ends the input quietly and is not a finding.
    try {
        NC0401(s);
        // The loop bounds are read from s.dir1 after NC0401, so MARKA runs once for every mark and
        // size pair it holds.
        for (int m = 1; m <= s.dir1.dirConst(DirConst::Marks); ++m)
            for (int c = 1; c <= s.dir1.dirConst(DirConst::Sizes); ++c) MARKA(s, m, c);
    } catch (const FatalStop&) {
    }
    return 0;
}
