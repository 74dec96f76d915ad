# Shared by the scripts that run the Windows build under Wine: a Wine prefix of the build
# tree's own, a simulated unit on a pseudo-terminal reached as COM5, and an end to both
# that runs however the script leaves. Sourced. Every wait is bounded: a Wine that does not
# come up fails the test instead of holding it.
. "$(dirname "${BASH_SOURCE[0]}")/../support/UnitSim.sh"

export WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko download prompt (nothing here uses .NET or HTML rendering by Wine), and
# no menu entries or icons in the host's desktop for what the tests install.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Command lines and file names pass from here to the Windows side as UTF-8. The Windows
# side's own language follows it: English unless a test asks for another with
# LOADER_WINE_LANG.
export LANG=${LOADER_WINE_LANG:-C.UTF-8}
export LC_ALL=$LANG
WINE=/usr/lib/wine/wine64
[ -x "$WINE" ] || WINE=wine64
TEST_COM_PORT=COM5

wine_stop() {
  sim_stop
  wineserver -k >/dev/null 2>&1 || true
}
trap wine_stop EXIT

# wine_setup <unitsim> <wine prefix> <program> [work folder]: sets unitsim, WINEPREFIX and
# program, makes the prefix if needed and the work folder anew, and goes into it.
wine_setup() {
  unitsim=$1
  export WINEPREFIX=$2
  program=$3
  wine_prefix || exit 1
  if [ $# -ge 4 ]; then
    rm -rf "$4"
    mkdir -p "$4"
    cd "$4" || exit 1
  fi
}

# Creates the prefix once (about half a minute); later runs find it ready.
wine_prefix() {
  [ -f "$WINEPREFIX/system.reg" ] && return 0
  mkdir -p "$WINEPREFIX"
  timeout 300 "$WINE" wineboot -i >/dev/null 2>&1 || true
  timeout 120 wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "Wine prefix $WINEPREFIX was not created"; return 1; }
}

# com_attach <pty>: the pty becomes COM5, listed in the registry as Windows lists serial
# ports. Wine reads its port table when its server starts, hence the restart.
com_attach() {
  wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
  ln -sfn "$1" "$WINEPREFIX/dosdevices/$(echo "$TEST_COM_PORT" | tr 'A-Z' 'a-z')"
  timeout 120 "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "$TEST_COM_PORT" /d "$1" /f \
    >/dev/null 2>&1 || { echo "cannot register $TEST_COM_PORT with Wine"; return 1; }
  wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w >/dev/null 2>&1 || true
}
