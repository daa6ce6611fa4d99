#!/usr/bin/env bash
# Installs the Debian packages that building and testing Korvane need, and only those that
# are missing; does nothing when all are present. Works as root and through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config     # compiler, make, CMake, and pkg-config to find SDL
  libsdl1.2-dev                        # the window, events and clock
  libgtest-dev                         # unit tests
  libpng-dev zlib1g-dev                # reference decoders and the PNG writer of the renderer
  libgif-dev                           # the GIF writer of the renderer (giflib)
  dpkg-dev file                        # dpkg-shlibdeps and file, which cpack runs to find the
                                       # Debian package's dependencies; dpkg-buildflags
  lintian                              # the package's check in the tests
  clang libclang-rt-14-dev             # libFuzzer targets
  xvfb xdotool x11-utils x11-apps      # end-to-end tests in a real X window (Xvfb, xdotool, xwd)
  python3                              # test drivers for the end-to-end tests
  emscripten chromium                  # the browser playground and its tests in a real browser
  nodejs                               # the browser tests' driver (npm packages in tests/web)
  esbuild                              # bundles the page's scripts for the single-file page
  libxbyak-dev                         # x86-64 assembler of the native tier (-DKORVANE_NATIVE=ON)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm comes with some builds of nodejs; Debian's own is a package of its own.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
