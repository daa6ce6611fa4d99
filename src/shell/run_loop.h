// Start-up and the run loop.
#pragma once

#include <cstdint>

// Instructions since the last host poll; the host is polled when it exceeds 4096, or when
// the work charged since that poll exceeds kWorkBudget.
extern int32_t pollCounter;

// Window, interpreter reset, code file, frame timer, black window: everything before the loop.
void startInterpreter(const char* path);

// Runs until quitRequested is found set; returns the exit status 0.
int runLoop();
