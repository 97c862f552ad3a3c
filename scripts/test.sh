#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite: the
# release build, everything under the address and undefined-behaviour
# sanitizers, the foundation's threading under the thread sanitizer, and the
# 32-bit (i386) build of the DSP libraries and the plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
# Compiler cache hits in any checkout of the tree.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
bash "$root/scripts/deps.sh"

configure_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
}

configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_PLUGIN=OFF -DLUMORA_BENCH=OFF -DLUMORA_TSAN=ON
(cd "$root/build-tsan" && ctest -j"$jobs" --output-on-failure -R '^FirstInit\.')

configure_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BENCH=OFF -DLUMORA_SANITIZE=ON
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --output-on-failure)

configure_build build -DCMAKE_BUILD_TYPE=Release
(cd "$root/build" && ctest -j"$jobs" --output-on-failure)

# The 32-bit build of the DSP libraries and their suites, with its own probe
# and levels, and the 32-bit plug-in in the raw VST host, its output compared
# with the 64-bit plug-in's. Its generic phase wrap is the x87 kernel of its
# level 1, which the 64-bit generic wrap's bit-pattern test does not describe.
configure_build build-i386 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLUMORA_BENCH=OFF -DLUMORA_VST_RENDER_64="$root/build/tests/plugin/vst_host/plugin_vst_render"
(cd "$root/build-i386" && ctest -j"$jobs" --output-on-failure -E '^PackedSpectrum\.WrapPhaseKeepsItsStepOrderBitForBit$')
