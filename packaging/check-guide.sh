#!/bin/sh
# The guide has its chapters, its table of contents and its pictures.   check-guide.sh PDF SOURCE_DIR
set -eu
pdf=$1 src=$2
fail() { echo "check-guide: $*" >&2; exit 1; }
text=$(pdftotext "$pdf" - | tr -s ' \n' '  ') || fail "pdftotext"
# Every chapter title (the first heading of each chapter file) is in the text, twice: in the
# contents and at the chapter's start.
for md in "$src"/docs/guide/*.md; do
  title=$(grep -m1 '^# ' "$md" | sed 's/^# //')
  [ -n "$title" ] || continue
  n=$(printf '%s\n' "$text" | grep -oF "$title" | wc -l)
  [ "$n" -ge 2 ] || fail "chapter '$title' found $n times"
done
# Every picture the chapters name and the repository holds is in the PDF.
want=0
for ref in $(grep -oh '!\[[^]]*\]([^)]*)' "$src"/docs/guide/*.md | sed 's/.*(\(.*\))/\1/'); do
  [ -f "$src/docs/guide/$ref" ] && want=$((want + 1))
done
have=$(pdfimages -list "$pdf" | tail -n +3 | awk '$3 == "image"' | wc -l)
[ "$have" -ge "$want" ] || fail "$have pictures in the PDF, $want expected"
[ "$want" -ge 1 ] || fail "no picture at all"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -ge "${MIN_PAGES:-10}" ] || fail "only $pages pages"
echo "guide OK: $pages pages, $have pictures"
