// back_bench: what a run's history costs and how quickly it goes back.
//
// Runs PROGRAM (until its end instruction, or STEPS instructions) through the window program's
// host under SDL's dummy driver, with no history and with one attached (interp/history.h: a
// checkpoint about every 16 ms of computing, the default 256 MB budget), in turn, RUNS times
// each, and prints the median rates and the ratio of their times. Then, on the last run with
// a history: the checkpoints it keeps and their memory against the budget, and the time of a
// step back by one instruction from positions spread evenly over the last 10^9 instructions
// of the run and over the whole run (each position first reached without timing, as a
// debugger that stands there), the median and the longest.
//
//   back_bench PROGRAM STEPS [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/history.h"
#include "interp/instruction_table.h"
#include "interp/machine.h"
#include "interp/runner.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

namespace {

constexpr uint64_t kLastStretch = 1000000000;
constexpr int kPositions = 25;

// The end instruction ends the run here, rather than keep the window responsive for ever.
void stopAtEnd() {
    machine.quitRequested = 1;
    setPosition(machine.ix, machine.iy);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Instructions per second, in millions.
double runOnce(const char* program, uint64_t steps, bool attached) {
    startInterpreter(program);
    setPlainHandler('E', stopAtEnd);
    machine.quitRequested = 0; // a reset leaves the previous run's end
    resetRunner();
    if (attached)
        attachHistory(0);
    else
        detachHistory();
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = runProgram(windowHost, steps);
    return static_cast<double>(r.passes) / secondsSince(start) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Steps back by one from kPositions positions spread over [from, to]; prints the median and
// the longest in milliseconds.
void timeStepsBack(const char* what, uint64_t from, uint64_t to) {
    std::vector<double> ms;
    for (int i = 0; i < kPositions; i++) {
        const uint64_t at =
            from + 1 + (to - from - 1) * static_cast<uint64_t>(i) / (kPositions - 1);
        if (!historyGoTo(at)) continue;
        const auto start = std::chrono::steady_clock::now();
        if (!historyGoTo(at - 1)) continue;
        ms.push_back(secondsSince(start) * 1e3);
    }
    if (ms.empty()) return;
    std::printf("back by one, %-34s median %7.1f ms, longest %7.1f ms (%zu positions)\n", what,
                median(ms), *std::max_element(ms.begin(), ms.end()), ms.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: back_bench PROGRAM STEPS [RUNS]\n");
        return 2;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const uint64_t steps = std::strtoull(argv[2], nullptr, 10);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    std::vector<double> rates[2];
    runOnce(argv[1], steps, false); // warm-up
    for (int i = 0; i < runs; i++)
        for (int attached = 0; attached < 2; attached++)
            rates[attached].push_back(runOnce(argv[1], steps, attached != 0));
    const double plain = median(rates[0]), kept = median(rates[1]);
    std::printf("no history        %8.1f M instr/s\n", plain);
    std::printf("history attached  %8.1f M instr/s  %5.2f x the time without\n", kept,
                plain / kept);
    const HistoryFigures f = historyFigures();
    std::printf("run of %llu instructions: %zu checkpoints, %.1f MB of %.0f MB budget\n",
                static_cast<unsigned long long>(f.end), f.checkpoints,
                static_cast<double>(f.bytes) / 1e6, static_cast<double>(f.budget) / 1e6);
    const uint64_t lastFrom = f.end > kLastStretch ? f.end - kLastStretch : f.start;
    timeStepsBack("in the last 10^9 instructions:", std::max(lastFrom, f.start), f.end);
    timeStepsBack("anywhere in the run:", f.start, f.end);
    return 0;
}
