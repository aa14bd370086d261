#!/bin/sh
# Whole-process start-up of several probe programs measured together: runs
# them in turn ROUNDS times from one folder, so load from other work on the
# machine falls on all of them alike, and prints each one's median and its
# ratio to the first program.
#
#   compare_startup.sh FOLDER ROUNDS PROGRAM...
#
# FOLDER is the working folder (put Kelvane.rtf there for the program's probe).
# Each run is cut off after 30 s.
set -eu

if [ $# -lt 3 ]; then
    echo "usage: $0 FOLDER ROUNDS PROGRAM..." >&2
    exit 2
fi
folder=$1
rounds=$2
shift 2
case $rounds in
'' | *[!0-9]*) echo "ROUNDS must be a number" >&2; exit 2 ;;
esac

# Without the manual the program's probe waits at its message box until the
# time-out below, which would time the time-out.
[ -f "$folder/Kelvane.rtf" ] ||
    echo "note: no Kelvane.rtf in $folder (the repository has it in docs/)" >&2

cd "$folder"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=0
while [ "$i" -lt "$rounds" ]; do
    n=0
    for program in "$@"; do
        start=$(date +%s%N)
        timeout 30 "$program" >/dev/null 2>&1 || echo "$program failed" >&2
        end=$(date +%s%N)
        echo $(((end - start) / 1000)) >>"$out/$n"
        n=$((n + 1))
    done
    i=$((i + 1))
done

n=0
first=
for program in "$@"; do
    median=$(sort -n "$out/$n" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    [ -n "$first" ] || first=$median
    awk -v p="$program" -v m="$median" -v f="$first" \
        'BEGIN { printf "%-60s %8.1f ms  %5.2fx\n", p, m / 1000, m / f }'
    n=$((n + 1))
done
