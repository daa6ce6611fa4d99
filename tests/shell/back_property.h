// The exactness of going back, as one property that the seeded tests (history_test.cpp) and
// the fuzz target fuzz_back check: for a program, its inputs, N and K <= N, running N passes
// with a history and going back K gives exactly the machine, the canvas, the window and the
// generator of a run of N - K passes without one (every field, every pixel), and going forward
// again gives exactly the state at N.
//
// The inputs differ between the polls and the waits as a host's would, but as a function of
// how far the run has got, so that a second run from the start meets the same ones: the mouse
// moves at every poll, each key wait and prompt is answered with the next keys of a fixed
// text, and the clock is the virtual one, which moves only with the waits. While the history
// replays, the mouse and the clock stand where the first run left them: a read that did not
// come from the log would differ. Frame delays are cut to a few milliseconds, so no wait runs
// long.
#pragma once

#include "graphics/canvas.h"
#include "graphics/random.h"
#include "interp/breakpoints.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/history.h"
#include "interp/instruction_table.h"
#include "interp/machine.h"
#include "interp/runner.h"
#include "media/clock.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "shell/loader.h"
#include "shell/run_loop.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

struct BackCase {
    std::vector<uint8_t> cells; // row by row, `width` a row
    uint32_t width;
    uint64_t steps;   // N
    uint64_t back;    // K, at most N
    uint64_t spacing; // a checkpoint every so many passes; 0 for every 16 ms
    size_t budget;    // the history's memory budget
    uint64_t chunk;   // the first run is handed to the runner this many passes at a time
};

namespace backproperty {

// Everything going back must bring back.
struct Snapshot {
    std::vector<uint8_t> machineBytes;
    std::vector<uint32_t> canvas;
    std::vector<uint32_t> window;
    int32_t width, height;
    RandomState random;
    int32_t pollCounter;

