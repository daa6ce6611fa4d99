#!/usr/bin/env bash
# The benchmark command:
#   scripts/bench.sh [--reference DIR] [--baseline REV] [loops] [scaling] [startup] [window]
#                    [drawing] [examples] [browser] [back]         (all when none is named)
#
# Builds an optimised tree of its own (build-bench, or $KORVANE_BENCH_BUILD, with the default
# options, link-time optimisation included), then:
#   loops    runs the loop programs countdown, shuffle and gridrw of bench/programs through
#            build-bench/korvane-render, through the plain reference loop
#            (bench/reference_loop.cpp) and through step_bench's runPasses loop (the core's
#            passes between polls in a loop shaped like the interpreter's) in turn, a warm-up
#            and then $KORVANE_BENCH_RUNS runs each (5); checks the top of the stack and the
#            instruction count of every run against the table in bench/programs/README.md;
#            prints the median instructions per second of each and the ratios to the reference;
#            and counts the system calls of a whole countdown run (strace), none of them in the
#            loop. With --reference DIR the programs, their table (DIR/README.md, in the same
#            columns) and the reference (the one C++ file in DIR, built with g++ -O2) come from
#            DIR instead;
#   scaling  each mix of bench/scaling/README.md (wD pairs, spaces, the three loops' own and a
#            countdown written 1-w?) over programs of 256 to 1,048,576 cells and a 1024 x 256
#            serpentine, written by bench/scaling/make_program.py into build-bench/scaling,
#            through build-bench/korvane-render, the reference loop and the korvane-render of
#            --baseline (as for examples), pinned to one processor, in turn, a warm-up and then
#            $KORVANE_BENCH_RUNS runs each; a run of the same program whose counter is 1,
#            timed the same way, is taken away as start-up and loading. Checks the instruction
#            count and top of the stack of every run against the generator's, and prints one
#            table: the three rates and the ratios now / 256 cells, now / baseline and
#            now / reference;
#   startup  the time from launch and the peak memory (the child's getrusage, through
#            bench/scaling/startup_probe.cpp) of korvane-render on a program that is just E,
#            of korvane-render --help, of the baseline's korvane-render and the reference loop
#            on E, and of the window program on E under SDL's dummy video driver (until it
#            first sleeps in E's wait), medians of $KORVANE_BENCH_RUNS runs in turn;
#   window   the countdown loop drawn at its end, build-bench/korvane in a real window on a
#            private Xvfb server against korvane-render without one, launch to picture
#            (bench/window_loop.py);
#   drawing  the drawing figures of build-bench/draw_bench (the primitives called directly)
#            and build-bench/draw_ops_bench (the instructions B, F, C, L, r and R): boxes over
#            a full 1600 x 1200 canvas in mode 0 and in every kind of per-pixel mode, each with
#            its ratio to a plain store loop sampled in turn with it, discs up to radius 500 and
#            beyond and lines with theirs, canvas characters, and redraws of 1600 x 1200 with
#            their ratio to a plain copy of the canvas into the window's pixels;
#   examples examples/mandelbrot.txt and examples/wheel.txt (both draw every pixel through the
#            instructions and never wait) through build-bench/korvane-render and through the
#            korvane-render of an older commit (--baseline REV, 61b37e0 unless given: the tree
#            before the compiled runs), built in a git worktree under build-bench/baseline-*
#            with the same options. Each runs a fixed number of instructions, old and new in
#            turn, pinned to one core where taskset is there, a warm-up and then
#            $KORVANE_BENCH_RUNS runs each; a run of one instruction, timed the same way, is
#            taken away as start-up and picture writing. Prints the median instructions per
#            second of each build and their ratio, and checks that both builds stop in the
#            same state with byte-identical PNGs of the canvas (--canvas; --out in builds
#            older than --canvas, whose --out saved the canvas);
#   browser  countdown, shuffle and gridrw in the playground page in headless Chromium against
#            korvane-render side by side (tests/web/bench.mjs; a warm-up and $KORVANE_BENCH_RUNS
#            runs each), with the start-up of both sides taken away (the same loop with a
#            counter of 1, timed the same way): both rates and their ratio for each loop, the
#            time Stop takes in a busy loop, the gzipped sizes, whether the pass loop runs
#            free of ASYNCIFY's instrumentation and the redraw in the page against a plain copy
#            (build-web/draw_bench.js, built here), then the editor's time per key and a 5 MB
#            paste's freeze beside a plain text area's (tests/web/editor_bench.mjs), and the time
#            Step back takes deep into the Mandelbrot example (tests/web/back_bench.mjs). Builds
#            build-web (scripts/web.sh --build-only) and the page's test driver when they are
#            missing or out of date; skipped where emscripten or Chromium is not installed.
#   back     a run's history (bench/back_bench.cpp): examples/mandelbrot.txt, examples/wheel.txt
#            and the countdown loop, each to its end with no history and with one attached, in
#            turn, $KORVANE_BENCH_RUNS runs each, and an endless loop for 3 x 10^9 instructions:
#            both rates and the ratio of their times, the checkpoints' memory against the
#            budget, and the time of a step back by one instruction from positions over the
#            last 10^9 instructions and over the whole run (median and longest). With no history the run loop is the one the examples
#            section compares with --baseline.
# A piece that does not build is reported and skipped; the rest still runs. Everything but the
# window figure runs headless on SDL's dummy drivers. The machines are shared: read the ratios.
set -euo pipefail
usage() {
    echo "usage: scripts/bench.sh [--reference DIR] [--baseline REV] [loops] [scaling] [startup] [window] [drawing] [examples] [browser] [back]" >&2
    exit 2
}
outside=
baseline=61b37e0
sections=()
while [ $# -gt 0 ]; do
    case $1 in
    --reference)
        [ $# -ge 2 ] || usage
        outside=$(cd "$2" && pwd) || usage
        shift 2
        ;;
    --reference=*)
        outside=$(cd "${1#--reference=}" && pwd) || usage
        shift
        ;;
    --baseline)
        [ $# -ge 2 ] || usage
        baseline=$2
        shift 2
        ;;
    --baseline=*)
        baseline=${1#--baseline=}
        shift
        ;;
    loops | scaling | startup | window | drawing | examples | browser | back) sections+=("$1"); shift ;;
    *) usage ;;
    esac
