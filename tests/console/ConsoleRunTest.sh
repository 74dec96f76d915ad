#!/bin/bash
# Whole runs of loader-cli against the simulated unit, as a user or a script would start it:
# the exit status, what it prints, the lines of log.txt and, where the unit writes its flash
# out, the memory byte for byte against the built-in image or the file given.
# usage: ConsoleRunTest.sh <loader-cli> <unitsim> <built-in data folder> <case>
set -u
cli=$1 unitsim=$2 blobs=$3 case=$4
. "$(dirname "$0")/../support/UnitSim.sh"
. "$(dirname "$0")/../support/Ser2net.sh"
# Settings backups go to a folder of this test's own.
export XDG_DATA_HOME=$PWD/data
rm -rf flash flash[1-4] data log.txt log-*.txt out*.txt err*.txt port control unit.txt
mkdir flash

failed=0
fail() {
  echo "FAILED ($case): $1"
  failed=1
}
trap 'ser2net_stop; sim_stop' EXIT

# run <expected status> <unitsim options...> -- <loader-cli options...>: one run against a
# fresh unit, standard input not a terminal; its output is in out.txt and err.txt.
run() {
  local expected=$1 sim_options=()
  shift
  while [ "$1" != "--" ]; do
    sim_options+=("$1")
    shift
  done
  shift
  rm -f log.txt
  sim_start "$unitsim" --flash-dir flash "${sim_options[@]}" || return 1
  # $link, when set, names the unit's port as an adapter's fixed name would (a symbolic link).
  local port=$SIM_PTY
  if [ -n "${link:-}" ]; then
    ln -sfn "$SIM_PTY" "$link"
    port=$link
  fi
  # $network, when set, has the unit's line served by ser2net and named by its address.
  if [ -n "${network:-}" ]; then
    ser2net_start "$SIM_PTY" || { fail "ser2net did not start"; return 1; }
    port=$SER2NET_URL
  fi
  timeout 300 "$cli" -com "$port" "$@" >out.txt 2>err.txt </dev/null
  local status=$?
  ser2net_stop
  sim_stop
  [ "$status" -eq "$expected" ] || fail "exit status $status, not $expected"
}
# config_word <flash file>: the configuration word in the main firmware (big-endian).
config_word() { od -An -tx1 -j $((0x3FFD8)) -N4 "$1" | tr -d ' \n'; }
in_log() { grep -qF -- "$1" log.txt || fail "log.txt has no line with \"$1\""; }
not_in_log() { ! grep -qF -- "$1" log.txt || fail "log.txt has \"$1\""; }
in_out() { grep -qF -- "$1" out.txt || fail "the output has no \"$1\""; }
in_err() { grep -qF -- "$1" err.txt || fail "the error output has no \"$1\""; }
# same_flash <expected file> <flash file>: equal, except the main firmware's configuration
# word, which the loader writes into the image (offset 0x3FFD8, bytes 262105..262108 from 1).
same_flash() {
  [ -s "$2" ] || { fail "$2 was not written"; return; }
  local differences
  differences=$(cmp -l "$1" "$2" 2>&1 | awk '$1 < 262105 || $1 > 262108' | wc -l)
  [ "$differences" -eq 0 ] || fail "$2 differs from $1 in $differences bytes"
}
# wait_out <pid> <pattern>: true once out.txt has a line matching pattern; false when the run
# ends first or after a minute.
wait_out() {
  for _ in $(seq 600); do
    grep -q "$2" out.txt && return 0
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "$2" out.txt
}
# signalled_run <signal> <pattern> <expected status> <unitsim options...> -- <loader-cli
# options...>: one run against a fresh unit, sent signal once out.txt has a line matching
# pattern; $launch, when set, starts loader-cli (nohup).
signalled_run() {
  local signal=$1 pattern=$2 expected=$3 sim_options=() pid status
  shift 3
  while [ "$1" != "--" ]; do
    sim_options+=("$1")
    shift
  done
  shift
  rm -f log.txt
  sim_start "$unitsim" --flash-dir flash "${sim_options[@]}" ||
    { fail "the simulated unit did not start"; return 1; }
  ${launch:-} "$cli" -com "$SIM_PTY" "$@" >out.txt 2>err.txt </dev/null &
  pid=$!
  wait_out "$pid" "$pattern" || fail "\"$pattern\" was never printed"
  kill -"$signal" "$pid" || fail "the run ended before SIG$signal was sent"
  wait "$pid"
  status=$?
  [ -n "${keep_unit:-}" ] || sim_stop
  [ "$status" -eq "$expected" ] || fail "exit status $status after SIG$signal, not $expected"
}
# The settings backups in the data folder (the run history beside them is not one).
backups() { find data -type f ! -name history.jsonl 2>/dev/null; }
no_backups_left() {
  [ -z "$(backups)" ] || fail "a settings backup was left: $(backups)"
}
# console_words: what the run printed is worded for a console, not for the wizard's buttons.
console_words() {
  ! grep -iE "press (yes|no|ok|cancel|previous|the start)" out.txt err.txt ||
    fail "the output speaks of the wizard's buttons"
}
# record_is <jq condition>: the run's report (report.json) meets it, and the history's newest
# line is the same record.
record_is() {
  jq -e "$1" report.json >/dev/null || fail "report.json is not $1: $(cat report.json)"
  [ "$(tail -n 1 "$(find data -name history.jsonl)" | jq -c .)" = "$(jq -c . report.json)" ] ||
    fail "the history's newest line is not the report's record"
}
# one_error_line <what it says>: the run printed nothing but that one line, on standard error.
one_error_line() {
  [ "$(wc -l <err.txt)" -eq 1 ] && grep -qF -- "$1" err.txt ||
    fail "not the one line \"$1\" on standard error"
  [ ! -s out.txt ] || fail "a refused run printed on standard output"
}
# refused_run <unitsim options...> -- <loader-cli options...>: a run refused before the unit is
# contacted: status 3, and the unit's transcript (its traffic log) stays empty.
refused_run() {
  local sim_options=()
  while [ "$1" != "--" ]; do
    sim_options+=("$1")
    shift
  done
  shift
  rm -f log.txt unit.txt
  "$unitsim" --ignore-stdin --flash-dir flash "${sim_options[@]}" >unit.txt 2>transcript.txt &
  SIM_PID=$!
  for _ in $(seq 100); do [ -s unit.txt ] && break; sleep 0.1; done
  timeout 60 "$cli" -com "$(head -n 1 unit.txt)" "$@" >out.txt 2>err.txt </dev/null
  local status=$?
  sim_stop
  [ "$status" -eq 3 ] || fail "$*: exit status $status, not 3"
  [ ! -s transcript.txt ] || fail "$*: the unit was sent: $(head -c 300 transcript.txt)"
}

