#!/usr/bin/env bash
# Checks that each folder of src/ includes only itself and the folders below it, in the order
# interp, font, media, graphics, shell, render (CONTRIBUTING.md's layer table). Prints every
# include that reaches up or sideways and fails if there is one.
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"
layers=(interp font media graphics shell render)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
    folder=${layers[i]}
    allowed="${layers[*]:0:i+1}"
    while IFS= read -r hit; do
        target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$hit")
        if [[ " $allowed " != *" $target "* ]]; then
            echo "src/$folder may include only $allowed: $hit"
            status=1
        fi
    done < <(grep -rHnE '^[[:space:]]*#[[:space:]]*include "[a-z_]+/' "$src/$folder" || true)
done
for dir in "$src"/*/; do
    name=$(basename "$dir")
    if [[ " ${layers[*]} " != *" $name "* ]]; then
        echo "src/$name is not in the layer order"
        status=1
    fi
done
exit $status
