#!/usr/bin/env bash
# Runs every benchmark program once; each prints its hot paths beside their references.
set -euo pipefail
build_dir=${1:-build}
shopt -s nullglob
found=0
for b in "$build_dir"/benchmarks/bench_*; do
    [ -f "$b" ] && [ -x "$b" ] || continue
    found=1
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true --benchmark_color=false
done
[ "$found" = 1 ] || echo "no benchmarks built yet"
