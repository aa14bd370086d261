#!/bin/sh
# Builds the program alone (the tests and benchmarks are for test.sh and
# bench.sh to build) and starts it from the build folder, where the manual
# lies beside the executable. Without a display it runs the program on a
# private X server, saves a screenshot of the main window and closes the
# program through its own close path (Alt+F4).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/x-window.sh disable=SC1091
. "$top/scripts/x-window.sh"
"$top/scripts/deps.sh"
"$top/scripts/build.sh" --target kelvane
cd "$top/build"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec ./kelvane
fi

shot="$top/kelvane-screenshot.png"
rm -f "$shot"
logs=$(mktemp -d)
xpid=
app=
cleanup() {
    if [ -n "$app" ] && process_runs "$app"; then kill "$app" || true; fi
    if [ -n "$xpid" ]; then "$top/tests/xorg/start-xorg.sh" --stop "$xpid"; fi
    rm -rf "$logs"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
server=$("$top/tests/xorg/start-xorg.sh" --owner $$ auto "$logs")
xpid=${server% *}
export DISPLAY=":${server#* }"
./kelvane &
app=$!
win=$(wait_for_window '^Kelvane 1.4$' "$app" 60)
sleep 1
timeout 30 import -window "$win" "$shot"
echo "Screenshot of the main window: $shot"
if ! timeout 10 xdotool windowfocus --sync "$win" key --clearmodifiers alt+F4; then
    echo "could not send Alt+F4 to the window 'Kelvane 1.4'" >&2
    exit 1
fi
status=0
wait_for_exit "$app" 30 || status=$?
[ "$status" -ne 124 ] && app=
if [ "$status" -ne 0 ]; then
    echo "Kelvane did not close cleanly after Alt+F4 (status $status)" >&2
    exit "$status"
fi
echo "Kelvane closed; its options are in $(pwd)/Kelvane.ini"
