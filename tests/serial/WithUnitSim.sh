#!/bin/sh
# Runs a test program with a simulated unit on a pseudo-terminal of its own, whose path it
# finds in LOADER_TEST_PORT; the unit ends with the program.
# usage: WithUnitSim.sh <unitsim> <program> [arguments...]
unitsim=$1
shift
out=$(mktemp)
"$unitsim" --quiet --ignore-stdin >"$out" &
sim=$!
for _ in $(seq 100); do
  port=$(head -n 1 "$out")
  [ -n "$port" ] && break
  sleep 0.1
done
rm -f "$out"
if [ -z "$port" ]; then
  echo "the simulated unit did not start"
  kill "$sim"
  exit 1
fi
LOADER_TEST_PORT=$port "$@"
status=$?
kill "$sim"
wait "$sim"
exit "$status"
