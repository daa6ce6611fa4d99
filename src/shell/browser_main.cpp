// The entry point of the browser build: the same start as the window program, on the file the
// page wrote (/program.txt), then the shared runner with the window's host, under the page's
// controls. Between runs of the runner the loop hands the thread back to the page: while
// paused, between the frames of a limited speed, and at the step limit, where the canvas is
// shown as the renderer saves it.
//
// At full speed with no step pending the runner gets the window's host and a breakpoint hook,
// so it runs the same fast passes as the desktop and stops only before a marked cell; a pause
// asked for takes effect at the next look at the host. A step, and a run to a count (as many
// steps at full speed), pass over breakpoints; the run to the next R needs every pass seen.
#include "graphics/canvas.h"
#include "graphics/graphics_ops.h"
#include "interp/breakpoints.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "shell/browser_run.h"
#include "shell/run_loop.h"
#include "shell/shell_host.h"

#include <algorithm>

BrowserRun browserRun{};

namespace {

constexpr uint32_t kFrameMs = 16;
constexpr int32_t kRedraw = 'R';

// A step asked for while paused runs even when its pass is the one due at a poll; a question
// for the history hands back, to be answered between two runs of the runner.
bool pollBrowserHost() {
    pollWindowHost();
    return (!browserRun.pauseAsked || browserRun.stepAsked) &&
           browserRun.historyAsk == HistoryAsk::none;
}

bool stopAtBreakpoint() {
    return false;
}

bool stopAfterRedraw() {
    return !(browserRun.toRedraw && machine.instr == kRedraw);
}

const RunHost browserHost = {pollBrowserHost, showDebugStep, checkHostInside, nullptr,
                             nullptr,         nullptr,       stopAtBreakpoint};
const RunHost steppingHost = {pollBrowserHost, showDebugStep, checkHostInside,
                              nullptr,         nullptr,       nullptr};
const RunHost watchingHost = {pollBrowserHost, showDebugStep,   checkHostInside, nullptr,
                              nullptr,         stopAfterRedraw, stopAtBreakpoint};

void waitForThePage(uint32_t ms) {
    sleepMilliseconds(ms);
}

void reachLimit() {
    browserRun.atLimit = true;
    browserRun.paused = true;
    presentCanvas(Canvas);
    updateDisplay();
}

} // namespace

int main(int argc, char* argv[]) {
    installCoreInstructions();
    installGraphicsInstructions();
    installShellHost();
    startInterpreter(argc > 1 ? argv[1] : "korvane.txt");
    for (;;) {
        BrowserRun& b = browserRun;
        if (b.historyAsk != HistoryAsk::none) {
            answerHistoryAsk();
            continue;
        }
        if (b.atLimit || (b.paused && !b.stepAsked)) {
            waitForThePage(kFrameMs);
            continue;
        }
        if (b.pauseAsked && !b.stepAsked) {
            b.paused = true;
            continue;
        }
        uint64_t limit = kNoLimit;
        if (b.stepAsked)
            limit = 1;
        else if (b.perFrame > 0)
            limit = b.perFrame;
        if (b.stopAt > 0) limit = std::min(limit, b.stopAt - b.executed);
        if (b.runTo > b.executed) limit = std::min(limit, b.runTo - b.executed);
        const bool stepping = b.stepAsked;
        const RunHost& host = stepping || b.runTo > 0 ? steppingHost
                              : b.toRedraw            ? watchingHost
                                                      : browserHost;
        const RunResult r = runProgram(host, limit);
        b.executed += r.passes;
        if (r.end == RunEnd::quit) return 0;
        if (r.end == RunEnd::paused && b.historyAsk != HistoryAsk::none && !b.pauseAsked) continue;
        if (b.stopAt > 0 && b.executed >= b.stopAt) {
            reachLimit();
        } else if (b.runTo > 0 && (b.executed >= b.runTo || r.end == RunEnd::paused)) {
            b.runTo = 0;
            b.paused = true;
            b.pauseAsked = true;
        } else if (stepping) {
            b.stepAsked = false;
            b.paused = true;
            b.pauseAsked = true;
        } else if (r.end == RunEnd::paused) {
            b.paused = true;
            b.pauseAsked = true;
            b.toRedraw = false;
        } else if (b.perFrame > 0) {
            waitForThePage(kFrameMs);
        }
    }
}