    bool operator==(const Snapshot& o) const {
        return machineBytes == o.machineBytes && canvas == o.canvas && window == o.window &&
               width == o.width && height == o.height && random.state == o.random.state &&
               pollCounter == o.pollCounter;
    }
};

// The record, its padding (which nothing reads) left out.
inline Snapshot takeSnapshot() {
    Snapshot s;
    s.machineBytes.resize(sizeof machine);
    std::memcpy(s.machineBytes.data(), &machine, sizeof machine);
    const size_t padding = offsetof(MachineState, hotPadding);
    std::memset(s.machineBytes.data() + padding, 0, sizeof machine.hotPadding);
    s.canvas.assign(Canvas, Canvas + kCanvasWords);
    captureScreen(s.window);
    s.width = screenWidth;
    s.height = screenHeight;
    s.random = randomState;
    s.pollCounter = pollCounter;
    return s;
}

// What a difference is, for the message.
inline std::string differenceOf(const Snapshot& a, const Snapshot& b) {
    if (a.machineBytes != b.machineBytes) {
        size_t i = 0;
        while (a.machineBytes[i] == b.machineBytes[i]) i++;
        return "the machine differs at byte " + std::to_string(i);
    }
    if (a.width != b.width || a.height != b.height) return "the window's size differs";
    if (a.canvas != b.canvas) return "the canvas differs";
    if (a.window != b.window) return "the window's picture differs";
    if (a.random.state != b.random.state) return "the random generator differs";
    return "the poll counter differs";
}

struct Inputs {
    uint32_t polls;
    uint32_t keys;
};
inline Inputs inputs;
inline InstructionHandler realFrameDelay = nullptr;

constexpr char kAnswers[] = "12\r7\rab\r";

inline bool answerWait(EmptyQueue who) {
    if (who != EmptyQueue::inputWait) return false;
    const char c = kAnswers[inputs.keys++ % (sizeof kAnswers - 1)];
    return queueKeyPress(static_cast<uint8_t>(c), static_cast<uint8_t>(c));
}

inline bool movingMousePoll() {
    inputs.polls++;
    overrideMouse(static_cast<int32_t>(inputs.polls * 37 % 256),
                  static_cast<int32_t>(inputs.polls * 91 % 256), inputs.polls % 3);
    return true;
}

inline void cappedFrameDelay() {
    realFrameDelay();
    machine.frameDelay = std::min(machine.frameDelay, 3.0);
}

// Once, after the instructions and the shell host are installed.
inline void installBackHarness() {
    if (realFrameDelay != nullptr) return;
    realFrameDelay = extendedTable['j' - kExtendedFirst];
    setExtendedHandler('j', cappedFrameDelay);
}

// The same start for every run of a case.
inline void startCase(const BackCase& c) {
    resetInterpreter();
    clearBreakpoints();
    resetInput();
    overrideKeyTable();
    overrideMouse(0, 0, 0);
    setEmptyQueueHook(answerWait);
    useVirtualClock(true);
    randomState = RandomState{kRandomStart};
    inputs = Inputs{};
    std::vector<uint8_t> grid(size_t{kGridSize} * kGridSize, 0);
    const uint32_t width = std::max<uint32_t>(1, std::min(c.width, kGridSize));
    const size_t rows = std::min<size_t>((c.cells.size() + width - 1) / width, kGridSize);
    for (size_t i = 0; i < c.cells.size() && i / width < kGridSize; i++)
        grid[gridIndex(static_cast<uint32_t>(i % width), static_cast<uint32_t>(i / width))] =
            c.cells[i];
    loadGridCells(grid.data());
    machine.iw = width;
    machine.ih = rows == 0 ? 1 : static_cast<uint32_t>(rows);
    machine.ix = machine.iy = 0;
    machine.instr = 0; // a reset leaves it, and the escape count, as the last run left them
    machine.escapeCount = 0;
    machine.quitRequested = 0;
    machine.workCharged = 0;
    machine.frameTime = 0;
    resetRunner();
}

inline const RunHost kHost = {movingMousePoll, showDebugStep, nullptr, nullptr, nullptr, nullptr};

// Runs up to `passes` passes, `chunk` at a time; returns how many ran.
inline uint64_t runFor(uint64_t passes, uint64_t chunk) {
    uint64_t ran = 0;
    while (ran < passes && machine.quitRequested == 0) {
        const uint64_t part = chunk == 0 ? passes - ran : std::min(chunk, passes - ran);
        const RunResult r = runProgram(kHost, part);
        ran += r.passes;
        if (r.passes == 0) break;
    }
    return ran;
}

} // namespace backproperty

// Empty when the property holds for the case, else what went wrong.
inline std::string checkGoingBack(const BackCase& c) {
    using namespace backproperty;
    installBackHarness();
    const uint64_t k = std::min(c.back, c.steps);
    startCase(c);
    attachHistory(0, c.budget);
    setCheckpointSpacing(c.spacing);
    const uint64_t reached = runFor(c.steps, c.chunk);
    const Snapshot atEnd = takeSnapshot();
    const uint64_t target = reached - std::min(k, reached);
    const HistoryFigures figures = historyFigures();
    std::string wrong;
    if (figures.now != reached || figures.end != reached) {
        wrong = "the history did not follow the run";
    } else if (figures.bytes > c.budget && figures.checkpoints > 1) {
        wrong = "the history is over its budget";
    } else if (target < figures.start) {
        if (historyGoTo(target)) wrong = "went back before the history's start";
        if (!(takeSnapshot() == atEnd)) wrong = "a refused move changed the machine";
    } else if (!historyGoTo(target)) {
        wrong = "could not go back";
    }
    Snapshot gone{};
    const bool wentBack = wrong.empty() && target >= figures.start;
    if (wentBack) {
        gone = takeSnapshot();
        if (!historyGoTo(reached))
            wrong = "could not go forward again";
        else if (!(takeSnapshot() == atEnd))
            wrong = "forward again: " + differenceOf(takeSnapshot(), atEnd);
        else if (historyFigures().outOfStep)
            wrong = "a replay read out of step with the log";
    }
    detachHistory();
    setCheckpointSpacing(0);
    if (!wentBack || !wrong.empty()) return wrong;
    startCase(c);
    runFor(target, 0);
    const Snapshot plain = takeSnapshot();
    if (!(gone == plain)) return "back: " + differenceOf(gone, plain);
    return "";
}
