#!/usr/bin/env bash
# Installs the Debian packages the loader, its tests, benchmarks and fuzzers need.
# Idempotent and non-interactive: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libwxgtk3.2-dev zlib1g-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth imagemagick libx11-dev
  srecord jq  # test files made independently of our readers; the run report read back
  clang libclang-rt-dev llvm  # fuzzers; llvm-symbolizer names frames in sanitizer reports
  gettext wx3.2-i18n locales  # catalogues, the toolkit's own, the German locale for tests
  dpkg-dev lintian desktop-file-utils appstream help2man man-db  # the Debian package
  xdotool  # scripts/screenshots.sh walks the wizard with it
  ser2net  # a real network serial port server (RFC 2217) for the network port tests
  # The Windows build: cross compiler, zlib for it, the installer maker, Wine to test it;
  # the toolkit for it is built from Debian's source (scripts/build-wx-mingw.sh).
  g++-mingw-w64-x86-64 libz-mingw-w64-dev nsis wine wine64 xz-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The translated windows are tested and shown under LANG=de_DE.UTF-8.
locale -a | grep -qix 'de_DE.utf8' || $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8
