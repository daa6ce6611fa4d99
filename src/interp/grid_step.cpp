// The out-of-line part of grid_step.h: the rare wrap of a coordinate past an edge.
#include "interp/grid_step.h"

uint32_t wrapOutside(uint32_t v, uint32_t size) {
    // A grid in use always has at least one cell; an empty one would make the remainder a
    // division by zero, so it keeps the pointer on the first cell instead.
    if (size == 0) return 0;
    return (v + size) % size;
}
