// The native tier: runs that the blocks run (interp/blocks.h), compiled to x86-64 code once a
// block covers them and chained along their links, so that a loop runs from one run's code to
// the next with one budget check each and no dispatch. It stands in front of runBlocks with the
// same contract, and hands over to it wherever it has no code. Built with -DKORVANE_NATIVE=ON
// on x86-64; the environment variable KORVANE_NATIVE=0 (or off) turns it off at run time, so
// that one binary can be compared both ways.
#pragma once

#include <cstdint>

#include "interp/blocks.h"

// runBlocks' contract (interp/blocks.h), through compiled code where there is some.
BlockStop runTracesOrBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow);

// Whether the tier runs: built in, not turned off, and its code memory mapped.
bool nativeTierOn();

// Turns the tier on or off for this process, over the environment (for the tests).
void setNativeTier(bool on);

// The tier's use, for tests and the benchmark.
struct NativeCounts {
    uint32_t traces;   // compiled now
    uint32_t compiles; // since the program started
    uint32_t drops;
};
NativeCounts nativeCounts();
