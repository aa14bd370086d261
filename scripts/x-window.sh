# shellcheck shell=sh
# Functions for scripts that start Kelvane on an X display and close it again.
# Every wait here is bounded; a time-out names what did not happen.
#
#   wait_for_window NAME PID SECONDS
#       Prints the id of the first visible window whose name matches the
#       regular expression NAME, waiting at most SECONDS.  Fails at once when
#       process PID ends first.
#   wait_for_exit PID SECONDS
#       Waits at most SECONDS for the child process PID to end and returns its
#       exit status; 124 on a time-out (the process is left running).

# True while process $1 runs (a zombie has ended).
process_runs() {
    kill -0 "$1" 2>/dev/null || return 1
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
    [ "$state" != Z ]
}

wait_for_window() {
    ww_name=$1
    ww_pid=$2
    ww_limit=$(($3 * 5))
    ww_tries=0
    while :; do
        if ww_id=$(xdotool search --onlyvisible --limit 1 --name "$ww_name" 2>/dev/null) &&
            [ -n "$ww_id" ]; then
            echo "$ww_id"
            return 0
        fi
        if ! process_runs "$ww_pid"; then
            echo "the program ended before its window '$ww_name' appeared" >&2
            return 1
        fi
        if [ "$ww_tries" -ge "$ww_limit" ]; then
            echo "the window '$ww_name' did not appear within $3 s" >&2
            return 1
        fi
        sleep 0.2
        ww_tries=$((ww_tries + 1))
    done
}

wait_for_exit() {
    we_limit=$(($2 * 5))
    we_tries=0
    while process_runs "$1"; do
        if [ "$we_tries" -ge "$we_limit" ]; then
            echo "process $1 did not end within $2 s" >&2
            return 124
        fi
        sleep 0.2
        we_tries=$((we_tries + 1))
    done
    we_status=0
    wait "$1" || we_status=$?
    return "$we_status"
}
