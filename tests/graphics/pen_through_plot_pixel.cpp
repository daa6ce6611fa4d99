// The Pen's plotting functions for the recording build of the primitives: each plot of a Pen,
// and each pixel of a run, becomes one call of the recording plotPixel, in order. This is what
// a Pen means; canvas.cpp does the same faster, and pen_test checks that it does exactly this.
#include "graphics/canvas.h"

Pen takePen() {
    return Pen{};
}

void plotWithPen(const Pen&, int32_t x, int32_t y) {
    plotPixel(x, y);
}

void plotColumnWithPen(const Pen&, int32_t x, int32_t y, int32_t count) {
    for (int32_t i = 0; i < count; ++i) plotPixel(x, y + i);
}

void plotRowWithPen(const Pen&, int32_t x, int32_t y, int32_t count) {
    for (int32_t i = 0; i < count; ++i) plotPixel(x + i, y);
}

// Clearing notes that the whole canvas changed; the recording build shows no window.
void noteWholeCanvasChanged() {}
