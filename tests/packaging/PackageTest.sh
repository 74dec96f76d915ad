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
# The programs under names of their own, each with its manual page; nothing under the
# generic build names.
bin=$root/usr/bin
[ "$(ls "$bin")" = "$(printf 'q82a-q86-loader\nq82a-q86-loader-cli')" ] ||
  fail "installed programs: $(ls "$bin")"
grep -qx 'Exec=q82a-q86-loader' "$share/applications/org.q82aq86.Loader.desktop" ||
  fail "the desktop entry does not start q82a-q86-loader"
# <manual page>|<text it must show>|<sections it must have>
while IFS='|' read -r page text sections; do
  shown=$(man -l "$share/man/$page" 2>/dev/null)
  echo "$shown" | grep -qF -- "$text" || fail "$page does not show \"$text\""
  for section in $sections; do
    section=$(echo "$section" | tr _ ' ')
    echo "$shown" | grep -qx "$section" || fail "$page has no section $section"
  done
done <<PAGES
man1/q82a-q86-loader.1.gz|-com <port>|SYNOPSIS OPTIONS EXAMPLES FILES EXIT_STATUS
de/man1/q82a-q86-loader.1.gz|-com <Port>|ÜBERSICHT OPTIONEN BEISPIELE DATEIEN EXIT-STATUS
man1/q82a-q86-loader-cli.1.gz|-on-error|SYNOPSIS OPTIONS EXAMPLES FILES EXIT_STATUS
PAGES
"$bin/q82a-q86-loader-cli" --help | grep -q '^Usage: q82a-q86-loader-cli \[options\]$' ||
  fail "the console loader's help"
"$bin/q82a-q86-loader-cli" -frobnicate 2>&1 >/dev/null | grep -qx 'try q82a-q86-loader-cli --help' ||
  fail "an option error does not point to the installed program's help"

cd "$work" || exit 1
LANG=de_DE.UTF-8 LANGUAGE='' LC_ALL='' LC_MESSAGES='' "$bin/q82a-q86-loader" >stdout.txt 2>&1 &
pid=$!
if ! "$closer" "Lizenzvereinbarung"; then
  kill "$pid"
  cat stdout.txt
  fail "the installed program showed no German licence agreement"
fi
wait "$pid"
grep -q ': licence declined$' log.txt || fail "log: $(cat log.txt)"
