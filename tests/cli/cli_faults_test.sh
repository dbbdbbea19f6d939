#!/bin/sh
# The command line at its edges: odd output targets, full disks, names that are not UTF-8,
# work directories of killed runs, termination signals, a missing TMPDIR.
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
grep -q 'Нет места на диске' "$scratch/stderr" || fail "--out /dev/full: no reason on stderr"
grep -q '^Итог: отчёт получен' "$scratch/stdout" || fail "--out /dev/full: no report on stdout"
test -c /dev/full || fail "/dev/full replaced"

# The project itself, also through a link: refused, the project unchanged.
ln -s village.q04 "$scratch/link.q04"
for target in "$scratch/village.q04" "$scratch/link.q04"; do
    "$prog" --calc "$scratch/village.q04" --out "$target" >"$scratch/stdout" 2>"$scratch/stderr"
    test $? -eq 1 || fail "--out project: exit status"
    grep -q 'обрабатываемый файл' "$scratch/stderr" || fail "--out project: no message"
    test "$(cat "$scratch/village.q04")" = "$before" || fail "--out project: the project was overwritten"
done

# No output over a file the command works from, whichever option names it; the project and
# the job stay as they were.
"$prog" --export-job "$scratch/village.q04" --out "$scratch/job.txt" || fail "--export-job"
cp "$scratch/job.txt" "$scratch/job.before"
for args in "--export-job $scratch/village.q04 --out $scratch/village.q04" \
            "--import $scratch/job.txt --out $scratch/job.txt" \
            "--calc $scratch/village.q04 --xlsx $scratch/village.q04" \
            "--calc $scratch/village.q04 --json $scratch/link.q04" \
            "--calc $scratch/village.q04 --pdf $scratch/village.q04"; do
    # shellcheck disable=SC2086
    "$prog" $args >/dev/null 2>"$scratch/stderr"
    test $? -eq 1 || fail "$args: exit status"
    grep -q 'обрабатываемый файл' "$scratch/stderr" || fail "$args: no message"
    test "$(cat "$scratch/village.q04")" = "$before" || fail "$args: the project was overwritten"
    cmp -s "$scratch/job.txt" "$scratch/job.before" || fail "$args: the job was overwritten"
done

# A read-only file is not replaced; a FIFO and a device stay what they are.
echo keep >"$scratch/ro.json"
chmod 0444 "$scratch/ro.json"
"$prog" --calc "$scratch/village.q04" --out /dev/null --json "$scratch/ro.json" 2>"$scratch/stderr"
test $? -eq 1 || fail "read-only --json: exit status"
grep -q 'только для чтения' "$scratch/stderr" || fail "read-only --json: no message"
test "$(cat "$scratch/ro.json")" = keep || fail "read-only --json: replaced"
mkfifo "$scratch/book.fifo"
cat "$scratch/book.fifo" >"$scratch/book.read" &
"$prog" --calc "$scratch/village.q04" --out /dev/null --xlsx "$scratch/book.fifo" --json /dev/null ||
    fail "--xlsx FIFO: failed"
wait
test -p "$scratch/book.fifo" || fail "--xlsx FIFO: replaced by a regular file"
test -c /dev/null || fail "/dev/null replaced"
head -c 2 "$scratch/book.read" | grep -q PK || fail "--xlsx FIFO: no workbook through the FIFO"

# A full disk (a 64 KiB file system where one can be made): every writer fails with the
# system's reason in Russian and the old file stays.
if unshare -rm true 2>/dev/null; then
    mkdir "$scratch/full"
    unshare -rm sh -c '
        mount -t tmpfs -o size=64k tmpfs "$2/full" || exit 77
        for f in out.txt job.txt p.q04 book.xlsx; do echo old >"$2/full/$f"; done
        dd if=/dev/zero of="$2/full/filler" bs=1k 2>/dev/null
        "$1" --export-job "$2/village.q04" --out "$2/full/job.txt" 2>"$2/err.job"; echo $? >"$2/st.job"
        "$1" --import "$2/job.txt" --out "$2/full/p.q04" 2>"$2/err.imp"; echo $? >"$2/st.imp"
        "$1" --calc "$2/village.q04" --out "$2/full/out.txt" --xlsx "$2/full/book.xlsx" >/dev/null 2>"$2/err.calc"
        echo $? >"$2/st.calc"
        for f in out.txt job.txt p.q04 book.xlsx; do test "$(cat "$2/full/$f")" = old || echo "$f" >>"$2/changed"; done
        ls -A "$2/full" >"$2/left"' sh "$prog" "$scratch"
    for c in job imp calc; do
        test "$(cat "$scratch/st.$c")" = 1 || fail "full disk ($c): exit status $(cat "$scratch/st.$c")"
        grep -q 'Нет места на диске' "$scratch/err.$c" || fail "full disk ($c): no reason: $(cat "$scratch/err.$c")"
    done
    test ! -e "$scratch/changed" || fail "full disk: old files changed: $(cat "$scratch/changed")"
    test "$(cat "$scratch/left" | tr '\n' ' ')" = "book.xlsx filler job.txt out.txt p.q04 " ||
        fail "full disk: left behind: $(cat "$scratch/left")"
    grep -q 'ERROR' "$scratch/err.calc" && fail "full disk: the workbook library's own lines reached stderr"
