# Shared by the scripts that run the Windows build under Wine: a Wine prefix of the build
# tree's own, a simulated unit on a pseudo-terminal reached as COM5, and an end to both
# that runs however the script leaves. Sourced, with WINEPREFIX set by the caller.
# Every wait is bounded: a simulated unit that does not start, or a Wine that does not
# come up, fails the test instead of holding it.

export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko download prompt (nothing here uses .NET or HTML rendering by Wine).
export WINEDLLOVERRIDES="mscoree,mshtml="
# Command lines and file names pass from here to the Windows side as UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=wine64
TEST_COM_PORT=COM5
SIM_PID=""

wine_stop() {
  [ -n "$SIM_PID" ] && kill "$SIM_PID" 2>/dev/null && wait "$SIM_PID" 2>/dev/null
  SIM_PID=""
  wineserver -k 2>/dev/null || true
}
trap wine_stop EXIT

# Creates the prefix once (about half a minute); later runs find it ready.
wine_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX"
  timeout 300 "$WINE" wineboot -i >/dev/null 2>&1 || true
  timeout 120 wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "Wine prefix $WINEPREFIX was not created"; return 1; }
}

# sim_start <unitsim> <options...>: a simulated unit in the background; SIM_PTY is its line.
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
  rm -f "$out"
  [ -n "$SIM_PTY" ] || { echo "the simulated unit did not start: $(cat "$out.err")"; return 1; }
  rm -f "$out.err"
}

# sim_stop: ends the simulated unit and waits for it (it writes its flash files at the end).
sim_stop() {
  kill "$SIM_PID" 2>/dev/null
  wait "$SIM_PID" 2>/dev/null
  SIM_PID=""
}

# com_attach <pty>: the pty becomes COM5, listed in the registry as Windows lists serial
# ports. Wine reads its port table when its server starts, hence the restart.
com_attach() {
  wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w 2>/dev/null || true
  ln -sfn "$1" "$WINEPREFIX/dosdevices/$(echo "$TEST_COM_PORT" | tr 'A-Z' 'a-z')"
  timeout 120 "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "$TEST_COM_PORT" /d "$1" /f \
    >/dev/null 2>&1 || { echo "cannot register $TEST_COM_PORT with Wine"; return 1; }
  wineserver -k 2>/dev/null || true
  timeout 60 wineserver -w 2>/dev/null || true
}
