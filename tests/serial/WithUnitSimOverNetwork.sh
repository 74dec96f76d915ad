#!/bin/bash
# Runs a test program with a simulated unit on a pseudo-terminal of its own, served over the
# network by a real RFC 2217 server (ser2net); LOADER_TEST_PORT holds the port's name
# (rfc2217://127.0.0.1:<port>). The unit and the server end with the program.
# usage: WithUnitSimOverNetwork.sh <unitsim> <program> [arguments...]
. "$(dirname "$0")/../support/UnitSim.sh"
. "$(dirname "$0")/../support/Ser2net.sh"
trap 'ser2net_stop; sim_stop' EXIT
unitsim=$1
shift
sim_start "$unitsim" || exit 1
ser2net_start "$SIM_PTY" || exit 1
LOADER_TEST_PORT=$SER2NET_URL "$@"
