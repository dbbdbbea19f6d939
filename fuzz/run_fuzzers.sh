#!/bin/sh
# Runs every fuzz_* harness of a fuzzing build for a fixed time each, from a copy of its seed
# corpus (the repository's corpus is not changed) with the formats' dictionary. Fails on any
# finding; the failing input is kept in the build tree (fuzz-findings/).
# Usage: run_fuzzers.sh <fuzz build dir> <seconds per harness> [harness names...]
set -u
build=$1
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
findings="$build/fuzz-findings"
mkdir -p "$findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
names=${*:-$(cd "$build/fuzz" && ls fuzz_* | sed 's/^fuzz_//')}
status=0
for name in $names; do
    harness="$build/fuzz/fuzz_$name"
    [ -x "$harness" ] || continue
    work=$(mktemp -d)
    mkdir "$work/corpus"
    [ -d "$here/corpus/$name" ] && cp "$here/corpus/$name"/* "$work/corpus/" 2>/dev/null
    log="$findings/$name.log"
    if "$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -dict="$here/q04.dict" -artifact_prefix="$findings/$name-" -print_final_stats=1 \
        "$work/corpus" >"$log" 2>&1; then
        echo "fuzz_$name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
             "$(grep -oE 'cov: [0-9]+' "$log" | tail -1), no finding"
    else
        echo "fuzz_$name: FINDING (see $log)"
        tail -40 "$log"
        status=1
    fi
    rm -rf "$work"
done
exit $status
