#!/bin/bash
# loader-setup.exe under Wine: a silent install puts loader.exe, the uninstaller and the
# Start-menu entry in place, and nothing in the host's own desktop; the installed program
# then programs a simulated unit from a file by itself; a silent uninstall removes it all
# again.
# usage: Installer.sh <unitsim> <wine prefix> <loader-setup.exe> <work folder>
set -u
. "$(dirname "$0")/WineCommon.sh"
wine_setup "$@"

fail() {
  echo "FAILED: $1"
  exit 1
}
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

# As on a machine that never had it: another test's install elsewhere is not remembered.
"$WINE" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Q82A-Q86-Loader' \
  /f >/dev/null 2>&1
touch before-install
timeout 300 "$WINE" "$program" /S || fail "loader-setup.exe /S ended with status $?"
timeout 120 wineserver -w
# Wine's menu builder would copy the Start-menu entry and its icon into the host's desktop.
host_data=${XDG_DATA_HOME:-$HOME/.local/share}
written=$(find "$host_data" -newer before-install -path '*wine*' 2>/dev/null)
[ -z "$written" ] || fail "the installer wrote into the host's desktop: $written"
local_data=$(unix_path 'C:\users\'"$(id -un)"'\AppData\Local')
folder="$local_data/Programs/Q82A-Q86 Firmware Loader"
[ -f "$folder/loader.exe" ] || fail "no loader.exe in $folder"
[ -f "$folder/uninstall.exe" ] || fail "no uninstaller in $folder"
for catalogue in loader.mo wxstd-3.2.mo; do
  [ -f "$folder/locale/de/LC_MESSAGES/$catalogue" ] || fail "no German $catalogue in $folder"
done
# What a user installs carries no debug information, and its uninstall entry its publisher.
if x86_64-w64-mingw32-objdump -h "$folder/loader.exe" | grep -q ' \.debug_'; then
  fail "the installed loader.exe has debug information"
fi
"$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Q82A-Q86-Loader' \
  /v Publisher 2>/dev/null | grep -q 'Q82A/Q86 loader developers' || fail "no publisher"
menu=$(unix_path 'C:\users\'"$(id -un)"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs')
[ -f "$menu/Q82A-Q86 Firmware Loader/Q82A-Q86 Firmware Loader.lnk" ] ||
  fail "no Start-menu entry in $menu"

srec_cat -generate 0x0C0000 0x0C0400 -repeat-string 'installed ' -o mcu.s28 -Motorola \
  -address-length=3 2>/dev/null
sim_start "$unitsim" || exit 1
com_attach "$SIM_PTY" || exit 1
timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  "$WINE" "$folder/loader.exe" -com "$TEST_COM_PORT" -mcu mcu.s28 -fast >loader.out 2>&1 ||
  fail "the installed loader.exe ended with status $?"
sim_stop
grep -q "program start: .*Q82A-Q86 Firmware Loader\\\\loader.exe" log.txt ||
  fail "log.txt does not name the installed program"
grep -q "result: Main: Program OK" log.txt || fail "the installed program did not program"

# The uninstaller hands over to a copy of itself and returns: the Wine server ends once
# every Windows program, that copy included, is done.
timeout 300 "$WINE" "$folder/uninstall.exe" /S
timeout 300 wineserver -w
[ ! -f "$folder/loader.exe" ] || fail "loader.exe is still installed"
[ ! -e "$menu/Q82A-Q86 Firmware Loader" ] || fail "the Start-menu entry is still there"
echo "installer under Wine: installed, started, programmed and uninstalled"
