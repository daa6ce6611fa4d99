// Lines, boxes, circles, discs and clearing, each plotted pixel by pixel through plotPixel.
#pragma once

#include <cstdint>

// False, drawing nothing, unless both ends lie inside the canvas: clip with clipSegment first.
bool drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Clips the corners as the ends of the diagonal, then fills x1 <= x < x2, y1 <= y < y2.
void fillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// False, drawing nothing, unless the whole outline fits in the canvas.
bool drawCircle(int32_t xc, int32_t yc, int32_t r);
// False, drawing nothing, when the disc lies wholly outside the canvas. Any radius returns
// quickly for a centre inside the canvas.
bool fillCircle(int32_t xc, int32_t yc, int32_t r);
// Zeroes the W x H canvas directly, whatever the drawing mode.
void clearCanvas();
