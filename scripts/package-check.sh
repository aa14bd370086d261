#!/bin/sh
# Builds the Debian package and checks it as a user gets it: installs it with
# apt-get, validates the installed menu entry, autostart entry and metainfo,
# has systemd's autostart generator make a user unit of the autostart entry,
# starts the program as the menu would (the entry's Exec line, in its Path
# folder) on a private X server, closes it with Alt+F4, runs the autostart
# entry's command there, and removes the package again.
#
#   package-check.sh [BUILDDIR]    (default ./build; built first)
#
# Installs into the system, so it needs root or sudo.  A kelvane package that
# was installed before is replaced and then removed.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/x-window.sh disable=SC1091
. "$top/scripts/x-window.sh"
build=${1:-$top/build}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

fail() {
    echo "package-check: $*" >&2
    exit 1
}

"$top/scripts/build.sh" "$build"
rm -f "$build"/kelvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
set -- "$build"/kelvane_*_*.deb
{ [ $# -eq 1 ] && [ -f "$1" ]; } || fail "cpack made no single kelvane_*_*.deb in $build"
deb=$1
name=$(dpkg-deb -f "$deb" Package)_$(dpkg-deb -f "$deb" Version)_$(dpkg-deb -f "$deb" Architecture).deb
[ "$(basename "$deb")" = "$name" ] || fail "package file $(basename "$deb") should be named $name"
echo "Built $deb"

work=$(mktemp -d)
installed=
xpid=
app=
leftovers=
cleanup() {
    if [ -n "$app" ] && process_runs "$app"; then kill "$app" || true; fi
    if [ -n "$xpid" ]; then "$top/tests/xorg/start-xorg.sh" --stop "$xpid"; fi
    for f in $leftovers; do $sudo rm -f "$f"; done
    if [ -n "$installed" ]; then
        DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y kelvane >/dev/null 2>&1 ||
            echo "package-check: could not remove the kelvane package" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

installed=yes
if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$deb" >"$work/apt.log" 2>&1; then
    tail -n 20 "$work/apt.log" >&2
    fail "apt-get install $deb failed"
fi
echo "Installed $(dpkg-query -W -f='${Package} ${Version}' kelvane)"

# The one installed file of each kind.
installed_file() {
    found=$(dpkg -L kelvane | grep -E "$1" || true)
    if [ -z "$found" ] || [ "$(echo "$found" | wc -l)" -ne 1 ]; then
        fail "the package should install exactly one file matching $1, got: ${found:-none}"
    fi
    echo "$found"
}
entry=$(installed_file '/share/applications/[^/]+\.desktop$')
metainfo=$(installed_file '/share/metainfo/[^/]+\.metainfo\.xml$')
desktop-file-validate "$entry" || fail "$entry does not validate"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "$metainfo does not validate"; }
autostart=$(installed_file '^/etc/xdg/autostart/[^/]+\.desktop$')
desktop-file-validate "$autostart" || fail "$autostart does not validate"
autostart_exec=$(sed -n '/^\[Desktop Entry\]/,/^\[/s/^Exec=//p' "$autostart" | head -n 1)
[ "$autostart_exec" = "kelvane --apply" ] || fail "$autostart runs '$autostart_exec', not 'kelvane --apply'"
! grep -q '^X-GNOME-Autostart-Phase=' "$autostart" || fail "$autostart has a GNOME phase key"
generator=/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator
if [ -x "$generator" ]; then
    mkdir "$work/units" "$work/xdg-home"
    XDG_CONFIG_HOME=$work/xdg-home XDG_CONFIG_DIRS=/etc/xdg \
        timeout 30 "$generator" "$work/units" "$work/units" "$work/units" ||
        fail "$generator failed"
    unit=$work/units/app-$(basename "$autostart" .desktop | sed 's/-/\\x2d/g')@autostart.service
    [ -f "$unit" ] || fail "the autostart generator made no unit of $autostart (looked for $unit)"
    grep -q "^ExecStart=.*/kelvane --apply\$" "$unit" || fail "$unit does not run kelvane --apply"
    echo "The autostart entry validates; the generator made $(basename "$unit")"
else
    echo "package-check: $generator missing, the autostart unit is not checked" >&2
fi

# A key of the entry's [Desktop Entry] group.
entry_key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/s/^'"$1"'=//p' "$entry" | head -n 1
}
exec_line=$(entry_key Exec | sed 's/ *%[fFuUdDnNickvm]//g')
start_dir=$(entry_key Path)
icon=$(entry_key Icon)
[ -n "$exec_line" ] || fail "$entry has no Exec line"
[ -d "$start_dir" ] || fail "$entry: Path '$start_dir' is not a folder"
[ -f "$start_dir/Kelvane.rtf" ] || fail "the manual is not in the entry's Path folder $start_dir"
for size in 16 22 24 32 48 64 128 256; do
    png=/usr/share/icons/hicolor/${size}x$size/apps/$icon.png
    [ -f "$png" ] || fail "icon $png is missing"
done

set -f
# shellcheck disable=SC2086 # the Exec line is a command line
set -- $exec_line
set +f
program=$(command -v "$1") || fail "Exec program '$1' is not on PATH"
beside=$(dirname "$program")
for f in system.reg Kelvane.ini; do
    [ -e "$beside/$f" ] || leftovers="$leftovers $beside/$f"
done

mkdir "$work/home" "$work/logs"
server=$("$top/tests/xorg/start-xorg.sh" --owner $$ auto "$work/logs")
xpid=${server% *}
export DISPLAY=":${server#* }"
echo "Starting '$exec_line' in $start_dir on $DISPLAY"
(
    cd "$start_dir"
    unset XDG_CONFIG_HOME QT_QPA_PLATFORM
    HOME=$work/home exec "$@"
) >"$work/program.log" 2>&1 &
app=$!
if ! win=$(wait_for_window '^Kelvane 1.4$' "$app" 60); then
    cat "$work/program.log" >&2
    fail "the installed program did not come up"
fi
owner=$(xdotool getwindowpid "$win" 2>/dev/null || true)
[ "$owner" = "$app" ] || fail "the window 'Kelvane 1.4' belongs to process '$owner', not to the started program $app"
echo "The window 'Kelvane 1.4' is up"
timeout 10 xdotool windowfocus --sync "$win" key --clearmodifiers alt+F4 ||
    fail "could not send Alt+F4 to the window 'Kelvane 1.4'"
status=0
wait_for_exit "$app" 30 || status=$?
[ "$status" -eq 124 ] || app=
[ "$status" -eq 0 ] || { cat "$work/program.log" >&2; fail "the program did not close cleanly after Alt+F4 (status $status)"; }
# An installed program keeps its files out of the system's bin folder.
for f in system.reg Kelvane.ini; do
    [ ! -e "$beside/$f" ] || fail "the installed program wrote $beside/$f"
    [ -f "$work/home/.config/kelvane/$f" ] || fail "the program closed without writing ~/.config/kelvane/$f"
done
echo "Closed; its files are in ~/.config/kelvane"
# The login command on the same server: the first-start store holds the mode
# the screen shows, so it is applied and nothing is written.
reg_before=$(cksum <"$work/home/.config/kelvane/system.reg")
set -f
# shellcheck disable=SC2086 # the Exec line is a command line
(unset XDG_CONFIG_HOME QT_QPA_PLATFORM; HOME=$work/home timeout 30 $autostart_exec) ||
    fail "'$autostart_exec' failed on the private X server"
set +f
[ "$(cksum <"$work/home/.config/kelvane/system.reg")" = "$reg_before" ] ||
    fail "'$autostart_exec' changed system.reg"
echo "'$autostart_exec' applied the stored mode"

DEBIAN_FRONTEND=noninteractive $sudo apt-get remove -y kelvane >"$work/apt.log" 2>&1 ||
    { tail -n 20 "$work/apt.log" >&2; fail "apt-get remove kelvane failed"; }
installed=
if dpkg-query -W -f='${Status}' kelvane 2>/dev/null | grep -q "ok installed"; then
    fail "kelvane is still installed after apt-get remove"
fi
[ ! -e "$program" ] || fail "$program is still there after apt-get remove"
echo "Removed the package; package check passed"
