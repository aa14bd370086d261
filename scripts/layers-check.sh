#!/bin/sh
# Fails when a source file includes a folder above its own layer:
# platform/ sees only itself; drivers/, monitors/ and modes/ see platform/ and
# each other; ui/ sees those too; app/ sees everything.
set -eu
cd "$(dirname "$0")/.."

allowed() {
    case $1 in
    platform) echo "platform" ;;
    drivers | monitors | modes) echo "platform drivers monitors modes" ;;
    ui) echo "platform drivers monitors modes ui" ;;
    *) echo "" ;;
    esac
}

status=0
for layer in platform drivers monitors modes ui; do
    ok=$(allowed "$layer")
    for file in $(git ls-files "$layer/*.h" "$layer/*.cpp"); do
        # The quoted includes name a folder of the tree: "folder/file.h".
        used=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_]*\)\/.*/\1/p' "$file" | sort -u)
        for folder in $used; do
            case " $ok " in
            *" $folder "*) ;;
            *)
                echo "$file includes $folder/, above its layer" >&2
                status=1
                ;;
            esac
        done
    done
done
exit $status
