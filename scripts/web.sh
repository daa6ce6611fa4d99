#!/usr/bin/env bash
# The browser playground: installs what is missing, builds the interpreter to WebAssembly in
# build-web/ and serves the page on 127.0.0.1 with the URL printed.
#
#   scripts/web.sh                 build, then serve on port 8731 until interrupted
#   scripts/web.sh --port N        the same on port N (0 picks a free one)
#   scripts/web.sh --build-only    build and stop
set -euo pipefail
cd "$(dirname "$0")/.."

port=8731
serve=1
while [ $# -gt 0 ]; do
  case $1 in
    --port) port=$2; shift 2 ;;
    --build-only) serve=0; shift ;;
    *) echo "usage: scripts/web.sh [--port N] [--build-only]" >&2; exit 2 ;;
  esac
done

scripts/install-deps.sh

# Debian's emscripten ships a frozen prebuilt cache of its libraries, used only while EM_CACHE
# is unset; its linker runs JavaScript tools that live in Debian's node module folder.
unset EM_CACHE
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"

[ "$serve" -eq 1 ] || exit 0
exec python3 scripts/serve_web.py build-web --port "$port"
