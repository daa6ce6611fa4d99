// Random numbers: a fraction of 1/16384 steps below 1, and a random bit, both from the
// interpreter's own generator.
#include "graphics/graphics_units.h"
#include "graphics/random.h"
#include "interp/machine.h"

namespace {

void randomFraction() {
    push(static_cast<double>(nextRandom() % 16384u) / 16384.0);
}

void randomBit() {
    push(static_cast<double>(nextRandom() % 2u));
}

const InstructionRow kPlainRows[] = {
    {'K', randomFraction, "random fraction", "( -- f )",
     "random fraction: pushes a multiple of 1/16384 from 0 to 16383/16384", kRunsInBlocks},
    {'k', randomBit, "random bit", "( -- b )", "random bit: pushes 0 or 1", kRunsInBlocks},
};

} // namespace

const InstructionUnit randomUnit = makeUnit("Random numbers", kPlainRows);