case $case in
plan)
  # The simulated unit's LCD and DSP are older than the loader's; -dry-run only says so.
  run 0 -- -dry-run
  in_out "LCD          v1.12        v1.14        load: older than the loader's"
  in_out "Main         v1.40        v1.29        keep: up to date"
  in_out "Unit: Q86 on $SIM_PTY, in normal operation, serial number"
  in_log "components selected: LCD, DSP"
  in_log "dry run: nothing loaded"
  in_log "console options: -dry-run"
  not_in_log "Main.Upgrade"
  not_in_log "download boot loader"
  # A unit that answers with an escape sequence does not get it to the terminal.
  run 0 --serial $'Q86-\e]2;title\a7' -- -dry-run
  in_out "serial number Q86-?]2;title?7"
  ! grep -q $'[\e\a]' out.txt || fail "the unit's control characters reached the output"
  ;;
outdated)
  # Main, LCD and DSP are outdated: the main firmware with the settings saved, backed up
  # and restored around it, then the others; video and Lumora are up to date.
  run 0 --main-version v1.00 -- -report report.json
  in_log "components selected: Main, LCD, DSP"
  in_log "user settings saved to $XDG_DATA_HOME/"
  in_log "removed $XDG_DATA_HOME/"
  for module in Main LCD DSP; do in_log "result: $module: Program OK"; done
  not_in_log "result: Video"
  not_in_log "result: Lumora/OSD"
  same_flash "$blobs/mcu_q86_lw82r.bin" flash/main.bin
  srec_cat "$blobs/lcd_q86.bin" -binary -fill 0xFF 0 0x80000 -o expect-lcd.bin -binary
  same_flash expect-lcd.bin flash/lcd.bin
  no_backups_left
  in_out "Summary of results:"
  # The run's record: in the file asked for, and as the one line of the history.
  jq -e --arg port "$SIM_PTY" '.port == $port and .model == "Q86" and .serial_number != ""
      and ([.modules[] | select(.result == "Program OK")] | length) == 3
      and (.modules[] | select(.component == "Main") | .version_before) == "v1.00"
      and .outcome == "programmed" and .exit_status == 0
      and .settings_backup == null' report.json >/dev/null || fail "report.json: $(cat report.json)"
  history=$(find data -name history.jsonl)
  [ "$(wc -l <"$history")" -eq 1 ] && [ "$(jq -c . <"$history")" = "$(jq -c . report.json)" ] ||
    fail "the history does not hold the report's record"
  ;;
load)
  # -load picks modules whatever their versions; one the unit lacks is bad input.
  run 0 -- -load video
  in_log "components selected: Video"
  in_log "result: Video: Program OK"
  not_in_log "result: LCD"
  run 3 -- -load video-vxp -dry-run
  in_err "names a module this unit does not have"
  # Output into a pipe whose reader has gone (a pager quit early) does not end the load.
  rm -f log.txt
  sim_start "$unitsim" --flash-dir flash || exit 1
  { timeout 300 "$cli" -com "$SIM_PTY" -load video </dev/null 2>err.txt; echo $? >status.txt; } |
    true
  sim_stop
  [ "$(cat status.txt)" -eq 0 ] || fail "exit status $(cat status.txt) with its output gone"
  in_log "result: Video: Program OK"
  ;;
files)
  # Every file option, unattended with -fast; the simulated modules check each image's
  # CRC-32, the main MCU, LCD and ZP61 flash is compared byte for byte.
  srec_cat -generate 0x0C0000 0x0C2000 -repeat-string 'console main. ' \
    -o mcu.s28 -Motorola -address-length=3
  srec_cat mcu.s28 -Motorola -fill 0xFF 0x0C0000 0x100000 -offset -0x0C0000 \
    -o expect-main.bin -binary
  srec_cat -generate 0x1D000000 0x1D000400 -repeat-string 'console LCD. ' -o lcd.hex -Intel
  srec_cat lcd.hex -Intel -fill 0xFF 0x1D000000 0x1D080000 -offset -0x1D000000 \
    -o expect-lcd.bin -binary
  srec_cat -generate 0x1D001000 0x1D001200 -repeat-string 'console ZP61. ' -o zp61.hex -Intel
  srec_cat zp61.hex -Intel -offset -0x1D001000 -o expect-zp61.bin -binary
  srec_cat "$blobs/lw82r.bin" -binary -offset 0x100000 -o lw82r.s28 -Motorola -address-length=3
  srec_cat "$blobs/vxp1.bin" -binary -offset 0xE8000 -o vxp1.s28 -Motorola -address-length=3
  { echo "DSP words"; for i in $(seq 1 300); do echo "$((i * 7919 % 16777216)),"; done; } >dsp.txt

  run 0 -- -mcu mcu.s28 -fast
  in_log "result: Main: Program OK"
  same_flash expect-main.bin flash/main.bin
  run 0 -- -lcd lcd.hex -zp61 zp61.hex NULL "$blobs/zp61_flash2_zp61.bin" -fast
  in_log "result: LCD: Program OK"
  in_log "result: Video: Program OK"
  same_flash expect-lcd.bin flash/lcd.bin
  same_flash expect-zp61.bin flash/zp61-0.bin
  same_flash "$blobs/zp61_flash2_zp61.bin" flash/zp61-2.bin
  # <loader-cli options>|<the result line it must log>
  while IFS='|' read -r options expected; do
    read -r -a option_list <<<"$options"
    run 0 -- "${option_list[@]}" -fast
    in_log "$expected"
  done <<ROWS
