#!/usr/bin/env bash
# Starts the program in a working folder of its own below run/.
set -euo pipefail
build_dir=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/run"
mkdir -p "$work/Config"
[ -f "$work/Config/VELMARCK.INI" ] || : > "$work/Config/VELMARCK.INI"
cd "$work"
echo "Starting TK470 in $work"
exec "$root/$build_dir/bin/TK470" "$@"
