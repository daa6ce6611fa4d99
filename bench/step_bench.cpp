// step_bench: how many Korvane instructions per second the core's step runs.
//
// Loads a benchmark program into the grid with a loader of its own (the real one belongs to
// the shell and needs a window), installs the core instructions and runs it twice through the
// interpreter's runner with a host of opaque stand-ins (a poll every 4097 passes, the debug
// display): once with the passes between polls run as whole stretches, as the interpreter
// runs them, and once watched, a hook before every pass, as a traced or debugged run goes. The
// core has no E; an E that stops
// the run where it stands, as the renderer's does, stands in for it, and the top of stack,
// the instructions before it and its cell are checked against what the programs must give.
//
//   step_bench [--loop runPasses|watched] [program.txt ...]
//   (without programs: the three in the bench folder; without --loop: both loops)
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/runner.h"

namespace {

struct Expected {
    const char* file;
    double top;
    uint32_t ticks;
    uint32_t endColumn;
    uint32_t endRow;
};

constexpr Expected kExpected[] = {
    {"countdown.txt", 0.0, 400000007u, 8, 5},
    {"shuffle.txt", 799999980000000.0, 480000009u, 10, 12},
    {"gridrw.txt", 0.0, 480000007u, 8, 12},
};

const Expected* expectedFor(const char* path) {
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    for (const Expected& e : kExpected)
        if (std::strcmp(base, e.file) == 0) return &e;
    return nullptr;
}

// The loader rule: the first line fixes the width, later bytes of 32 or more fill the rows
// by count, the last '@' is the start cell. Refuses what does not fit the grid.
bool loadProgram(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    resetMachine();
    size_t i = 0;
    uint32_t width = 0, startX = 0, startY = 0;
    for (; i < bytes.size() && bytes[i] >= 32; i++, width++) {
        if (width == kGridSize) return false;
        writeGridCell(gridIndex(width, 0), bytes[i]);
        if (bytes[i] == '@') startX = width, startY = 0;
    }
    if (width == 0) return false;
    uint32_t x = 0, y = 1;
    for (; i < bytes.size(); i++) {
        if (bytes[i] < 32) continue;
        if (y == kGridSize) return false;
        writeGridCell(gridIndex(x, y), bytes[i]);
        if (bytes[i] == '@') startX = x, startY = y;
        if (++x == width) x = 0, y++;
    }
    machine.iw = width;
    machine.ih = y;
    machine.ix = startX;
    machine.iy = startY;
    return true;
}

volatile int hostPolls = 0;

// Stands in for the host poll: opaque to the optimiser, like a call into SDL.
__attribute__((noinline)) int interruptCheck() {
    asm volatile("" ::: "memory");
    hostPolls = hostPolls + 1;
    return 0;
}

__attribute__((noinline)) void showEscapeMenu() {
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void showDebugOverlay() {
    asm volatile("" ::: "memory");
}

// The end: the count so far, the stop, and the pointer left on the E, as the renderer does.
uint32_t ticksAtEnd = 0;

void stopAtEnd() {
    ticksAtEnd = machine.ticks;
    machine.quitRequested = 1;
    setPosition(machine.ix, machine.iy);
}

bool pollHost() {
    int r = interruptCheck();
    if (r == 2) {
        showEscapeMenu();
    } else if (r == 1) {
        machine.quitRequested = 1;
    }
    return true;
}

bool watchPass() {
    asm volatile("" ::: "memory");
    return true;
}

// The runner as the interpreter runs it: the passes between polls as whole stretches.
void runStretches() {
    resetRunner();
    runProgram({pollHost, showDebugOverlay, nullptr, nullptr, nullptr, nullptr});
}

// The runner as a traced or debugged run drives it: a hook before every pass, so the passes
// go one at a time.
void runWatched() {
    resetRunner();
    runProgram({pollHost, showDebugOverlay, nullptr, nullptr, watchPass, nullptr});
}

struct Loop {
    const char* name;
    void (*run)();
};

constexpr Loop kLoops[] = {{"runPasses", runStretches}, {"watched", runWatched}};

bool runOne(const char* path, const Loop& loop) {
    const Expected* expected = expectedFor(path);
    if (!loadProgram(path)) {
        std::printf("%s: cannot load\n", path);
        return false;
    }
    machine.quitRequested = 0;
    auto start = std::chrono::steady_clock::now();
    loop.run();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double top = stackAt(0);
    std::printf("%-10s %s: top=%.17g ticks=%u E=(%u,%u) polls=%d  %.3f s  %.1f M instructions/s",
                loop.name, path, top, ticksAtEnd, machine.ix, machine.iy, hostPolls, seconds,
                ticksAtEnd / seconds / 1e6);
    hostPolls = 0;
    if (!expected) {
        std::printf("  (no expected values)\n");
        return true;
    }
    bool ok = top == expected->top && ticksAtEnd == expected->ticks &&
              machine.ix == expected->endColumn && machine.iy == expected->endRow;
    std::printf("  %s\n", ok ? "ok" : "WRONG RESULT");
    return ok;
}

// The loops named by --loop NAME, or both.
bool runAll(const char* path, const char* only) {
    bool ok = true;
    for (const Loop& loop : kLoops)
        if (!only || std::strcmp(only, loop.name) == 0) ok = runOne(path, loop) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    installCoreInstructions();
    setPlainHandler('E', stopAtEnd);
    const char* only = nullptr;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--loop") == 0) {
        only = argv[2];
        first = 3;
    }
    bool ok = true;
    if (argc > first) {
        for (int i = first; i < argc; i++) ok = runAll(argv[i], only) && ok;
    } else {
        for (const Expected& e : kExpected) {
            std::string path = std::string(KORVANE_BENCH_DIR "/") + e.file;
            ok = runAll(path.c_str(), only) && ok;
        }
    }
    return ok ? 0 : 1;
}
