#!/bin/bash
# The Windows program as a technician gets and uses it, under Wine: loader-setup.exe installs
# it silently into a folder whose name is not ASCII, and it is started from its Start-menu
# shortcut, with no options. Clicks alone, through the display server: "I Agree", then Next
# through welcome, port ("Auto Detect"), detection, hardware and components to the summary
# with "Program OK", and Exit. On the way, Exit during detection asks, and "No" leaves the
# run going; a second start leaves during detection with "Yes". Both starts write the one
# log.txt beside the program, in UTF-8, with Windows paths. Needs a display (xvfb-run).
# usage: UserRun.sh <unitsim> <wine prefix> <loader-setup.exe> <find_control.exe> <work folder>
set -u
here=$(dirname "$0")
. "$here/WineCommon.sh"
. "$here/../support/UserInput.sh"
finder=$4
wine_setup "$1" "$2" "$3" "$5"

fail() {
  echo "FAILED: $1"
  [ ! -f "${folder:-.}/log.txt" ] || tail -n 20 "$folder/log.txt"
  exit 1
}
unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }

install_dir='C:\Werkstatt Müller\Loader'
folder="$(unix_path 'C:\')/Werkstatt Müller/Loader"
# The prefix outlives the test: an earlier run's program and log.txt go first.
rm -rf "$folder"
# The installer takes /D= only unquoted and last, which the command line of cmd keeps.
timeout 300 "$WINE" cmd /c "$("$WINE" winepath -w "$program" 2>/dev/null | tr -d '\r') /S /D=$install_dir" ||
  fail "loader-setup.exe /S ended with status $?"
[ -f "$folder/loader.exe" ] || fail "no loader.exe in $folder"
menu=$(unix_path 'C:\users\'"$(id -un)"'\AppData\Roaming\Microsoft\Windows\Start Menu\Programs')
shortcut="$menu/Q82A-Q86 Firmware Loader/Q82A-Q86 Firmware Loader.lnk"
[ -f "$shortcut" ] || fail "no Start-menu entry"

wizard="Q82A/Q86 Firmware Loader"
logged() { grep -q -- "$1" "$folder/log.txt" 2>/dev/null; }
# where <window title> [<control text>]: the centre of what is named, as the screen shows it.
where() { "$WINE" "$finder" "$@" 2>/dev/null | tr -d '\r'; }
shown() { [ -n "$(where "$@")" ]; }
# click <window title> <control text>: a click on the control where it is shown.
click() {
  local point
  point=$(where "$1" "$2")
  [ -n "$point" ] || { echo "FAILED: no \"$2\" in \"$1\" to click"; return 1; }
  # shellcheck disable=SC2086  # "x y"
  click_at $point
}
# click_until <seconds> <window title> <control text> <command...>: clicks again and again
# until the command succeeds, for a page the program brings up when it is done.
click_until() {
  local limit=$1 title=$2 text=$3
  shift 3
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAILED: clicking \"$text\" did not lead to $*"; return 1; }
    click "$title" "$text" || return 1
    sleep 0.5
  done
}

# start: the program from its Start-menu shortcut, up to its licence agreement, agreed to.
# Wine's start returns once the program is up.
start() {
  timeout 60 "$WINE" start /unix "$shortcut" || fail "start of the shortcut ended with status $?"
  wait_until "licence agreement" 60 shown "License Agreement" "I Agree" || fail "no licence"
  click "License Agreement" "I Agree" || fail "I Agree"
  wait_until "wizard" 20 shown "$wizard" "Next" || fail "the wizard did not follow the licence"
}
# ends <n>: the program has said n times that it ends with status 0, and no longer runs.
ends() {
  [ "$(grep -c ': program end (status 0)' "$folder/log.txt")" -eq "$1" ] &&
    ! pgrep -f 'Werkstatt M.ller.Loader.loader\.exe' >/dev/null
}
no_question() { ! shown "Confirm Exit"; }
# detections <n>: detection has begun n times in the log.
detections() { [ "$(grep -c ': looking for units in Renesas' "$folder/log.txt")" -eq "$1" ]; }
# exit_question <answer>: Exit on the detection page, and the answer to its question.
exit_question() {
  click "$wizard" "Exit" || fail "Exit"
  wait_until "exit question" 20 shown "Confirm Exit" "$1" || fail "Exit did not ask"
  click "Confirm Exit" "$1" || fail "$1"
}

sim_start "$unitsim" || exit 1
com_attach "$SIM_PTY" || exit 1
start
# The wizard must outlive the licence: the first click after it is the one that found it gone.
click "$wizard" "Next" || fail "Next on the welcome page"
wait_until "port page" 20 shown "$wizard" "COM Port" || fail "no port page"
click "$wizard" "Next" || fail "Next on the port page"
wait_until "detection" 30 logged ": looking for units in " || fail "no detection"
exit_question "No"
wait_until "answer" 20 no_question || fail "the question stayed"
click_until 120 "$wizard" "Next" logged ": user selection: Model=" || fail "hardware page"
click_until 30 "$wizard" "Next" logged ": components selected: LCD, DSP" || fail "component page"
wait_until "summary" 180 shown "$wizard" "Program OK" || fail "no \"Program OK\" on the summary"
logged ": result: LCD: Program OK" && logged ": result: DSP: Program OK" || fail "results"
click "$wizard" "Exit" || fail "Exit on the summary"
wait_until "end of the program" 30 ends 1 || fail "the program did not end with status 0"

# The second start writes to the same log.txt: the first left nothing running that holds it.
start
click "$wizard" "Next" || fail "second start: Next on the welcome page"
wait_until "port page" 20 shown "$wizard" "COM Port" || fail "second start: no port page"
click "$wizard" "Next" || fail "second start: Next on the port page"
wait_until "detection" 30 detections 2 || fail "second start: no detection"
exit_question "Yes"
wait_until "end of the program" 30 ends 2 || fail "the program did not end with status 0"
sim_stop

log=$folder/log.txt
[ -z "$(find "$folder" -name 'log-*.txt')" ] || fail "a run wrote a log of its own: $(ls "$folder")"
[ "$(grep -c ': program start: ' "$log")" -eq 2 ] || fail "both runs are not in log.txt"
iconv -f UTF-8 -t UTF-8 "$log" >/dev/null || fail "log.txt is not UTF-8 throughout"
grep -q ': program start: C:\\Werkstatt Müller\\Loader\\loader.exe' "$log" ||
  fail "log.txt does not name the installed program in UTF-8"
grep -q ': run added to [A-Z]:\\.*\\q82a-q86-loader\\history.jsonl' "$log" ||
  fail "the history's path is not a Windows path: $(grep ': run added to ' "$log")"
# Removed again, so the prefix's next install goes where the installer chooses.
timeout 300 "$WINE" "$folder/uninstall.exe" /S
timeout 300 wineserver -w
[ ! -f "$folder/loader.exe" ] || fail "loader.exe is still installed"
echo "installed loader.exe under Wine: started from the Start menu, clicked to \"Program OK\""
