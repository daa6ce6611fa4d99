// The canvas Korvane programs draw on, and plotPixel, the single drawing path into it.
// Column-major with the window height as stride: pixel (x, y) is word x * H + y, where
// W x H is the window's current size (screenWidth x screenHeight).
//
// A shape plots many pixels while nothing can change the pen registers, so the primitives
// convert them once into a Pen and plot through it; every plot with a Pen leaves exactly the
// pixel plotPixel would leave with the registers the Pen was taken from.
#pragma once

#include <cstdint>

constexpr uint32_t kCanvasWords = 1920000; // room for 1600 x 1200

extern uint32_t Canvas[kCanvasWords];

// The rectangle of columns x0 .. x1 - 1 and rows y0 .. y1 - 1 that holds every pixel drawn
// since the last takeCanvasChanges; empty (x0 >= x1) when none was. The redraw copies only it
// onto the window. Code that writes Canvas other than through the procedures here calls
// noteWholeCanvasChanged.
struct CanvasChanges {
    int32_t x0, y0, x1, y1;
};
CanvasChanges takeCanvasChanges();
void noteWholeCanvasChanged();

// Draws one pixel at column |x| mod W, row |y| mod H with the pen registers and the
// drawing mode of register 12. No caller passes INT32_MIN, but it is safe: its magnitude is
// taken as 2^31. Registers 2 to 4 and 12 are read on every call, and registers 8 to 11 and
// the old pixel only by modes other than 0.
void plotPixel(int32_t x, int32_t y);

// The pen registers converted once: the mode word (register 12), the pen colour N
// (registers 2 to 4), the second colour S (8 to 10) and the transparency T (11).
struct Pen {
    uint32_t mode;
    uint32_t colour;
    uint32_t second;
    uint32_t transparency;
    // True when the mode's result depends neither on the old pixel nor on the position
    // (mode 0, 4096, and modes whose only bits are the inversion, the pattern phase and bits
    // from 12 up), so every pixel becomes `word`: a plain store.
    bool plain;
    uint32_t word;
    // True when plots of distinct pixels leave the same canvas in any order, as they do for
    // every Pen takePen gives: a plot reads and writes its own pixel alone. A Pen that records
    // its plots leaves it false, so that it sees each shape's exact sequence.
    bool anyOrder;
};

Pen takePen();
// One plotPixel(x, y) with the Pen's registers.
void plotWithPen(const Pen& pen, int32_t x, int32_t y);
// The same as plotWithPen at (x, y), (x, y + 1), ... (x, y + count - 1), in that order; the
// caller keeps y + count - 1 within the 32-bit range. Inside the canvas a plain pen writes
// the column as one run of words.
void plotColumnWithPen(const Pen& pen, int32_t x, int32_t y, int32_t count);
// The same as plotWithPen at (x, y), (x + 1, y), ... (x + count - 1, y), in that order, with
// x + count - 1 within the 32-bit range.
void plotRowWithPen(const Pen& pen, int32_t x, int32_t y, int32_t count);
