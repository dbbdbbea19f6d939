// netcalc04: the calculation engine. Works in its current directory; no arguments.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "engine/nc04.h"

#ifndef Q04_VERSION
#define Q04_VERSION "unknown"
#endif

int main(int argc, char* argv[]) {
    // Only the version is asked for without a run: nothing in the directory is touched.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("netcalc04 %s\n", Q04_VERSION);
        return 0;
    }
    q04::engine::EngineState state;
    // Corrections are read from the console only when a person is there to type them.
    std::istringstream noConsole;
    state.console = isatty(STDIN_FILENO) ? static_cast<std::istream*>(&std::cin) : &noConsole;
    return q04::engine::NC04(state);
}
