// The out-of-line parts of the plain step: the character classes, the X-prefix and string
// modes, the pointer's step from outside the grid, setPosition and the installation of the core
// units. They run rarely next to the normal-mode path inlined from cycle.h, so they live here
// and keep the run loop's body small.
#include "interp/cycle.h"

#include "interp/core_bodies.h"
#include "interp/core_units.h"

namespace {

constexpr uint8_t kQuote = 34;

// The literal flag from the in-place list (interp/core_bodies.h), and byte 0, which has no
// place in a string; the flow flag for the characters string escapes run.
constexpr CharacterClasses makeCharacterClasses() {
    CharacterClasses t{};
#define KV_KEEPS(kind, characters, keeps, ...)                                                     \
    for (const char* p = characters; keeps && *p; p++)                                             \
        t.flags[static_cast<uint8_t>(*p)] |= kKeepsLiteral;
    KV_IN_PLACE_INSTRUCTIONS(KV_KEEPS)
#undef KV_KEEPS
    t.flags[0] |= kKeepsLiteral;
    for (const char* p = "><^v/\\; #@+-*:"; *p; p++)
        t.flags[static_cast<uint8_t>(*p)] |= kEscapeFlow;
    return t;
}

// One escape step used up: string mode resumes after the last one.
void takeEscapeStep() {
    if (machine.escapeCount == 0) {
        machine.im = 2;
    } else if (machine.escapeCount > 0) {
        machine.escapeCount = machine.escapeCount - 1;
    }
}

} // namespace

// Constant-initialised, so the step can read it before any initialiser has run.
const CharacterClasses characterClasses = makeCharacterClasses();

void stepIpOutside() {
    // Only the coordinate that moves is written, but both are wrapped: the memory editor may
    // leave the other one outside a grid it has shrunk.
    switch (machine.id & 3u) {
    case 0: machine.iy = machine.iy - 1; break;
    case 1: machine.ix = machine.ix + 1; break;
    case 2: machine.iy = machine.iy + 1; break;
    default: machine.ix = machine.ix - 1; break;
    }
    machine.ix = wrapCoordinate(machine.ix, machine.iw);
    machine.iy = wrapCoordinate(machine.iy, machine.ih);
}

void finishEscapeStep() {
    takeEscapeStep();
}

void executeInOtherMode(uint32_t c) {
    const bool flow = machine.im == 3 &&
                      (characterClasses.flags[static_cast<uint8_t>(machine.instr)] & kEscapeFlow);
    if (flow) {
        uint32_t slot = c - kPlainFirst;
        if (slot < kPlainCount) plainTable[slot]();
        if (machine.im == 3) takeEscapeStep();
    } else if (machine.im == 1) {
        // Back to normal first: the handlers that keep the prefix pending set 1 again.
        machine.im = 0;
        uint32_t slot = c - kExtendedFirst;
        if (slot < kExtendedCount) extendedTable[slot]();
    } else if (machine.im == 2) {
        if (c == kQuote) {
            machine.im = 3;
        } else {
            push(static_cast<double>(c & 0xFFu));
        }
    } else {
        takeEscapeStep();
        if (c == 'X') {
            machine.im = 0;
        } else if (c == kQuote) {
            push(34.0);
        } else if (c == '2') {
            machine.escapeCount = 1;
            machine.im = 3;
        }
    }
}

void setPosition(uint32_t x, uint32_t y) {
    // One step against the direction, so that the run loop's own step lands on (x, y).
    uint32_t d = machine.id & 3u;
    machine.ix = wrapCoordinate(x - kStepColumn[d], machine.iw);
    machine.iy = wrapCoordinate(y - kStepRow[d], machine.ih);
}

void installCoreInstructions() {
    installUnits(coreUnits);
}
