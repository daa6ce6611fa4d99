// The plain step of a Korvane program: fetch, literal and prefix handling, dispatch through the
// table, pointer step. Inline, so that a run loop in any file compiles it into its own body;
// only the common case sits here (normal mode, the pointer inside the grid), the X prefix,
// strings and a pointer outside the grid are out-of-line calls. It allocates nothing.
#pragma once

#include <cstdint>

#include "interp/grid_step.h"
#include "interp/instruction_table.h"
#include "interp/machine.h"

// Character classes of the cycle, one flag byte per character code.
constexpr uint8_t kKeepsLiteral = 1; // digits, '.', and the literal-transparent characters
constexpr uint8_t kEscapeFlow = 2;   // executed as plain instructions in string-escape mode
struct CharacterClasses {
    uint8_t flags[256];
};
extern const CharacterClasses characterClasses;

template <uint32_t D> inline void stepInside() {
    const uint32_t cell =
        cellAfter<D>(gridIndex(machine.ix, machine.iy), machine.iw * kGridSize, machine.ih - 1);
    machine.ix = cell / kGridSize;
    machine.iy = cell % kGridSize;
}

// The step of a pointer outside the grid in use, which the memory editor can leave there.
void stepIpOutside();

// Moves the pointer one cell in direction id and wraps it into the grid in use.
inline void stepIp() {
    // The grid in use is at most kGridSize square, so a pointer inside it has a cell.
    if (__builtin_expect(machine.ix >= machine.iw || machine.iy >= machine.ih ||
                             machine.iw > kGridSize || machine.ih > kGridSize,
                         0)) {
        stepIpOutside();
        return;
    }
    switch (machine.id & 3u) {
    case 0: stepInside<0>(); break;
    case 1: stepInside<1>(); break;
    case 2: stepInside<2>(); break;
    default: stepInside<3>(); break;
    }
}

// The X prefix, string mode and string escapes: every mode but the normal one.
void executeInOtherMode(uint32_t c);

// The escape step that follows a plain instruction run in string-escape mode.
void finishEscapeStep();

// Executes one character with the literal, X-prefix and string-mode rules; used by runStep
// and by the menu's Execute Command (which brings sp and rp into range first).
inline void executeInstruction(uint32_t c) {
    // Literal end looks at the fetched character, not at c: the menu's typed commands
    // leave instr as the run loop last set it.
    if (!(characterClasses.flags[static_cast<uint8_t>(machine.instr)] & kKeepsLiteral))
        machine.dc = 1.0;
    if (machine.im != 0) {
        executeInOtherMode(c);
        return;
    }
    uint32_t slot = c - kPlainFirst; // bytes below '!' wrap to large values
    if (slot < kPlainCount) plainTable[slot]();
    if (machine.im == 3) finishEscapeStep();
}

// The cell the next pass fetches. The mask keeps it inside the grid's storage whatever the
// pointer holds.
inline uint32_t cellUnderPointer() {
    return gridIndex(machine.ix, machine.iy) & (kGridSize * kGridSize - 1);
}

// Fetches the cell under the pointer, brings sp and rp into range, records instr, executes
// the character, steps the pointer with wrap-around and counts the instruction.
inline void runStep() {
    uint32_t c = machine.gridCells[cellUnderPointer()];
    if (machine.sp > kRingMask) machine.sp &= kRingMask;
    machine.instr = static_cast<int32_t>(c);
    if (machine.rp > kRingMask) machine.rp &= kRingMask;
    executeInstruction(c);
    stepIp();
    machine.ticks = machine.ticks + 1;
}

// Places the pointer so that the run loop's next step lands on (x, y).
void setPosition(uint32_t x, uint32_t y);

// Installs the plain and extended rows of every core unit (cycle, stack, flow, registers).
void installCoreInstructions();
