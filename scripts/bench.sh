#!/bin/sh
# Builds and runs every benchmark in one go (medians of 5 repetitions).
# With arguments, only the benchmark program named (e.g. registry_bench) and,
# optionally, the benchmarks of it that match a filter.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
cd "$top/build"
export QT_QPA_PLATFORM=offscreen
for bench in bench/*_bench; do
    if [ $# -gt 0 ] && [ "$bench" != "bench/$1" ]; then continue; fi
    echo "== $bench"
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_display_aggregates_only=true --benchmark_filter="${2:-.}"
done
# The registry store's heap: peak resident size of loading the 16 MiB store
# less that of the same process without the load.
if [ $# -eq 0 ] || [ "$1" = registry_bench ]; then
    store=$(mktemp -d)
    bench/registry_load_probe write "$store/system.reg"
    for mode in empty load; do
        /usr/bin/time -v bench/registry_load_probe "$mode" "$store/system.reg" 2>"$store/$mode.time"
        grep 'Maximum resident' "$store/$mode.time" | sed "s/^/$mode: /"
    done
    rm -rf "$store"
fi
