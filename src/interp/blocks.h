// Decoded straight runs ("blocks") of the fast path: superinstructions built from the program.
//
// A block starts at a (cell, direction) and follows the pointer's path through the instructions
// whose effect on the path is fixed: the no-ops, literals, turns, mirrors and skips, and the
// in-place bodies of interp/core_bodies.h. It ends at '?' (whose two successors it knows),
// before a cell the passes cannot run in place, or at kBlockCap instructions. Decoding keeps
// only what has an effect at run time: the no-ops, turns and skips cost nothing, a literal that
// starts inside the block is one push of the constant the digit bodies give, and the block's
// instruction count is taken at once. Blocks link to their successors as they are first
// reached, so that a loop runs from block to block without a look-up.
//
// Storage is static and allocated once; when a pool fills, every block is dropped and decoding
// starts again. A write to a covered cell drops them too (interp/grid_write.h), as does a
// breakpoint set or cleared on one (interp/breakpoints.h).
#pragma once

#include <cstdint>

// The most instructions in one block: far below a time slice of 4097 passes, so that a
// block that does not fit the passes left costs the per-instruction loop little.
constexpr uint32_t kBlockCap = 128;

// What the fast path holds, by reference: runBlocks reads it as it starts and writes
// it back as it hands the passes back, each item on its own, so that no later read of two at
// once has to wait for two separate writes.
struct BlockRun {
    uint32_t& cell; // the pointer: ix * kGridSize + iy, inside the grid in use
    uint32_t& id;
    uint32_t& sp;
    double& dc;
    uint32_t& c;    // the last character fetched
    uint32_t& left; // passes still to run
};

// Why runBlocks handed the passes back: the cell starts no block because its first instruction
// needs the table or because it was rewritten while covered, or the next block is longer than
// the passes left.
enum class BlockStop : uint8_t { tableCell, rewrittenCell, tooLong };

// Runs blocks back to back from r's cell and direction while the next block fits the passes
// left, in the grid in use whose last column starts at columnEnd - kGridSize and whose last
// row is lastRow. Needs the machine in the state the passes run in place (normal mode, sp and
// rp in range, the pointer inside the grid). Leaves r, machine.rp, the rings and the grid
// exactly as running the same passes one at a time would; rp may be left past the bank.
BlockStop runBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow);

// Drops every block when the grid in use, its cells or the byte kinds have changed since the
// blocks were decoded (runBlocks does so as it starts).
void checkBlocksFit();

// Forgets every decoded block; cells written while covered stay out of blocks. For code that
// rewrites the grid in bulk without loadGridCells (interp/grid_write.h).
void dropAllBlocks();

// Counts the drops, so that a running block can tell that a decode dropped it.
extern uint32_t blockDrops;

// The pools' use, for tests and the benchmark.
struct BlockCounts {
    uint32_t blocks;
    uint32_t ops;
    uint32_t drops;
    uint32_t decodes; // cells looked at to decode, blocks or not, since the program started
};
BlockCounts blockCounts();
