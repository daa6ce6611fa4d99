// The out-of-line parts of the step: the character classes, the X-prefix and string modes,
// the pointer's wrap past an edge, setPosition, and the installation of the core units.
//
// These run rarely next to the normal-mode path inlined from cycle.h, so they live here
// and keep the run loop's body small.
#include "interp/cycle.h"

#include "interp/core_units.h"

namespace {

constexpr uint8_t kQuote = 34;

// The column and row steps of directions 0 up, 1 right, 2 down, 3 left, as 32-bit wraps.
constexpr uint32_t kStepColumn[4] = {0, 1, 0, 0xFFFFFFFFu};
constexpr uint32_t kStepRow[4] = {0xFFFFFFFFu, 0, 1, 0};

constexpr CharacterClasses makeCharacterClasses() {
    CharacterClasses t{};
    for (const char* p = "0123456789. /\\<>^v;@"; *p; p++)
        t.flags[static_cast<uint8_t>(*p)] |= kKeepsLiteral;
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

uint32_t wrapOutside(uint32_t v, uint32_t size) {
    // A grid in use always has at least one cell; an empty one would make the remainder a
    // division by zero, so it keeps the pointer on the first cell instead.
    if (size == 0) return 0;
    return (v + size) % size;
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
    installUnit(cycleUnit);
    installUnit(stackUnit);
    installUnit(flowUnit);
    installUnit(registerUnit);
}
