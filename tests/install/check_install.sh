#!/usr/bin/env bash
# The installed tree and the Debian package, checked as a user would meet them:
#   check_install.sh tree BUILD_DIR      cmake --install with DESTDIR into a scratch folder
#   check_install.sh package BUILD_DIR   cpack -G DEB, its file list and dependencies, and the
#                                        package unpacked into a scratch root (dpkg -x)
#   check_install.sh lintian BUILD_DIR   cpack -G DEB, and Debian's lintian on the package:
#                                        no error and no warning, pedantic tags shown
# Either way the installed korvane-render must run an installed example, and the installed
# manual pages must say what the installed programs' --help says and name the installed
# paths.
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
  usr/share/man/man1/korvane.1.gz
  usr/share/man/man1/korvane-render.1.gz
  usr/share/man/man7/korvane.7.gz
  usr/share/korvane/korvane.txt
  usr/share/korvane/examples/bounce.txt
  usr/share/korvane/examples/hello.txt
  usr/share/doc/korvane/manual.md
  usr/share/doc/korvane/README
  usr/share/doc/korvane/copyright
  usr/share/doc/korvane/changelog.gz
  usr/share/doc/korvane/changelog.Debian.gz
  usr/share/applications/korvane.desktop
  usr/share/icons/hicolor/256x256/apps/korvane.png
  usr/share/bash-completion/completions/korvane
  usr/share/bash-completion/completions/korvane-render
)
# The playground's one-file page, where the tree was configured with it (scripts/package.sh).
playground=$(sed -n 's/^KORVANE_PLAYGROUND_PAGE:FILEPATH=//p' "$build/CMakeCache.txt")
[ -z "$playground" ] || expected+=(usr/share/korvane/playground.html)

if [ "$mode" = lintian ]; then
  command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh)"
  (cd "$scratch" && cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >/dev/null)
  deb=$(ls "$scratch"/out/korvane_*.deb)
  # lintian warns when run as root, which the test machine may be; that is not a finding.
  report=$(lintian -I --pedantic --fail-on error,warning "$deb" 2>&1) ||
    fail "lintian finds errors or warnings: $report"
  grep -v '^running with root privileges' <<<"$report" || true
  echo "check_install: lintian ok"
  exit 0
elif [ "$mode" = tree ]; then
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
  fail "mode must be tree, package or lintian, not $mode"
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
if [ "$mode" = package ]; then
  file "$root/usr/bin/korvane" "$root/usr/bin/korvane-render" | grep -q 'not stripped' &&
    fail "the packaged programs are not stripped"
fi

# Every option of each command's --help is in its installed manual page, which has every
# section, names the installed paths and lists the other page, not itself, under SEE ALSO.
for command in korvane korvane-render; do
  page=$scratch/$command.1
  gzip -dc "$root/usr/share/man/man1/$command.1.gz" >"$page"
  while read -r words; do
    escaped=$(sed 's/-/\\-/g' <<<"$words")
    grep -qF -- ".B $escaped" "$page" || fail "$command.1 lacks the option $words"
  done < <("$root/usr/bin/$command" --help | sed -n 's/^  \([^ ].*\)$/\1/p')
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES \
    "SEE ALSO"; do
    grep -qx ".SH $section" "$page" || fail "$command.1 has no section $section"
  done
  grep -q '^\.TH .* 1 [0-9]\{4\}\\-[0-9][0-9]\\-[0-9][0-9] ' "$page" || fail "$command.1 has no date"
  grep -qF '/usr/share/korvane/examples' "$page" || fail "$command.1 names no installed path"
  see_also=$(sed -n '/^\.SH SEE ALSO/,$p' "$page" | sed 's/\\-/-/g')
  ! grep -qF "$command(1)" <<<"$see_also" || fail "$command.1 lists itself under SEE ALSO"
done
# The language's page holds the instruction tables, as tables, and nothing of the Markdown.
language=$(gzip -dc "$root/usr/share/man/man7/korvane.7.gz")
grep -qx '\.TH KORVANE 7 .*' <<<"$language" || fail "korvane.7 has no title line"
[ "$(grep -c '^\.TS$' <<<"$language")" -ge 10 ] || fail "korvane.7 lacks the instruction tables"
grep -qF '\fBXT\fR' <<<"$language" || fail "korvane.7 lacks the instruction XT"
! grep -qE '<!--|^\|' <<<"$language" || fail "korvane.7 keeps Markdown"
grep -qF '/usr/share/korvane/examples/hello.txt' "$root/usr/share/doc/korvane/README" ||
  fail "the installed README does not name the installed examples"
! grep -qE '<!--|build/korvane|\\[<|*]' "$root/usr/share/doc/korvane/manual.md" ||
  fail "the installed manual keeps markers, Markdown escapes or build paths"
gzip -dc "$root/usr/share/doc/korvane/changelog.Debian.gz" | head -1 |
  grep -q "^korvane ($("$root/usr/bin/korvane" --version | sed -n '1s/^korvane //p')-" ||
  fail "the Debian changelog does not begin with this version"
# Each item of the release notes is one item of the changelog, each of its lines one line.
notes=$(dirname "$0")/../../NEWS.md
changelog=$(gzip -dc "$root/usr/share/doc/korvane/changelog.Debian.gz")
[ "$(grep -c '^  \* ' <<<"$changelog")" -eq "$(grep -c '^- ' "$notes")" ] &&
  [ "$(grep -c '^    ' <<<"$changelog")" -eq "$(grep -c '^  [^ ]' "$notes")" ] ||
  fail "the Debian changelog's items are not the release notes' items, line for line"
if [ -n "$playground" ]; then
  cmp -s "$playground" "$root/usr/share/korvane/playground.html" ||
    fail "the installed playground is not the page the tree names"
  grep -qF '/usr/share/korvane/playground.html' "$root/usr/share/doc/korvane/README" ||
    fail "the installed README does not name the installed playground"
fi
echo "check_install: $mode ok"
