// The one way to change the grid's cells from outside the core: writeGridCell for a cell,
// loadGridCells or forgetBlocks for a whole grid. They keep the guard of the decoded blocks
// (interp/blocks.h) and call nothing above the grid: the blocks read its counters before they
// run. gridView is the grid for reading.
#pragma once

#include <cstdint>

#include "interp/machine.h"

// The grid as code outside the core reads it: kGridSize x kGridSize cells, column-major.
extern const uint8_t* const gridView;

constexpr uint8_t kCellCovered = 1;
constexpr uint8_t kCellRewritten = 2;

// A byte per cell: whether some block covers the cell (read it to decode), and whether the cell
// was written while covered. Such a write moves coveredCellChanges, after which every block
// goes, and the cell is never put into a block again, so that a program which keeps rewriting
// its own path runs those cells one at a time instead of decoding its blocks over and over.
extern uint8_t blockCover[kGridSize * kGridSize];

// Moved by a write to a covered cell, or any other change that blocks covering a cell must see.
extern uint32_t coveredCellChanges;

// The cells marked kCellRewritten, each once, so that a new grid clears only those.
extern uint32_t rewrittenLog[kGridSize * kGridSize];
extern uint32_t rewrittenCount;

// Clears every kCellRewritten mark. The blocks' own drop clears kCellCovered.
void forgetRewrittenCells();

// A new program: forgets what was written, and moves gridGeneration so that every
// block goes (and with them the cover of their cells).
void forgetBlocks();

// Replaces the whole grid (kGridSize x kGridSize cells, column-major) as forgetBlocks does.
void loadGridCells(const uint8_t* cells);

// The same for a grid whose columns from `columns` on are all zero: only the columns before
// are read, and the grid's other pages are handed back to the kernel's zero pages.
void loadGridColumns(const uint8_t* cells, uint32_t columns);

// cell is gridIndex(x, y) of a cell inside the grid's storage.
inline void writeGridCell(uint32_t cell, uint8_t byte) {
    machine.gridCells[cell] = byte;
    if (__builtin_expect(blockCover[cell] & kCellCovered, 0)) {
        if ((blockCover[cell] & kCellRewritten) == 0) rewrittenLog[rewrittenCount++] = cell;
        blockCover[cell] |= kCellRewritten;
        coveredCellChanges++;
    }
}
