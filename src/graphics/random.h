// The random numbers of K and k: a generator of the interpreter's own, so every run on every
// platform repeats the same sequence. It is never seeded; its state starts at kRandomStart
// when the program starts and is not reset with the machine.
#pragma once

#include <cstdint>

constexpr uint64_t kRandomStart = 0x4B6F7276616E6521u;

struct RandomState {
    uint64_t state;
};

// Static storage; tests may save and restore it to replay a sequence.
extern RandomState randomState;

// The next number of the sequence, 0 to 32767.
uint32_t nextRandom();
