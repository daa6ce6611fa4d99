// Start-up, and the window program's part of the shared run loop (interp/runner.h).
#pragma once

#include "interp/runner.h"

// The window program's look at the host between instructions: Escape newly pressed opens the
// menu before the instruction due now; a close request only sets quitRequested, which the run
// loop finds after that instruction. Always goes on.
bool pollWindowHost();

// Debug modes 2 and 3: the canvas with the overlay after every instruction, and in mode 3 a
// key press before the next. drawDebugStep is the same without the wait, for a history's
// replay (interp/history.h).
void showDebugStep();
void drawDebugStep();

// The look inside a long instruction: a close request only, since the menu must not open
// halfway through an instruction. An instruction that looks has charged enough work to bring
// the run loop's own poll, and with it Escape, right after it ends.
void checkHostInside();

// The window program's host: the three above.
extern const RunHost windowHost;

struct CodeFile;

// Window, interpreter reset, code file, frame timer, black window: everything before the loop.
// A `file` read already is installed in place of reading `path`.
void startInterpreter(const char* path, const CodeFile* file = nullptr);

// Runs until quitRequested is found set; returns the exit status 0. While a debug mode is on,
// the run keeps a history (interp/history.h).
int runLoop();
