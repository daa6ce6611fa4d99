// The run loop of the renderer: the runner every host shares, so typed Escapes open the menu
// at the same instruction as in the interpreter, with the window program's poll, debug display
// and inside-an-instruction check. The renderer adds the marks of its count (render_state.h),
// which the runner gives at every stretch and poll, so the step limit and the count cost
// nothing per instruction; and the tracer, as hooks around each pass, which makes the runner
// hand its passes over one at a time but run the same ones. The loader's messages, which wait
// for a key on a screen nobody sees, also go to standard error as notices. A signal that the
// outputs' handlers noted during the run becomes a close request at the next look at the host.
#include "render/render_loop.h"

#include "interp/cycle.h"
#include "interp/machine.h"
#include "interp/runner.h"
#include "media/test_input.h"
#include "render/output_file.h"
#include "render/trace.h"
#include "shell/loader.h"
#include "shell/run_loop.h"

#include <cstdio>

namespace {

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

// The menu a poll may open can reset the machine's tick count, so while it runs only the mark
// counts (instructionsRun).
// A signal during the run stops it as a window close does, so its pictures are written whole.
void stopOnSignal() {
    if (takeOutputStopRequest()) queueQuit();
}

bool pollRenderHost() {
    stopOnSignal();
    render.inHostPoll = true;
    pollWindowHost();
    render.inHostPoll = false;
    return true;
}

// Only a close request that is already queued counts: the key feed types nothing here.
void checkRenderHostInside() {
    stopOnSignal();
    render.inInstructionCheck = true;
    checkHostInside();
    render.inInstructionCheck = false;
}

struct Tracer {
    FILE* out;
    TraceDetail detail;
    TraceBefore before;
    uint64_t number;
};
Tracer tracer;

bool traceBeforePass() {
    tracer.before = traceBefore();
    tracer.number = instructionsRun();
    return true;
}

bool traceAfterPass() {
    writeTraceLine(tracer.out, tracer.number, tracer.before, tracer.detail);
    return true;
}

void printLoaderNotice(const char* notice) {
    std::fprintf(stderr, "korvane-render: %s\n", notice);
}

} // namespace

void installRenderInstructions() {
    setLoaderNoticeHook(printLoaderNotice);
    setPlainHandler('E', stopAtEnd);
    InstructionHandler& frameWait = plainTable['j' - kPlainFirst];
    if (frameWait != frameWaitWatched) {
        realFrameWait = frameWait;
        frameWait = frameWaitWatched;
    }
}

StopReason runRender(bool limited, uint64_t limit, FILE* trace, TraceDetail detail) {
    tracer = Tracer{trace, detail, {}, 0};
    RunHost host{pollRenderHost, showDebugStep, checkRenderHostInside,
                 markProgress,   nullptr,       nullptr};
    if (trace != nullptr) {
        host.beforePass = traceBeforePass;
        host.afterPass = traceAfterPass;
    }
    const RunResult result = runProgram(host, limited ? limit : kNoLimit);
    if (result.end == RunEnd::limit) return StopReason::steps;
    return render.endReached ? StopReason::end : StopReason::windowClosed;
}
