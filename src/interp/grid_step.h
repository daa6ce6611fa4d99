// Where the pointer goes next: coordinates wrapped into the grid in use, the cell after a cell
// in each direction, and the shape of the grid in use that the fast paths keep. The plain step
// (interp/cycle.h), the pass loop (interp/passes.h) and the block decoder (interp/blocks.h) all
// move the pointer through these.
#pragma once

#include <cstdint>

#include "interp/machine.h"

// The column and row steps of directions 0 up, 1 right, 2 down, 3 left, as 32-bit wraps.
constexpr uint32_t kStepColumn[4] = {0, 1, 0, 0xFFFFFFFFu};
constexpr uint32_t kStepRow[4] = {0xFFFFFFFFu, 0, 1, 0};

// (v + size) mod size in unsigned 32-bit arithmetic, for a v that is not already below size.
uint32_t wrapOutside(uint32_t v, uint32_t size);

// (v + size) mod size in unsigned 32-bit arithmetic. A v below size is its own result: the
// sum cannot wrap at 2^32 because a grid side is at most 1024, so the remainder gives v back.
inline uint32_t wrapCoordinate(uint32_t v, uint32_t size) {
    if (__builtin_expect(v < size, 1)) return v;
    return wrapOutside(v, size);
}

// The grid in use as the fast paths see it: its last column starts at cell columnEnd -
// kGridSize, its last row is lastRow, and it is width x height.
struct GridShape {
    uint32_t columnEnd, lastRow, width, height;
};

inline GridShape gridShapeInUse() {
    return {machine.iw * kGridSize, machine.ih - 1, machine.iw, machine.ih};
}

// The cell after `cell` (x * kGridSize + y) in direction D, past an edge onto the opposite one,
// in the grid in use whose last column starts at columnEnd - kGridSize and whose last row is
// lastRow.
template <uint32_t D>
inline uint32_t cellAfter(uint32_t cell, uint32_t columnEnd, uint32_t lastRow) {
    static_assert(D < 4, "a direction");
    // Selects rather than branches: a loop that crosses an edge every few cells would otherwise
    // mispredict each crossing.
    if constexpr (D == 0) {
        return cell % kGridSize == 0 ? cell + lastRow : cell - 1;
    } else if constexpr (D == 1) {
        cell += kGridSize;
        return cell >= columnEnd ? cell - columnEnd : cell;
    } else if constexpr (D == 2) {
        return cell % kGridSize == lastRow ? cell - lastRow : cell + 1;
    } else {
        return cell < kGridSize ? cell + (columnEnd - kGridSize) : cell - kGridSize;
    }
}

// The same for a direction known only at run time.
inline uint32_t cellAfterIn(uint32_t cell, uint32_t d, uint32_t columnEnd, uint32_t lastRow) {
    switch (d & 3u) {
    case 0: return cellAfter<0>(cell, columnEnd, lastRow);
    case 1: return cellAfter<1>(cell, columnEnd, lastRow);
    case 2: return cellAfter<2>(cell, columnEnd, lastRow);
    default: return cellAfter<3>(cell, columnEnd, lastRow);
    }
}
