// Every write to a grid cell after a program is laid out goes through writeGridCell, so that a
// decoded block (interp/blocks.h) never runs a cell that has changed under it.
//
// blockCover holds a byte per cell: whether some block covers the cell (its character was read
// to decode the block), and whether the cell was written while covered. A write to a covered
// cell drops every block, and such a cell is never put into a block again, so that a program
// which keeps rewriting its own path runs those cells one at a time instead of decoding its
// blocks over and over. Code that rewrites the grid in bulk calls dropAllBlocks instead.
#pragma once

#include <cstdint>

#include "interp/machine.h"

constexpr uint8_t kCellCovered = 1;
constexpr uint8_t kCellRewritten = 2;

extern uint8_t blockCover[kGridSize * kGridSize];

// Counts the drops, so that a running block can tell that the write it made dropped it.
extern uint32_t blockDrops;

// Forgets every decoded block; cells written while covered stay out of blocks.
void dropAllBlocks();

// Forgets every block and what was written: for a new program or a reset machine.
void forgetBlocks();

// Out of line: a write that hit a covered cell.
void dropBlocksForWrite(uint32_t cell);

// cell is gridIndex(x, y) of a cell inside the grid's storage.
inline void writeGridCell(uint32_t cell, uint8_t byte) {
    machine.grid[cell] = byte;
    if (__builtin_expect(blockCover[cell] & kCellCovered, 0)) dropBlocksForWrite(cell);
}
