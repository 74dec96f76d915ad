# The Debian package of a build folder, made and unpacked as a distribution would install it.
# Sourced (POSIX sh).
# make_package <build folder> <work folder>: sets deb (the package) and root (the scratch
# root it is unpacked into, so $root/usr/bin/q82a-q86-loader is the installed program).
make_package() {
  cpack -G DEB -B "$2/out" --config "$1/CPackConfig.cmake" >"$2/cpack.log" 2>&1 ||
    { cat "$2/cpack.log"; echo "cpack failed"; return 1; }
  deb=$(ls "$2"/out/*.deb)
  root=$2/root
  dpkg -x "$deb" "$root"
}