-dsp dsp.txt dsp.txt|result: DSP: Program OK
-dq34 $blobs/dq34.bin|result: DSP: Program OK
-zp21 $blobs/lw82.bin|result: Video: Program OK
-zp27 lw82r.s28|result: Video: Program OK
-zp41-mcu vxp1.s28|result: Video MCU: Program OK
-zp41-vxp $blobs/vxp2_serial_flash.bin $blobs/vxp2_parallel_flash.bin|result: Video VXP: Program OK
-lumora|result: Lumora/OSD: Program OK
ROWS
  # Told not to start the Lumora card, the run leaves it alone and says it was not loaded.
  run 1 -- -lumora -lumora-start no -fast
  in_log "Lumora upgrade not started"
  not_in_log "start Lumora upgrade"
  # A unit in its boot loader gets the main firmware only; the LCD named with it is left for
  # the next run, so the status is not the one for every module programmed.
  rm -f flash/main.bin
  run 1 --boot-loader --id-code "$(od -An -tx1 "$blobs/mcu_id_code.bin" | tr -d ' \n')" -- \
    -model q86 -mcu mcu.s28 -lcd lcd.hex -fast
  in_log "result: Main: Program OK"
  not_in_log "result: LCD"
  same_flash expect-main.bin flash/main.bin
  ;;
on-error)
  # The LCD loader never reports ready: each answer to the failure, without a terminal.
  srec_cat -generate 0x1D000000 0x1D000100 -repeat-string 'LCD. ' -o lcd.hex -Intel
  # The question is printed whole, the answer the option gave under it.
  run 1 --load-fault no-ready-line -- -lcd lcd.hex -fast
  in_log "terminate selected"
  in_log "result: LCD: Error"
  [ "$(grep -A2 "The LCD firmware could not be loaded." out.txt)" = "The LCD firmware could not be loaded.
Retry loads it again, skip goes on with the next module, cancel ends the remaining loads.
  answered cancel (-on-error)" ] || fail "the question and its answer are not whole"
  console_words
  run 1 --load-fault no-ready-line -- -lcd lcd.hex -lumora -on-error skip -fast
  in_out "  answered skip (-on-error)"
  in_log "skip step selected"
  in_log "result: LCD: Error"
  # Skipped, the run goes on with the next module, which fails the same way.
  in_log "start Lumora upgrade"
  run 1 --load-fault no-ready-line -- -lcd lcd.hex -on-error retry:2 -fast
  [ "$(grep -c 'retry selected' log.txt)" -eq 2 ] || fail "not two retries"
  [ "$(grep -c 'download boot loader error' log.txt)" -eq 3 ] || fail "not three attempts"
  in_log "terminate selected"
  run 3 -- -lcd lcd.hex -on-error sometimes
  in_err "The answer \"sometimes\" for -on-error is not understood"
  ;;
terminal)
  # On a terminal (script gives the run one) the question is asked there: retry once, then
  # cancel, typed ahead; the progress line is redrawn in place.
  srec_cat -generate 0x1D000000 0x1D000100 -repeat-string 'LCD. ' -o lcd.hex -Intel
  sim_start "$unitsim" --load-fault no-ready-line || exit 1
  printf 'r\nc\n' | timeout 120 script -qfec "'$cli' -com '$SIM_PTY' -lcd lcd.hex -fast" \
    /dev/null >out.txt 2>err.txt
  status=$?
  sim_stop
  [ "$status" -eq 1 ] || fail "exit status $status, not 1"
  in_out "[r]etry, [s]kip or [c]ancel?"
  grep -q $'\r  LCD *0%\e\[K' out.txt || fail "no progress line redrawn in place"
  [ "$(grep -c 'retry selected' log.txt)" -eq 1 ] || fail "not one retry"
  in_log "terminate selected"
  ! grep -q "answered" out.txt || fail "a question was answered by an option"
  ;;
