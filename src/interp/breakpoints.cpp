// The breakpoint marks (breakpoints.h). A change drops the decoded blocks only when one runs
// through the cell: the others never looked at it.
#include "interp/breakpoints.h"

#include "interp/grid_write.h"

#include <cstring>

BreakpointState breakpoints;

void setBreakpoint(uint32_t cell, bool on) {
    cell &= kGridSize * kGridSize - 1;
    const uint8_t mark = on ? 1 : 0;
    if (breakpoints.marked[cell] == mark) return;
    breakpoints.marked[cell] = mark;
    breakpoints.count += on ? 1u : 0u - 1u;
    if (blockCover[cell] & kCellCovered) coveredCellChanges++;
}

void clearBreakpoints() {
    if (breakpoints.count == 0) return;
    std::memset(breakpoints.marked, 0, sizeof breakpoints.marked);
    breakpoints.count = 0;
    coveredCellChanges++;
}
