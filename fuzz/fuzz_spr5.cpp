// The consumer loads (SPR5.DAT) through the whole engine: a job whose sections use consumer
// codes across the file, with given and catalogue loads.
#include "fuzz/fuzz_engine_run.h"

namespace {

const char* const kJob =
    "FUZZ\r\nSPR5\r\n"
    "1,0,1,0,0,1,1,-10,0,\r\n"
    "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,3,1,7.5,0.0,\r\n"
    "1,40,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "1,2,120,1,6,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "2,3,160,2,8,12.5,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "3,4,200,3,4,+0.5,0,1,,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "1,6,80,4,1,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "6,7,240,5,1,0.0,0,0,,28,180,0,0,0,0,0,0,0,0,0,0,\r\n"
    "0,0,0,6,3,0.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "0,0,0,7,300,3.0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    "7,8,100,8,2,0.0,0,0,,0,0,0,0,0,0,0,0,0,0,0,0,\r\n"
    " \r\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool once = [] {
        q04::fuzz::writeWorkFile("untitled1.txt", kJob);
        return true;
    }();
    (void)once;
    // The records of codes 1..8 are the ones the job reads; the input is laid over them.
    q04::fuzz::writeWorkFile("SPR5.DAT", q04::fuzz::asText(data, size));
    q04::fuzz::runEngine();
    return 0;
}
