// Lines, boxes, circles, discs and clearing, each plotted pixel by pixel through plotPixel.
#pragma once

#include <cstdint>

bool drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void fillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
bool drawCircle(int32_t xc, int32_t yc, int32_t r);
bool fillCircle(int32_t xc, int32_t yc, int32_t r);
void clearCanvas();
