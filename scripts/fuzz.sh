#!/bin/sh
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for the given number of seconds
# (default 60) on a copy of its seed corpus. Any crash fails the script.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
dir=$top/build-fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKELVANE_FUZZ=ON -DKELVANE_TESTS=OFF -DKELVANE_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
status=0
work=
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
for target in "$dir"/tests/fuzz/*_fuzz; do
    [ -x "$target" ] || continue
    name=$(basename "$target" _fuzz)
    work=$(mktemp -d)
    [ -d "$top/tests/fuzz/corpus/$name" ] && cp -r "$top/tests/fuzz/corpus/$name/." "$work/"
    echo "== fuzzing $name for ${seconds}s"
    # An input that takes seconds is a hang (a reader stuck in a loop): report it.
    if ! QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$dir/$name-" "$work" 2>"$dir/$name.log"; then
        echo "fuzzer $name failed; see $dir/$name.log" >&2
        tail -n 30 "$dir/$name.log" >&2
        status=1
    fi
    grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$dir/$name.log" || true
    rm -rf "$work"
    work=
done
exit $status
