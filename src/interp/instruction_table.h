// The dispatch tables and the rows they are built from.
//
// Each instruction unit (stack, flow, registers and grid, graphics) keeps one array of rows:
// character, handler, name, stack effect and a one-line meaning. The plain table (94 entries, '!'
// to '~') and the extended table (88 entries, space to 'w', reached after an X prefix) are
// filled from those rows, so the tracer and the manual read the same names that dispatch
// uses. A unit that is not installed leaves its characters doing nothing.
#pragma once

#include <cstddef>
#include <cstdint>

using InstructionHandler = void (*)();

struct InstructionRow {
    uint8_t character;
    InstructionHandler handler;
    const char* name;        // a few words the tracer shows, e.g. "add"
    const char* stackEffect; // "( before -- after )", top rightmost
    const char* meaning;
    // The handler reads and writes only the stack (through push, pop and stackAt), the
    // registers and its own unit's state: never the pointer, the mode, the literal, the grid,
    // the clock, the host or the work budget. Blocks then call it in place (interp/blocks.h)
    // instead of stopping before it.
    bool runsInBlocks = false;
};

constexpr bool kRunsInBlocks = true;

struct InstructionUnit {
    const char* name; // the group's title in the manual, e.g. "Stack manipulation"
    const InstructionRow* plain;
    size_t plainCount;
    const InstructionRow* extended;
    size_t extendedCount;
};

// A unit from its row arrays, their sizes counted by the compiler.
template <size_t P, size_t E>
constexpr InstructionUnit makeUnit(const char* name, const InstructionRow (&plain)[P],
                                   const InstructionRow (&extended)[E]) {
    return {name, plain, P, extended, E};
}

template <size_t P>
constexpr InstructionUnit makeUnit(const char* name, const InstructionRow (&plain)[P]) {
    return {name, plain, P, nullptr, 0};
}

constexpr uint32_t kPlainFirst = '!';
constexpr uint32_t kPlainCount = 94; // '!' to '~'
constexpr uint32_t kExtendedFirst = ' ';
constexpr uint32_t kExtendedCount = 88; // space to 'w'

// Written only by installUnit, clearInstructionTables and setPlainHandler, which move
// instructionTableVersion: the fast paths look at the version, not at the table.
extern InstructionHandler plainTable[kPlainCount];
extern InstructionHandler extendedTable[kExtendedCount];
extern uint32_t instructionTableVersion;

// Puts one handler into a table, as a host or a test replaces an instruction.
void setPlainHandler(uint8_t c, InstructionHandler handler);
void setExtendedHandler(uint8_t c, InstructionHandler handler);

// Writes the unit's rows into the tables and remembers the unit for lookups.
void installUnit(const InstructionUnit& unit);

// Installs the units of a group (the core's, the graphics') in their order: where two give
// a character a row, the later one wins.
template <size_t N> void installUnits(const InstructionUnit* const (&units)[N]) {
    for (const InstructionUnit* unit : units) installUnit(*unit);
}

// Clears both tables back to no-ops and forgets every installed unit.
void clearInstructionTables();

// The row installed for a character, or nullptr when no installed unit gives it a row (the
// no-op characters of the cycle have rows of their own, so the manual can list them).
const InstructionRow* findPlainRow(uint8_t c);
const InstructionRow* findExtendedRow(uint8_t c);

// The installed units in installation order, for the manual generator.
size_t installedUnitCount();
const InstructionUnit& installedUnit(size_t i);
