#!/bin/sh
# Builds Kelvane and starts it from the build folder, where the manual lies
# beside the executable. Without a display it runs the program on a private
# X server, saves a screenshot of the main window and closes the program
# through its own close path (Alt+F4).
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
cd "$top/build"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    exec ./kelvane
fi

shot="$top/kelvane-screenshot.png"
logs=$(mktemp -d)
set -- $("$top/tests/xorg/start-xorg.sh" --owner $$ auto "$logs")
xpid=$1
export DISPLAY=":$2"
trap '"$top/tests/xorg/start-xorg.sh" --stop "$xpid"' EXIT
./kelvane &
app=$!
win=$(xdotool search --sync --limit 1 --name '^Kelvane 1.4$')
sleep 1
import -window "$win" "$shot"
echo "Screenshot of the main window: $shot"
xdotool windowfocus --sync "$win" key --clearmodifiers alt+F4
wait "$app"
echo "Kelvane closed; its options are in $(pwd)/Kelvane.ini"
