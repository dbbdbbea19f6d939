#!/bin/sh
# Runs two builds of netcalc04 on the benchmark's job files (1 job and 1000 jobs of 159
# sections) and on every job file given after them, and compares what they write, byte for
# byte (outputg.DAT and WORK.FIL).
#
#   bench/compare_outputs.sh <benchjob> <shipped dir> <netcalc04 before> <netcalc04 after> [job.txt ...]
set -eu
[ $# -ge 4 ] || { echo "usage: $0 <benchjob> <shipped dir> <netcalc04 before> <netcalc04 after> [job.txt ...]" >&2; exit 2; }
benchjob=$1 shipped=$2 before=$(realpath "$3") after=$(realpath "$4")
shift 4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
run_pair() {  # $1: name of the case; the job file is in $work/$1/a/untitled1.txt
    cp -r "$work/$1/a" "$work/$1/b"
    (cd "$work/$1/a" && "$before" </dev/null >/dev/null 2>&1) || true
    (cd "$work/$1/b" && "$after" </dev/null >/dev/null 2>&1) || true
    for f in outputg.DAT WORK.FIL; do
        if cmp -s "$work/$1/a/$f" "$work/$1/b/$f"; then
            echo "same       $1 $f ($(wc -c <"$work/$1/a/$f") bytes)"
        else
            echo "DIFFERENT  $1 $f"; status=1
        fi
    done
}
for jobs in 1 1000; do
    "$benchjob" --prepare "$shipped" "$work/bench$jobs/a" "$jobs"
    run_pair "bench$jobs"
done
n=0
for job in "$@"; do
    n=$((n + 1))
    mkdir -p "$work/file$n"
    cp -r "$shipped" "$work/file$n/a"
    cp "$job" "$work/file$n/a/untitled1.txt"
    run_pair "file$n"
done
exit $status
