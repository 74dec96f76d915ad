#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test; then
# runs the suite again under AddressSanitizer + UndefinedBehaviorSanitizer, the tests with
# threads under ThreadSanitizer, and every fuzzer for FUZZ_SECONDS (default 10). Each build has
# a folder of its own beside the normal one; any sanitizer finding fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${BUILD_DIR:-build}
jobs=$(nproc)
# The tests mostly wait on serial time-outs and the simulated line, so several run per core
# (the ones with a window still take the display one at a time).
test_jobs=$((jobs * 4))

# build_and_test <folder> <cmake options...>: configure, build, run ctest.
build_and_test() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -G Ninja -DWERROR=ON "$@"
  cmake --build "$folder" -j "$jobs"
  (cd "$folder" && ctest --output-on-failure -j "$test_jobs")
}

build_and_test "$build"

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
build_and_test "$build-asan" -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF

# The catalogue comes along for the srec_cat files the programmer tests load.
echo "== ThreadSanitizer: serial, simulator, wizard, settings and programmer tests"
build_and_test "$build-tsan" -DSANITIZE_THREAD=ON -DBUILD_BENCHMARKS=OFF \
  "-DLOADER_TEST_AREAS=serial;sim;wizard;settings;programmers;catalogue"

echo "== libFuzzer, ${FUZZ_SECONDS:-10} s per fuzzer"
CC=clang CXX=clang++ cmake -S . -B "$build-fuzz" -G Ninja -DWERROR=ON -DFUZZ=ON \
  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DFUZZ_SECONDS="${FUZZ_SECONDS:-10}"
cmake --build "$build-fuzz" -j "$jobs" --target fuzzers
(cd "$build-fuzz" && ctest --output-on-failure -j "$jobs")
