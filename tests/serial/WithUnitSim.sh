#!/bin/bash
# Runs a test program with a simulated unit on a pseudo-terminal of its own, whose path it
# finds in LOADER_TEST_PORT; the unit ends with the program.
# usage: WithUnitSim.sh <unitsim> <program> [arguments...]
. "$(dirname "$0")/../support/UnitSim.sh"
trap sim_stop EXIT
unitsim=$1
shift
sim_start "$unitsim" || exit 1
LOADER_TEST_PORT=$SIM_PTY "$@"
