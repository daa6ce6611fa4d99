// Breakpoints: a mark per grid cell that the run loop stops before.
//
// The fast paths never run the pass at a marked cell: a block ends before one and none starts
// at one, and the per-instruction loop checks the mark while any is set. The runner asks its
// host's atBreakpoint hook before that pass (interp/runner.h), so a breakpoint costs nothing
// on the cells the program runs through between two marks. Marks belong to cells, not to what
// they hold: they stay through writes to the grid and through loading a program.
#pragma once

#include <cstdint>

#include "interp/machine.h"

struct BreakpointState {
    uint8_t marked[kGridSize * kGridSize]; // by gridIndex, 0 or 1
    uint32_t count;
};
extern BreakpointState breakpoints;

// Whether the pass at `cell` (gridIndex of a cell inside the grid's storage) must stop first.
inline bool breakpointAt(uint32_t cell) {
    return breakpoints.count != 0 && breakpoints.marked[cell] != 0;
}

// Sets or clears the mark of a cell; drops the blocks that run through it.
void setBreakpoint(uint32_t cell, bool on);

void clearBreakpoints();
