#!/usr/bin/env bash
# Installs what is missing, configures the build folder ($BUILD_DIR, default build) and builds
# only the targets given: what a script runs, without the tests and benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target "$@"
