// What the page's debugger reads of the machine in the browser build: small accessors over the
// one machine record, exported to the page's JavaScript, so the panel shows the machine that
// runs and never a copy of it.
#include "interp/machine.h"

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
    return machine.grid[gridIndex(x, y)];
}

EMSCRIPTEN_KEEPALIVE void browserSetControl(int32_t, double) {}
EMSCRIPTEN_KEEPALIVE double browserControl(int32_t) {
    return 0;
}

} // extern "C"
