#!/bin/sh
# Runs every fuzz_* harness of a fuzzing build for a fixed time each, from a copy of its seed
# corpus (the repository's corpus is not changed) with the formats' dictionary, as many at once
# as the machine has processors (Q04_FUZZ_JOBS). Fails on any finding; the failing input is
# kept in the build tree (fuzz-findings/).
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
jobs=${Q04_FUZZ_JOBS:-$(nproc 2>/dev/null || echo 1)}

# One harness; its summary goes to $findings/<name>.summary.
run_one() {
    name=$1
    work=$(mktemp -d)
    mkdir "$work/corpus"
    [ -d "$here/corpus/$name" ] && cp "$here/corpus/$name"/* "$work/corpus/" 2>/dev/null
    log="$findings/$name.log"
    rc=0
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -dict="$here/q04.dict" -artifact_prefix="$findings/$name-" -print_final_stats=1 \
        "$work/corpus" >"$log" 2>&1; then
        echo "fuzz_$name: $(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}') runs," \
             "$(grep -oE 'cov: [0-9]+' "$log" | tail -1), no finding" >"$findings/$name.summary"
    else
        { echo "fuzz_$name: FINDING (see $log)"; tail -40 "$log"; } >"$findings/$name.summary"
        rc=1
    fi
    rm -rf "$work"
    return $rc
}

status=0
set -- $names
while [ $# -gt 0 ]; do
    pids=
    batch=
    while [ $# -gt 0 ] && [ $(echo $batch | wc -w) -lt "$jobs" ]; do
        if [ -x "$build/fuzz/fuzz_$1" ]; then
            run_one "$1" &
            pids="$pids $!"
            batch="$batch $1"
        fi
        shift
    done
    for pid in $pids; do wait "$pid" || status=1; done
    for name in $batch; do cat "$findings/$name.summary"; done
done
exit $status
