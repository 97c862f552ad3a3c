#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian 12 machine.
set -euo pipefail
packages=(
  build-essential cmake ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  juce-modules-source fst-dev
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev
  libcurl4-openssl-dev
  xvfb xdotool
  gcc-multilib g++-multilib
  libfftw3-dev:i386 libgtest-dev:i386 libgmock-dev:i386
  libasound2-dev:i386 libfreetype-dev:i386 libpng-dev:i386 libjpeg62-turbo-dev:i386
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  # The 32-bit build's libraries come from Debian's multiarch. Multiarch needs
  # equal versions, so apt may bring some amd64 libraries to the current point
  # release beside their i386 twins; it removes nothing.
  dpkg --print-foreign-architectures | grep -qx i386 || $sudo_cmd dpkg --add-architecture i386
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
