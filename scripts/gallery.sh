#!/usr/bin/env bash
# Regenerates the README gallery after a deliberate change to an example or to the drawing
# code: the example pictures (tests/examples/reference/NAME.png, and docs/gallery/NAME.png at
# twice the size) and the animations of tests/examples/recordings.list (docs/gallery/NAME.gif,
# with their first and last frames as tests/examples/reference/NAME-first.png and -last.png).
# Look at every picture before committing it.
#
#   bash scripts/gallery.sh [BUILD_DIR]      default build
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)" --target korvane-render
render=$build/korvane-render
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

python3 tests/examples/check_examples.py --renderer "$render" --work "$build/example-pictures" \
  --update

grep -E '^[a-z]' tests/examples/recordings.list | while read -r name steps frames _ mouse; do
  input=(--steps "$steps")
  [ "$mouse" != - ] && input+=(--mouse "$(tr '\n' ' ' <"tests/examples/$mouse")")
  limits=("${input[@]}")
  [ "$frames" != - ] && limits+=(--frames "$frames")
  program=examples/$name.txt
  "$render" "$program" "${limits[@]}" --record "docs/gallery/$name.gif" >/dev/null
  "$render" "$program" "${limits[@]}" --virtual-clock \
    --out "tests/examples/reference/$name-last.png" >/dev/null
  "$render" "$program" "${input[@]}" --frames 1 --virtual-clock \
    --out "tests/examples/reference/$name-first.png" >/dev/null
  echo "$name: docs/gallery/$name.gif, $(stat -c %s "docs/gallery/$name.gif") bytes"
done