else
    echo "no user namespaces: the full-disk case is covered by the writer's file-size test"
fi

# A name that is not UTF-8: refused as such, not reported missing nor written under another name.
name=$(printf 'proj\377.q04')
cp "$scratch/village.q04" "$scratch/$name"
"$prog" --calc "$scratch/$name" >/dev/null 2>"$scratch/stderr"
test $? -eq 2 || fail "non-UTF-8 name: exit status"
grep -q 'не в кодировке UTF-8' "$scratch/stderr" || fail "non-UTF-8 name: no message"

# Work directories of runs that were killed go at the next start; a running one's stays.
tmp="$scratch/tmp-dead"
mkdir -p "$tmp/Quorvex04-999999999-abcdef" "$tmp/Quorvex04-$$-ghijkl"
TMPDIR="$tmp" "$prog" --calc "$scratch/village.q04" >/dev/null || fail "dead work directories: calculation"
test ! -e "$tmp/Quorvex04-999999999-abcdef" || fail "a dead run's work directory was left"
test -d "$tmp/Quorvex04-$$-ghijkl" || fail "a running program's work directory was removed"

# TMPDIR naming a missing directory: the system's temporary directory, never the current one.
mkdir "$scratch/cwd"
(cd "$scratch/cwd" && TMPDIR="$scratch/missing" "$prog" --calc "$scratch/village.q04" >/dev/null 2>&1) ||
    fail "missing TMPDIR: the calculation failed"
test -z "$(ls -A "$scratch/cwd")" || fail "missing TMPDIR: files left in the current directory"

# SIGTERM and SIGHUP while the program runs (here waiting for a reader of its FIFO): the work
# directory is removed and the program ends with the signal. (SIGINT takes the same path; a
# background job of this shell starts with it ignored, and an ignored signal stays ignored.)
# The same with a PDF among the outputs (painted by the windows' module), and the desktop
# window while its start-up error box is open.
# Whether the program ($1) waits for the reader: its work directory holds the engine's output
# and the engine, its only child, has ended.
waits_for_reader() {
    work=$(ls -d "$tmp"/Quorvex04-* 2>/dev/null) && test -e "$work/outputg.DAT" &&
        test -z "$(cat /proc/"$1"/task/*/children 2>/dev/null | tr -d ' ')"
}
# Whether the window ($1) waits in its event loop (here: the error box about the missing project).
waits_in_event_loop() {
    grep -q poll /proc/"$1"/wchan 2>/dev/null
}
for sig in TERM HUP; do
  for kind in plain pdf window; do
    tmp="$scratch/tmp-$sig-$kind"
    mkdir "$tmp"
    mkfifo "$tmp/out"
    case $kind in
    plain) TMPDIR="$tmp" "$prog" --calc "$scratch/village.q04" --out "$tmp/out" >/dev/null 2>&1 & ;;
    pdf) TMPDIR="$tmp" "$prog" --calc "$scratch/village.q04" --pdf "$tmp/v.pdf" --out "$tmp/out" >/dev/null 2>&1 & ;;
    window) TMPDIR="$tmp" QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" \
                "$prog" "$scratch/missing.q04" >/dev/null 2>&1 & ;;
    esac
    pid=$!
    i=0
    ready=waits_for_reader
    test $kind = window && ready=waits_in_event_loop
    until $ready $pid; do
        kill -0 $pid 2>/dev/null || fail "SIG$sig ($kind): the program ended before it came to wait"
        test $i -lt 1200 || fail "SIG$sig ($kind): the program did not come to wait within 60 s"
        sleep 0.05
        i=$((i + 1))
    done
    kill -s "$sig" $pid
    wait $pid
    status=$?
    test $status -gt 128 || fail "SIG$sig ($kind): ended with status $status, not by the signal"
    test -z "$(ls -d "$tmp"/Quorvex04-* 2>/dev/null)" || fail "SIG$sig ($kind): the work directory was left behind"
  done
done
echo "all passed"
