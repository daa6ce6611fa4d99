// The native tier's compiler: a straight run of in-place instructions, cut exactly where a
// block is cut (interp/blocks.h), turned into x86-64 code that runs the run's bodies and ends
// by checking the next run's budget and jumping into it, once linkTrace has told it which run
// that is. Used by interp/native_traces.cpp.
#pragma once

#include <cstdint>

#include "interp/grid_step.h"

// What compiled code and its caller share: the stack index and the passes left travel in
// registers inside the code and are stored here when it returns; the pointer (cell, id), the
// last character c and dc describe where the code stands whenever it stops.
struct NativeFrame {
    uint32_t sp;
    uint32_t left;
    uint32_t cell;
    uint32_t id;
    uint32_t c;
    uint32_t exit; // a NativeExit
    double dc;
    uint32_t end;           // the ending that missed: run * 2 + which of its two
    uint32_t width, height; // the grid in use
};

// Why compiled code returned: the next run is longer than the passes left (nothing of it ran),
// the ending is not linked yet, or a grid write hit a covered cell (the pointer stands
// after the write).
enum NativeExit : uint32_t { exitTooLong, exitMiss, exitRewritten };

// The most runs compiled at once, and the code memory they share.
constexpr uint32_t kMaxTraces = 8192;
constexpr uint32_t kNativeCodeSize = 8u << 20;

// Maps the code memory and writes the entry and exit code; false when there is no code
// memory, after which nothing is compiled.
bool startNativeCode();

// Forgets every run's code, keeping the entry and exit code.
void dropNativeCode();

// Compiles the run at (cell, id) of grid g as run number `trace`, or gives false: its first
// cell is not one the blocks run, a cell of it is not covered by a decoded block (so that a
// write to it is seen: interp/grid_write.h), or the code memory is full.
bool compileTrace(uint32_t trace, uint32_t cell, uint32_t id, const GridShape& g);

// The entry of a compiled run, for enterNative.
const void* traceCode(uint32_t trace);

// Makes ending `end` (run * 2 + which) check the budget of run `trace` and jump into it. The
// code is written through the memory's other view while none of it runs.
void linkTrace(uint32_t end, uint32_t trace);

// Whether the code memory has room for one more run.
bool nativeCodeHasRoom();

// Runs compiled code from `code` until it stops; frame.exit says why.
void enterNative(NativeFrame& frame, const void* code);
