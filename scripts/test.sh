#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite: the
# release build, everything under the address and undefined-behaviour
# sanitizers, the foundation's and the processor's threading under the thread
# sanitizer, and the 32-bit (i386) build of the DSP libraries.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/deps.sh"

configure_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
}

# Only the suites that run here: the foundation's first use on many threads and
# the processor shared by an audio, a state and an editor thread.
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BENCH=OFF -DLUMORA_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" -j"$jobs" --target foundation_isolated_tests plugin_race_tests
(cd "$root/build-tsan" && ctest -j"$jobs" --output-on-failure -R '^(FirstInit|ProcessorThreads)\.')

configure_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BENCH=OFF -DLUMORA_SANITIZE=ON
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --output-on-failure)

configure_build build -DCMAKE_BUILD_TYPE=Release
(cd "$root/build" && ctest -j"$jobs" --output-on-failure)

# The 32-bit build of the DSP libraries and their suites, with its own probe
# and levels. Its generic phase wrap is the x87 kernel of its level 1, which
# the 64-bit generic wrap's bit-pattern test does not describe.
configure_build build-i386 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLUMORA_PLUGIN=OFF -DLUMORA_BENCH=OFF
(cd "$root/build-i386" && ctest -j"$jobs" --output-on-failure -E '^PackedSpectrum\.WrapPhaseKeepsItsStepOrderBitForBit$')
