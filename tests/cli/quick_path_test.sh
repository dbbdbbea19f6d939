#!/bin/sh
# The one-project calculation without Qt against the full command: with a fresh per-user cache
# the first call goes to the full command (which writes the cache), the next is taken by the
# quick path; both give the same bytes and status. Calls the quick path leaves to the full
# command still get its messages and statuses.
# Usage: quick_path_test.sh <Quorvex04> <project.q04>
set -u
prog=$1
project=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export XDG_CACHE_HOME="$scratch/cache"
# Whether a call loaded Qt: the dynamic loader names every library it opens.
loads_qt() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep 'file=libQt6Core' >/dev/null; }

cp "$project" "$scratch/village.q04"
loads_qt "$prog" --calc "$scratch/village.q04" --out "$scratch/full.txt" || fail "first call: not the full command"
"$prog" --calc "$scratch/village.q04" --out "$scratch/full.txt" 2>"$scratch/err" || fail "full command: status $?"
# Warm cache: the quick path, and the same output (the file, and standard output).
"$prog" --calc "$scratch/village.q04" --out "$scratch/quick.txt" 2>>"$scratch/err" || fail "quick path: status $?"
cmp "$scratch/full.txt" "$scratch/quick.txt" || fail "quick path: another output"
loads_qt "$prog" --calc "$scratch/village.q04" --out "$scratch/quick.txt" && fail "warm cache: Qt was loaded"
"$prog" --calc "$scratch/village.q04" >"$scratch/stdout.txt" || fail "quick path to standard output: status $?"
cmp "$scratch/full.txt" "$scratch/stdout.txt" || fail "quick path to standard output: another output"
test ! -s "$scratch/err" || fail "messages on a plain run: $(cat "$scratch/err")"

# Left to the full command, with its message: a check that fails, an unreadable project, a
# damaged cache (written anew, then quick again).
printf "[Project]\r\nName=x\r\nLineCount=0\r\n" >"$scratch/empty.q04"
"$prog" --calc "$scratch/empty.q04" >/dev/null 2>"$scratch/err"
test $? -eq 4 || fail "failed check: status"
grep -q 'Не введены линии' "$scratch/err" || fail "failed check: no message"
"$prog" --calc "$scratch/missing.q04" >/dev/null 2>"$scratch/err"
test $? -eq 3 || fail "missing project: status"
cache=$(ls -d "$XDG_CACHE_HOME"/Quorvex04/engine-*)
chmod u+w "$cache" "$cache/HAP.DAT" && printf 'x' >>"$cache/HAP.DAT"
loads_qt "$prog" --calc "$scratch/village.q04" --out "$scratch/again.txt" || fail "damaged cache: taken by the quick path"
cmp "$scratch/full.txt" "$scratch/again.txt" || fail "damaged cache: another output"
loads_qt "$prog" --calc "$scratch/village.q04" --out "$scratch/again.txt" && fail "repaired cache: Qt was loaded"
echo "all passed"
