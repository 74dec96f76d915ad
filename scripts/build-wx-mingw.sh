#!/usr/bin/env bash
# Builds wxWidgets 3.2 for Windows (static, 64-bit) from Debian's source package with the
# mingw-w64 cross compiler, once per machine, into a cache folder keyed by the source version;
# later runs find it there and return at once. Prints the installed prefix on its last line.
#
# LOADER_MINGW_CACHE picks the cache folder (default /var/cache/loader-mingw, or
# $XDG_CACHE_HOME/loader-mingw for a user who cannot write there).
set -euo pipefail

host=x86_64-w64-mingw32
cache=${LOADER_MINGW_CACHE:-/var/cache/loader-mingw}
if ! mkdir -p "$cache" 2>/dev/null || [ ! -w "$cache" ]; then
  cache=${XDG_CACHE_HOME:-$HOME/.cache}/loader-mingw
  mkdir -p "$cache"
fi

# The toolkit's source comes from Debian's source lists, which a fresh machine may lack.
if ! apt-cache showsrc wxwidgets3.2 2>/dev/null | grep -q '^Version:'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  . /etc/os-release
  $SUDO tee /etc/apt/sources.list.d/loader-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $VERSION_CODENAME $VERSION_CODENAME-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  $SUDO apt-get update -qq
fi
version=$(apt-cache showsrc wxwidgets3.2 | sed -n 's/^Version: //p' | sort -V | tail -n 1)
prefix=$cache/wx-$version
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/build-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "Building wxWidgets $version for Windows in $work (about 12 minutes on 2 cores, once)" >&2
cd "$work"
apt-get source --download-only "wxwidgets3.2=$version" >/dev/null 2>&1
tar xf wxwidgets3.2_*.orig.tar.*
src=$(find . -maxdepth 1 -type d -name 'wxwidgets3.2-*' -o -maxdepth 1 -type d -name 'wxWidgets-*' | head -n 1)
mkdir build && cd build

# Debian took the bundled image and XML libraries out of the source; the loader needs none
# of them, nor the network, OpenGL or the larger controls.
nice -n 19 "../$src/configure" --host=$host --build="$(gcc -dumpmachine)" --prefix="$prefix" \
  CC=$host-gcc-posix CXX=$host-g++-posix CFLAGS=-O2 CXXFLAGS=-O2 \
  --disable-shared --enable-unicode --with-msw --with-zlib=sys --with-regex=builtin \
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-liblzma \
  --without-opengl --without-libcurl --disable-xrc --disable-svg --disable-webview \
  --disable-mediactrl --disable-stc --disable-richtext --disable-ribbon --disable-propgrid \
  --disable-aui --disable-sockets --disable-ipv6 --disable-protocols --disable-url \
  --disable-fs_inet --disable-webrequest --disable-sound --disable-joystick \
  --disable-secretstore --disable-glcanvasegl --disable-debugreport --disable-tests \
  --disable-precomp-headers >configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
nice -n 19 make -j "$(nproc)" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
make install >install.log 2>&1 || { tail -n 40 install.log >&2; exit 1; }
touch "$prefix/.complete"
echo "$prefix"
