// The plain and extended dispatch tables, and the record of which rows fill them.
//
// The tables start out, and are cleared back to, a handler that does nothing, so dispatch
// never tests for an empty entry: a character that no installed unit claims simply runs
// noOperation. Beside each table a parallel array keeps the row that filled each entry, for
// the tracer and the manual. Installing happens at start-up only, so the unit list may grow.
#include "interp/instruction_table.h"

#include <cstring>
#include <vector>

namespace {

void noOperation() {}

// Constant initialisation: the tables are valid before any dynamic initialiser runs.
#define KV_NOOP2 noOperation, noOperation
#define KV_NOOP8 KV_NOOP2, KV_NOOP2, KV_NOOP2, KV_NOOP2
#define KV_NOOP22 KV_NOOP8, KV_NOOP8, KV_NOOP2, KV_NOOP2, KV_NOOP2

struct TableRecord {
    const InstructionRow* plainRows[kPlainCount];
    const InstructionRow* extendedRows[kExtendedCount];
};

TableRecord tables;

// Built on first use, so a unit installed from any initialiser finds the list ready.
std::vector<InstructionUnit>& unitList() {
    static std::vector<InstructionUnit> units;
    return units;
}

void fillRows(const InstructionRow* rows, size_t count, uint32_t first, uint32_t size,
              InstructionHandler* handlers, const InstructionRow** rowOf) {
    for (size_t i = 0; i < count; i++) {
        uint32_t slot = uint32_t{rows[i].character} - first; // wraps high below first
        if (slot >= size) continue;
        handlers[slot] = rows[i].handler ? rows[i].handler : noOperation;
        rowOf[slot] = &rows[i];
    }
}

const InstructionRow* rowFor(uint8_t c, uint32_t first, uint32_t size,
                             const InstructionRow* const* rowOf) {
    uint32_t slot = uint32_t{c} - first;
    return slot < size ? rowOf[slot] : nullptr;
}

} // namespace

InstructionHandler plainTable[kPlainCount] = {
    KV_NOOP22, KV_NOOP22, KV_NOOP22, KV_NOOP22, KV_NOOP2, KV_NOOP2, // 4 * 22 + 6 = 94
};
InstructionHandler extendedTable[kExtendedCount] = {
    KV_NOOP22, KV_NOOP22, KV_NOOP22, KV_NOOP22, // 88
};

#undef KV_NOOP22
#undef KV_NOOP8
#undef KV_NOOP2

uint32_t instructionTableVersion = 0;

static_assert(sizeof plainTable / sizeof plainTable[0] == kPlainCount, "plain table size");
static_assert(sizeof extendedTable / sizeof extendedTable[0] == kExtendedCount,
              "extended table size");

void installUnit(const InstructionUnit& unit) {
    instructionTableVersion++;
    fillRows(unit.plain, unit.plainCount, kPlainFirst, kPlainCount, plainTable, tables.plainRows);
    fillRows(unit.extended, unit.extendedCount, kExtendedFirst, kExtendedCount, extendedTable,
             tables.extendedRows);
    // Installing a unit again (a second set-up) rewrites its rows but lists it only once.
    for (InstructionUnit& listed : unitList()) {
        if (std::strcmp(listed.name, unit.name) == 0) {
            listed = unit;
            return;
        }
    }
    unitList().push_back(unit);
}

void setPlainHandler(uint8_t c, InstructionHandler handler) {
    const uint32_t slot = uint32_t{c} - kPlainFirst;
    if (slot >= kPlainCount) return;
    plainTable[slot] = handler ? handler : noOperation;
    instructionTableVersion++;
}

void setExtendedHandler(uint8_t c, InstructionHandler handler) {
    const uint32_t slot = uint32_t{c} - kExtendedFirst;
    if (slot >= kExtendedCount) return;
    extendedTable[slot] = handler ? handler : noOperation;
    instructionTableVersion++;
}

void clearInstructionTables() {
    instructionTableVersion++;
    for (InstructionHandler& h : plainTable) h = noOperation;
    for (InstructionHandler& h : extendedTable) h = noOperation;
    for (const InstructionRow*& r : tables.plainRows) r = nullptr;
    for (const InstructionRow*& r : tables.extendedRows) r = nullptr;
    unitList().clear();
}

const InstructionRow* findPlainRow(uint8_t c) {
    return rowFor(c, kPlainFirst, kPlainCount, tables.plainRows);
}

const InstructionRow* findExtendedRow(uint8_t c) {
    return rowFor(c, kExtendedFirst, kExtendedCount, tables.extendedRows);
}

size_t installedUnitCount() {
    return unitList().size();
}

const InstructionUnit& installedUnit(size_t i) {
    return unitList()[i];
}
