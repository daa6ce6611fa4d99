// Start-up and the run loop: the window, the reset and the code file, then instructions back
// to back with a look at the host once every 4097 of them, or sooner once the costly
// instructions have charged more work than kWorkBudget (interp/machine.h): 4097 instructions
// that each fill the largest window would otherwise keep the close waiting for a minute.
//
// The stretches between polls run in runPasses (interp/cycle.h), which keeps the pointer and
// the stack index in locals and honours every instruction, self-modification and debug-mode
// change at once; the pass that polls runs through runStep. The counter lives in a local and
// is stored back at the poll and on leaving, the only points where anything else can look at
// it. Everything a poll or a debug mode does sits out of line, so the loop itself allocates
// nothing and makes no system call.
#include "shell/run_loop.h"

#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "graphics/host.h"
#include "interp/cycle.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/window.h"
#include "shell/loader.h"
#include "shell/menu.h"
#include "shell/overlay.h"

int32_t pollCounter = 0;

namespace {

constexpr int32_t kPollThreshold = 4096;
constexpr const char* kDefaultCodeFile = "korvane.txt";

// Escape newly pressed opens the menu before the instruction due now; a close request only
// marks the end, which the loop finds after that instruction.
[[gnu::noinline]] void pollHost() {
    machine.workCharged = 0;
    const int32_t result = interruptCheck(false);
    if (result == 2)
        showEscapeMenu();
    else if (result == 1)
        machine.quitRequested = 1;
}

// The menu must not open halfway through an instruction, so only a close is acted on here;
// an instruction that checks has charged enough work to bring the loop's own poll, and with
// it Escape, right after it ends.
void checkHostInside() {
    if (pollEvent(false)) machine.quitRequested = 1;
}

// Modes 2 and 3: the canvas with the overlay after every instruction, and in mode 3 a key
// press before the next.
[[gnu::noinline]] void showDebugStep() {
    chargeWork(static_cast<uint64_t>(canvasWidth()) * canvasHeight());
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
    machine.workCharged = 0;
}

int runLoop() {
    int32_t counter = pollCounter;
    graphicsHost.checkInsideInstruction = checkHostInside;
    for (;;) {
        if (machine.quitRequested != 0) break;
        if (counter >= kPollThreshold || machine.workCharged > kWorkBudget) {
            // The pass that polls.
            counter = 0;
            pollCounter = 0;
            pollHost();
            runStep();
            if (__builtin_expect(machine.debugMode >= 2, 0)) showDebugStep();
            continue;
        }
        // The passes up to the next poll, run with the hot state in locals.
        const uint32_t ran = runPasses(static_cast<uint32_t>(kPollThreshold - counter));
        counter += static_cast<int32_t>(ran);
        if (ran > 0 && machine.debugMode >= 2) showDebugStep();
    }
    pollCounter = counter;
    graphicsHost.checkInsideInstruction = nullptr;
    return 0;
}
