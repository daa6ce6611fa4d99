// The canvas Korvane programs draw on, and plotPixel, the single drawing path into it.
// Column-major with the window height as stride: pixel (x, y) is word x * H + y, where
// W x H is the window's current size (screenWidth x screenHeight).
#pragma once

#include <cstdint>

constexpr uint32_t kCanvasWords = 1920000; // room for 1600 x 1200

extern uint32_t Canvas[kCanvasWords];

// Draws one pixel at column |x| mod W, row |y| mod H with the pen registers and the
// drawing mode of register 12. No caller passes INT32_MIN, but it is safe: its magnitude is
// taken as 2^31. Registers 2 to 4 and 12 are read on every call, and registers 8 to 11 and
// the old pixel only by modes other than 0.
void plotPixel(int32_t x, int32_t y);
