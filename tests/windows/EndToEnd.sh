#!/bin/bash
# The Windows loader under Wine and Xvfb programs a simulated unit from files, unattended
# ("-fast"), and the unit's flash then holds the files byte for byte: the main MCU (from
# an S-record file whose name is not ASCII), then the front-panel LCD and the ZP61 video
# module in one run, and the LCD once more through a network port served by ser2net. The
# files come from srec_cat, the expected flash contents too.
# usage: EndToEnd.sh <unitsim> <wine prefix> <loader.exe> <work folder>
set -u
. "$(dirname "$0")/WineCommon.sh"
. "$(dirname "$0")/../support/Ser2net.sh"
trap 'ser2net_stop; wine_stop' EXIT
wine_setup "$@"
mcu_file="прошивка-mcu.s28"
srec_cat -generate 0x0C0000 0x0C2000 -repeat-string 'Windows loader end to end. ' \
  -o "$mcu_file" -Motorola -address-length=3 2>/dev/null
srec_cat -generate 0x1D000000 0x1D000400 -repeat-string 'LCD image. ' -o lcd.hex -Intel
srec_cat -generate 0x1D001000 0x1D001200 -repeat-string 'ZP61 video. ' -o zp61.hex -Intel
srec_cat "$mcu_file" -Motorola -fill 0xFF 0x0C0000 0x100000 -offset -0x0C0000 \
  -o expect-main.bin -binary 2>/dev/null
srec_cat lcd.hex -Intel -fill 0xFF 0x1D000000 0x1D080000 -offset -0x1D000000 \
  -o expect-lcd.bin -binary 2>/dev/null
srec_cat zp61.hex -Intel -offset -0x1D001000 -o expect-zp61.bin -binary 2>/dev/null

failed=0
fail() {
  echo "FAILED: $1"
  failed=1
}

# run_loader <name> <loader options...>: one unattended run against a fresh unit; with
# $network set, its line is served by ser2net and the loader is given the network port.
run_loader() {
  local name=$1 port=$TEST_COM_PORT
  shift
  rm -rf flash && mkdir flash
  sim_start "$unitsim" --flash-dir flash || return 1
  if [ -n "${network:-}" ]; then
    ser2net_start "$SIM_PTY" || return 1
    port=$SER2NET_URL
  else
    com_attach "$SIM_PTY" || return 1
  fi
  timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$WINE" "$program" -com "$port" "$@" -fast >"$name.out" 2>&1
  local status=$?
  ser2net_stop
  sim_stop
  [ "$status" -eq 0 ] || { fail "$name: loader.exe ended with status $status"; return 1; }
}

# The main firmware differs from its file only in the unit's configuration word, which the
# loader writes into the image (offset 0x3FFD8, bytes 262105..262108 counted from 1).
# The run's report goes where "-report" says and its record to the history in the user's
# local application data.
find "$WINEPREFIX" -name history.jsonl -delete
if run_loader main -mcu "$mcu_file" -report report.json; then
  differences=$(cmp -l expect-main.bin flash/main.bin | awk '$1 < 262105 || $1 > 262108' | wc -l)
  [ -s flash/main.bin ] && [ "$differences" -eq 0 ] || fail "main MCU flash differs from the file"
  grep -q "result: Main: Program OK" log.txt || fail "main MCU: no \"Program OK\" in log.txt"
  grep -q '"result": "Program OK"' report.json || fail "report.json has no \"Program OK\""
  history=$(find "$WINEPREFIX" -path '*/AppData/Local/q82a-q86-loader/history.jsonl')
  [ -n "$history" ] && grep -q '"result":"Program OK"' "$history" ||
    fail "the run is not in the history"
fi
if run_loader modules -lcd lcd.hex -zp61 zp61.hex; then
  cmp -s expect-lcd.bin flash/lcd.bin || fail "LCD flash differs from the file"
  cmp -s expect-zp61.bin flash/zp61-0.bin || fail "ZP61 flash differs from the file"
fi
# A load through a network port served by ser2net (Winsock under Wine).
if network=1 run_loader network -lcd lcd.hex; then
  cmp -s expect-lcd.bin flash/lcd.bin || fail "LCD flash differs from the file over the network"
  grep -q "round trip to 127.0.0.1:" log.txt || fail "no round trip logged for the network port"
fi
# The Windows log line of the program's own path.
grep -q ': program start: [A-Z]:\\' log.txt || fail "log.txt has no Windows program path"
[ "$failed" -eq 0 ] || { tail -n 30 log.txt; exit 1; }
echo "end to end under Wine: main MCU, LCD and ZP61 programmed byte for byte"
