#!/bin/bash
# Runs one Windows test program under Wine with a simulated unit on COM5, whose name it
# finds in LOADER_TEST_PORT. The build's test emulator.
# usage: WineTest.sh <unitsim> <wine prefix> <program.exe> [arguments...]
set -u
. "$(dirname "$0")/WineCommon.sh"
wine_setup "$1" "$2" "$3"
shift 2
sim_start "$unitsim" || exit 1
com_attach "$SIM_PTY" || exit 1
LOADER_TEST_PORT=$TEST_COM_PORT timeout 600 "$WINE" "$@"
