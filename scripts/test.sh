#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite: the
# release build, everything under the address and undefined-behaviour
# sanitizers, the foundation's and the processor's threading under the thread
# sanitizer, the editor on a real X server (Xvfb), and the 32-bit (i386) build
# of the DSP libraries and the plug-in.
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

# The editor's suites once more on an X server without a window manager, and
# the built library's editor in the raw VST host there, driven with xdotool.
run_on_xvfb() {
  local dir="$root/$1"
  local xvfb display status=0
  rm -f "$dir/xvfb-display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dir/xvfb-display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$dir/xvfb-display" ] && break
    sleep 0.1
  done
  display=":$(head -n1 "$dir/xvfb-display")"
  for suite in "$dir"/tests/editor/*/editor_*; do
    [ -f "$suite" ] && [ -x "$suite" ] || continue
    DISPLAY="$display" "$suite" --gtest_brief=1 || status=1
  done
  LUMORA_TEST_DISPLAY="$display" "$dir/tests/plugin/vst_host/plugin_vst_editor_tests" --gtest_brief=1 || status=1
  kill "$xvfb"
  wait "$xvfb" 2>/dev/null || true
  return "$status"
}

# Only the suites that run here: the foundation's first use on many threads and
# the processor shared by an audio, a state and an editor thread.
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BENCH=OFF -DLUMORA_TSAN=ON >/dev/null
cmake --build "$root/build-tsan" -j"$jobs" --target foundation_isolated_tests plugin_race_tests
(cd "$root/build-tsan" && ctest -j"$jobs" --output-on-failure -R '^(FirstInit|ProcessorThreads)\.')

configure_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_BENCH=OFF -DLUMORA_SANITIZE=ON
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --output-on-failure)
ASAN_OPTIONS=detect_leaks=1 run_on_xvfb build-sanitize

configure_build build -DCMAKE_BUILD_TYPE=Release
(cd "$root/build" && ctest -j"$jobs" --output-on-failure)
# The pitcher's output for fixed settings against its recording: a change of
# output fails here unless the recording is made again on purpose.
"$root/build/bench/pitcher/lumora_pitcher_run" check "$root/bench/pitcher/reference/pitcher_output.bin"
run_on_xvfb build

# The 32-bit build of the DSP libraries and their suites, with its own probe
# and levels, and the 32-bit plug-in in the raw VST host, its output compared
# with the 64-bit plug-in's. Its generic phase wrap is the x87 kernel of its
# level 1, which the 64-bit generic wrap's bit-pattern test does not describe.
configure_build build-i386 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLUMORA_BENCH=OFF -DLUMORA_VST_RENDER_64="$root/build/tests/plugin/vst_host/plugin_vst_render"
(cd "$root/build-i386" && ctest -j"$jobs" --output-on-failure -E '^PackedSpectrum\.WrapPhaseKeepsItsStepOrderBitForBit$')
