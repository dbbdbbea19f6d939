// A generated job of the largest size the engine takes: 159 sections on 16 outgoing lines,
// each line a trunk with a side branch, dwellings on every section, a pump motor on every
// fourth line and street lighting everywhere. Used by the benchmark and by the tests that run
// the whole engine on a maximum-size model. UTF-8 text with LF line ends; `number` names the job.
#pragma once

#include <cstdio>
#include <string>

namespace q04::engine {

inline std::string generatedJob(int number) {
    std::string job = "ПОСЕЛОК " + std::to_string(number) + "\nСГЕНЕРИРОВАННОЕ ЗАДАНИЕ\n";
    job += "1,0,1,0,0,1,1,-10,0,\n";
    job += "1,1,1,1,1,1,1,0,0,0,0,0,0,0,0,0,0,0,0,0,4,1,8.0,6.0,\n";
    job += "1,40,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";  // devices chosen by current
    int node = 2;
    int sections = 0;
    for (int line = 1; line <= 16 && sections < 159; ++line) {
        const int count = line <= 15 ? 10 : 9;
        int prev = 1;
        int branchFrom = 0;
        for (int i = 0; i < count && sections < 159; ++i) {
            const int from = (i == 7 && branchFrom) ? branchFrom : prev;  // the last sections branch off
            const int to = node++;
            if (i == 4) branchFrom = to;
            const bool motor = (line % 4 == 0) && i == 3;
            char buf[160];
            std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d,0.0,0,%d,,%s,0,0,0,0,0,0,0,0,0,0,\n", from, to,
                          40 + 10 * ((i + line) % 5), motor ? 219 : 347, motor ? 1 : 2 + (i + line) % 5,
                          i == 4 ? 1 : 0, motor ? "28,180" : "0,0");
            job += buf;
            prev = to;
            ++sections;
        }
    }
    return job + "\n";
}

}  // namespace q04::engine
