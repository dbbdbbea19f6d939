// The project file: read, checked, written as a job, and written and read back unchanged.
#include <cstdio>

#include "editor/qxcalc.h"
#include "editor/qxdata.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace q04::editor;
    TQuorv04_Project project;
    project.FromIniText(q04::fuzz::asText(data, size));
    if (!CheckProject(project)) {
        (void)JobText(project);
    }
    TQuorv04_Project back;
    back.FromIniText(project.ToIniText());
    if (!back.Equals(project)) {
        std::fprintf(stderr, "project file round trip changed the project\n");
        __builtin_trap();
    }
    return 0;
}
