#!/bin/sh
# Builds and runs every benchmark in one go (medians of 5 repetitions).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=Release
cd "$top/build"
export QT_QPA_PLATFORM=offscreen
for bench in bench/*_bench; do
    echo "== $bench"
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_display_aggregates_only=true
done
