#!/usr/bin/env bash
# Builds the loader's Debian package: installs what is missing, builds the loader with its
# catalogues, icons and manual page, and runs cpack. The .deb lands in the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
bash scripts/build-targets.sh loader package_files
(cd "$build" && cpack -G DEB)
ls "$build"/*.deb
