#!/usr/bin/env bash
# Installs what is missing, builds the interpreter and runs it on a code file
# (the bundled korvane.txt when none is given).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
exec build/korvane "${1:-korvane.txt}"
