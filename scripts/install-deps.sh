#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the workbench need.
# Idempotent and quiet when everything is present.
set -euo pipefail

PACKAGES=(
    cmake ninja-build g++ pkg-config make
    qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev qt6-serialport-dev qt6-svg-dev
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    libqcustomplot-dev
    qt6-translations-l10n
    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xauth xdotool imagemagick socat
)

# Another installation, or the system's own updates after boot, may hold the package manager's
# locks: wait this long for them instead of failing at once.
LOCK_WAIT_SECONDS=${TK470_APT_LOCK_WAIT:-600}
LOCK_RETRY_SECONDS=${TK470_APT_LOCK_RETRY:-10}

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# apt-get with its arguments; while another program holds one of its locks (dpkg's or the
# package lists') this says so and tries again until LOCK_WAIT_SECONDS have passed. apt-get
# speaks the C locale here, whatever the system's language, so its lock message can be read.
apt_waiting() {
    local deadline=$((SECONDS + LOCK_WAIT_SECONDS)) told="" log status
    log=$(mktemp)
    while true; do
        status=0
        $SUDO env -u LANGUAGE LC_ALL=C apt-get "$@" >"$log" 2>&1 || status=$?
        if [ $status -eq 0 ] || ! grep -qi "could not get lock" "$log" || [ $SECONDS -ge $deadline ]; then
            [ $status -eq 0 ] || cat "$log" >&2
            rm -f "$log"
            return $status
        fi
        if [ -z "$told" ]; then
            echo "The package manager is busy with another installation; waiting up to $((LOCK_WAIT_SECONDS / 60)) minutes for it."
            told=1
        fi
        sleep "$LOCK_RETRY_SECONDS"
    done
}

echo "Installing missing packages: ${missing[*]}"
apt_waiting update -qq
apt_waiting install -y -qq --install-recommends "${missing[@]}"
