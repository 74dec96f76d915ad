#!/usr/bin/env bash
# Builds the loader's Debian package: installs what is missing, builds the loader with its
# catalogues, icons and manual page, and runs cpack. The .deb lands in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja
cmake --build "$build" --target loader package_files
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
