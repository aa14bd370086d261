#!/bin/sh
# Checks that every tracked C++ source and header is formatted as the
# repository's .clang-format asks; lists the files that are not and fails.
# With --fix, formats them in place instead.
set -eu
cd "$(dirname "$0")/.."

mode=check
if [ "${1:-}" = --fix ]; then mode=fix; fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
# Tracked files only, so build folders and generated sources stay out.
git ls-files -z -- '*.cpp' '*.h' ':!:build/*' ':!:build-*/*' | tr '\0' '\n' >"$list"
if [ ! -s "$list" ]; then
    echo "format-check: no sources found" >&2
    exit 1
fi

if [ "$mode" = fix ]; then
    tr '\n' '\0' <"$list" | xargs -0 clang-format -i
    exit 0
fi

bad=0
while IFS= read -r file; do
    if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file"
        bad=1
    fi
done <"$list"
if [ "$bad" -ne 0 ]; then
    echo "format-check: run scripts/format-check.sh --fix" >&2
    exit 1
fi
echo "format-check: $(wc -l <"$list") files formatted"
