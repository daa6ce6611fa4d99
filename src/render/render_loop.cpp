// The run loop of the renderer. Each pass does what a pass of the interpreter's run loop does,
// in the same order: the quit check, the poll test (a look at the host once every 4097
// passes, or sooner once costly instructions have charged more work than kWorkBudget), the
// step, and the debug-mode test, so typed Escapes open the menu at the same instruction as in
// the interpreter. The counting is arranged so that the step limit costs nothing per pass: the
// passes between two polls run as one stretch whose length is already cut to the limit, and
// the stretch ends when machine.ticks, which every step counts anyway, reaches its end value
// (or early, at the work budget). Marks at the start of every stretch let the key feed and the
// end instruction work out the count mid-stretch (see render_state.h).
//
// The loop body is compiled twice, with and without the tracer, so tracing adds nothing to an
// untraced run.
#include "render/render_loop.h"

#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "render/trace.h"
#include "shell/menu.h"
#include "shell/overlay.h"

namespace {

constexpr uint32_t kPollThreshold = 4096; // passes between polls; the next pass polls

InstructionHandler realFrameWait = nullptr;

// The end instruction stops the run with the pointer on its cell: one step against the
// direction, which the run loop's step takes back. The count excludes the end itself.
void stopAtEnd() {
    if (!render.endReached) {
        render.endReached = true;
        render.endCount = instructionsRun();
    }
    machine.quitRequested = 1;
    setPosition(machine.ix, machine.iy);
}

void frameWaitWatched() {
    render.inFrameWait = true;
    realFrameWait();
    render.inFrameWait = false;
}

[[gnu::noinline]] void pollHost() {
    machine.workCharged = 0;
    render.inHostPoll = true;
    const int32_t result = interruptCheck(false);
    if (result == 2)
        showEscapeMenu();
    else if (result == 1)
        machine.quitRequested = 1;
    render.inHostPoll = false;
}

[[gnu::noinline]] void showDebugStep() {
    chargeWork(static_cast<uint64_t>(canvasWidth()) * canvasHeight());
    presentCanvas(Canvas);
    drawDebugOverlay();
    updateDisplay();
    if (machine.debugMode == 3) waitForKeyPress();
}

template <bool kTrace> inline void pass() {
    if constexpr (kTrace) {
        const TraceBefore before = traceBefore();
        const uint64_t number = instructionsRun();
        runStep();
        writeTraceLine(stdout, number, before);
    } else {
        runStep();
    }
    if (__builtin_expect(machine.debugMode >= 2, 0)) showDebugStep();
}

template <bool kTrace> StopReason loop(bool limited, uint64_t limit) {
    uint64_t executed = 0;
    for (;;) {
        // A stretch of passes without a poll, cut short by the limit.
        uint64_t passes = kPollThreshold;
        if (limited && limit - executed < passes) passes = limit - executed;
        const uint32_t start = machine.ticks;
        const uint32_t end = start + static_cast<uint32_t>(passes);
        markProgress(executed);
        while (machine.ticks != end) {
            if (machine.quitRequested != 0 || machine.workCharged > kWorkBudget) break;
            if constexpr (kTrace) {
                pass<true>();
            } else if (runPasses(end - machine.ticks) > 0 && machine.debugMode >= 2) {
                showDebugStep();
            }
        }
        executed += machine.ticks - start;

        // The pass that polls: its quit and limit checks, the poll, and its step, which runs
        // even after a close request, as the interpreter's does.
        if (machine.quitRequested != 0) break;
        if (limited && executed == limit) return StopReason::steps;
        markProgress(executed);
        pollHost();
        markProgress(executed);
        const uint32_t before = machine.ticks;
        pass<kTrace>();
        executed += machine.ticks - before;
    }
    markProgress(executed);
    return render.endReached ? StopReason::end : StopReason::windowClosed;
}

} // namespace

void installRenderInstructions() {
    plainTable['E' - kPlainFirst] = stopAtEnd;
    InstructionHandler& frameWait = plainTable['j' - kPlainFirst];
    if (frameWait != frameWaitWatched) {
        realFrameWait = frameWait;
        frameWait = frameWaitWatched;
    }
}

StopReason runRender(bool limited, uint64_t limit, bool trace) {
    return trace ? loop<true>(limited, limit) : loop<false>(limited, limit);
}
