#!/bin/bash
# Runs one Windows test program under Wine with a simulated unit on COM5 (or, with
# LOADER_TEST_OVER_NETWORK set, served by ser2net on 127.0.0.1), whose name it finds in
# LOADER_TEST_PORT. The build's test emulator.
# usage: WineTest.sh <unitsim> <wine prefix> <program.exe> [arguments...]
set -u
. "$(dirname "$0")/WineCommon.sh"
wine_setup "$1" "$2" "$3"
shift 2
sim_start "$unitsim" || exit 1
port=$TEST_COM_PORT
# LOADER_TEST_OVER_NETWORK: the unit's line is served by ser2net and named by its address.
if [ -n "${LOADER_TEST_OVER_NETWORK:-}" ]; then
  . "$(dirname "$0")/../support/Ser2net.sh"
  trap 'ser2net_stop; wine_stop' EXIT
  ser2net_start "$SIM_PTY" || exit 1
  port=$SER2NET_URL
else
  com_attach "$SIM_PTY" || exit 1
fi
LOADER_TEST_PORT=$port timeout 600 "$WINE" "$@"
