// Start-up and the window program's run loop: the window, the reset and the code file, then
// the shared runner (interp/runner.h) with the window's host: a look at the window once every
// 4097 instructions, or sooner once the costly instructions have charged more work than
// kWorkBudget (interp/machine.h), since 4097 instructions that each fill the largest window
// would otherwise keep the close waiting for a minute.
#include "shell/run_loop.h"

#include "graphics/canvas.h"
#include "graphics/coordinates.h"
#include "interp/history.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"
#include "media/window.h"
#include "shell/loader.h"
#include "shell/menu.h"
#include "shell/overlay.h"

namespace {

constexpr const char* kDefaultCodeFile = "korvane.txt";

} // namespace

bool pollWindowHost() {
    const int32_t result = interruptCheck(false);
    if (result == 2)
        showEscapeMenu();
    else if (result == 1)
        machine.quitRequested = 1;
    return true;
}

void drawDebugStep() {
    chargeWork(static_cast<uint64_t>(canvasWidth()) * canvasHeight());
    presentCanvas(Canvas);
    drawDebugOverlay();
    updateDisplay();
}

void showDebugStep() {
    drawDebugStep();
    if (machine.debugMode == 3) waitForKeyPress();
}

void checkHostInside() {
    if (pollEvent(false)) machine.quitRequested = 1;
}

const RunHost windowHost = {pollWindowHost, showDebugStep, checkHostInside,
                            nullptr,        nullptr,       nullptr};

void startInterpreter(const char* path, const CodeFile* file) {
    setupScreen(kWindowWidth, kWindowHeight, kWindowCaption);
    resetInterpreter();
    if (file != nullptr)
        installCodeFile(*file);
    else
        loadCodeFile(path != nullptr ? path : kDefaultCodeFile);
    // The time spent on the file and its messages is not a frame.
    machine.frameTime = static_cast<double>(getTicks());
    clearScreen(colours::black);
    updateDisplay();
    resetRunner();
    machine.workCharged = 0;
}

namespace {

// The window program keeps a history (interp/history.h) while a debug mode is on: its poll
// hands back when the mode and the history disagree, and the loop attaches or detaches it.
bool historyFitsDebugMode() {
    return historyAttached() == (machine.debugMode != 0);
}

bool pollWindowProgram() {
    pollWindowHost();
    return historyFitsDebugMode();
}

const RunHost windowProgramHost = {pollWindowProgram, showDebugStep, checkHostInside,
                                   nullptr,           nullptr,       nullptr};

} // namespace

int runLoop() {
    uint64_t executed = 0;
    for (;;) {
        const RunResult r = runProgram(windowProgramHost);
        executed += r.passes;
        if (r.end != RunEnd::paused) return 0;
        if (machine.debugMode != 0)
            attachHistory(executed);
        else
            detachHistory();
    }
}
