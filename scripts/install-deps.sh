#!/usr/bin/env bash
# Installs every Debian package Dustline needs to build, run and test.
# Idempotent: packages already present are skipped; apt-get update runs once, only when needed.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev
  libgl-dev libegl-dev libgles-dev libgl1-mesa-dri
  libbullet-dev
  libopenal-dev
  libstb-dev
  fonts-dejavu-core
  nlohmann-json3-dev
  libgtest-dev libgmock-dev
  mono-mcs mono-runtime
  libbenchmark-dev
  xvfb xauth mesa-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
