#!/bin/bash
# Runs one Windows test program under Wine with a simulated unit on COM5, whose name it
# finds in LOADER_TEST_PORT. The build's test emulator.
# usage: WineTest.sh <unitsim> <wine prefix> <program.exe> [arguments...]
set -u
unitsim=$1
export WINEPREFIX=$2
shift 2
. "$(dirname "$0")/WineCommon.sh"
wine_prefix || exit 1
sim_start "$unitsim" || exit 1
com_attach "$SIM_PTY" || exit 1
LOADER_TEST_PORT=$TEST_COM_PORT timeout 600 "$WINE" "$@"
