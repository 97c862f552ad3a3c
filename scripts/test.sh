#!/usr/bin/env bash
# Installs the dependencies, then builds and runs the whole test suite: the
# release build, the DSP libraries under address and undefined-behaviour
# sanitizers, and the foundation's threading under the thread sanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bash "$root/scripts/deps.sh"

configure_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$root/$dir" "$@" >/dev/null
  cmake --build "$root/$dir" -j"$jobs"
}

configure_build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_PLUGIN=OFF -DLUMORA_BENCH=OFF -DLUMORA_TSAN=ON
(cd "$root/build-tsan" && ctest -j"$jobs" --output-on-failure -R '^FirstInit\.')

configure_build build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMORA_PLUGIN=OFF -DLUMORA_BENCH=OFF -DLUMORA_SANITIZE=ON
(cd "$root/build-sanitize" && ASAN_OPTIONS=detect_leaks=1 ctest -j"$jobs" --output-on-failure)

configure_build build -DCMAKE_BUILD_TYPE=Release
(cd "$root/build" && ctest -j"$jobs" --output-on-failure)
