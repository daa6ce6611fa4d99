// Time and the end of a program: the millisecond clock, the frame wait and its delay, and the
// instruction that keeps the pointer on itself with the window responsive.
//
// The waits here poll the event queue with a 5 ms sleep per pass, as every wait does, so the
// window's close button works while they run.
#include "graphics/graphics_units.h"
#include "graphics/host.h"
#include "interp/cycle.h"
#include "interp/input_log.h"
#include "interp/machine.h"
#include "media/events.h"

namespace {

// The clock and the waits are reads of the host (interp/input_log.h): a history's replay gets
// what they gave and does not wait.
void pushTicks() {
    push(static_cast<uint32_t>(hostRead(HostRead::clock, [] { return uint64_t{getTicks()}; })));
}

// frameDelay is 0 or more by construction (Xj and the reset); a negative one would not wait.
uint32_t frameDelayMilliseconds() {
    const int32_t delay = toInt32(machine.frameDelay);
    return delay > 0 ? static_cast<uint32_t>(delay) : 0u;
}

// Waits until frameDelay milliseconds have passed since the previous frame wait, then starts
// the next frame at the current time. Each waiting pass sleeps 1 ms and polls with 5 ms.
void frameWait() {
    machine.frameTime = static_cast<uint32_t>(hostRead(HostRead::frameWait, [] {
        const uint32_t delay = frameDelayMilliseconds();
        while (!frameDelayPassed(getTicks(), toUint32(machine.frameTime), delay)) {
            sleepMilliseconds(1);
            if (pollEvent(true)) endProgram();
        }
        return uint64_t{getTicks()};
    }));
}

void setFrameDelay() {
    const int32_t d = toInt32(pop());
    machine.frameDelay = d > 0 ? d : 0;
}

// Polls once; Escape newly pressed opens the menu, a close request ends the run loop. Then
// the pointer steps back one cell, so the run loop's step brings it onto the same cell, or
// onto whatever cell the menu left it on.
void endInPlace() {
    const int32_t event = static_cast<int32_t>(
        hostRead(HostRead::endLook, [] { return static_cast<uint64_t>(interruptCheck(true)); }));
    if (event == 2) {
        graphicsHost.showEscapeMenu();
    } else if (event == 1) {
        machine.quitRequested = 1;
    }
    setPosition(machine.ix, machine.iy);
}

const InstructionRow kPlainRows[] = {
    {'t', pushTicks, "clock", "( -- ms )", "clock: milliseconds since the interpreter started"},
    {'j', frameWait, "frame wait", "( -- )",
     "frame wait: waits until the frame delay has passed since the previous frame wait"},
    {'E', endInPlace, "end", "( -- )",
     "end: stays on this cell, keeping the window responsive (Escape opens the menu)"},
};

const InstructionRow kExtendedRows[] = {
    {'j', setFrameDelay, "frame delay", "( d -- )",
     "frame delay: d milliseconds, as a whole number, 0 when negative"},
};

} // namespace

const InstructionUnit timeUnit = makeUnit("Timing and ending", kPlainRows, kExtendedRows);