interrupt)
  # Ctrl-C once the main firmware is on its way (paced like a real line): the run stops
  # between blocks, leaves the settings backup, restores nothing and says how to recover.
  srec_cat -generate 0x0C0000 0x0F0000 -repeat-string 'console main. ' \
    -o mcu.s28 -Motorola -address-length=3
  # A tenth of the image sent: well inside the transfer, which takes about 25 s.
  keep_unit=1 signalled_run INT "Main *10%" 4 --pace 115200 -- -mcu mcu.s28
  in_log "interrupted by the user"
  # The run's record says the load was stopped, not that it failed.
  tail -n1 "$(find data -name history.jsonl)" |
    jq -e '.outcome == "cancelled" and .exit_status == 4 and (.modules[] |
      select(.component == "Main") | .result == "Stopped" and .outcome == "cancelled")' \
      >/dev/null || fail "the record does not say the main firmware load was stopped"
  in_log "user settings saved to"
  not_in_log "Restoring"
  not_in_log "removed"
  not_in_log "result: Main: Program OK"
  in_out "main firmware is incomplete"
  in_out "boot loader"
  in_out "The unit's user settings are saved in $XDG_DATA_HOME/"
  in_out "Switch the unit off and on, then run loader-cli again with -model Q86"
  [ -n "$(backups)" ] || fail "the settings backup is gone"
  # The unit still acknowledges the blocks it had when the run stopped: the next run does
  # not take those for its answer, and finds it.
  timeout 300 "$cli" -com "$SIM_PTY" -dry-run >out.txt 2>err.txt </dev/null ||
    fail "the run after the interrupted one ended with status $?"
  sim_stop
  in_out "Unit: Q86 on $SIM_PTY, in normal operation"
  # The next run finds the unit in normal operation and, told to, restores those settings.
  run 0 -- -load dsp -restore-backup yes
  in_log "found saved user settings in $XDG_DATA_HOME/"
  in_out "answered yes (-restore-backup)"
  in_log "result: DSP: Program OK"
  no_backups_left
  # Ctrl-C once the main firmware is in, while the loader lets the unit settle: the run
  # says the firmware is whole, not that the unit needs its boot loader.
  signalled_run INT "Main Firmware Loaded Successfully" 4 --main-version v1.00 -- -load main,lcd
  in_log "main upgrade completed successfully"
  in_out "The Main firmware was loaded completely"
  ! grep -q "incomplete" out.txt || fail "a whole main firmware is called incomplete"
  # The terminal closing (a dropped remote session) stops the run between blocks too; nobody
  # reads the terminal any more, so the log says why and what state the unit is in.
  srec_cat -generate 0x0C0000 0x0C8000 -repeat-string 'hang-up main. ' \
    -o small.s28 -Motorola -address-length=3
  signalled_run HUP "Main *10%" 4 --pace 115200 -- -mcu small.s28 -fast
  in_log "interrupted: the terminal was closed"
  in_log "main firmware is incomplete"
  # Ctrl-C while the port is searched: the record has the port it was given and nothing the
  # run did not learn (no mode or configuration word that reads like the unit's).
  signalled_run INT "Looking for" 4 -- -load dsp
  tail -n1 "$(find data -name history.jsonl)" | jq -e --arg port "$SIM_PTY" '.outcome ==
    "cancelled" and .port == $port and .detect_mode == null and .config == null
    and .model == null and .serial_number == null' >/dev/null ||
    fail "the record of a run stopped in the port search: $(tail -n1 data/*/history.jsonl)"
  # Started under nohup, the same signal leaves the load to go on to its end (the unit's
  # restart after it leaves time for the signal when the line is not paced).
  launch=nohup signalled_run HUP "Main *[0-9]*%" 0 -- -mcu small.s28 -fast
  in_log "result: Main: Program OK"
  ;;
