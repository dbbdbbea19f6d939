// The job file (untitled1.txt) through the whole engine with the shipped directories.
#include "fuzz/fuzz_engine_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    q04::fuzz::writeWorkFile("untitled1.txt", q04::fuzz::asText(data, size));
    q04::fuzz::runEngine();
    return 0;
}
