// The byte kinds of the fast paths, worked out from the plain table (pass_kinds.h) whenever
// the table's version has moved since they were last worked out.
#include "interp/pass_kinds.h"

#include "interp/core_units.h"
#include "interp/cycle.h"

uint32_t kindsVersion = 0;

namespace {

struct KindTable {
    uint32_t tableVersion; // of the plain table the kinds were worked out from
    bool worked;
    Fast kind[256];
    InstructionHandler call[256];
};
KindTable kindTable;

// The handler the core units install for c, the last unit winning as in installation.
InstructionHandler coreHandler(uint8_t c) {
    InstructionHandler found = nullptr;
    for (const InstructionUnit* unit : coreUnits)
        for (size_t i = 0; i < unit->plainCount; i++)
            if (unit->plain[i].character == c) found = unit->plain[i].handler;
    return found;
}

Fast fastFor(uint8_t c) {
    for (const InPlaceRow& row : kInPlaceRows)
        for (const char* p = row.characters; *p; p++)
            if (static_cast<uint8_t>(*p) == c) return row.kind;
    return Fast::handler;
}

} // namespace

const Fast* const passKinds = kindTable.kind;
const InstructionHandler* const blockCalls = kindTable.call;

// A byte outside the table does nothing, and keeps a literal going or ends it by its class.
void refreshInPlaceKinds() {
    if (kindTable.worked && kindTable.tableVersion == instructionTableVersion) return;
    kindTable.worked = true;
    kindTable.tableVersion = instructionTableVersion;
    kindsVersion++;
    for (uint32_t c = 0; c < 256; c++) {
        const uint32_t slot = c - kPlainFirst;
        Fast f = characterClasses.flags[c] & kKeepsLiteral ? Fast::keepLiteral : Fast::endLiteral;
        if (slot < kPlainCount) {
            f = fastFor(static_cast<uint8_t>(c));
            const InstructionHandler core = coreHandler(static_cast<uint8_t>(c));
            if (core == nullptr || plainTable[slot] != core) f = Fast::handler;
        }
        kindTable.kind[c] = f;
        const InstructionRow* const row = f == Fast::handler && slot < kPlainCount
                                              ? findPlainRow(static_cast<uint8_t>(c))
                                              : nullptr;
        const bool callable =
            row != nullptr && row->runsInBlocks && row->handler == plainTable[slot];
        kindTable.call[c] = callable ? plainTable[slot] : nullptr;
    }
}
