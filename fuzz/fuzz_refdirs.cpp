// The zone directory (EI1.DAT), the construction costs in it and the protection directory
// (Z01.DAT), read for a job of the shipped directory 1. The first byte picks the file.
#include "engine/directory1.h"
#include "engine/refdirs.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace q04::engine;
    if (size < 1) return 0;
    const bool protection = (data[0] & 1) != 0;
    const char* name = protection ? "Z01.DAT" : "EI1.DAT";
    q04::fuzz::writeWorkFile(name, q04::fuzz::asText(data + 1, size - 1));
    EngineState s;
    s.dir = q04::fuzz::workDir();
    if (!s.out.open(s.path("outputg.DAT"))) return 0;
    try {
        NC0401(s);
        s.job.header(JobHeader::LoadKind) = static_cast<std::int16_t>(1 + (data[0] >> 1) % 28);  // load kind
        s.job.header(JobHeader::Zone) = 1;                                                    // zone 1
        s.job.options(JobOption::ProtectionDirectory) = 1;                                                   // Z01.DAT
        for (int i = 1; i <= 10; ++i) s.job.wireChoice(i) = static_cast<std::int16_t>(i <= 7 ? 1 + i % 7 : 0);
        s.job.wireChoice(22) = 1;
        if (protection) {
            NC0405(s);
        } else if (NC0403(s)) {
            NC0404(s);
        }
    } catch (const FatalStop&) {
    }
    q04::fuzz::restoreShipped(name);
    return 0;
}
