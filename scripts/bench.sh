#!/usr/bin/env bash
# Builds and runs the benchmarks, with the libraries they compare against.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends librubberband-dev libsoundtouch-dev
cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DLUMORA_PLUGIN=OFF -DLUMORA_TESTS=OFF >/dev/null
cmake --build "$root/build-bench" -j"$(nproc)"
"$root/build-bench/bench/lumora_bench" "$@"
"$root/build-bench/bench/compare/lumora_compare_bench"
"$root/build-bench/bench/pitcher/lumora_pitcher_run" check "$root/bench/pitcher/reference/pitcher_output.bin"
