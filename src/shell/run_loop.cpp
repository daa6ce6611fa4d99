// Start-up and the run loop: the window, the reset and the code file, then instructions back
// to back with a look at the host once every 4097 of them.
//
// The loop body is the interpreter's inner loop: the quit check, the poll counter, the step
// (inlined from interp/cycle.h) and the debug-mode test. The counter lives in a local and is
// stored back at the poll and on leaving, the only points where anything else can look at it;
// everything a poll or a debug mode does sits out of line, so the loop itself allocates
// nothing and makes no system call.
#include "shell/run_loop.h"

#include "graphics/canvas.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "shell/loader.h"
#include "shell/menu.h"
#include "shell/overlay.h"
#include "shell/window.h"

int32_t pollCounter = 0;

namespace {

constexpr int32_t kPollThreshold = 4096;
constexpr const char* kDefaultCodeFile = "korvane.txt";

// Escape newly pressed opens the menu before the instruction due now; a close request only
// marks the end, which the loop finds after that instruction.
[[gnu::noinline]] void pollHost() {
    const int32_t result = interruptCheck(false);
    if (result == 2)
        showEscapeMenu();
    else if (result == 1)
        machine.quitRequested = 1;
}

// Modes 2 and 3: the canvas with the overlay after every instruction, and in mode 3 a key
// press before the next.
[[gnu::noinline]] void showDebugStep() {
    presentCanvas(Canvas);
    drawDebugOverlay();
    updateDisplay();
    if (machine.debugMode == 3) waitForKeyPress();
}

} // namespace

void startInterpreter(const char* path) {
    setupScreen(kWindowWidth, kWindowHeight, kWindowCaption);
    resetInterpreter();
    loadCodeFile(path != nullptr ? path : kDefaultCodeFile);
    // The time spent on the file and its messages is not a frame.
    machine.frameTime = static_cast<double>(getTicks());
    clearScreen(colours::black);
    updateDisplay();
    pollCounter = 0;
}

int runLoop() {
    int32_t counter = pollCounter;
    for (;;) {
        if (machine.quitRequested != 0) break;
        if (++counter > kPollThreshold) {
            counter = 0;
            pollCounter = 0;
            pollHost();
        }
        runStep();
        if (__builtin_expect(machine.debugMode >= 2, 0)) showDebugStep();
    }
    pollCounter = counter;
    return 0;
}
