// The consumer load catalogue (ElDemand.dat).
#include <QString>

#include "fuzz/fuzz_support.h"
#include "refdata/qxeldemanddata.h"

// Load's result and error text are ignored, so only a crash or hang while reading the fuzzer's
// file counts as a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q04::fuzz::writeWorkFile("ElDemand.dat", q04::fuzz::asText(data, size));
    q04::refdata::TElDemandList catalogue;
    QString error;
    (void)catalogue.Load(q04::fuzz::workDir() + "ElDemand.dat", &error);
    return 0;
}
