// The fast path between two host polls: decoded blocks (interp/blocks.h) where they fit, a loop
// per direction with threaded dispatch for the passes left over, and the plain step for the
// passes neither runs. The runner (interp/runner.h) hands it each time slice.
#pragma once

#include <cstdint>

#include "interp/machine.h"

// Whether runPassesInPlace stops before its next pass: a quit request, or work charged over
// kWorkBudget, which the run loop must see first.
inline bool hostMustLookFirst() {
    return machine.quitRequested != 0 || machine.workCharged > kWorkBudget;
}

// Runs up to `passes` passes of the run loop that do not poll the host, each as runStep would,
// as long as each is one the fast path runs in place: an in-place core instruction (interp/
// core_bodies.h) in normal mode, with the pointer, sp and rp in range and a debug mode below 2.
// Stops before any other pass, which the caller runs through runStep, before the pass at a
// breakpoint, and before a pass when quitRequested is set or the work charged is over
// kWorkBudget; returns the number of passes run. Nothing beneath it calls a table handler,
// waits, allocates or calls the system, so it never has to be suspended (the browser build
// relies on that). Between the points where the host can look, the pointer, sp and dc live in
// locals.
uint32_t runPassesInPlace(uint32_t passes);

// Up to `passes` passes as runPassesInPlace runs them (after refreshInPlaceKinds), and the
// others through runStep. Stops before a pass where runPassesInPlace does and before the pass
// at a breakpoint (interp/breakpoints.h), and after a pass that leaves the debug mode at 2 or 3,
// so that the caller can show it; returns the number of passes run.
uint32_t runPasses(uint32_t passes);
