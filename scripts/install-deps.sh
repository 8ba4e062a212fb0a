#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when any is missing.
# Sourced by run.sh and test.sh; uses sudo only when not root. python3-pandas is bench_log_open's yardstick.
set -euo pipefail

vemro_packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libgl-dev libxkbcommon-dev libglib2.0-dev
  libqcustomplot-dev
  libgtest-dev libgmock-dev
  fonts-liberation xvfb xauth
  dpkg-dev file desktop-file-utils appstream lintian imagemagick xdotool x11-utils xclip python3
  g++-mingw-w64-x86-64-posix wine64 locales
  clang-format
  python3-pandas
)

vemro_missing=()
for pkg in "${vemro_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    vemro_missing+=("$pkg")
  fi
done

if [ ${#vemro_missing[@]} -gt 0 ]; then
  echo "Installing: ${vemro_missing[*]}"
  vemro_sudo=()
  if [ "$(id -u)" -ne 0 ]; then vemro_sudo=(sudo); fi
  "${vemro_sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${vemro_sudo[@]}" apt-get install -y -qq --no-install-recommends "${vemro_missing[@]}"
fi
