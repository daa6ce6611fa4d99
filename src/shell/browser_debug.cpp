// What the page's debugger reads and sets in the browser build: small accessors over the one
// machine record, exported to the page's JavaScript, so the panel shows the machine that runs
// and never a copy of it, and the run controls the browser entry point obeys.
#include "interp/breakpoints.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "shell/browser_run.h"

#include <emscripten.h>

namespace {

// The machine items the panel shows, by number.
enum MachineItem {
    kIx,
    kIy,
    kId,
    kSp,
    kRp,
    kTicks,
    kIw,
    kIh,
    kIm,
    kDc,
    kInstr,
    kDebugMode,
};

// The run controls, by number, as the page's debugger.js numbers them.
enum Control {
    kPause,
    kResume,
    kStep,
    kStepToRedraw,
    kPerFrame,
    kStopAt,
    kBreakpoint,
    kPaused,
    kAtLimit,
    kExecuted,
};

// A pause takes effect at the runner's next look at the host. Charging a full budget of work
// brings that look to the end of the current instruction instead of up to 4097 passes later,
// which at the end instruction or a paced loop would take seconds.
void bringThePollForward() {
    chargeWork(static_cast<uint64_t>(kWorkBudget) + 1);
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE double browserMachine(int32_t item) {
    switch (item) {
    case kIx: return machine.ix;
    case kIy: return machine.iy;
    case kId: return machine.id;
    case kSp: return machine.sp;
    case kRp: return machine.rp;
    case kTicks: return machine.ticks;
    case kIw: return machine.iw;
    case kIh: return machine.ih;
    case kIm: return machine.im;
    case kDc: return machine.dc;
    case kInstr: return machine.instr;
    case kDebugMode: return machine.debugMode;
    default: return 0;
    }
}

// The value `depth` places below the top of the stack.
EMSCRIPTEN_KEEPALIVE double browserStackValue(uint32_t depth) {
    return stackAt(depth);
}

EMSCRIPTEN_KEEPALIVE double browserRegister(uint32_t index) {
    return machine.registers[index & kRingMask];
}

EMSCRIPTEN_KEEPALIVE int32_t browserGridCell(uint32_t x, uint32_t y) {
    if (x >= kGridSize || y >= kGridSize) return 0;
    return gridView[gridIndex(x, y)];
}

// The page's controls, by number; the page gives whole numbers only.
EMSCRIPTEN_KEEPALIVE void browserSetControl(int32_t control, double value) {
    BrowserRun& b = browserRun;
    const uint32_t n = toUint32(value);
    switch (control) {
    case kStep: b.stepAsked = true; [[fallthrough]];
    case kPause:
        b.pauseAsked = true;
        bringThePollForward();
        break;
    case kStepToRedraw: b.toRedraw = true; [[fallthrough]];
    case kResume:
        b.pauseAsked = false;
        b.paused = false;
        break;
    case kPerFrame: b.perFrame = n; break;
    case kStopAt: b.stopAt = value >= 1 && value < 9.0e15 ? static_cast<uint64_t>(value) : 0; break;
    case kBreakpoint:
        if (n < kGridSize * kGridSize) setBreakpoint(n, breakpoints.marked[n] == 0);
        break;
    default: break;
    }
}

EMSCRIPTEN_KEEPALIVE double browserControl(int32_t control) {
    switch (control) {
    case kPaused: return browserRun.paused && !browserRun.stepAsked ? 1 : 0;
    case kAtLimit: return browserRun.atLimit ? 1 : 0;
    case kExecuted: return static_cast<double>(browserRun.executed);
    default: return 0;
    }
}

} // extern "C"
