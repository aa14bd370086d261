#!/bin/sh
# Configures and builds into ./build (or the folder given); further arguments
# go to cmake's configure step.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build}
if [ $# -gt 0 ]; then shift; fi
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
