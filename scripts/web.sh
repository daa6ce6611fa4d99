#!/usr/bin/env bash
# The browser playground: installs what is missing, builds the interpreter to WebAssembly in
# build-web/ and serves the page on 127.0.0.1 with the URL printed, or writes it out to be
# published.
#
#   scripts/web.sh                               build, then serve on port 8731 until interrupted
#   scripts/web.sh --port N                      the same on port N (0 picks a free one)
#   scripts/web.sh --build-only                  build and stop
#   scripts/web.sh --site DIR                    build, then write a static site into DIR (a
#                                                new or empty folder, or an earlier site): it
#                                                works from any static file host, under any path
#   scripts/web.sh --single-file OUT [PROGRAM]   build, then write the whole page as one HTML
#                                                file that opens from disk with no server; with
#                                                PROGRAM, that program opens in it and runs
set -euo pipefail

usage() {
  echo "usage: scripts/web.sh [--port N] [--build-only] [--site DIR] [--single-file OUT [PROGRAM]]" >&2
  exit 2
}

port=8731
serve=1
site=
single=
program=
while [ $# -gt 0 ]; do
  case $1 in
    --port) [ $# -ge 2 ] || usage; port=$2; shift 2 ;;
    --build-only) serve=0; shift ;;
    --site) [ $# -ge 2 ] || usage; site=$2; serve=0; shift 2 ;;
    --single-file)
      [ $# -ge 2 ] || usage
      single=$2; serve=0; shift 2
      if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then program=$1; shift; fi ;;
    *) usage ;;
  esac
done
# Paths are taken from where the command was started.
[ -z "$site" ] || site=$(realpath -m -- "$site")
[ -z "$single" ] || single=$(realpath -m -- "$single")
[ -z "$program" ] || program=$(realpath -m -- "$program")
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Debian's emscripten ships a frozen prebuilt cache of its libraries, used only while EM_CACHE
# is unset; its linker runs JavaScript tools that live in Debian's node module folder.
# The page's GIF encoder and its editor component come from the packages pinned in tests/web,
# which the build copies and bundles (esbuild finds them through NODE_PATH too).
if [ ! -f tests/web/node_modules/omggif/omggif.js ] ||
   [ ! -f tests/web/node_modules/@codemirror/view/package.json ]; then
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
fi
unset EM_CACHE
export NODE_PATH=/usr/share/nodejs:$PWD/tests/web/node_modules
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$(nproc)"
# The editor component for the page's own modules (the site, the development server), which
# name its packages and find this one file through the page's import map; the single-file
# page bundles the component with the rest of its script instead.
echo "export * from '@codemirror/state'; export * from '@codemirror/view';
export * from '@codemirror/commands'; export { indentUnit } from '@codemirror/language';" |
  esbuild --bundle --minify --format=esm --log-level=warning --outfile=build-web/codemirror.js.tmp
mv build-web/codemirror.js.tmp build-web/codemirror.js

if [ -n "$site" ]; then
  # Written beside and then swapped in, so a failure leaves the old site whole.
  staging="$site.partial.$$"
  rm -rf -- "$staging"
  mkdir -p -- "$staging"
  cp web/index.html web/runner.html web/style.css web/*.js "$staging/"
  cp build-web/korvane.js build-web/korvane.wasm build-web/playground.bundle.js \
    build-web/instruction_help.js build-web/omggif.js build-web/codemirror.js "$staging/"
  cp -r build-web/programs "$staging/programs"
  # The folder is replaced whole, so it may hold nothing but an earlier site: anything else in
  # it (a web root's other pages, a home folder) would be deleted with it.
  if [ -e "$site" ] || [ -L "$site" ]; then
    foreign=
    if [ -d "$site" ] && [ ! -L "$site" ]; then
      for entry in "$site"/* "$site"/.[!.]* "$site"/..?*; do
        [ -e "$entry" ] || [ -L "$entry" ] || continue
        [ -e "$staging/${entry##*/}" ] || { foreign=${entry##*/}; break; }
      done
    else
      foreign=.
    fi
    if [ -n "$foreign" ]; then
      rm -rf -- "$staging"
      if [ "$foreign" = . ]; then
        echo "scripts/web.sh: $site is not a folder; name a new or empty folder" >&2
      else
        echo "scripts/web.sh: $site holds $foreign, which is not the playground's; name a new or empty folder, or one an earlier --site wrote" >&2
      fi
      exit 2
    fi
  fi
  if [ -e "$site" ]; then
    mv -- "$site" "$site.old.$$"
    mv -- "$staging" "$site"
    rm -rf -- "$site.old.$$"
  else
    mv -- "$staging" "$site"
  fi
  echo "static site: $site"
fi
if [ -n "$single" ]; then
  node scripts/single_file.mjs build-web "$single" ${program:+"$program"}
fi

[ "$serve" -eq 1 ] || exit 0
exec python3 scripts/serve_web.py build-web --port "$port"
