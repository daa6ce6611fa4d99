// The byte kinds of the passes between polls, worked out from the plain table (pass_kinds.h).
#include "interp/pass_kinds.h"

#include "interp/core_units.h"
#include "interp/cycle.h"

#include <cstring>

uint32_t kindsChanges = 0;

namespace {

struct FastRow {
    const char* characters;
    Fast fast;
};

constexpr FastRow kFastRows[] = {
#define KV_ROW(kind, characters, keeps) {characters, Fast::kind},
    KV_IN_PLACE_INSTRUCTIONS(KV_ROW)
#undef KV_ROW
};

// The plain table the byte kinds were worked out from, and the kinds.
struct FastTable {
    InstructionHandler seen[kPlainCount];
    Fast kind[256];
};
FastTable fastTable;

// The handler the core units install for c, the last unit winning as in installation.
InstructionHandler coreHandler(uint8_t c) {
    InstructionHandler found = nullptr;
    for (const InstructionUnit* unit : coreUnits)
        for (size_t i = 0; i < unit->plainCount; i++)
            if (unit->plain[i].character == c) found = unit->plain[i].handler;
    return found;
}

Fast fastFor(uint8_t c) {
    for (const FastRow& row : kFastRows)
        for (const char* p = row.characters; *p; p++)
            if (static_cast<uint8_t>(*p) == c) return row.fast;
    return Fast::handler;
}

} // namespace

const Fast* const passKinds = fastTable.kind;

// Worked out again only when the plain table has changed. A byte outside the table does
// nothing, and keeps a literal going or ends it by its class.
void refreshInPlaceKinds() {
    if (std::memcmp(fastTable.seen, plainTable, sizeof plainTable) == 0) return;
    std::memcpy(fastTable.seen, plainTable, sizeof plainTable);
    kindsChanges++;
    for (uint32_t c = 0; c < 256; c++) {
        const uint32_t slot = c - kPlainFirst;
        Fast f = characterClasses.flags[c] & kKeepsLiteral ? Fast::keepLiteral : Fast::endLiteral;
        if (slot < kPlainCount) {
            f = fastFor(static_cast<uint8_t>(c));
            const InstructionHandler core = coreHandler(static_cast<uint8_t>(c));
            if (core == nullptr || plainTable[slot] != core) f = Fast::handler;
        }
        fastTable.kind[c] = f;
    }
}
