// Characters and numbers on the canvas: one character at the text cursor, a stack string at
// the cursor, and a whole or six-decimal number at the position registers.
//
// The character instructions move the cursor in registers 0 and 1; the number instructions
// leave the registers alone and push how many characters they drew instead. Every character
// charges the work meter for its 8 x 8 cell.
#include "graphics/canvas_text.h"
#include "graphics/graphics_units.h"
#include "graphics/host.h"
#include "interp/machine.h"
#include "interp/runner.h"

namespace {

constexpr uint64_t kCharacterWork = 64;
// A whole ring of characters takes up to a quarter of a second in the blending modes, too
// long to keep a close waiting, so the stack string looks at the host every budget's worth.
constexpr uint32_t kCharactersPerHostCheck = kWorkBudget / kCharacterWork;

void drawCharacter() {
    drawCursorCharacter(pop());
    chargeWork(kCharacterWork);
}

// Draws the stack string on top; the value that ends it stays. The ring bounds the run, so a
// stack full of characters stops after one pass round it. After a close the rest is left
// undrawn: the run loop ends before anything could look at it.
void drawStackString() {
    uint32_t n = 0;
    for (; n < kRingSize; n++) {
        const double v = stackAt(0);
        if (!(v > 0.0 && v < 256.0)) break;
        pop();
        drawCursorCharacter(v);
        if ((n + 1) % kCharactersPerHostCheck == 0 && hostCheckInsideInstruction != nullptr) {
            hostCheckInsideInstruction();
            if (machine.quitRequested != 0) break;
        }
    }
    chargeWork(n * kCharacterWork);
}

void drawWhole() {
    const double v = pop();
    const uint32_t count = drawWholeNumber(v);
    chargeWork(count * kCharacterWork);
    push(count);
}

void drawReal() {
    const double v = pop();
    const uint32_t count = drawRealNumber(v);
    chargeWork(count * kCharacterWork);
    push(count);
}

const InstructionRow kPlainRows[] = {
    {'r', drawCharacter, "draw character", "( c -- )",
     "character: draws c (its low byte) at the text cursor (reg 0, reg 1) and advances it"},
    {'i', drawWhole, "draw whole number", "( v -- n )",
     "integer text: draws v as a whole number at (reg 0, reg 1); n characters drawn"},
    {'f', drawReal, "draw real number", "( v -- n )",
     "number text: draws v with six decimals at (reg 0, reg 1); n characters drawn"},
};

const InstructionRow kExtendedRows[] = {
    {'r', drawStackString, "draw string", "( 0 cn .. c1 -- 0 )",
     "text: draws the stack string on top at the text cursor; its terminator stays"},
};

} // namespace

const InstructionUnit textUnit = makeUnit("Canvas text", kPlainRows, kExtendedRows);
