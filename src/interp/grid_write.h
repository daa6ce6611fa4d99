// Every write to a grid cell after a program is laid out goes through writeGridCell, so that a
// decoded block (interp/blocks.h) never runs a cell that has changed under it; loading a whole
// grid goes through loadGridCells or forgetBlocks. The grid keeps the guard itself and calls
// nothing above it: the blocks look at its counters before they run.
//
// blockCover holds a byte per cell: whether some block covers the cell (its character was read
// to decode the block), and whether the cell was written while covered. Such a write moves
// coveredCellChanges, after which every block goes, and the cell is never put into a block
// again, so that a program which keeps rewriting its own path runs those cells one at a time
// instead of decoding its blocks over and over.
#pragma once

#include <cstdint>

#include "interp/grid_storage.h"
#include "interp/machine.h"

// The grid as code outside the core reads it: kGridSize x kGridSize cells, column-major.
extern const uint8_t* const gridView;

constexpr uint8_t kCellCovered = 1;
constexpr uint8_t kCellRewritten = 2;

extern uint8_t blockCover[kGridSize * kGridSize];

// Moved by a write to a covered cell, or any other change that blocks covering a cell must see.
extern uint32_t coveredCellChanges;

// A new program: forgets what was written, and moves gridGeneration so that every
// block goes.
void forgetBlocks();

// Replaces the whole grid (kGridSize x kGridSize cells, column-major) as forgetBlocks does.
void loadGridCells(const uint8_t* cells);

// cell is gridIndex(x, y) of a cell inside the grid's storage.
inline void writeGridCell(uint32_t cell, uint8_t byte) {
    gridStorage[cell] = byte;
    if (__builtin_expect(blockCover[cell] & kCellCovered, 0)) {
        blockCover[cell] |= kCellRewritten;
        coveredCellChanges++;
    }
}
