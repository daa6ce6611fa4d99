// The stack state a decoder folds a number literal on (interp/core_bodies.h's digit and point
// bodies): only the literal being built, so that a literal whose state is known where it
// starts becomes one push of its value. The block decoder and the native tier's share it.
#pragma once

#include <cstdint>

struct LiteralStack {
    double dc;
    double top;
    bool pushed;

    double& at(uint32_t) { return top; }
    void push(double v) {
        top = v;
        pushed = true;
    }
};
