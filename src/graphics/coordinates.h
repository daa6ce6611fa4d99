// The conversions by which the graphics instructions turn register values into canvas
// positions, shared by the drawing instructions and the canvas text.
//
// A coordinate is toUint32 of the value reduced modulo the canvas side with an unsigned
// remainder, so -1 becomes 4294967295 mod W: the last column only when W is a power of two.
// The sides are read as at least 1, so no remainder can divide by zero even before a window
// exists.
#pragma once

#include <cstdint>

#include "interp/machine.h"
#include "media/screen.h"

inline uint32_t canvasWidth() {
    return screenWidth > 0 ? static_cast<uint32_t>(screenWidth) : 1u;
}

inline uint32_t canvasHeight() {
    return screenHeight > 0 ? static_cast<uint32_t>(screenHeight) : 1u;
}

// Below W and H, which are at most 1600 and 1200, so the results fit any signed type.
inline int32_t columnOf(double v) {
    return static_cast<int32_t>(toUint32(v) % canvasWidth());
}

inline int32_t rowOf(double v) {
    return static_cast<int32_t>(toUint32(v) % canvasHeight());
}
