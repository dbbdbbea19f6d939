#!/usr/bin/env bash
# Runs the whole test suite: a normal build and one with the address and undefined-behaviour
# sanitizers (clang++), each with all its tests; then every reader's fuzzing harness (libFuzzer,
# from the sanitizer build) for a short fixed time. Each stage ends with a line giving its
# wall-clock time and the CPU time (user + system) of all its processes.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh --deps-only

jobs=$(nproc)
stage() { TIMEFORMAT="== $1: %0R s wall, %0U s user + %0S s system CPU"; }

stage "build (release)"
time { cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build build -j"$jobs"; }
stage "build (sanitizers)"
# clang++: the same compiler builds the fuzzing harnesses (libFuzzer), so one sanitizer build
# serves the tests and the fuzzing. A tree configured earlier with another compiler is made anew.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
time { cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQ04_FUZZ=ON >/dev/null &&
       cmake --build build-asan -j"$jobs"; }

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
echo "== tests (release build)"
stage "tests (release build)"
time { ctest --test-dir build --output-on-failure -j"$jobs" || status=1; }
# Leaks that the platform's own libraries keep (fontconfig, ...) are suppressed; ours never are.
echo "== tests (sanitizer build)"
stage "tests (sanitizer build)"
time { LSAN_OPTIONS=suppressions=$PWD/testing/lsan.supp ctest --test-dir build-asan --output-on-failure -j"$jobs" || status=1; }

# Fuzzing: every reader's harness (built above) runs Q04_FUZZ_SECONDS (default 15) from its
# seed corpus. Any finding fails the suite.
echo "== fuzzing"
stage "fuzzing"
time { fuzz/run_fuzzers.sh build-asan "${Q04_FUZZ_SECONDS:-15}" || status=1; }
exit $status
