#!/bin/sh
# Configures and builds into ./build (or the folder given); further arguments
# go to cmake's configure step. Each --target NAME, given before the folder,
# builds only that target and what it needs instead of everything.
#
#   build.sh [--target NAME]... [DIR [CMAKE-ARGS...]]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
targets=""
while [ $# -gt 0 ] && [ "$1" = --target ]; do
    if [ $# -lt 2 ] || [ -z "$2" ]; then
        echo "usage: build.sh [--target NAME]... [DIR [CMAKE-ARGS...]]" >&2
        exit 2
    fi
    targets="$targets $2"
    shift 2
done
dir=${1:-$top/build}
if [ $# -gt 0 ]; then shift; fi
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ -n "$targets" ]; then
    # Target names hold no blanks: each word is one target.
    # shellcheck disable=SC2086
    cmake --build "$dir" -j"$(nproc)" --target $targets
else
    cmake --build "$dir" -j"$(nproc)"
fi
