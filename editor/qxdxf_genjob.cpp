// Writes the generated job of the largest size the engine takes (159 sections on 16 lines) as
// a job file, Windows-1251 with CR LF, for the drawing's tests to import and calculate:
//   qxdxf_genjob <job.txt>
#include <cstdio>
#include <string>

#include "common/codepage.h"
#include "testing/generated_job.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: qxdxf_genjob <job.txt>\n", stderr);
        return 2;
    }
    std::string bytes;
    for (const char c : q04::cp1251(q04::engine::generatedJob(1))) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
