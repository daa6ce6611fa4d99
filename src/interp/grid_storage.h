// The grid's cells as the core writes them. Only src/interp includes this header (the layer
// check says so); everything else reads the grid through gridView and writes it through
// writeGridCell or loadGridCells (interp/grid_write.h), so that the decoded blocks see every
// change.
#pragma once

#include <cstdint>

#include "interp/machine.h"

// Column-major: cell (x, y) is gridIndex(x, y). Page-aligned, like the machine record, so the
// first rows of its columns keep clear of the page offset of the machine's hot scalars.
alignas(4096) extern uint8_t gridStorage[kGridSize * kGridSize];

// Moved whenever the whole grid changes (a reset, a new program): every decoded block goes.
extern uint32_t gridGeneration;
