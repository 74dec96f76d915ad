#!/bin/sh
# Runs the loader, closes the window with the given title once it is shown, and checks the
# log a support person reads: the first three lines (program, version and build, platform),
# the lines given, and "program end (status N)" as the last line; and that standard error
# holds the given text ("-" for no check).
# usage: LogLinesTest.sh <loader> <close_window> <title> <status> <stderr text> <log line>
#        -- <loader arguments...>
loader=$1 closer=$2 title=$3 status=$4 stderr_text=$5 log_line=$6
shift 7
rm -f log.txt
"$loader" "$@" >stdout.txt 2>stderr.txt &
pid=$!
if ! "$closer" "$title"; then
  kill "$pid"
  exit 1
fi
wait "$pid"
actual=$?
fail() { echo "$1"; cat log.txt; exit 1; }
test "$actual" -eq "$status" || fail "exit status $actual, expected $status"
sed -n 1p log.txt | grep -q '^\[[0-9-]* [0-9:]*\]: program start: /' || fail "first line"
sed -n 2p log.txt | grep -q ': loader version [0-9.]*, build ' || fail "second line"
sed -n 3p log.txt | grep -q ': platform: Linux ' || fail "third line"
tail -n 1 log.txt | grep -q ": program end (status $status)\$" || fail "last line"
grep -qF "$log_line" log.txt || fail "no log line: $log_line"
test "$stderr_text" = - || grep -qF "$stderr_text" stderr.txt || fail "standard error: $(cat stderr.txt)"
