// One step of a Korvane program: fetch, literal and prefix handling, dispatch, pointer step.
//
// The step is the interpreter's inner loop, so runStep, executeInstruction and stepIp are
// defined here as inline functions: a run loop in any file compiles them into its own body.
// Only the common case sits here (normal mode, the pointer inside the grid); the modes of
// the X prefix and of strings, and a pointer outside the grid, are out-of-line calls.
// Nothing on this path allocates or calls the system.
#pragma once

#include <cstdint>

#include "interp/instruction_table.h"
#include "interp/machine.h"

// Character classes of the cycle, one flag byte per character code.
constexpr uint8_t kKeepsLiteral = 1; // digits, '.', and the literal-transparent characters
constexpr uint8_t kEscapeFlow = 2;   // executed as plain instructions in string-escape mode
struct CharacterClasses {
    uint8_t flags[256];
};
extern const CharacterClasses characterClasses;

// (v + size) mod size in unsigned 32-bit arithmetic, for a v that is not already below size.
uint32_t wrapOutside(uint32_t v, uint32_t size);

// (v + size) mod size in unsigned 32-bit arithmetic. A v below size is its own result: the
// sum cannot wrap at 2^32 because a grid side is at most 1024, so the remainder gives v back.
inline uint32_t wrapCoordinate(uint32_t v, uint32_t size) {
    if (__builtin_expect(v < size, 1)) return v;
    return wrapOutside(v, size);
}

// The cell after `cell` (x * kGridSize + y) in direction D (0 up, 1 right, 2 down, 3 left),
// past an edge onto the opposite one, in the grid in use whose last column starts at cell
// columnEnd - kGridSize and whose last row is lastRow: the pointer's step from inside the
// grid, for runStep and for the passes between polls alike.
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
    uint32_t c = machine.grid[cellUnderPointer()];
    if (machine.sp > kRingMask) machine.sp &= kRingMask;
    machine.instr = static_cast<int32_t>(c);
    if (machine.rp > kRingMask) machine.rp &= kRingMask;
    executeInstruction(c);
    stepIp();
    machine.ticks = machine.ticks + 1;
}

// Whether runPassesInPlace stops before its next pass: a quit request, or work charged over
// kWorkBudget, which the run loop must see first.
inline bool hostMustLookFirst() {
    return machine.quitRequested != 0 || machine.workCharged > kWorkBudget;
}

// Runs up to `passes` passes of the run loop that do not poll the host, each as runStep would,
// as long as each is one the loop runs in place: an in-place core instruction (interp/
// core_bodies.h) in normal mode, with the pointer, sp and rp in range and a debug mode below 2.
// Stops before any other pass, which the caller runs through runStep, and before a pass when
// quitRequested is set or the work charged is over kWorkBudget; returns the number of passes
// run. It stops before the pass at a breakpoint too. Nothing beneath it calls a table handler,
// waits, allocates or calls the system, so the pass loop never has to be suspended (the browser
// build relies on that). Between the points where the host can look, the pointer, sp and dc live in
// locals.
uint32_t runPassesInPlace(uint32_t passes);

// Works out again which characters runPassesInPlace runs itself, if the plain table has changed
// since it last looked: a character runs in place only while the table holds the core's own
// handler for it. The caller of runPassesInPlace calls it whenever the table may have changed
// (the runner: at the start of each run and after each host poll); until the first call every
// pass goes to runStep.
void refreshInPlaceKinds();

// Up to `passes` passes as runPassesInPlace runs them (after refreshInPlaceKinds), and the
// others through runStep. Stops before a pass where runPassesInPlace does and before the pass
// at a breakpoint (interp/breakpoints.h), and after a pass that leaves the debug mode at 2 or 3,
// so that the caller can show it; returns the number of passes run.
uint32_t runPasses(uint32_t passes);

// Places the pointer so that the run loop's next step lands on (x, y).
void setPosition(uint32_t x, uint32_t y);

// Installs the plain and extended rows of every core unit (cycle, stack, flow, registers).
void installCoreInstructions();
