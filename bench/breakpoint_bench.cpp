// breakpoint_bench: what a breakpoint costs on a cell the program never reaches.
//
// Runs a program for a fixed number of instructions through the window program's host, under
// SDL's dummy driver, in three ways taken in turn: without a breakpoint; with one on cell
// (x, y), which the runner checks itself (interp/breakpoints.h); and with the same cell looked
// at before every pass through a beforePass hook, as a host without breakpoints in the runner
// must. Prints the median instructions per second of each and their ratios to the first, and
// how often the run reached the cell (0 for an unreached one).
//
//   breakpoint_bench PROGRAM STEPS X Y [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/graphics_ops.h"
#include "interp/breakpoints.h"
#include "interp/cycle.h"
#include "interp/runner.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

namespace {

uint32_t watchedCell = 0;
uint32_t arrivals = 0;

bool countArrival() {
    arrivals++;
    return true;
}

bool lookBeforeEveryPass() {
    if (cellUnderPointer() == watchedCell) arrivals++;
    return true;
}

enum class Way { none, inRunner, beforeEveryPass };

double runOnce(const char* program, uint64_t steps, Way way) {
    startInterpreter(program);
    resetRunner();
    RunHost host = windowHost;
    host.atBreakpoint = countArrival;
    if (way == Way::inRunner) setBreakpoint(watchedCell, true);
    if (way == Way::beforeEveryPass) host.beforePass = lookBeforeEveryPass;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = runProgram(host, steps);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    clearBreakpoints();
    return static_cast<double>(r.passes) / seconds / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: breakpoint_bench PROGRAM STEPS X Y [RUNS]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const uint64_t steps = std::strtoull(argv[2], nullptr, 10);
    watchedCell = gridIndex(static_cast<uint32_t>(std::atoi(argv[3])) & (kGridSize - 1),
                            static_cast<uint32_t>(std::atoi(argv[4])) & (kGridSize - 1));
    const int runs = argc > 5 ? std::atoi(argv[5]) : 5;
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    const char* names[] = {"no breakpoint", "breakpoint, checked in the runner",
                           "breakpoint, looked at before every pass"};
    std::vector<double> rates[3];
    runOnce(argv[1], steps, Way::none); // warm-up
    for (int i = 0; i < runs; i++)
        for (int w = 0; w < 3; w++)
            rates[w].push_back(runOnce(argv[1], steps, static_cast<Way>(w)));
    const double plain = median(rates[0]);
    for (int w = 0; w < 3; w++) {
        const double m = median(rates[w]);
        std::printf("%-42s %8.1f M instr/s  %5.2f x the time without\n", names[w], m, plain / m);
    }
    std::printf("arrivals at the cell: %u\n", arrivals);
    return 0;
}
