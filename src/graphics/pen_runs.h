// Shading a whole run of canvas pixels with a Pen in a mode that reads the old pixel or the
// position: the stretch of a box column or a disc row that lies inside the canvas.
#pragma once

#include "graphics/canvas.h"

#include <cstddef>
#include <cstdint>

// Gives `count` canvas words, first, first + stride, ..., exactly what plotPixel would make of
// each with the Pen's registers. They hold the pixels (col, row), (col, row + 1), ... when
// `down`, and (col, row), (col + 1, row), ... otherwise, on a w x h canvas; the caller keeps
// the run inside the canvas, so it meets no pixel twice and the order of the plots has no
// effect.
void shadeRun(const Pen& pen, uint32_t* first, size_t stride, bool down, uint32_t col, uint32_t row,
              uint32_t count, uint32_t w, uint32_t h);
