#!/bin/sh
# Builds Kelvane and runs every test: unit, window, real-X-server and
# end-to-end tests. In CI it also runs the unit tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, the registry reader's tests on its plain
# loops, and each fuzzer for a short while.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh" "$top/build"
cd "$top/build"
ctest --output-on-failure -j2 --timeout 600

if [ "${CI:-}" = "true" ] || [ "${KELVANE_FULL:-}" = "1" ]; then
    "$top/scripts/build.sh" "$top/build-asan" -DKELVANE_SANITIZE=ON -DKELVANE_BENCH=OFF
    cd "$top/build-asan"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --output-on-failure -j2 --timeout 900 -LE e2e
    # The registry reader's plain loops, which machines without SSE2 run.
    cmake -S "$top" -B "$top/build-scalar" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKELVANE_BENCH=OFF -DCMAKE_CXX_FLAGS=-DKELVANE_SCALAR_SCAN >/dev/null
    cmake --build "$top/build-scalar" -j"$(nproc)" --target regedit_quick_lines_test \
        registry_format_test registry_torn_test
    cd "$top/build-scalar"
    ctest --output-on-failure -j2 --timeout 600 -R '^(RegeditQuickLines|RegeditFormat|RegistryTorn)'
    "$top/scripts/fuzz.sh" 30
fi
