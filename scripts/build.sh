#!/usr/bin/env bash
# Installs the dependencies, builds everything in build/ and the 32-bit
# plug-in in build-i386/, and installs the plug-ins to ~/.vst (64-bit) and
# ~/.vst32 (32-bit).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)"
cmake -S "$root" -B "$root/build-i386" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLUMORA_BENCH=OFF
cmake --build "$root/build-i386" -j"$(nproc)" --target LumoraPitch_VST

install_plugin() {
  local library="$1" folder="$2"
  mkdir -p "$folder"
  cp "$library" "$folder/"
  echo "Installed $folder/LumoraPitch.so"
}
install_plugin "$root/build/plugin/LumoraPitch.so" "$HOME/.vst"
install_plugin "$root/build-i386/plugin/LumoraPitch.so" "$HOME/.vst32"
