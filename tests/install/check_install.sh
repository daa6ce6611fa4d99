#!/usr/bin/env bash
# The installed tree and the Debian package, checked as a user would meet them:
#   check_install.sh tree BUILD_DIR      cmake --install with DESTDIR into a scratch folder
#   check_install.sh package BUILD_DIR   cpack -G DEB, its file list and dependencies, and the
#                                        package unpacked into a scratch root (dpkg -x)
# Either way the installed korvane-render must run an installed example, and the installed
# manual pages must say what the installed programs' --help says.
set -euo pipefail
mode=$1
build=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/korvane-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() {
  echo "check_install: $*" >&2
  exit 1
}

expected=(
  usr/bin/korvane
  usr/bin/korvane-render
  usr/share/man/man1/korvane.1
  usr/share/man/man1/korvane-render.1
  usr/share/korvane/korvane.txt
  usr/share/korvane/examples/bounce.txt
  usr/share/korvane/examples/hello.txt
  usr/share/doc/korvane/manual.md
  usr/share/doc/korvane/README.md
)

if [ "$mode" = tree ]; then
  DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >/dev/null
elif [ "$mode" = package ]; then
  (cd "$scratch" && cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >/dev/null)
  deb=$(ls "$scratch"/out/korvane_*.deb)
  listed=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||')
  for f in "${expected[@]}"; do
    grep -qx "$f" <<<"$listed" || fail "the package lacks $f"
  done
  depends=$(dpkg-deb -f "$deb" Depends)
  for d in libsdl1.2debian libpng16-16 libgif7 libstdc++6 libc6; do
    grep -q "\b$d\b" <<<"$depends" || fail "the package does not depend on $d: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Package)" = korvane ] || fail "the package is not named korvane"
  dpkg -x "$deb" "$scratch/root"
else
  fail "mode must be tree or package, not $mode"
fi

root=$scratch/root
for f in "${expected[@]}"; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$scratch"
summary=$("$root/usr/bin/korvane-render" "$root/usr/share/korvane/examples/hello.txt" \
  --steps 1000000 --out hello.png)
[[ $summary == "stopped: end "* ]] || fail "the installed korvane-render says: $summary"
[ -s hello.png ] || fail "the installed korvane-render wrote no picture"
"$root/usr/bin/korvane" --version | grep -q '^korvane [0-9]' || fail "korvane --version"

# Every option of each command's --help is in its installed manual page.
for command in korvane korvane-render; do
  page=$root/usr/share/man/man1/$command.1
  while read -r words; do
    escaped=$(sed 's/-/\\-/g' <<<"$words")
    grep -qF -- ".B $escaped" "$page" || fail "$command.1 lacks the option $words"
  done < <("$root/usr/bin/$command" --help | sed -n 's/^  \([^ ].*\)$/\1/p')
done
echo "check_install: $mode ok"
