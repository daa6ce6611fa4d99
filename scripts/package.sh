#!/usr/bin/env bash
# The Debian package with the playground in it: builds the page as one self-contained HTML
# file (scripts/web.sh --single-file), builds the optimised tree with that page named for
# installing, and runs cpack there:
#   scripts/package.sh [BUILD_DIR]     (build unless given; prints the package's path)
# Without this command `cpack` in a build tree makes the same package without the page.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}

scripts/web.sh --single-file build-web/playground.html >/dev/null
scripts/build.sh "$dir" -DKORVANE_PLAYGROUND_PAGE="$PWD/build-web/playground.html"
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$PWD/$dir"/korvane_*.deb
