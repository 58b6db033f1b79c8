#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the address and undefined-behaviour sanitizers in a
# folder of their own, then runs each target for a while on its seed corpus and prints, per
# target, the inputs run, the coverage points reached, the corpus size and any crash with the
# file that reproduces it.
#
#   FUZZ_SECONDS   seconds per target (default 60)
#   FUZZ_RUNS      stop a target after this many inputs (optional; with FUZZ_SECONDS set too, at
#                  whichever comes first)
#   FUZZ_TARGETS   names of the targets to run, blank-separated (default: all)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)
#   FUZZ_JOBS      targets fuzzed at once (default 1)
#   FUZZ_TMPDIR    where the targets write their files (default the build folder; a memory file
#                  system such as /dev/shm makes the settings-store targets several times faster)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
runs=${FUZZ_RUNS:-}
jobs=${JOBS:-$(nproc)}
parallel=${FUZZ_JOBS:-1}

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ ${CMAKE_FLAGS:-} >/dev/null
targets=${FUZZ_TARGETS:-}
if [ -z "$targets" ]; then
    for f in fuzz/fuzz_*.cpp; do targets="$targets $(basename "$f" .cpp)"; done
fi
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$jobs" --target $targets

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$PWD/$build_dir/xdg-runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

run_target() {
    local t=$1
    local work="$build_dir/corpus/$t" artifacts="$build_dir/artifacts/$t/" log="$build_dir/logs/$t.log"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")" "fuzz/corpus/$t"
    local limit=(-max_total_time="$seconds")
    if [ -n "$runs" ]; then
        limit=(-runs="$runs")
        [ -n "${FUZZ_SECONDS:-}" ] && limit+=(-max_total_time="$seconds")
    fi
    # New inputs go into the work corpus (first folder); the seed corpus is only read.
    TMPDIR="${FUZZ_TMPDIR:-$build_dir}/tmp-$t" && mkdir -p "$TMPDIR" && export TMPDIR
    set +e
    "$build_dir/fuzz/$t" "${limit[@]}" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$artifacts" "$work" "fuzz/corpus/$t" >"$log" 2>&1
    local rc=$?
    set -e
    local done_runs cov corpus crash
    done_runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    corpus=$(find "$work" -type f | wc -l)
    printf '%-16s runs %-10s coverage %-6s corpus %-6s' "$t" "${done_runs:-?}" "${cov:-?}" "$corpus"
    if [ $rc -ne 0 ]; then
        crash=$(ls -t "$artifacts" 2>/dev/null | head -n 1)
        printf ' FOUND (exit %s): %s%s\n' "$rc" "$artifacts" "$crash"
        grep -m 5 -E 'ERROR|property broken|SUMMARY' "$log" | sed 's/^/    /'
        return 1
    fi
    printf ' ok\n'
}

failed=0
pids=()
for t in $targets; do
    if [ "$parallel" -gt 1 ]; then
        run_target "$t" & pids+=($!)
        if [ ${#pids[@]} -ge "$parallel" ]; then
            wait "${pids[0]}" || failed=1
            pids=("${pids[@]:1}")
        fi
    else
        run_target "$t" || failed=1
    fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
