#!/usr/bin/env bash
# Installs the dependencies, builds everything in build/ and installs the plug-in to ~/.vst.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)"
if [ -f "$root/build/plugin/LumoraPitch.so" ]; then
  mkdir -p "$HOME/.vst"
  cp "$root/build/plugin/LumoraPitch.so" "$HOME/.vst/"
  echo "Installed $HOME/.vst/LumoraPitch.so"
fi