four)
  # A bench of four units, each on its own port, programmed side by side from one folder:
  # every unit gets its main firmware, LCD and DSP byte for byte, one run writes log.txt and
  # the others a file named after their port, each holding its own run's lines only.
  pids=() ptys=() units=()
  for n in 1 2 3 4; do
    mkdir -p "flash$n"
    sim_start "$unitsim" --flash-dir "flash$n" --main-version v1.00 --serial "Q86-000000$n" ||
      exit 1
    units+=("$SIM_PID")
    ptys+=("$SIM_PTY")
  done
  for n in 0 1 2 3; do
    timeout 300 "$cli" -com "${ptys[$n]}" >"out$n.txt" 2>"err$n.txt" </dev/null &
    pids+=($!)
  done
  for n in 0 1 2 3; do
    wait "${pids[$n]}"
    status=$?
    [ "$status" -eq 0 ] || fail "the run on ${ptys[$n]} ended with status $status"
  done
  for pid in "${units[@]}"; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  SIM_PID=""
  srec_cat "$blobs/lcd_q86.bin" -binary -fill 0xFF 0 0x80000 -o expect-lcd.bin -binary
  for n in 1 2 3 4; do
    same_flash "$blobs/mcu_q86_lw82r.bin" "flash$n/main.bin"
    same_flash expect-lcd.bin "flash$n/lcd.bin"
  done
  no_backups_left
  logs=(log*.txt)
  [ "${#logs[@]}" -eq 4 ] || fail "not four log files: ${logs[*]}"
  [ -f log.txt ] || fail "no run wrote log.txt"
  for n in 0 1 2 3; do
    pty=${ptys[$n]}
    # A port's name ends where no digit follows: /dev/pts/1 is not /dev/pts/10.
    own=$(grep -lE "found Q86 on $pty([^0-9]|\$)" log*.txt)
    [ "$(echo "$own" | wc -w)" -eq 1 ] || { fail "$pty is found in: $own"; continue; }
    [ "$own" = log.txt ] || [ "$own" = "log-$(echo "${pty#/dev/}" | tr / _).txt" ] ||
      fail "the run on $pty wrote $own"
    [ "$(grep -c "program start" "$own")" -eq 1 ] || fail "$own holds more than one run"
    for m in Main LCD DSP; do
      grep -qF "result: $m: Program OK" "$own" || fail "$own has no \"result: $m: Program OK\""
    done
    for other in "${ptys[@]}"; do
      [ "$other" = "$pty" ] || ! grep -qE "$other([^0-9]|\$)" "$own" || fail "$own names $other"
    done
  done
  ;;
input)
  # Statuses without loading anything: bad options, no unit, a unit in its boot loader
  # without the model.
  # An option error is one line naming the input and what is wrong, then the way to the
  # help; nothing is printed on standard output and nothing reaches the unit (the log holds
  # no more than the run's start, its command line, that line and its end).
  # <loader-cli options after -com>|<the line>
  while IFS='|' read -r options expected; do
    read -r -a option_list <<<"$options"
    run 3 -- "${option_list[@]}"
    [ "$(cat err.txt)" = "$expected"$'\n'"try loader-cli --help" ] ||
      fail "$options: the error output is: $(cat err.txt)"
    [ ! -s out.txt ] || fail "$options printed: $(cat out.txt)"
    ! grep -vF -e "program start" -e "loader version" -e "platform: " -e "console options: " \
      -e "command line: " -e "program end (status 3)" -e "$expected" log.txt 2>/dev/null |
      grep -q . || fail "$options: the run went on: $(cat log.txt)"
  done <<ROWS
-frobnicate|The option "-frobnicate" was not understood.
-auto stray|The argument "stray" was not understood: options begin with "-".
-model Q99|The model "Q99" is not known; the models are Q82A, Q86.
-lcd|The option "-lcd" was not understood: it needs a value after it.
-dry-run -report|The option "-report" was not understood: it needs a value after it.
-on-error|The option "-on-error" needs a value after it.
-load main,tuner|The module "tuner" in -load is not known; the modules are main, lcd, dsp, video, video-mcu, video-vxp and lumora.
ROWS
  # A file that cannot be used is said in one line; the help would not help.
  "$cli" -load lcd -lcd /nonexistent.hex >out.txt 2>err.txt </dev/null
  [ $? -eq 3 ] || fail "missing file: not status 3"
  [ "$(wc -l <err.txt)" -eq 1 ] && in_err "/nonexistent.hex" || fail "missing file: $(cat err.txt)"
  run 2 --silent -- -dry-run
  in_err "No unit was found."
  run 3 --boot-loader -- -dry-run
  in_err "Give it with -model"
  run 3 -- -config 2000001 -dry-run
  in_err "The configuration word \"2000001\" for -config is not 8 hexadecimal digits."
  # -hardware: the hardware page's boards, each list once, all three, or with -config the
  # video board only, where the word does not tell it; an HV9 needs its word.
  # <loader-cli options>|<what the output says>
  while IFS='|' read -r options expected; do
    read -r -a option_list <<<"$options"
    run 3 --boot-loader -- -model Q82A "${option_list[@]}" -dry-run
    cat out.txt err.txt | grep -qF -- "$expected" || fail "nothing says \"$expected\""
  done <<ROWS
-hardware ZP61,Q82A|the stereo audio board is missing
-hardware ZP61,ZP63,Rev1|names two boards of one kind
-hardware ZP61,Q82A,Rev4|-hardware is not known
-hardware HV9,Q82A,Rev1|An HV9's mezzanine boards are part of its configuration word
-config 00000001|fits more than one video board of a Q82A (ZP21, HV9, ZP41)
-config 00000001 -hardware ZP61|names a ZP21, HV9, ZP41 video board, not ZP61
-config 70000001|names no video board of a Q82A
-config 20000001 -hardware ZP61,DQ86|-hardware names only the video board
ROWS
  run 0 --boot-loader -- -model Q82A -config 00100002 -hardware ZP41 -dry-run
  in_out "Recovery hardware: model Q82A, video ZP41, DSP DQ86, configuration 00100002"
  run 0 --boot-loader -- -model Q86 -hardware zp25e,dq86,rev3 -dry-run
  in_out "Recovery hardware: model Q86, video ZP25e, DSP DQ86, configuration 40100002"
  # A build the loader does not know: nothing is planned for a guessed one.
  run 3 --build Q86_NOSUCH -- -load dsp
  in_err "reported no build the loader knows"
  not_in_log "download boot loader"
  run 0 --boot-loader -- -model q86 -config 20000001 -dry-run
  in_out "load: the unit has no working main firmware"
  "$cli" --help >out.txt 2>err.txt
  [ $? -eq 0 ] || fail "--help: not status 0"
  in_out "Exit status:"
  in_out "Usage: loader-cli [options]"
  [ "$(grep -c -- '--help' out.txt)" -eq 1 ] || fail "--help is listed more than once"
  ! awk 'length($0) > 80' out.txt | grep -q . || fail "help lines wider than 80 columns"
  ;;
ports)
  # A port that is no serial device: one line naming it and what is wrong, status 3, before
  # any detection. A bare name is looked up under /dev; the same name here is said as well.
  touch plain.txt
  # <-com value>|<the line>
  while IFS='|' read -r port expected; do
    rm -f log.txt
    "$cli" -com "$port" -load dsp >out.txt 2>err.txt </dev/null
    status=$?
    [ "$status" -eq 3 ] || fail "-com $port: exit status $status, not 3"
    one_error_line "$expected"
    in_log "refused before contacting the unit: $expected"
    not_in_log "looking for units"
  done <<ROWS
