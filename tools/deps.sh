#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Does nothing when they are
# all present already, so running it again is fast. Qt 6's packages come too when asked for:
# `bash tools/deps.sh --qt6` or TAVIK_QT_VERSION=6 (Qt 5.15 stays, for the default build).
set -euo pipefail
qt6=0
[ "${TAVIK_QT_VERSION:-5}" = 6 ] && qt6=1
for arg in "$@"; do
  case "$arg" in
    --qt6) qt6=1 ;;
    *) echo "usage: $0 [--qt6]" >&2; exit 2 ;;
  esac
done
packages=(
  build-essential cmake pkg-config
  qtbase5-dev libqt5serialport5-dev libqt5charts5-dev libqt5svg5-dev libqt5svg5
  nlohmann-json3-dev libusb-1.0-0-dev libsdl2-dev libhidapi-dev
  umockdev libumockdev-dev
  xvfb xauth
  python3-pyatspi at-spi2-core dbus-daemon
  clang-14 libclang-rt-14-dev
  desktop-file-utils appstream
  lintian dpkg-dev
)
[ "$qt6" = 1 ] && packages+=(
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev qt6-svg-dev libqt6svg6
  libgl-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
