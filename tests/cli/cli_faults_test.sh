#!/bin/sh
# The command line at its edges: odd --out targets, termination signals, a missing TMPDIR.
# Usage: cli_faults_test.sh <Quorvex04> <project.q04>
set -u
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
project=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cp "$project" "$scratch/village.q04"
before=$(cat "$scratch/village.q04")

# A full device: the error says why on stderr, the report still reaches standard output.
"$prog" --calc "$scratch/village.q04" --out /dev/full >"$scratch/stdout" 2>"$scratch/stderr"
test $? -eq 1 || fail "--out /dev/full: exit status"
grep -q 'No space left on device' "$scratch/stderr" || fail "--out /dev/full: no reason on stderr"
grep -q '^Итог: отчёт получен' "$scratch/stdout" || fail "--out /dev/full: no report on stdout"
test -c /dev/full || fail "/dev/full replaced"

# The project itself, also through a link: refused, the project unchanged.
ln -s village.q04 "$scratch/link.q04"
for target in "$scratch/village.q04" "$scratch/link.q04"; do
    "$prog" --calc "$scratch/village.q04" --out "$target" >"$scratch/stdout" 2>"$scratch/stderr"
    test $? -eq 1 || fail "--out project: exit status"
    grep -q 'project file' "$scratch/stderr" || fail "--out project: no message"
    test "$(cat "$scratch/village.q04")" = "$before" || fail "--out project: the project was overwritten"
done

# TMPDIR naming a missing directory: the system's temporary directory, never the current one.
mkdir "$scratch/cwd"
(cd "$scratch/cwd" && TMPDIR="$scratch/missing" "$prog" --calc "$scratch/village.q04" >/dev/null 2>&1) ||
    fail "missing TMPDIR: the calculation failed"
test -z "$(ls -A "$scratch/cwd")" || fail "missing TMPDIR: files left in the current directory"

# SIGTERM and SIGHUP while the program runs (here waiting for a reader of its FIFO): the work
# directory is removed and the program ends with the signal. (SIGINT takes the same path; a
# background job of this shell starts with it ignored, and an ignored signal stays ignored.)
# Whether the program ($1) waits for the reader: its work directory holds the engine's output
# and the engine, its only child, has ended.
waits_for_reader() {
    work=$(ls -d "$tmp"/Quorvex04-* 2>/dev/null) && test -e "$work/outputg.DAT" &&
        test -z "$(cat /proc/"$1"/task/*/children 2>/dev/null | tr -d ' ')"
}
for sig in TERM HUP; do
    tmp="$scratch/tmp-$sig"
    mkdir "$tmp"
    mkfifo "$tmp/out"
    TMPDIR="$tmp" "$prog" --calc "$scratch/village.q04" --out "$tmp/out" >/dev/null 2>&1 &
    pid=$!
    i=0
    until waits_for_reader $pid; do
        kill -0 $pid 2>/dev/null || fail "SIG$sig: the program ended before it waited for its reader"
        test $i -lt 1200 || fail "SIG$sig: the program did not come to wait for its reader within 60 s"
        sleep 0.05
        i=$((i + 1))
    done
    kill -s "$sig" $pid
    wait $pid
    status=$?
    test $status -gt 128 || fail "SIG$sig: ended with status $status, not by the signal"
    test -z "$(ls -d "$tmp"/Quorvex04-* 2>/dev/null)" || fail "SIG$sig: the work directory was left behind"
done
echo "all passed"