/dev/nonexistent-port|-com /dev/nonexistent-port: /dev/nonexistent-port does not exist (loader-cli -list-ports lists the serial ports).
nonexistent-port|-com nonexistent-port: /dev/nonexistent-port does not exist (loader-cli -list-ports lists the serial ports).
plain.txt|-com plain.txt: /dev/plain.txt does not exist, and ./plain.txt is a file, not a serial device.
$PWD/plain.txt|-com $PWD/plain.txt: $PWD/plain.txt is a file, not a serial device.
$PWD|-com $PWD: $PWD is a folder, not a serial device.
/dev/null|-com /dev/null: /dev/null is a device, not a serial device.
ROWS
  # A port another program holds (this script): which program, what to do, status 2, and
  # the unit is not contacted.
  rm -f log.txt
  sim_start "$unitsim" --flash-dir flash || exit 1
  exec 8<>"$SIM_PTY"
  "$cli" -com "$SIM_PTY" -dry-run >out.txt 2>err.txt </dev/null
  status=$?
  exec 8<&-
  sim_stop
  [ "$status" -eq 2 ] || fail "a busy port: exit status $status, not 2"
  in_err "Could not open $SIM_PTY: in use by bash (pid $$)."
  in_err "Close that program, then run loader-cli again."
  not_in_log "looking for units"
  # Module lists with nothing to load, or at odds with each other: refused the same way.
  srec_cat -generate 0x1D000000 0x1D000100 -repeat-string 'LCD. ' -o lcd.hex -Intel
  refused_run -- -load ""
  in_err "-load \"\" names no module"
  refused_run -- -zp61 NULL NULL NULL -fast
  one_error_line "-zp61 names no file to load: each one is \"NULL\" or none is given."
  refused_run -- -zp61 -fast
  one_error_line "-zp61 names no file to load"
  refused_run -- -load lcd -lcd lcd.hex
  one_error_line "-load cannot be combined with the file options"
  ;;
scripts)
  # The serial ports, one a line, for a script to pick from.
  "$cli" -list-ports >out.txt 2>err.txt </dev/null
  [ $? -eq 0 ] || fail "-list-ports: not status 0"
  [ ! -s err.txt ] || fail "-list-ports wrote errors"
  ! grep -v '^/dev/' out.txt || fail "-list-ports printed a line that names no port"
  # The record on standard output, alone: what the run prints goes beside the errors then.
  run 0 -- -load video -report -
  jq -e --arg port "$SIM_PTY" '.port == $port and .modules[0].result == "Program OK"' \
    out.txt >/dev/null || fail "standard output is not the record: $(head -c 300 out.txt)"
  in_err "Summary of results:"
  in_log "run report written to standard output"
  # -quiet: the summary only; errors still come, on standard error.
  run 0 -- -load video -quiet
  in_out "Summary of results:"
  in_out "  Video        Program OK"
  ! grep -q "Unit:\|%\|answered" out.txt || fail "-quiet printed the plan, progress or answers"
  [ ! -s err.txt ] || fail "-quiet printed errors on a run without any"
  run 2 --silent -- -quiet -dry-run
  in_err "No unit was found."
  [ ! -s out.txt ] || fail "-quiet printed more than the error of a run that found no unit"
  ;;
progress)
  # Into a file: a line every 10 %, each part of a module to 100 % once and with its bytes
  # (the DSP's parts too), none after the module's "Loaded Successfully".
  run 0 --
  in_log "result: DSP: Program OK"
  [ "$(grep -c '^  LCD  *100%  [0-9]*/[0-9]* bytes' out.txt)" -eq 1 ] ||
    fail "the LCD did not reach 100 % once"
  dsp_parts=$(grep -c "download OK image" log.txt)
  [ "$(grep -c '^  DSP  *100%  [0-9]*/[0-9]* bytes' out.txt)" -eq "$dsp_parts" ] ||
    fail "the DSP's $dsp_parts parts did not each reach 100 % once with their bytes"
  ! grep -q '^  DSP  *[0-9]*%$' out.txt || fail "a DSP line without its bytes"
  ! grep -A1 "Loaded Successfully" out.txt | grep -q "100%" ||
    fail "100 % again after \"Loaded Successfully\""
  # Settings an earlier run left, restored: the progress says so, not "Detecting".
  run 1 --main-version v1.00 --main-fault no-ack:3 -- -load main
  run 0 -- -restore-backup yes
  in_out "  Restoring user settings 100%"
  ! grep -q "Detecting" out.txt || fail "the restore is shown as detection"
  no_backups_left
  # At the line's pace the rate is the line's, also at first (not the burst into the
  # module's window): 115200 baud carries at most 11.52 kB/s.
  srec_cat -generate 0x1D000000 0x1D018000 -repeat-string 'rate LCD. ' -o lcd.hex -Intel
  run 0 --pace 115200 -- -lcd lcd.hex -fast
  rates=$(grep -o '[0-9.]* kB/s' out.txt | cut -d' ' -f1)
  [ -n "$rates" ] || fail "no rate shown"
  for rate in $rates; do
    awk -v rate="$rate" 'BEGIN { exit !(rate <= 12.5) }' || fail "a rate of $rate kB/s"
  done
  ;;
