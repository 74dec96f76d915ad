#!/bin/sh
# Builds the Debian package from the build folder, checks it as a distribution would
# (lintian, the desktop entry, the AppStream metainfo, the manual page, the dependencies),
# unpacks it into a scratch root and starts the program installed there in German: its
# licence agreement must come up translated, from the catalogue beside it, and its log stays
# English. Needs a display (xvfb-run).
# usage: PackageTest.sh <build folder> <close_window>
set -u
build=$1 closer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

. "$(dirname "$0")/Package.sh"
make_package "$build" "$work" || exit 1
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log"; fail "lintian reports an error"; }
dpkg-deb -f "$deb" Depends | grep -q 'libwxgtk3.2-1' ||
  fail "dependencies not computed from the binary: $(dpkg-deb -f "$deb" Depends)"

share=$root/usr/share
desktop-file-validate "$share/applications/org.q82aq86.Loader.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$share/metainfo/org.q82aq86.Loader.metainfo.xml" >"$work/as.log" ||
  { cat "$work/as.log"; fail "metainfo"; }
for size in 16 24 32 48 64 128 256; do
  test -s "$share/icons/hicolor/${size}x$size/apps/org.q82aq86.Loader.png" || fail "icon $size"
done
test -s "$share/locale/de/LC_MESSAGES/loader.mo" || fail "no German catalogue"
man -l "$share/man/man1/loader.1.gz" 2>/dev/null | grep -q -- '-com <port>' ||
  fail "manual page without the options"
man -l "$share/man/de/man1/loader.1.gz" 2>/dev/null | grep -q -- '-com <Port>' ||
  fail "German manual page without the options"
man -l "$share/man/man1/loader-cli.1.gz" 2>/dev/null | grep -q -- '-on-error' ||
  fail "console loader's manual page without its options"
"$root/usr/bin/loader-cli" --help | grep -q 'Exit status:' || fail "the console loader's help"

cd "$work" || exit 1
LANG=de_DE.UTF-8 LANGUAGE='' LC_ALL='' LC_MESSAGES='' "$root/usr/bin/loader" >stdout.txt 2>&1 &
pid=$!
if ! "$closer" "Lizenzvereinbarung"; then
  kill "$pid"
  cat stdout.txt
  fail "the installed program showed no German licence agreement"
fi
wait "$pid"
grep -q ': licence declined$' log.txt || fail "log: $(cat log.txt)"
