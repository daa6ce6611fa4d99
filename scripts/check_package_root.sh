#!/usr/bin/env bash
# Tries the Debian package as a new user of a bare Debian 12 machine would: debootstraps a
# minimal bookworm root, installs the package there with apt-get (which brings its
# dependencies), runs the installed korvane-render on an installed example, then removes and
# purges the package and checks that nothing of it is left.
#   bash scripts/check_package_root.sh [PACKAGE.deb] [MIRROR]
# Without PACKAGE.deb it packages the optimised tree build/ (cpack -G DEB). MIRROR defaults to
# http://deb.debian.org/debian. Needs root (or sudo) and the mirror, so it is not part of
# scripts/test.sh; it installs debootstrap when missing. The root is made in a scratch folder
# and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-}
mirror=${2:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "check_package_root: needs root or sudo" >&2; exit 1; }
  exec sudo "$0" "$@"
fi
command -v debootstrap >/dev/null || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap
}
if [ -z "$deb" ]; then
  [ -f build/CMakeCache.txt ] || bash scripts/build.sh build
  (cd build && cpack -G DEB >/dev/null)
  deb=$(ls -t build/korvane_*.deb | head -1)
fi
[ -f "$deb" ] || { echo "check_package_root: no package $deb" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/var/tmp}/korvane-root-XXXXXX")
chmod 0755 "$root" # apt's download user must reach the root's cache
cleanup() {
  umount "$root/dev/pts" "$root/proc" 2>/dev/null || true
  rm -rf "$root"
}
trap cleanup EXIT
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

echo "check_package_root: debootstrap bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log" >&2; rm -f "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount -t devpts devpts "$root/dev/pts" 2>/dev/null || true # apt logs through a terminal
cp "$deb" "$root/tmp/korvane.deb"
before=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)

echo "check_package_root: apt-get install $(basename "$deb")"
in_root apt-get install -y -q /tmp/korvane.deb | tail -3
after=$(in_root dpkg-query -W -f='${Package}\n' | wc -l)
echo "check_package_root: $((after - before)) packages installed, korvane among them"

echo "check_package_root: korvane-render on an installed example"
in_root sh -c 'cd /tmp && korvane-render /usr/share/korvane/examples/hello.txt \
  --steps 1000000 --out hello.png && test -s hello.png && korvane-render --version | head -1'
summary=$(printf '12+E\n' >"$root/tmp/quick.txt" && in_root korvane-render /tmp/quick.txt)
[ "$summary" = "stopped: end at (3,0); instructions: 3; top: 12" ] ||
  { echo "check_package_root: korvane-render says: $summary" >&2; exit 1; }
in_root korvane --version | head -1

echo "check_package_root: apt-get purge korvane"
in_root dpkg -L korvane | grep -v '^/\.$' | sort >"$root/tmp/files"
in_root apt-get purge -y -q korvane | tail -1
left=$(in_root sh -c 'while read -r f; do [ -f "$f" ] && echo "$f"; done </tmp/files' || true)
[ -z "$left" ] || { echo "check_package_root: left after purge: $left" >&2; exit 1; }
if in_root dpkg-query -W korvane >/dev/null 2>&1; then
  state=$(in_root dpkg-query -W -f='${Status}' korvane)
  [ "$state" = "unknown ok not-installed" ] ||
    { echo "check_package_root: korvane is still $state" >&2; exit 1; }
fi
echo "check_package_root: ok"
