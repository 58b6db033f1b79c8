#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the workbench need.
# Idempotent and quiet when everything is present.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config make
    qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev qt6-serialport-dev qt6-svg-dev
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqcustomplot-dev
    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xauth xdotool imagemagick socat
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --install-recommends "${missing[@]}" >/dev/null