recovery)
  # A unit in its boot loader cannot report its configuration word: none is guessed.
  run 3 --boot-loader -- -model Q86
  in_err "Give the configuration word with -config"
  not_in_log "start main recover"
  # As the README shows it: the unsimulated part is the word, given.
  run 0 --boot-loader -- -model Q86 -config 20000001
  in_out "Recovery hardware: model Q86, video ZP61, DSP Q82A, configuration 20000001 (given"
  same_flash "$blobs/mcu_q86_lw82r.bin" flash/main.bin
  [ "$(config_word flash/main.bin)" = 20000001 ] || fail "word $(config_word flash/main.bin)"
  # A boot loader that refuses the ID code: why, on the terminal.
  run 1 --boot-loader --id-code 11223344556677 -- -model Q86 -config 20000001
  in_out "Reason (from the log): read invalid boot loader status: 80 04"
  in_out "Switch the unit off and on, then run loader-cli again with -model Q86 -config 20000001"

  # A main firmware load that fails part-way, ended by -on-error: what state the unit is in,
  # how to recover it and where its settings are.
  link=$PWD/port run 1 --main-version v1.00 --config 20000003 --main-fault no-ack:3 -- \
    -load main
  in_out "answered cancel (-on-error)"
  in_out "Switch the unit off and on, then run loader-cli again with -model Q86 -config 20000003"
  in_out "The unit's user settings are saved in $XDG_DATA_HOME/"
  # The offered settings go back in part only (the unit hangs up): whatever else the run did
  # not load, that is no success, and the backup stays.
  run 1 --lcd-version v1.14 --dsp-version v1.05b --hang-up-after 14 -- -restore-backup yes
  in_out "No modules were selected to load."
  in_out "user settings were not restored; they are kept in $XDG_DATA_HOME/"
  [ -n "$(backups)" ] || fail "the settings backup is gone"
  # The unit, now in its boot loader on the same port, is recovered with the word the
  # history holds for it; back in normal operation, the run gives it its settings back.
  link=$PWD/port run 0 --boot-loader -- -model Q86 -restore-backup yes
  in_out "configuration 20000003 (from the run history: the run of"
  in_out "The main firmware is back: reading the unit again."
  [ -z "$(backups)" ] || fail "the settings backup is still there: $(backups)"
  [ "$(config_word flash/main.bin)" = 20000003 ] || fail "word $(config_word flash/main.bin)"
  ;;
adapter)
  # A pulled adapter and -on-error retry: each round waits for it to come back, and the main
  # firmware's retry, which needs the unit switched off and on, is not answered by it.
  srec_cat -generate 0x1D000000 0x1D010000 -repeat-string 'adapter LCD. ' -o lcd.hex -Intel
  rm -f log.txt
  mkfifo control
  "$unitsim" --quiet --pace 115200 --flash-dir flash <control >unit.txt 2>/dev/null &
  SIM_PID=$!
  exec 7>control
  for _ in $(seq 100); do [ -s unit.txt ] && break; sleep 0.1; done
  ln -sfn "$(head -n 1 unit.txt)" port
  "$cli" -com "$PWD/port" -lcd lcd.hex -on-error retry:1 -fast >out.txt 2>err.txt </dev/null &
  pid=$!
  wait_out "$pid" "LCD *10%" || fail "the LCD load did not start"
  echo '!unplug' >&7
  wait_out "$pid" "Waiting up to 30 s for the adapter" || fail "no wait for the adapter"
  echo '!replug' >&7
  for _ in $(seq 100); do [ "$(wc -l <unit.txt)" -ge 2 ] && break; sleep 0.1; done
  ln -sfn "$(sed -n 2p unit.txt)" port
  wait "$pid"
  status=$?
  exec 7>&-
  sim_stop
  [ "$status" -eq 0 ] || fail "exit status $status after the adapter came back"
  in_out "The adapter is back."
  [ "$(grep -c 'retry selected' log.txt)" -eq 1 ] || fail "not one retry"
  in_log "result: LCD: Program OK"
  srec_cat -generate 0x0C0000 0x0C8000 -repeat-string 'adapter main. ' \
    -o mcu.s28 -Motorola -address-length=3
  # Skipped after a pulled adapter, a module leaves the rest untried: the port is gone.
  { echo "DSP words"; for i in $(seq 1 300); do echo "$((i * 7919 % 16777216)),"; done; } >dsp.txt
  run 1 --fault unplug@block:lcd:5 -- -lcd lcd.hex -dsp dsp.txt -on-error skip -fast
  in_log "skip step selected"
  in_log "no open port for"
  not_in_log "start DSP upgrade"
  in_err "The unit's port is no longer open"
  run 1 --main-fault unplug:3 --replug-after 500 -- -mcu mcu.s28 -on-error retry:2 -fast
  in_out "answered cancel (-on-error retry cannot switch the unit off and on)"
  not_in_log "retry selected"
  in_out "Switch the unit off and on, then run loader-cli again with -model Q86"
  ;;
network)
  # The unit's line through ser2net: the outdated modules byte for byte and the video board,
  # then a server killed in the middle of a load and started again, then one not there.
  network=1
  run 0 --main-version v1.00 --
  in_out "Unit: Q86 on rfc2217://127.0.0.1:"
  in_log "round trip to 127.0.0.1:"
  for module in Main LCD DSP; do in_log "result: $module: Program OK"; done
  same_flash "$blobs/mcu_q86_lw82r.bin" flash/main.bin
  srec_cat "$blobs/lcd_q86.bin" -binary -fill 0xFF 0 0x80000 -o expect-lcd.bin -binary
  same_flash expect-lcd.bin flash/lcd.bin
  run 0 -- -load video
  in_log "result: Video: Program OK"
  unset network

  srec_cat -generate 0x1D000000 0x1D010000 -repeat-string 'network LCD. ' -o lcd.hex -Intel
  rm -f log.txt
  sim_start "$unitsim" --pace 115200 --flash-dir flash || exit 1
  ser2net_start "$SIM_PTY" || exit 1
  url=$SER2NET_URL
  "$cli" -com "$url" -lcd lcd.hex -on-error retry:1 -fast >out.txt 2>err.txt </dev/null &
  pid=$!
  wait_out "$pid" "LCD *10%" || fail "the LCD load did not start"
  ser2net_stop KILL
  wait_out "$pid" "Waiting up to 30 s for the adapter" || fail "no wait for the server"
  ser2net_start "$SIM_PTY" "$SER2NET_PORT" || fail "ser2net did not start again"
  wait "$pid"
  status=$?
  ser2net_stop
  sim_stop
  [ "$status" -eq 0 ] || fail "exit status $status after the server came back"
  in_log "the connection to $url was lost"
  in_log "the adapter of $url is back"
  [ "$(grep -c 'retry selected' log.txt)" -eq 1 ] || fail "not one retry"
  in_log "result: LCD: Program OK"

  port=$SER2NET_PORT
  timeout 60 "$cli" -com "rfc2217://127.0.0.1:$port" -dry-run >out.txt 2>err.txt </dev/null
  status=$?
  [ "$status" -eq 2 ] || fail "exit status $status with no server, not 2"
  in_log "error opening rfc2217://127.0.0.1:$port: connection refused by 127.0.0.1:$port"
  in_err "Nothing on 127.0.0.1:$port accepts connections on that port."
  # An address that cannot be one is bad input, said before anything is opened.
  timeout 60 "$cli" -com "rfc2217://127.0.0.1" -dry-run >out.txt 2>err.txt </dev/null
  status=$?
  [ "$status" -eq 3 ] || fail "exit status $status for an address without a port, not 3"
  in_err "rfc2217://127.0.0.1 is no network port address."
  ;;