done
[ ${#sections[@]} -eq 0 ] && sections=(loops scaling startup window drawing examples browser back)

cd "$(dirname "$0")/.."
root=$PWD
programs=${outside:-$root/bench/programs}
build=${KORVANE_BENCH_BUILD:-$root/build-bench}
runs=${KORVANE_BENCH_RUNS:-5}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

wants() { [[ " ${sections[*]} " == *" $1 "* ]]; }

echo "== building $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
built=()
for target in korvane korvane-render step_bench reference_loop draw_bench draw_ops_bench back_bench; do
    if cmake --build "$build" -j "${KORVANE_BENCH_JOBS:-$(nproc)}" --target "$target" >"$build/bench-$target.log" 2>&1; then
        built+=("$target")
    else
        echo "   $target does not build (see $build/bench-$target.log); its figures are skipped"
    fi
done
has() { [[ " ${built[*]} " == *" $1 "* ]]; }

# Seconds since the epoch with microseconds, from bash itself, so timing forks nothing.
now() { echo "${EPOCHREALTIME/,/.}"; }

# The README's row for a program: "top instructions x,y", the count without its commas and
# the E cell without its brackets.
expected() {
    awk -F'|' -v name="$1" '
        { gsub(/ /, "", $2) }
        $2 == name {
            top = $5; n = $6; cell = $7
            gsub(/[ ,]/, "", top); gsub(/[ ,]/, "", n); gsub(/[ ()]/, "", cell)
            print top, n, cell
        }
    ' "$programs/README.md"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Where the timed runs go: nowhere in particular, unless pin_one_processor sets it.
pin=()
pin_one_processor() {
    [ ${#pin[@]} -eq 0 ] && command -v taskset >/dev/null || return 0
    # The last processor this script may run on.
    pinned_cpu=$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')
    pin=(taskset -c "$pinned_cpu")
    echo "   pinned to processor $pinned_cpu"
}

# Runs one program once through one interpreter, checks what it reports and prints the seconds
# taken: korvane-render (and the baseline's, $old) says "...; instructions: N; top: V", the
# reference "top=V ticks=N ...", step_bench "... top=V ticks=N ... T s ..." and times its own
# loop, without start-up or loading.
timed_run() {
    local kind=$1 program=$2 top=$3 count=$4 start end out got_top got_count
    start=$(now)
    case $kind in
    render) out=$("${pin[@]}" "$build/korvane-render" "$program") ;;
    baseline) out=$("${pin[@]}" "$old" "$program") ;;
    reference) out=$("${pin[@]}" "$reference" "$program") ;;
    core) out=$("${pin[@]}" "$build/step_bench" --loop runPasses "$program") ;;
    esac
    end=$(now)
    if [ "$kind" = render ] || [ "$kind" = baseline ]; then
        got_top=$(sed -n 's/.*top: \([^;]*\).*/\1/p' <<<"$out")
        got_count=$(sed -n 's/.*instructions: \([0-9]*\).*/\1/p' <<<"$out")
    else
        got_top=$(sed -n 's/.*top=\([^ ]*\).*/\1/p' <<<"$out")
        got_count=$(sed -n 's/.*ticks=\([0-9]*\).*/\1/p' <<<"$out")
    fi
    if [ "$got_top" != "$top" ] || [ "$got_count" != "$count" ]; then
        echo "!! $kind $(basename "$program"): expected top $top and $count instructions, got: $out" >&2
        return 1
    fi
    if [ "$kind" = core ]; then
        sed -n 's/.*  \([0-9.]*\) s  .*/\1/p' <<<"$out"
    else
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
    fi
}

rate() { awk -v n="$1" -v t="$2" 'BEGIN { printf "%.1f", n / t / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The examples section. Each example runs a fixed number of instructions, below where it ends,
# so both builds do the same work and stop in the same state.
examples=("mandelbrot 100000000" "wheel 13000000")

# Builds korvane-render of commit $1 in its own worktree under $build and prints its path.
build_baseline() {
    local commit dir
    commit=$(git rev-parse --verify --quiet "$1^{commit}") || {
        echo "!! --baseline $1 is not a commit" >&2
        return 1
    }
    dir=$build/baseline-${commit:0:12}
    # A worktree of this repository at that commit, made once and kept.
    if [ ! -e "$dir/src/.git" ]; then
        mkdir -p "$dir"
        git worktree prune
        git worktree add --quiet --detach "$dir/src" "$commit" >&2 || return 1
    fi
    if ! { cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$dir/build" -j "${KORVANE_BENCH_JOBS:-$(nproc)}" --target korvane-render; } \
        >"$dir/build.log" 2>&1; then
        echo "!! korvane-render of $commit does not build (see $dir/build.log)" >&2
        return 1
    fi
    echo "$dir/build/korvane-render"
}

# The option that saves the bare canvas: --canvas, or --out in builds older than --canvas,
# whose --out saved the canvas.
canvas_option() {
    if "$1" --help 2>&1 | grep -q -- --canvas; then echo --canvas; else echo --out; fi
}

# One run of renderer $1 on example $2 for $3 instructions, saving the canvas to $4: prints
# the seconds taken and then the summary line.
example_run() {
    local start end out
    start=$(now)
    out=$("${pin[@]}" "$1" "$root/examples/$2.txt" --steps "$3" "${saves[$1]}" "$4") || return 1
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
    echo "$out"
}

examples_section() {
    has korvane-render || {
        echo "   korvane-render is not built; the examples are skipped"
        return 1
    }
    local old new name steps kind limit i out t summary failed=0 status_examples=0
    old=$(build_baseline "$baseline") || return 1
    new=$build/korvane-render
    declare -gA saves=(["$old"]=$(canvas_option "$old") ["$new"]=$(canvas_option "$new"))
    pin_one_processor
    local pictures
    pictures=$(mktemp -d)
    printf '   %-11s %12s %14s %14s %8s  %s\n' example instructions "before" "now" ratio pictures
    printf '   %-11s %12s %14s %14s %8s\n' "" "" "(M instr/s)" "(M instr/s)" ""
    for example in "${examples[@]}"; do
        read -r name steps <<<"$example"
        declare -A times=() summaries=()
        for kind in old new; do
            for limit in 1 "$steps"; do
                example_run "${!kind}" "$name" "$limit" "$pictures/$kind-$limit.png" >/dev/null ||
                    failed=1
            done
        done
        for ((i = 0; i < runs && !failed; i++)); do
            for kind in old new; do
                for limit in 1 "$steps"; do
                    out=$(example_run "${!kind}" "$name" "$limit" "$pictures/$kind-$limit.png") ||
                        { failed=1; break 2; }
                    t=${out%%$'\n'*} summary=${out#*$'\n'}
                    times[$kind-$limit]+=" $t"
                    summaries[$kind-$limit]=$summary
                done
            done
        done
        if [ $failed -ne 0 ]; then
            echo "!! $name did not run through both builds" >&2
            rm -rf "$pictures"
            return 1
        fi
        local rates=() exact=1
        for kind in old new; do
            if [[ "${summaries[$kind-$steps]}" != *"instructions: $steps;"* ]]; then
                echo "!! $name ($kind build) stopped early: ${summaries[$kind-$steps]}" >&2
                exact=0
            fi
            t=$(awk -v a="$(median <<<"${times[$kind-$steps]}")" \
                -v b="$(median <<<"${times[$kind-1]}")" 'BEGIN { print a - b }')
            rates+=("$(rate "$steps" "$t")")
        done
        local same="identical"
        if [ "${summaries[old-$steps]}" != "${summaries[new-$steps]}" ]; then
            same="DIFFERENT STATE (${summaries[old-$steps]} / ${summaries[new-$steps]})"
            exact=0
        elif ! cmp -s "$pictures/old-$steps.png" "$pictures/new-$steps.png"; then
            same="DIFFERENT"
            exact=0
        fi
        printf '   %-11s %12s %14s %14s %8s  %s\n' "$name" "$steps" "${rates[0]}" "${rates[1]}" \
            "$(ratio "${rates[1]}" "${rates[0]}")" "$same"
        [ $exact -eq 1 ] || status_examples=1
        unset times summaries
    done
    rm -rf "$pictures"
    echo "   (ratio: now over before; start-up and the picture, a run of one instruction, taken"
    echo "   away. Pictures: the two builds' PNGs of the canvas compared byte for byte.)"
    return $status_examples
}

# The scaling section: the mixes of bench/scaling/README.md, with the instructions a run takes
# about (spaces run fastest), and the programs' shapes.
scaling_mixes=("wD 200000000" "spaces 1000000000" "countdown 400000000" "minus 400000000"
    "shuffle 200000000" "gridrw 200000000")
scaling_shapes=(columns:256 columns:2048 columns:4096 columns:16384 columns:65536
    columns:262144 columns:1048576 serpentine:1024x256)

# A ratio of two rates, or - where either is missing.
ratio_of() { if [ "$1" = - ] || [ "$2" = - ]; then echo -; else ratio "$1" "$2"; fi; }

scaling_section() {
    has korvane-render || {
        echo "   korvane-render is not built; the scaling figures are skipped"
        return 1
    }
    has reference_loop || {
        echo "   the reference loop is not built; the scaling figures are skipped"
        return 1
    }
    local kinds=(render reference) status_scaling=0
    reference=$build/reference_loop
    if old=$(build_baseline "$baseline"); then
        kinds+=(baseline)
    else
        echo "   the korvane-render of $baseline is left out"
        old=
    fi
    pin_one_processor
    local work=$build/scaling mix instructions shape label program start_program
    mkdir -p "$work"
    printf '   %-10s %-16s %10s %10s %10s %7s %9s %7s\n' mix program now "$baseline" reference \
        "/256" "/$baseline" "/ref"
    printf '   %-10s %-16s %10s %10s %10s\n' "" "" "(M/s)" "(M/s)" "(M/s)"
    for entry in "${scaling_mixes[@]}"; do
        read -r mix instructions <<<"$entry"
        local first=
        for shape in "${scaling_shapes[@]}"; do
            program=$work/$mix-${shape/:/-}.txt start_program=$work/$mix-${shape/:/-}-start.txt
            local count top start_count start_top cells made
            made=$(python3 bench/scaling/make_program.py "$mix" "$shape" "$instructions" \
                "$program") || return 1
            read -r count top cells _ <<<"$made"
            made=$(python3 bench/scaling/make_program.py "$mix" "$shape" 0 "$start_program" \
                --counter 1) || return 1
            read -r start_count start_top _ <<<"$made"
            case $shape in
            columns:*) label="$cells cells" ;;
            serpentine:*) label="${shape#*:} rows" ;;
            esac
            declare -A times=()
            local failed=0 kind i t
            for kind in "${kinds[@]}"; do
                timed_run "$kind" "$program" "$top" "$count" >/dev/null &&
                    timed_run "$kind" "$start_program" "$start_top" "$start_count" >/dev/null ||
                    failed=1
            done
            for ((i = 0; i < runs && !failed; i++)); do
                for kind in "${kinds[@]}"; do
                    t=$(timed_run "$kind" "$program" "$top" "$count") || { failed=1; break; }
                    times[$kind]+=" $t"
                    t=$(timed_run "$kind" "$start_program" "$start_top" "$start_count") ||
                        { failed=1; break; }
                    times[$kind-start]+=" $t"
                done
            done
            if [ $failed -ne 0 ]; then
                printf '   %-10s %-16s !! a run stopped elsewhere (above)\n' "$mix" "$label"
                status_scaling=1
                unset times
                continue
            fi
            declare -A rates=([baseline]=-)
            for kind in "${kinds[@]}"; do
                t=$(awk -v a="$(median <<<"${times[$kind]}")" \
                    -v b="$(median <<<"${times[$kind-start]}")" 'BEGIN { print a - b }')
                # A loop quicker than the start-up's spread leaves no figure.
                if awk -v t="$t" 'BEGIN { exit !(t > 0) }'; then
                    rates[$kind]=$(rate "$((count - start_count))" "$t")
                else
                    rates[$kind]=-
                fi
            done
            [ -n "$first" ] || first=${rates[render]}
            printf '   %-10s %-16s %10s %10s %10s %7s %9s %7s\n' "$mix" "$label" \
                "${rates[render]}" "${rates[baseline]}" "${rates[reference]}" \
                "$(ratio_of "${rates[render]}" "$first")" \
                "$(ratio_of "${rates[render]}" "${rates[baseline]}")" \
                "$(ratio_of "${rates[render]}" "${rates[reference]}")"
            unset times rates
        done
    done
    echo "   (now: build-bench/korvane-render; M/s: million instructions per second, the run of"
    echo "   the same program with a counter of 1 taken away; /256: over the 256-cell program of"
    echo "   the same mix; minus: the countdown written 1-w?. Cells: the whole grid, row 0 the"
    echo "   start and the rest the loop; rows: the loop's width x height, with the start row"
    echo "   above it. Every run's count and top checked exact.)"
    return $status_scaling
}

# The start-up section: one probe run after another, in turn, and the medians of each.
startup_section() {
    has korvane-render && has reference_loop || {
        echo "   korvane-render and the reference loop are needed; the start-up figures are skipped"
        return 1
    }
    local probe=$build/startup_probe work=$build/startup old_render=
    mkdir -p "$work"
    g++ -O2 -Wall -Wextra -o "$probe" bench/scaling/startup_probe.cpp || return 1
    printf 'E\n' >"$work/e.txt"
    old_render=$(build_baseline "$baseline") || echo "   the korvane-render of $baseline is left out"
    pin_one_processor
    local cases=("korvane-render on E|$build/korvane-render $work/e.txt"
        "korvane-render --help|$build/korvane-render --help"
        "reference loop on E|$build/reference_loop $work/e.txt")
    [ -z "$old_render" ] || cases+=("korvane-render of $baseline on E|$old_render $work/e.txt")
    has korvane && cases+=("korvane (window, dummy video) on E|--until-sleep $build/korvane $work/e.txt")
    cases+=("(a launch alone: /bin/true)|/bin/true")
    local cpu_options=()
    [ -z "${pinned_cpu:-}" ] || cpu_options=(--cpu "$pinned_cpu")
    declare -A seconds=() peaks=()
    local i entry label command out
    for ((i = 0; i <= runs; i++)); do
        for entry in "${cases[@]}"; do
            label=${entry%%|*} command=${entry#*|}
            # shellcheck disable=SC2086 # the command's words
            out=$("$probe" "${cpu_options[@]}" $command) || {
                echo "!! $label did not run" >&2
                return 1
            }
            [ "$i" -gt 0 ] || continue
            seconds[$label]+=" ${out% *}"
            peaks[$label]+=" ${out#* }"
        done
    done
    printf '   %-40s %10s %18s\n' "" "time (ms)" "peak memory (MB)"
    for entry in "${cases[@]}"; do
        label=${entry%%|*}
        printf '   %-40s %10s %18s\n' "$label" \
            "$(awk -v s="$(median <<<"${seconds[$label]}")" 'BEGIN { printf "%.1f", s * 1000 }')" \
            "$(awk -v k="$(median <<<"${peaks[$label]}")" 'BEGIN { printf "%.1f", k / 1024 }')"
    done
    echo "   (medians of $runs runs in turn; time from the launch to the end, or for the window"
    echo "   program to its first sleep, in E's wait; peak: the child's maximum resident set)"
}

status=0
if wants loops; then
    echo "== loops: a warm-up and $runs runs each, korvane-render, the reference and the core loop in turn"
    reference=$build/reference_loop
    if [ -n "$outside" ]; then
        sources=("$outside"/*.cpp)
        [ ${#sources[@]} -eq 1 ] && [ -f "${sources[0]}" ] || {
            echo "!! $outside should hold exactly one C++ file, the reference loop" >&2
            exit 1
        }
        reference=$build/outside_reference
        g++ -O2 -o "$reference" "${sources[0]}"
        echo "   programs and reference from $outside"
    elif ! has reference_loop; then
        echo "!! the reference loop does not build; there is nothing to measure against" >&2
        exit 1
    fi
    kinds=(reference)
    has korvane-render && kinds+=(render) || echo "   korvane-render is not built; its column is left out"
    has step_bench && kinds+=(core) || echo "   step_bench is not built; its column is left out"
    printf '   %-10s %14s %14s %8s %14s %8s\n' program "korvane-render" reference ratio \
        "core loop" ratio
    printf '   %-10s %14s %14s %8s %14s %8s\n' "" "(M instr/s)" "(M instr/s)" "" "(M instr/s)" ""
    for name in countdown shuffle gridrw; do
        program=$programs/$name.txt
        read -r top count _ <<<"$(expected "$name.txt")"
        if [ -z "${count:-}" ]; then
            echo "!! no row for $name.txt in $programs/README.md" >&2
            status=1
            continue
        fi
        declare -A times=()
        failed=0
        for kind in "${kinds[@]}"; do timed_run "$kind" "$program" "$top" "$count" >/dev/null || failed=1; done
        for ((i = 0; i < runs && !failed; i++)); do
            for kind in "${kinds[@]}"; do
                t=$(timed_run "$kind" "$program" "$top" "$count") || { failed=1; break; }
                times[$kind]+=" $t"
            done
        done
        if [ $failed -ne 0 ]; then
            status=1
            continue
        fi
        ref=$(rate "$count" "$(median <<<"${times[reference]}")")
        render=- render_ratio=- core=- core_ratio=-
        if has korvane-render; then
            render=$(rate "$count" "$(median <<<"${times[render]}")")
            render_ratio=$(ratio "$render" "$ref")
        fi
        if has step_bench; then
            core=$(rate "$count" "$(median <<<"${times[core]}")")
            core_ratio=$(ratio "$core" "$ref")
        fi
        printf '   %-10s %14s %14s %8s %14s %8s\n' "$name" "$render" "$ref" "$render_ratio" \
            "$core" "$core_ratio"
        unset times
    done
    echo "   (ratios: instructions per second over the reference's; above 1 is faster. The core"
    echo "   loop times its passes only, without start-up, loading or the picture.)"
    if has korvane-render && command -v strace >/dev/null; then
        trace=$(mktemp)
        strace -f -c -o "$trace" "$build/korvane-render" "$programs/countdown.txt" >/dev/null
        calls=$(awk '$NF == "total" { print $(NF - 1) }' "$trace")
        rm -f "$trace"
        read -r _ count _ <<<"$(expected countdown.txt)"
        echo "   system calls in a whole countdown run of korvane-render: ${calls:-?}" \
            "($count instructions, $((count / 4097)) host polls)"
    fi
fi

if wants scaling; then
    echo "== scaling: mixes over programs of 256 to 1,048,576 cells, now against $baseline and the reference, $runs runs each"
    echo "   machine load before: $(uptime | sed 's/.*load/load/')"
    scaling_section || status=1
    echo "   machine load after: $(uptime | sed 's/.*load/load/')"
fi

if wants startup; then
    echo "== startup: a program that is just E, --help and the window program, $runs runs each"
    startup_section || status=1
fi

if wants window; then
    echo "== window: the countdown loop drawn at its end, in Xvfb and without a window"
    if has korvane && has korvane-render; then
        read -r _ _ end <<<"$(expected countdown.txt)"
        python3 bench/window_loop.py --korvane "$build/korvane" --render "$build/korvane-render" \
            --countdown "$programs/countdown.txt" --end "$end" --runs "$runs" || status=1
    else
        echo "   korvane and korvane-render are needed; the window figure is skipped"
    fi
fi

if wants drawing; then
    echo "== drawing: the primitives called directly"
    if has draw_bench; then "$build/draw_bench"; else echo "   draw_bench is not built"; fi
    echo "== drawing: the instructions through the dispatch table"
    if has draw_ops_bench; then "$build/draw_ops_bench"; else echo "   draw_ops_bench is not built"; fi
fi

if wants examples; then
    echo "== examples: korvane-render against the build of $baseline, in turn, $runs runs each"
    examples_section || status=1
fi

if wants browser; then
    echo "== browser: countdown, shuffle and gridrw in the playground page (headless Chromium) and through korvane-render"
    if ! command -v emcmake >/dev/null || ! command -v chromium >/dev/null || ! command -v node >/dev/null; then
        echo "   emscripten, Chromium or node is not installed (scripts/install-deps.sh); skipped"
    elif ! has korvane-render; then
        echo "   korvane-render is not built; skipped"
    elif ! scripts/web.sh --build-only >"$build/bench-web.log" 2>&1 ||
        ! (unset EM_CACHE && NODE_PATH=/usr/share/nodejs cmake --build build-web \
            --target draw_bench) >>"$build/bench-web.log" 2>&1; then
        echo "   the browser build fails (see $build/bench-web.log); skipped"
        status=1
    elif ! (cd tests/web && { [ -d node_modules/playwright-core ] ||
        npm ci --no-audit --no-fund --loglevel=error; }) >>"$build/bench-web.log" 2>&1; then
        echo "   the page's test driver does not install (see $build/bench-web.log); skipped"
        status=1
    else
        node tests/web/bench.mjs build-web "$build/korvane-render" "$runs" | sed 's/^/   /' ||
            status=1
        node tests/web/editor_bench.mjs build-web | sed 's/^/   /' || status=1
        node tests/web/back_bench.mjs build-web | sed 's/^/   /' || status=1
    fi
fi

if wants back; then
    echo "== back: a run's history, attached and not, in turn, $runs runs each"
    if has back_bench; then
        for program in "$root/examples/mandelbrot.txt" "$root/examples/wheel.txt" \
            "$programs/countdown.txt"; do
            echo "   $(basename "$program"):"
            "${pin[@]}" "$build/back_bench" "$program" 4000000000 "$runs" | sed 's/^/     /' ||
                status=1
        done
        # A run longer than 10^9 instructions: an endless loop, stopped at 3 x 10^9, once.
        printf '1+\n' >"$build/back-spin.txt"
        echo "   an endless loop, 3 x 10^9 instructions, once:"
        "${pin[@]}" "$build/back_bench" "$build/back-spin.txt" 3000000000 1 | sed 's/^/     /' ||
            status=1
    else
        echo "   back_bench is not built; skipped"
    fi
fi
exit $status
