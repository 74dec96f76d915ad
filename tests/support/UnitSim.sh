# A simulated unit in the background for the test scripts, sourced. The wait for it to
# start is bounded: a unit that does not come up fails the test instead of holding it.
SIM_PID=""
SIM_PTY=""

# sim_start <unitsim> <options...>: starts the unit; SIM_PTY is its line.
sim_start() {
  local unitsim=$1 out
  shift
  out=$(mktemp)
  "$unitsim" --quiet --ignore-stdin "$@" >"$out" 2>"$out.err" &
  SIM_PID=$!
  for _ in $(seq 100); do
    SIM_PTY=$(head -n 1 "$out")
    [ -n "$SIM_PTY" ] && break
    sleep 0.1
  done
  [ -n "$SIM_PTY" ] || echo "the simulated unit did not start: $(cat "$out.err")"
  rm -f "$out" "$out.err"
  [ -n "$SIM_PTY" ]
}

# sim_stop: ends the unit and waits for it (it writes its flash files at the end).
sim_stop() {
  [ -n "$SIM_PID" ] || return 0
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=""
}
