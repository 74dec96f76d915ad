#!/usr/bin/env bash
# Tries the loader without a unit: installs what is missing, builds, starts a simulated Q86
# on a pseudo-terminal (main firmware, front-panel LCD and video board older than the
# built-in images, so component selection has something to offer) and opens the wizard on
# it. The simulated unit stops when the wizard closes; it logs its side of the line in
# build/unitsim.log.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
bash scripts/build-targets.sh loader unitsim

coproc UNITSIM {
  exec "$build/sim/unitsim" --model Q86 --build Q86_LW82R --config 20000001 \
    --main-version v1.20 --lcd-version v1.12 --dsp-version v1.05b \
    --video-version v1.08 --lumora-version v3.6.2 --ignore-stdin 2>"$build/unitsim.log"
}
sim_pid=$UNITSIM_PID
trap 'kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true' EXIT

# unitsim prints the pseudo-terminal's slave path on its first line.
if ! read -r -t 10 port <&"${UNITSIM[0]}"; then
  echo "demo: the simulated unit did not start (see $build/unitsim.log)" >&2
  exit 1
fi
echo "simulated Q86 on $port"
"$build/app/loader" -com "$port"
