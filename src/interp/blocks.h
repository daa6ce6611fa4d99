// Blocks: straight runs of in-place instructions decoded once into operations (superinstructions
// of the program), keyed by their first cell and direction and linked to the blocks after them,
// so that a loop runs from block to block without a look-up. The pools grow as blocks are
// decoded, and once full evict their oldest blocks and keep the rest; a write to a covered
// cell (interp/grid_write.h) or a breakpoint set on one drops every block.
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

// A block follows the pointer's path through the instructions whose effect on it is fixed: the
// no-ops, literals, turns, mirrors and skips, and the bodies of interp/core_bodies.h. It runs on
// through each '?' as a trace, along the path where it does not skip (a skip leaves the block
// there, after the '?'), and ends before a cell the fast path cannot run or a breakpoint, or at
// kBlockCap instructions, where a '?' ends it with its two successors known. Decoding keeps
// only what has an effect at run time: no-ops, turns and skips cost nothing, a literal that
// starts inside the block is one push of its constant, folded into the body after it where
// there is one, and the block's instruction count is taken at once, one look at the passes
// left for all the rounds of a loop the trace holds.
//
// Runs blocks back to back from r's cell and direction while the next block fits the passes
// left, in the grid in use whose last column starts at columnEnd - kGridSize and whose last
// row is lastRow. Needs the machine in the state the passes run in place (normal mode, sp and
// rp in range, the pointer inside the grid). Leaves r, machine.rp, the rings and the grid
// exactly as running the same passes one at a time would: rp is left past the bank only by a last
// pass that moved it there.
BlockStop runBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow);

// Whether runBlocks should start at (cell, id): a block of that direction starts there (or the
// cell is marked as starting none), or no block covers the cell. False inside a decoded block's
// path, where the pointer stands after a poll that fell within the block: the passes up to the
// next block of the chain run one at a time rather than decoding a chain shifted from it, which
// would stay shifted and fill the pools again and again. Drops stale blocks first, as runBlocks.
bool blockStartsAt(uint32_t cell, uint32_t id);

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
    uint32_t decodes;   // cells looked at to decode, blocks or not, since the program started
    uint32_t evictions; // regions of blocks evicted to make room, since the program started
};
BlockCounts blockCounts();

// Limits the pools to `regions` regions (at least 2) of `opsPerRegion` operations each (at
// least the largest block's), so that tests can fill them with small programs; 0 leaves that
// limit at its full size. Drops every block.
void limitBlockPools(uint32_t regions, uint32_t opsPerRegion);
