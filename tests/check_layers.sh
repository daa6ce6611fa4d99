#!/usr/bin/env bash
# Checks each folder of src/ against the layer map below: a folder includes only itself and
# the folders its line names. interp, font and media stand alone; graphics uses those three;
# shell uses graphics and what graphics may use; render uses shell and everything below it.
# Prints every include the map does not allow, and every use of the grid's storage outside
# interp, and fails if there is one. The table in CONTRIBUTING.md is this map.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
declare -A uses=(
    [interp]=""
    [font]=""
    [media]=""
    [graphics]="interp font media"
    [shell]="interp font media graphics"
    [render]="interp font media graphics shell"
)
status=0
for folder in "${!uses[@]}"; do
    allowed="$folder ${uses[$folder]}"
    [ -d "$src/$folder" ] || continue
    while IFS= read -r hit; do
        target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$hit")
        if [[ " $allowed " != *" $target "* ]]; then
            echo "src/$folder may include only $allowed: $hit"
            status=1
        fi
    done < <(grep -rHnE '^[[:space:]]*#[[:space:]]*include "[a-z_]+/' "$src/$folder" || true)
done
# The grid's storage is the core's: the rest reads gridView and writes through writeGridCell or
# loadGridCells, so that the decoded blocks see every change.
while IFS= read -r hit; do
    echo "only src/interp may write the grid's storage: $hit"
    status=1
done < <(grep -rHnE '\bgridCells\b' "$src" | grep -v "^$src/interp/" || true)
for dir in "$src"/*/; do
    name=$(basename "$dir")
    if [[ -z "${uses[$name]+set}" ]]; then
        echo "src/$name is not in the layer map"
        status=1
    fi
done
exit $status
