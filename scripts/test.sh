#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole suite optimised,
# the browser playground in headless Chromium, the Debian package with the playground in it
# (lintian included), everything again with clang and every warning an error (built, not
# run), then the unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer, then
# a minute of each fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
export SDL_AUDIODRIVER=dummy
# A sanitizer report stops the test that made it, which fails the run.
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

echo "== optimised build"
scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

echo "== browser playground (WebAssembly build in headless Chromium)"
# The packages first: the page's build copies its GIF encoder from them.
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
scripts/web.sh --build-only
node tests/web/layout_test.mjs
node tests/web/playground_test.mjs build-web build/korvane-render
node tests/web/publish_test.mjs build-web build/korvane-render
node tests/web/page_test.mjs build-web build/korvane-render
node tests/web/debugger_test.mjs build-web build/korvane-render

echo "== the Debian package with the playground in it"
scripts/package.sh build >/dev/null
(cd build && ctest --output-on-failure -L install)

echo "== portable dispatch: the core's tests, the fast paths against the plain step"
cmake -S . -B build-switch -DKORVANE_DISPATCH=switch >/dev/null
cmake --build build-switch -j "$jobs" --target interp_tests
build-switch/interp_tests --gtest_brief=1

echo "== native tier: the core's tests with hot runs compiled to x86-64 code"
if [ "$(uname -m)" = x86_64 ]; then
  cmake -S . -B build-native -DKORVANE_NATIVE=ON >/dev/null
  cmake --build build-native -j "$jobs" --target interp_tests interp_quiet_tests
  build-native/interp_tests --gtest_brief=1
  build-native/interp_quiet_tests --gtest_brief=1
fi

echo "== clang build, warnings as errors (everything, unoptimised, the native tier included)"
cmake -S . -B build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_NATIVE=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-O0 -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DKORVANE_LTO=OFF -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build build-clang -j "$jobs"

echo "== sanitizer build"
scripts/build.sh build-asan -DKORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_NATIVE=ON
(cd build-asan && ctest --output-on-failure -j "$jobs" -LE e2e)

echo "== fuzzing (a minute per target)"
scripts/fuzz.sh 60
