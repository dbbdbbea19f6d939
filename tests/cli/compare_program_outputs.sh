#!/bin/sh
# Runs two builds of Quorvex04 on the same projects and job files and compares what they give,
# byte for byte: for each project the job (--export-job), the report, the JSON and the DXF of a
# calculation; for each job file, and for every variant of it with one value replaced by a bad
# one, what --import writes (the project, the messages, the exit status); job 2 of each file
# as well (most files have none: the message for a missing job).
# For a change that must leave the program's behaviour as it was.
#
#   tests/cli/compare_program_outputs.sh NEW_QUORVEX04 OLD_QUORVEX04 [project.q04 | job.txt]...
#
# Exit status 0 when everything is the same, 1 otherwise (the differing files are named).
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 NEW_QUORVEX04 OLD_QUORVEX04 [project.q04 | job.txt]..." >&2
    exit 2
fi
absolute() { (cd "$(dirname "$1")" && echo "$(pwd)/$(basename "$1")"); }
new=$(absolute "$1") old=$(absolute "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in"
n=0
for f in "$@"; do
    n=$((n + 1))
    case $f in
    *.q04) cp "$f" "$work/in/p$n.q04" ;;
    *) cp "$f" "$work/in/j$n.txt" ;;
    esac
done
# The job of each project is imported too, with its variants.
for p in "$work"/in/*.q04; do
    [ -e "$p" ] || continue
    "$old" --export-job "$p" --out "${p%.q04}.job.txt" >/dev/null 2>&1 || true
done
# Variants of each job file: every value of every table line replaced by a few bad ones, and
# the file cut after each of its first lines.
/usr/bin/python3 - "$work/in" <<'EOF'
import glob, os, sys
bad = [b'99999', b'-5', b'x', b'1.5', b'+3', b'12345678901']
for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.txt'))):
    data = open(path, 'rb').read()
    sep = b'\r\n' if b'\r\n' in data else b'\n'
    lines = data.split(sep)
    base, n = path[:-4], 0
    def write(ls):
        global n
        n += 1
        open('%s.v%04d.var' % (base, n), 'wb').write(sep.join(ls))
    for i in range(2, min(len(lines), 10)):
        values = lines[i].split(b',')
        for k in range(len(values) - 1):
            changed = list(values)
            changed[k] = bad[(i + k) % len(bad)]
            write(lines[:i] + [b','.join(changed)] + lines[i + 1:])
    for cut in range(8):
        write(lines[:cut])
EOF
run() {  # $1: the program, $2: its output directory
    prog=$1 out=$2
    mkdir -p "$out"
    for p in "$work"/in/*.q04; do
        [ -e "$p" ] || continue
        b=$(basename "$p" .q04)
        (cd "$out" && { "$prog" --export-job "$p" --out "$b.job" >"$b.job.msg" 2>&1; echo $? >>"$b.status"; } &&
            { "$prog" --calc "$p" --out "$b.report" --json "$b.json" --dxf "$b.dxf" >"$b.calc.msg" 2>&1;
              echo $? >>"$b.status"; }) || true
    done
    for j in "$work"/in/*.txt "$work"/in/*.var; do
        [ -e "$j" ] || continue
        b=$(basename "$j")
        numbers=1
        case $j in *.txt) numbers="1 2" ;; esac
        for number in $numbers; do
            (cd "$out" && { "$prog" --import "$j" --out "$b.$number.q04" --job $number >"$b.$number.msg" 2>&1;
                            echo $? >"$b.$number.status"; }) || true
        done
    done
}
run "$old" "$work/old"
run "$new" "$work/new"
# Builds older than the dimension style written by the program itself named its text style by a
# handle dxflib never set (group 340), a different number at every run: that handle is left out
# of the comparison, so that such a build can still be compared with a newer one.
for dxf in "$work"/old/*.dxf "$work"/new/*.dxf; do
    [ -e "$dxf" ] || continue
    awk '{ print (previous ~ /^ *340$/ ? "(handle)" : $0); previous = $0 }' "$dxf" >"$dxf.tmp" && mv "$dxf.tmp" "$dxf"
done
count=$(ls "$work/old" | wc -l)
if diff -r "$work/old" "$work/new" >"$work/diff"; then
    echo "same: $count files from $n inputs and their variants"
    exit 0
fi
grep '^diff\|^Only' "$work/diff" | head -40
exit 1
