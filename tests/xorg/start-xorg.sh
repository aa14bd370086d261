#!/bin/sh
# Starts a throw-away Xorg on the dummy video driver for tests that need a
# real X server with RandR, and stops it again.
#
#   start-xorg.sh [--owner PID] DISPLAYNUM LOGDIR [CONFIG]
#       Starts Xorg on :DISPLAYNUM in the background, waits until it answers
#       and prints its PID on stdout.  DISPLAYNUM "auto" takes the first free
#       display from 50 up and prints "PID DISPLAYNUM" instead.  The server's
#       log and output go to LOGDIR/Xorg.N.log and LOGDIR/Xorg.N.out, its PID
#       to LOGDIR/Xorg.N.pid.  CONFIG defaults to dummy.conf beside this
#       script.  With --owner, the server is stopped as soon as process PID
#       ends, so a crashed test does not leave it running.
#   start-xorg.sh --stop PID
#       Stops a server that this script started (TERM, then KILL after 5 s).
#
# Exit status: 0 on success; 2 for bad arguments; 3 when Xorg is missing;
# 4 when the display is taken; 5 when the server died or did not answer in
# time (XORG_START_TIMEOUT seconds, default 20).  Reasons go to stderr.
#
# Needs xserver-xorg-core and xserver-xorg-video-dummy; x11-utils (xdpyinfo)
# is used to ask the server when present.  Xorg accepts a -config path
# outside /etc/X11 only when run as root.

set -u

here=$(cd "$(dirname "$0")" && pwd)

die() {
    code=$1
    shift
    echo "start-xorg.sh: $*" >&2
    exit "$code"
}

is_number() {
    case $1 in
    '' | *[!0-9]*) return 1 ;;
    *) return 0 ;;
    esac
}

# True while $1 is a live (not zombie) Xorg process.
is_our_xorg() {
    comm=$(cat "/proc/$1/comm" 2>/dev/null) || return 1
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
    [ "$state" != Z ] || return 1
    case $comm in
    Xorg | Xorg.wrap) return 0 ;;
    *) return 1 ;;
    esac
}

stop_server() {
    pid=$1
    is_number "$pid" || die 2 "--stop needs a process id, got '$pid'"
    is_our_xorg "$pid" || return 0
    kill -TERM "$pid" 2>/dev/null
    i=0
    while [ $i -lt 50 ] && is_our_xorg "$pid"; do
        sleep 0.1
        i=$((i + 1))
    done
    if is_our_xorg "$pid"; then
        kill -KILL "$pid" 2>/dev/null
    fi
    return 0
}

display_taken() {
    [ -e "/tmp/.X$1-lock" ] || [ -e "/tmp/.X11-unix/X$1" ]
}

# True when the lock of display $1 names process $2: with several starts at
# once, a server that answers on our display may be another caller's.
owns_display() {
    lockpid=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock")
    [ "$lockpid" = "$2" ]
}

answers() {
    if command -v xdpyinfo >/dev/null 2>&1; then
        xdpyinfo -display ":$1" >/dev/null 2>&1
    else
        [ -S "/tmp/.X11-unix/X$1" ]
    fi
}

# Starts the server on :$1; sets started_pid.  Returns 4 when the display
# turned out to be taken, 5 on any other failure.
start_on() {
    num=$1
    log="$logdir/Xorg.$num.log"
    out="$logdir/Xorg.$num.out"
    rm -f "$log" "$out"
    # setsid: the server must not share the test's process group or terminal.
    setsid "$xorg" ":$num" -noreset -nolisten tcp -novtswitch -sharevts \
        -config "$config" -configdir /nonexistent -logfile "$log" \
        </dev/null >"$out" 2>&1 &
    started_pid=$!
    waited=0
    limit=$((timeout * 10))
    while :; do
        if owns_display "$num" "$started_pid" && answers "$num"; then
            echo "$started_pid" >"$logdir/Xorg.$num.pid"
            return 0
        fi
        if ! kill -0 "$started_pid" 2>/dev/null; then
            if grep -qs 'already active for display' "$out" "$log"; then
                return 4
            fi
            echo "start-xorg.sh: Xorg :$num exited during start-up; last lines of $out:" >&2
            tail -n 15 "$out" >&2
            return 5
        fi
        if [ $waited -ge $limit ]; then
            stop_server "$started_pid"
            echo "start-xorg.sh: Xorg :$num did not answer within ${timeout}s (see $log)" >&2
            return 5
        fi
        sleep 0.1
        waited=$((waited + 1))
    done
}

owner=
case ${1:-} in
--stop)
    [ $# -eq 2 ] || die 2 "usage: start-xorg.sh --stop PID"
    stop_server "$2"
    exit 0
    ;;
--owner)
    if [ $# -lt 2 ] || ! is_number "$2"; then die 2 "--owner needs a process id"; fi
    owner=$2
    shift 2
    ;;
esac

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    die 2 "usage: start-xorg.sh [--owner PID] DISPLAYNUM|auto LOGDIR [CONFIG] | --stop PID"
fi
display=$1
logdir=$2
config=${3:-$here/dummy.conf}
timeout=${XORG_START_TIMEOUT:-20}
is_number "$timeout" || die 2 "XORG_START_TIMEOUT must be a number of seconds"
[ "$display" = auto ] || is_number "$display" || die 2 "bad display number '$display'"
mkdir -p "$logdir" || die 2 "cannot create log directory '$logdir'"
logdir=$(cd "$logdir" && pwd)
[ -r "$config" ] || die 2 "cannot read config '$config'"
case $config in
/*) ;;
*) config=$(pwd)/$config ;;
esac

xorg=
for candidate in /usr/lib/xorg/Xorg "$(command -v Xorg 2>/dev/null)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
        xorg=$candidate
        break
    fi
done
[ -n "$xorg" ] || die 3 "Xorg not found (install xserver-xorg-core and xserver-xorg-video-dummy)"
[ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
    die 3 "the dummy video driver is missing (install xserver-xorg-video-dummy)"

if [ "$display" = auto ]; then
    num=50
    while :; do
        [ $num -lt 200 ] || die 4 "no free display between :50 and :199"
        if ! display_taken $num; then
            start_on $num
            rc=$?
            [ $rc -eq 0 ] && break
            [ $rc -eq 4 ] || exit $rc
        fi
        num=$((num + 1))
    done
    result="$started_pid $num"
else
    num=$display
    display_taken "$num" && die 4 "display :$num is in use (/tmp/.X$num-lock or /tmp/.X11-unix/X$num exists)"
    start_on "$num"
    rc=$?
    [ $rc -eq 4 ] && die 4 "display :$num is in use"
    [ $rc -eq 0 ] || exit $rc
    result=$started_pid
fi

if [ -n "$owner" ]; then
    # Watch the owner from a detached process that holds none of our output
    # open, so a caller reading our stdout is not kept waiting.
    # shellcheck disable=SC2016 # expanded by the inner shell
    setsid sh -c '
        while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done
        exec "$3" --stop "$2"
    ' watch-xorg "$owner" "$started_pid" "$here/start-xorg.sh" </dev/null >/dev/null 2>&1 &
fi

echo "$result"
exit 0
