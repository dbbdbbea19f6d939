// netcalc04: the calculation engine. Works in its current directory; no arguments.
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "engine/nc04.h"

int main() {
    q04::engine::EngineState state;
    // Corrections are read from the console only when a person is there to type them.
    std::istringstream noConsole;
    state.console = isatty(STDIN_FILENO) ? static_cast<std::istream*>(&std::cin) : &noConsole;
    return q04::engine::NC04(state);
}
