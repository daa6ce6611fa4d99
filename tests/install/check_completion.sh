#!/usr/bin/env bash
# The bash completion of both commands, loaded as bash-completion loads it:
#   check_completion.sh SOURCE_DIR BUILD_DIR
# Each completes exactly the options its --help lists, a prefix to its one option, the fixed
# values of --scale, and for a picture only the files with the picture's ending.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-completion-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_completion: $*" >&2
  exit 1
}

# complete FUNCTION WORD... : what FUNCTION offers for the last WORD, sorted, one a line.
complete_words() {
  local function=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The options of a --help text: "  -h, --help" gives -h and --help, "  --trace[=full]" --trace.
help_options() {
  "$build/$1" --help | sed -n 's/^  \(-.*\)$/\1/p' | sed 's/, /\n/g' |
    sed 's/[ [].*//' | sort
}

for command in korvane korvane-render; do
  # shellcheck disable=SC1090
  source "$source_dir/dist/completion/$command"
  function=_${command//-/_}
  complete -p "$command" | grep -q -- "-F $function" || fail "$command: no completion loaded"
  offered=$(complete_words "$function" "$command" -)
  [ "$offered" = "$(help_options "$command")" ] ||
    fail "$command completes the options"$'\n'"$offered"$'\n'"but --help lists"$'\n'"$(help_options "$command")"
done

cd "$scratch"
touch a.png b.gif c.txt
mkdir folder
[ "$(complete_words _korvane_render korvane-render prog.txt --sc)" = --scale ] ||
  fail "--sc does not complete to --scale"
[ "$(complete_words _korvane_render korvane-render prog.txt --scale '')" = "$(seq 1 8)" ] ||
  fail "--scale does not offer 1 to 8"
[ "$(complete_words _korvane_render korvane-render prog.txt --out '')" = $'a.png\nfolder' ] ||
  fail "--out offers $(complete_words _korvane_render korvane-render prog.txt --out '')"
[ "$(complete_words _korvane_render korvane-render prog.txt --record '')" = $'b.gif\nfolder' ] ||
  fail "--record offers $(complete_words _korvane_render korvane-render prog.txt --record '')"
[ "$(complete_words _korvane korvane c)" = c.txt ] || fail "korvane does not complete file names"
[ -z "$(complete_words _korvane korvane c.txt '')" ] || fail "korvane completes a second argument"
echo "check_completion: ok"
