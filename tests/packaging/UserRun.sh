#!/bin/bash
# The installed program as a technician uses it whose hands are on the unit: the loader from
# the unpacked Debian package, started on the simulated unit's line with no file to program,
# driven with the keyboard alone through the display server. Tab and Space agree to the
# licence; Enter goes on through welcome, detection, hardware and components, because every
# page has its focus on its next action; the LCD and DSP (older in the unit than in the
# loader) are programmed and the summary's Exit ends the program. On the way, Exit during
# detection asks, and "No" leaves the run going. A second start leaves during detection
# with "Yes". Needs a display (xvfb-run).
# usage: UserRun.sh <build folder> <unitsim>
set -u
build=$1 unitsim=$2
here=$(dirname "$0")
. "$here/Package.sh"
. "$here/../support/UnitSim.sh"
. "$here/../support/UserInput.sh"
work=$(mktemp -d)
loader_pid=""
finish() {
  [ -z "$loader_pid" ] || kill "$loader_pid" 2>/dev/null
  sim_stop
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "FAILED: $1"
  [ ! -f log.txt ] || tail -n 20 log.txt
  exit 1
}

make_package "$build" "$work" || exit 1
cd "$work" || exit 1
export LANG=C.UTF-8 LC_ALL=C.UTF-8 XDG_DATA_HOME=$work/data
wizard="Q82A/Q86 Firmware Loader"
logged() { grep -q -- "$1" log.txt 2>/dev/null; }
ended() { ! kill -0 "$loader_pid" 2>/dev/null; }

# start: the installed loader on the unit's line, up to its licence agreement, agreed to.
start() {
  "$root/usr/bin/q82a-q86-loader" -com "$SIM_PTY" >>loader.out 2>&1 &
  loader_pid=$!
  wait_until "licence agreement" 30 shows_window "License Agreement" || fail "no licence"
  # The focus is in the text; the default button declines, so Tab goes to "I Agree".
  keys_to "License Agreement" Tab space
  wait_until "wizard" 10 shows_window "$wizard" || fail "the wizard did not follow the licence"
}

# wait_end <status>: the program ends by itself with that status and says so last.
wait_end() {
  wait_until "end of the program" 20 ended || fail "the program did not end"
  wait "$loader_pid"
  local status=$?
  loader_pid=""
  [ "$status" -eq "$1" ] || fail "exit status $status, expected $1"
  tail -n 1 log.txt | grep -q ": program end (status $1)\$" || fail "last log line"
}

# exit_during_detection <key>: starts the program, goes on from the welcome page with Enter
# and, once detection runs, asks to exit with Alt+X and answers with key.
exit_during_detection() {
  start
  keys_to "$wizard" Return
  wait_until "detection" 20 logged ": looking for units in " || fail "Enter on the welcome page"
  keys_to "$wizard" alt+x
  wait_until "exit question" 10 shows_window "Confirm Exit" || fail "Exit did not ask"
  keys_to "Confirm Exit" "$1"
}

sim_start "$unitsim" || exit 1
exit_during_detection alt+n
wait_until "answer" 10 no_window "Confirm Exit" || fail "the question stayed"
# Detection went on: the hardware page follows the read-out of the versions.
key_until "$wizard" 120 Return logged ": user selection: Model=" || fail "hardware page"
key_until "$wizard" 20 Return logged ": components selected: LCD, DSP\$" || fail "component page"
wait_until "summary" 120 logged ": run added to " || fail "no summary"
logged ": result: LCD: Program OK" && logged ": result: DSP: Program OK" || fail "results"
# The summary's next action is Exit.
keys_to "$wizard" Return
wait_end 0
sim_stop

# Leaving during detection with "Yes".
sim_start "$unitsim" || exit 1
exit_during_detection Return
wait_end 0
# One file for both runs, in one encoding.
iconv -f UTF-8 -t UTF-8 log.txt >/dev/null || fail "log.txt is not UTF-8"
[ "$(grep -c ': program start: ' log.txt)" -eq 2 ] || fail "both runs are not in log.txt"
echo "installed loader: typical run and exit question with the keyboard alone"
