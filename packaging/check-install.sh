#!/bin/sh
# Installs the build tree into a staging prefix and checks the tree as the platform's desktop
# tools see it.   check-install.sh BUILD_DIR APP_ID VERSION
set -eu
build=$1 id=$2 version=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }
# Every check below must be able to fail: a missing tool is a failure, not a pass.
for tool in file xmllint desktop-file-validate appstreamcli update-mime-database man; do
  command -v "$tool" >/dev/null || fail "the tool $tool is missing (setup.sh installs it)"
done

cmake --install "$build" --prefix "$stage/usr" >/dev/null
p=$stage/usr
for f in bin/Quorvex04 bin/netcalc04 \
         share/applications/$id.desktop share/mime/packages/$id.xml share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/scalable/mimetypes/application-x-quorvex04-project.svg \
         share/doc/quorvex04/QUORVEX04.pdf share/doc/quorvex04/examples/village.q04 \
         share/man/man1/Quorvex04.1.gz share/man/man1/netcalc04.1.gz; do
  test -s "$p/$f" || fail "missing $f"
done
for size in 16 24 32 48 64 128 256; do
  png=$p/share/icons/hicolor/${size}x$size/apps/$id.png
  test -s "$png" || fail "missing icon $size"
  file "$png" | grep -q "$size x $size" || fail "icon $size has the wrong size"
done
find "$p" -path '*/quorvex04/libquorvex04-desktop.so' | grep -q . || fail "missing the windows' module"
find "$p" -path '*/quorvex04/quorvex04-core' -perm -u+x | grep -q . || fail "missing the program's core"
test -x "$p/bin/Quorvex04" && test -x "$p/bin/netcalc04" || fail "programs not executable"
test "$("$p/bin/Quorvex04" --version)" = "Quorvex04 $version" || fail "installed Quorvex04 --version"
(cd "$stage" && test "$("$p/bin/netcalc04" --version)" = "netcalc04 $version") || fail "installed netcalc04 --version"
# The guide where the program looks for it: beside bin/, in share/doc/quorvex04.
test -s "$p/bin/../share/doc/quorvex04/QUORVEX04.pdf" || fail "guide not where the program looks"

desktop-file-validate "$p/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$p/share/metainfo/$id.metainfo.xml" >"$stage/as.log" 2>&1 ||
  { cat "$stage/as.log" >&2; fail "AppStream entry"; }
xmllint --noout "$p/share/mime/packages/$id.xml" || fail "MIME XML"
update-mime-database "$p/share/mime" || fail "MIME database"
grep -q 'application/x-quorvex04-project:\*\.q04' "$p/share/mime/globs2" || fail "*.q04 not in the MIME globs"

for page in Quorvex04 netcalc04; do
  out=$(MANWIDTH=80 man -l -P cat "$p/share/man/man1/$page.1.gz" 2>"$stage/man.err") || fail "man $page"
  test ! -s "$stage/man.err" || { cat "$stage/man.err" >&2; fail "man $page warns"; }
  echo "$out" | grep -q "EXIT STATUS" || fail "man $page has no EXIT STATUS"
  echo "$out" | grep -q "$version" || fail "man $page has no version"
done
echo "install tree OK"
