#!/bin/sh
# Runs two builds of netcalc04 on the same jobs and compares what they write, byte for byte: the
# output file, the console and the exit status. For a change that must leave the engine's
# behaviour as it was.
#
#   tests/compare_engine_outputs.sh NEW_NETCALC04 OLD_NETCALC04 SHIPPED_DIR JOB_FILE...
#
# Each job file is run as untitled1.txt in a fresh copy of SHIPPED_DIR. Exit status 0 when every
# job gives the same bytes, 1 otherwise (the differing jobs are named).
set -eu
if [ $# -lt 4 ]; then
    echo "usage: $0 NEW_NETCALC04 OLD_NETCALC04 SHIPPED_DIR JOB_FILE..." >&2
    exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
new=$(absolute "$1") old=$(absolute "$2") shipped=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
n=0
for job in "$@"; do
    n=$((n + 1))
    for which in new old; do
        eval "engine=\$$which"
        d="$work/$n-$which"
        mkdir "$d"
        cp "$shipped"/* "$d"/
        cp "$job" "$d/untitled1.txt"
        (cd "$d" && { "$engine" </dev/null >console.txt 2>&1; echo $? >status.txt; } || true)
    done
    for file in outputg.DAT console.txt status.txt; do
        if ! cmp -s "$work/$n-new/$file" "$work/$n-old/$file"; then
            echo "differs: $job ($file)"
            differ=1
        fi
    done
done
[ $differ -eq 0 ] && echo "same bytes for $n jobs"
exit $differ
