// Start-up and the run loop.
#pragma once

#include <cstdint>

// Instructions since the last host poll; the host is polled when it exceeds 4096, or when
// the work charged since that poll exceeds kWorkBudget.
extern int32_t pollCounter;

// Set while runLoop runs, null otherwise: a look at the host for an instruction that may run
// long by itself. It takes one event and sets quitRequested on a close, after which the
// instruction may stop where it is, since nothing runs after it.
extern void (*hostCheckInsideInstruction)();

// Window, interpreter reset, code file, frame timer, black window: everything before the loop.
void startInterpreter(const char* path);

// Runs until quitRequested is found set; returns the exit status 0.
int runLoop();
