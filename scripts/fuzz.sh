#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# build-fuzz and runs each for a bounded time, all at once:
#
#   scripts/fuzz.sh [SECONDS [TARGET...]]     default 60 seconds, every target
#   scripts/fuzz.sh 1800                      the long run: half an hour per target
#
# A duration that is not a whole number of seconds above 0, or an unknown target, is a usage
# error (exit 2). Stopping the script with SIGTERM or Ctrl-C stops every fuzzer with it; before
# fuzzing, it checks that every target ends on SIGTERM.
#
# Each target starts from its committed seeds in fuzz/corpus/<target>/ and writes what it
# finds into the scratch corpus fuzz/corpus-work/<target>/ (never into the committed one);
# crash, leak and timeout inputs land in fuzz/corpus-work/artifacts/. The run fails on any
# crash, sanitizer report, leak, timeout or memory blow-up, and prints each target's log tail
# and a table of executions and coverage.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "fuzz.sh: $1" >&2
  echo "usage: scripts/fuzz.sh [SECONDS [TARGET...]]   SECONDS a whole number above 0;" >&2
  echo "       targets: ${all_targets[*]}" >&2
  exit 2
}

all_targets=(fuzz_base64 fuzz_inflate fuzz_png fuzz_loader fuzz_interp fuzz_back)
seconds=${1:-60}
shift || true
# libFuzzer reads a malformed or zero -max_total_time as no limit at all.
[[ $seconds =~ ^[0-9]{1,9}$ ]] && [ "$seconds" -gt 0 ] ||
  usage "the duration must be a whole number of seconds above 0, not '$seconds'"
[ $# -gt 0 ] && targets=("$@") || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || usage "no fuzz target named '$t'"
done

# Inputs longer than the ceiling only slow the search: the decoders' interesting structure
# fits in a few kilobytes, and 8 KB reaches the loader's 1024-column and 1024-row cuts.
declare -A max_len=(
  [fuzz_base64]=4096 [fuzz_inflate]=8192 [fuzz_png]=16384 [fuzz_loader]=8192 [fuzz_interp]=4096
  [fuzz_back]=1024
)

build=build-fuzz
if [ ! -f "$build/CMakeCache.txt" ]; then
  # The native tier too, where there is one: fuzz_interp compares it with the plain step.
  CC=clang CXX=clang++ cmake -S . -B "$build" -DKORVANE_FUZZ=ON -DKORVANE_SANITIZE=ON \
    -DKORVANE_NATIVE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

work=fuzz/corpus-work
mkdir -p "$work/artifacts" "$work/logs"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

# Every target must end on SIGTERM (SDL, which some of them start, takes the signal over
# unless the target gives it back): each is started on its seeds, sent SIGTERM after 3 s, and
# must be gone 10 s later.
signal_check=$(mktemp -d)
declare -A probes
for t in "${targets[@]}"; do
  "$build/$t" "$signal_check" "fuzz/corpus/${t#fuzz_}" -max_total_time=600 \
    >"$work/logs/${t#fuzz_}-sigterm.log" 2>&1 &
  probes[$t]=$!
done
sleep 3
for t in "${targets[@]}"; do kill -TERM "${probes[$t]}" 2>/dev/null || true; done
stubborn=()
for t in "${targets[@]}"; do
  for _ in $(seq 100); do kill -0 "${probes[$t]}" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "${probes[$t]}" 2>/dev/null; then
    stubborn+=("$t")
    kill -KILL "${probes[$t]}" 2>/dev/null || true
  fi
  wait "${probes[$t]}" 2>/dev/null || true
done
rm -rf "$signal_check"
if [ ${#stubborn[@]} -gt 0 ]; then
  echo "fuzz: ${stubborn[*]} did not end on SIGTERM" >&2
  exit 1
fi

# Stopping this script (Ctrl-C, a CI timeout's SIGTERM) stops every fuzzer it started; each
# ends on SIGTERM and prints its final statistics.
declare -A pids
stop_fuzzers() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  wait || true
}
trap 'stop_fuzzers; exit 143' TERM
trap 'stop_fuzzers; exit 130' INT
for t in "${targets[@]}"; do
  name=${t#fuzz_}
  mkdir -p "$work/$name"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  "$build/$t" "$work/$name" "fuzz/corpus/$name" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -detect_leaks=1 \
    -max_len="${max_len[$t]:-4096}" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/$name-" >"$work/logs/$name.log" 2>&1 &
  pids[$t]=$!
done

failed=()
for t in "${targets[@]}"; do
  status=0
  wait "${pids[$t]}" || status=$?
  log="$work/logs/${t#fuzz_}.log"
  # A report that did not stop the target still fails the run.
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (Address|Leak|UndefinedBehavior)Sanitizer|runtime error:|ERROR: libFuzzer|ALARM: working' "$log"; then
    failed+=("$t")
    echo "== $t FAILED (status $status); log: $log"
    tail -n 40 "$log"
  fi
done

printf '\n%-14s %12s %8s %8s %8s\n' target executions cov ft corpus
for t in "${targets[@]}"; do
  log="$work/logs/${t#fuzz_}.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-14s %12s %8s %8s %8s\n' "$t" "${runs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}; reproduce with $build/<target> <artifact>" >&2
  exit 1
fi
echo "fuzz: no findings in ${seconds}s per target"
