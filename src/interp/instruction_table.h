// The dispatch tables and the rows they are built from.
//
// Each instruction unit (stack, flow, registers and grid, graphics) keeps one array of rows:
// character, handler, stack effect and a one-line meaning. The plain table (94 entries, '!'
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
    const char* stackEffect; // "( before -- after )", top rightmost
    const char* meaning;
};

struct InstructionUnit {
    const char* name; // the group's title in the manual, e.g. "Stack manipulation"
    const InstructionRow* plain;
    size_t plainCount;
    const InstructionRow* extended;
    size_t extendedCount;
};

constexpr uint32_t kPlainFirst = '!';
constexpr uint32_t kPlainCount = 94; // '!' to '~'
constexpr uint32_t kExtendedFirst = ' ';
constexpr uint32_t kExtendedCount = 88; // space to 'w'

extern InstructionHandler plainTable[kPlainCount];
extern InstructionHandler extendedTable[kExtendedCount];

// Writes the unit's rows into the tables and remembers the unit for lookups.
void installUnit(const InstructionUnit& unit);

// Clears both tables back to no-ops and forgets every installed unit.
void clearInstructionTables();

// The row installed for a character, or nullptr when the character does nothing.
const InstructionRow* findPlainRow(uint8_t c);
const InstructionRow* findExtendedRow(uint8_t c);

// The installed units in installation order, for the manual generator.
size_t installedUnitCount();
const InstructionUnit& installedUnit(size_t i);
