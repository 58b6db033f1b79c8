#!/usr/bin/env bash
# Starts the virtual bench, then the program in a working folder of its own below run/, wired to
# the bench: the port setting points at the bench's serial port and "Handyscope_dll" at the
# simulated oscilloscope driver. The bench is stopped when the program ends.
set -euo pipefail
build_dir=${1:-build}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$root/$build_dir/bin" && pwd)
work="$root/run"
config="$work/Config"
state="$work/bench"
mkdir -p "$config" "$state"
[ -f "$config/VELMARCK.INI" ] || : > "$config/VELMARCK.INI"
# The shipped language files; texts the program added to a copy here are kept.
mkdir -p "$work/Resource"
cp -n "$root"/resource/*.lng "$work/Resource/"

pty="$state/tk470.pty"
driver="$bin/libhs4sim.so"
# One socket per run, so a bench left over from elsewhere never answers for this one. The driver
# inside the program finds it through the same variable.
export TK470_BENCH_SOCKET="${TMPDIR:-/tmp}/tk470bench-$(id -u)-$$.sock"

# The previous run's traffic stays readable beside this one's.
[ -f "$state/traffic.log" ] && mv -f "$state/traffic.log" "$state/traffic.previous.log"
"$bin/tk470bench" --pty="$pty" --socket="$TK470_BENCH_SOCKET" --log="$state/traffic.log" \
    --exit-with-parent > "$state/bench.out" 2>&1 &
bench_pid=$!
stop_bench() {
    kill "$bench_pid" 2>/dev/null || true
    wait "$bench_pid" 2>/dev/null || true
}
trap stop_bench EXIT
trap 'exit 130' INT TERM

for _ in $(seq 100); do
    grep -q '^READY' "$state/bench.out" 2>/dev/null && break
    if ! kill -0 "$bench_pid" 2>/dev/null; then
        echo "The bench did not start:" >&2
        cat "$state/bench.out" >&2
        exit 1
    fi
    sleep 0.1
done
if ! grep -q '^READY' "$state/bench.out"; then
    echo "The bench did not get ready; see $state/bench.out" >&2
    exit 1
fi

# The program applies an update file beside its settings at its next access and archives it;
# only needed while the settings do not point at the bench yet.
settings=$(tr -d '\r' < "$config/VELMARCK.INI")
if ! grep -qxF "Port=$pty" <<< "$settings" || ! grep -qxF "Handyscope_dll=$driver" <<< "$settings"; then
    printf '[COMPort]\r\nPort=%s\r\n[Programm]\r\nHandyscope_dll=%s\r\n' "$pty" "$driver" \
        > "$config/UPDATE.INI"
fi

cd "$work"
echo "Starting TK470 in $work (bench on $pty, traffic in $state/traffic.log)"
status=0
"$bin/TK470" "$@" || status=$?
exit "$status"