questions)
  # Without a terminal each question is printed whole, in the console's words, with the
  # answer an option gave under it. A main firmware load that fails asks for the unit to be
  # switched off and on before a retry, and leaves the settings backup.
  run 1 --main-version v1.00 --main-fault no-ack:3 -- -load main
  in_out "The main firmware could not be loaded."
  in_out "Switch the unit off with the power switch at its back, wait at least 5 seconds"
  in_out "  answered cancel (-on-error)"
  console_words
  backup=$PWD/$(backups)
  [ -n "$backup" ] || fail "no settings backup was left"
  # The next run is offered those settings with the file's name; the default -restore-backup
  # no leaves them there, which the summary says with how to restore them, and the run is no
  # success.
  run 1 -- -load dsp -report report.json
  [ "$(grep -A3 "User settings of this Q86" out.txt)" = "User settings of this Q86 were saved \
before an earlier main firmware load and were never restored to it:
  $backup
Restore them now?
  answered no (-restore-backup)" ] || fail "the backup offer and its answer are not whole"
  in_log "result: DSP: Program OK"
  in_out "user settings were not restored; they are kept in $backup"
  in_out "run loader-cli again with -restore-backup yes"
  record_is '.outcome == "failed" and .exit_status == 1 and .settings_not_restored > 0'
  # A damaged backup is named with what is wrong with it; there is nothing to answer.
  echo "damage" >>"$backup"
  run 0 -- -load dsp
  in_out "the file is damaged and cannot be restored:"
  in_out "  $backup: line "
  in_out "The file is kept as it is."
  ! grep -q "answered" out.txt || fail "a notice was answered"
  # The Lumora card's start is asked (and answered), not left to the wizard's Start button.
  run 0 -- -lumora -fast
  in_out "Start the Lumora/OSD upgrade?"
  in_out "  answered yes (-lumora-start)"
  in_log "result: Lumora/OSD: Program OK"
  console_words
  ;;
record)
  # The record of each way a run ends: its outcome and exit status, and null for what the run
  # did not learn (a file-option run reads no serial number, build or LCD version; a unit in
  # its boot loader tells no configuration word; no unit tells nothing).
  srec_cat -generate 0x1D000000 0x1D000100 -repeat-string 'LCD. ' -o lcd.hex -Intel
  # <status>|<unitsim options>|<loader-cli options>|<jq condition on the record>
  while IFS='|' read -r status sim_options options condition; do
    read -r -a sim_list <<<"$sim_options"
    read -r -a option_list <<<"$options"
    rm -f report.json
    run "$status" "${sim_list[@]}" -- "${option_list[@]}" -report report.json
    record_is "$condition"
  done <<'ROWS'
0||-load video|.outcome == "programmed" and .exit_status == 0 and .modules[0].outcome == "programmed" and .detect_mode == "normal" and (.config | test("^[0-9A-F]{8}$"))
1|--load-fault no-ready-line|-lcd lcd.hex -fast|.outcome == "failed" and .exit_status == 1 and .serial_number == null and .build_key == null and .config == null and (.modules[0] | .outcome == "failed" and .version_before == null and .version_loaded == null)
2|--silent|-load dsp|.outcome == "no unit" and .exit_status == 2 and .detect_mode == null and .model == null and .config == null
3|--boot-loader|-load main|.outcome == "bad input" and .exit_status == 3 and .detect_mode == "boot loader" and .config == null
ROWS
  # Refused before any detection: the record goes to the report alone, the history keeps the
  # runs that looked for a unit.
  history=$(find data -name history.jsonl)
  lines=$(wc -l <"$history")
  "$cli" -com /dev/nonexistent-port -load dsp -report report.json >out.txt 2>err.txt </dev/null
  [ $? -eq 3 ] || fail "a missing port: not status 3"
  one_error_line "/dev/nonexistent-port does not exist"
  jq -e '.outcome == "bad input" and .exit_status == 3 and .port == "/dev/nonexistent-port"
    and .detect_mode == null' report.json >/dev/null || fail "report.json: $(cat report.json)"
  [ "$(wc -l <"$history")" -eq "$lines" ] || fail "a refused run was added to the history"
  ;;
*)
  fail "no such case"
  ;;
esac
if [ "$failed" -ne 0 ]; then
  echo "--- output"; cat out.txt; echo "--- errors"; cat err.txt; echo "--- log.txt"
  tail -n 40 log.txt
  exit 1
fi
echo "loader-cli $case: passed"
