#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test; then
# runs the suite again under AddressSanitizer + UndefinedBehaviorSanitizer, the tests with
# threads under ThreadSanitizer, and every fuzzer for FUZZ_SECONDS (default 10). Each build has
# a folder of its own beside the normal one; any sanitizer finding fails its test. Then the
# Windows build (LOADER_WINDOWS=0 leaves it out): loader.exe and its installer cross-built
# against the toolkit built for Windows (once per machine, in a cache outside the checkout),
# its tests run under Wine.
#
# The tests mostly wait on serial time-outs and the simulated line, so each build's tests run
# while the next build compiles at the lowest priority, and two tests run per core (the ones
# with a window still take the display one at a time). More would not shorten the run, which
# waits on the builds, and would starve the simulated units: detection gives a unit only the
# 100 ms it gives a real one to answer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# A compiler cache outside the checkout (ccache's own folder): later runs on the machine, from
# any clone, rebuild only what changed.
export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
build=${BUILD_DIR:-build}
# The toolkit for Windows takes a while the first time on a machine: it builds beside the
# rest at the lowest priority, and is waited for only by the Windows stage. Should the run
# fail before then, the build goes on and still fills the cache for the next run.
windows=${LOADER_WINDOWS:-1}
if [ "$windows" = 1 ]; then
  mkdir -p "$build"
  nice -n 19 bash scripts/build-wx-mingw.sh >"$build/wx-mingw.log" 2>&1 &
  wx_pid=$!
fi
jobs=$(nproc)
test_jobs=$((jobs * 2))

# configure_and_build <folder> <cmake options...>
configure_and_build() {
  local folder=$1
  shift
  nice -n 19 cmake -S . -B "$folder" -G Ninja -DWERROR=ON "$@"
  nice -n 19 cmake --build "$folder" -j "$jobs"
}

# The running ctest, its folder and its log; its output is shown when it is collected, so
# the build beside it does not interleave.
tests_pid=""
tests_folder=""

start_tests() {
  tests_folder=$1
  (cd "$tests_folder" && ctest --output-on-failure -j "$test_jobs" >ctest-run.log 2>&1) &
  tests_pid=$!
}

collect_tests() {
  [ -n "$tests_pid" ] || return 0
  local status=0
  wait "$tests_pid" || status=$?
  echo "== tests in $tests_folder"
  cat "$tests_folder/ctest-run.log"
  tests_pid=""
  return "$status"
}
# A build that fails ends the script; the tests beside it go with it.
stop_tests() {
  [ -n "$tests_pid" ] || return 0
  pkill -TERM -P "$tests_pid" 2>/dev/null || true
  kill "$tests_pid" 2>/dev/null || true
}
trap stop_tests EXIT

configure_and_build "$build"
start_tests "$build"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer: build"
configure_and_build "$build-asan" -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF
collect_tests
start_tests "$build-asan"

# The catalogue comes along for the srec_cat files the programmer tests load.
echo "== ThreadSanitizer: serial, simulator, wizard, settings and programmer tests: build"
configure_and_build "$build-tsan" -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF \
  "-DLOADER_TEST_AREAS=serial;sim;wizard;settings;programmers;catalogue"
collect_tests
start_tests "$build-tsan"

if [ "$windows" = 1 ]; then
  echo "== Windows: toolkit, cross build and installer"
  if ! wait "$wx_pid"; then
    cat "$build/wx-mingw.log"
    exit 1
  fi
  configure_and_build "$build-win" -DCMAKE_TOOLCHAIN_FILE=cmake/MingwToolchain.cmake \
    -DLOADER_WX_PREFIX="$(tail -n 1 "$build/wx-mingw.log")" -DBUILD_BENCHMARKS=OFF \
    -DLOADER_HOST_UNITSIM="$PWD/$build/sim/unitsim"
  collect_tests
  # Under Wine, one test at a time: they share the prefix and COM5.
  start_tests "$build-win"
fi

echo "== libFuzzer, ${FUZZ_SECONDS:-10} s per fuzzer: build"
CC=clang CXX=clang++ nice -n 19 cmake -S . -B "$build-fuzz" -G Ninja -DWERROR=ON -DFUZZ=ON \
  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DFUZZ_SECONDS="${FUZZ_SECONDS:-10}"
nice -n 19 cmake --build "$build-fuzz" -j "$jobs" --target fuzzers
collect_tests
(cd "$build-fuzz" && ctest --output-on-failure -j "$jobs")
