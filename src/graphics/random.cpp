// A 64-bit linear congruential generator (Knuth's MMIX multiplier and increment) whose
// results are the top 15 bits of the state. The top bits of such a generator are its best:
// every low bit of the result still has a period of 2^50 or more, which matters because K
// keeps the low 14 bits of a result and k only the lowest. Unsigned 64-bit arithmetic wraps
// by definition, so the step is the same on every platform.
#include "graphics/random.h"

RandomState randomState = {kRandomStart};

uint32_t nextRandom() {
    randomState.state = randomState.state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>(randomState.state >> 49);
}
