// The Korvane machine: one process-wide record holding the value ring, the register bank,
// the instruction grid, the pointer and the mode flags, plus the ring primitives and the
// value conversions that every instruction shares.
//
// Everything lives in static storage and is sized by powers of two, so every ring wrap is a
// single AND. Conversions from double to integer go only through the checked helpers below:
// a plain cast of an out-of-range double is undefined behaviour in C++.
#pragma once

#include <cmath>
#include <cstdint>

constexpr uint32_t kRingSize = 1u << 20; // stack slots and registers
constexpr uint32_t kRingMask = kRingSize - 1;
constexpr uint32_t kGridSize = 1024; // the grid is kGridSize x kGridSize bytes
constexpr uint32_t kReturnStackSize = 1024;
constexpr int32_t kRegGroupMax = 16;

struct ReturnEntry {
    int32_t direction;
    int32_t row;
    int32_t column;
};

// Laid out for the step's speed: the three big arrays come first, each a whole number of
// pages, and the scalars that every step reads and writes sit together after them, moved to
// page offset kHotOffset. A load whose address matches a pending store in its low 12 bits waits
// for it, so the scalars must not share page offsets with the slots programs use most: the
// lowest stack slots and registers, and the first rows of each column of the grid. One record
// also keeps one base address for the fast paths, rather than one per array.
constexpr uint32_t kHotOffset = 0x300;

struct alignas(4096) MachineState {
    double stack[kRingSize];
    double registers[kRingSize];
    // Column-major: cell (x, y) is gridIndex(x, y). Only src/interp names it (the layer check
    // says so); the rest reads gridView and writes through interp/grid_write.h.
    uint8_t gridCells[kGridSize * kGridSize];
    uint8_t hotPadding[kHotOffset];
    uint32_t sp;
    uint32_t rp;
    uint32_t iw;
    uint32_t ih;
    uint32_t ix;
    uint32_t iy;
    uint32_t id; // 0 up, 1 right, 2 down, 3 left
    int32_t instr;
    int32_t im; // 0 normal, 1 extended prefix pending, 2 string mode, 3 string escape
    int32_t escapeCount;
    double dc; // 1.0 no literal, 0.0 integer part, 0.1, 0.01, ... fraction weight
    uint32_t ticks;
    int32_t debugMode;
    uint8_t quitRequested;
    uint32_t workCharged; // see chargeWork
    ReturnEntry returnStack[kReturnStackSize];
    int32_t rsp;
    int32_t regGroup[kRegGroupMax];
    int32_t regGroupCount;
    double frameDelay;
    double frameTime;
};

extern MachineState machine;

// Moved whenever the whole grid changes (a reset, a new program): every decoded block goes.
// Kept outside the record, so that copying the record never winds it back.
extern uint32_t gridGeneration;

// Sets every item that has a start value; leaves iw, ih, instr, escapeCount, quitRequested,
// workCharged and frameTime alone. Clearing the grid moves gridGeneration.
void resetMachine();

// The work meter. Instructions whose cost grows with their operands (shapes, texts, redraws,
// window changes) charge about one unit per pixel or value they handle, so that the run loop
// can look at the host before 4097 of them have run, once the charge since its last look
// passes kWorkBudget: about 50 ms of the slowest drawing. The charge saturates, never wraps.
constexpr uint32_t kWorkBudget = 1u << 22;

inline void chargeWork(uint64_t units) {
    const uint64_t total = machine.workCharged + units;
    machine.workCharged = total < UINT32_MAX ? static_cast<uint32_t>(total) : UINT32_MAX;
}

inline uint32_t gridIndex(uint32_t x, uint32_t y) {
    return x * kGridSize + y;
}

inline void push(double v) {
    machine.sp = (machine.sp + 1) & kRingMask;
    machine.stack[machine.sp] = v;
}

inline double pop() {
    double v = machine.stack[machine.sp & kRingMask];
    machine.sp = (machine.sp - 1) & kRingMask;
    return v;
}

// The slot n places below the top.
inline double& stackAt(uint32_t n) {
    return machine.stack[(machine.sp - n) & kRingMask];
}

// The conversions test |v| once, one compare rather than two, since at each lower bound the
// values between it and the next integer truncate to the very value an out-of-range double
// gives (-2147483648.5 to INT32_MIN, -2^63 to 0 in the low 32 bits). A NaN fails the test.

// Truncation toward zero; NaN, infinities and out-of-range values give INT32_MIN.
inline int32_t toInt32(double v) {
    if (!(std::fabs(v) < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Truncation toward zero to 16 bits; the truncated value is what is range-checked, so
// 32767.5 gives 32767 and -32768.7 gives -32768. Everything else gives -32768.
inline int32_t toInt16(double v) {
    if (!(std::fabs(v) < 32768.0)) return -32768;
    return static_cast<int32_t>(v);
}

// The low byte of toInt16, the form every colour and character byte takes.
inline uint32_t toByte(double v) {
    return static_cast<uint32_t>(toInt16(v)) & 0xFFu;
}

// Truncation to a signed 64-bit integer, of which the low 32 bits are kept as unsigned.
// NaN, infinities and values outside the 64-bit range give 0.
inline uint32_t toUint32(double v) {
    if (!(std::fabs(v) < 9223372036854775808.0)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

// |v| as an unsigned number: exact for INT32_MIN too, whose magnitude has no int32_t.
inline uint32_t unsignedMagnitude(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
}

inline uint32_t packColour(uint32_t r, uint32_t g, uint32_t b) {
    return (r & 0xFFu) << 16 | (g & 0xFFu) << 8 | (b & 0xFFu);
}

struct ColourBytes {
    uint32_t red;
    uint32_t green;
    uint32_t blue;
};

inline ColourBytes unpackColour(uint32_t w) {
    return {(w >> 16) & 0xFFu, (w >> 8) & 0xFFu, w & 0xFFu};
}
