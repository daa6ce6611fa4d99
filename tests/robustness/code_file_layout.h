// The layout a code file must get, worked out here independently of the loader, so that the
// hostile-file tests and the loader's fuzz target can compare every cell of the grid.
//
// The first line (the bytes up to the first one below 32) fixes the width; every later byte of
// 32 or more fills the following rows by count, and control bytes take no cell. The grid keeps
// columns and rows 0 to 1023 of that layout and drops the rest, an '@' there included; the
// start cell is the last '@' kept. A file that is empty or begins with a control byte cannot
// be laid out and is refused.
#pragma once

#include "interp/grid_write.h"
#include "interp/machine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct CodeFileLayout {
    bool refused;
    // Cut to 1024 x 1024: the loader must say so. An unfinished row just past row 1023 is
    // dropped too, but whether that deserves a notice is the loader's choice.
    bool cut;
    bool cutUnclear;
    uint32_t width;
    uint32_t height;
    uint32_t startX;
    uint32_t startY;
    std::vector<uint8_t> grid; // kGridSize x kGridSize, column-major like the grid
};

// Fills `layout`; its grid is reused from call to call, so a fuzz run allocates it once.
inline void layOutCodeFile(const uint8_t* data, size_t size, CodeFileLayout& layout) {
    layout.grid.assign(size_t{kGridSize} * kGridSize, 0);
    layout.refused = true;
    layout.cut = layout.cutUnclear = false;
    layout.width = layout.height = 1;
    layout.startX = layout.startY = 0;
    if (size == 0 || data[0] < 32) return;
    size_t lineLength = 0;
    while (lineLength < size && data[lineLength] >= 32) lineLength++;
    // 64-bit positions: a row is lineLength cells long, however long that is.
    uint64_t column = 0, row = 0;
    for (size_t i = 0; i < size; i++) {
        const uint8_t b = data[i];
        if (b < 32) continue;
        if (column < kGridSize && row < kGridSize) {
            const uint32_t x = static_cast<uint32_t>(column), y = static_cast<uint32_t>(row);
            layout.grid[gridIndex(x, y)] = b;
            if (b == '@') {
                layout.startX = x;
                layout.startY = y;
            }
        }
        if (++column == lineLength) {
            column = 0;
            row++;
        }
    }
    layout.refused = false;
    layout.width = static_cast<uint32_t>(lineLength < kGridSize ? lineLength : kGridSize);
    layout.height = static_cast<uint32_t>(row < kGridSize ? row : kGridSize);
    layout.cut = lineLength > kGridSize || row > kGridSize;
    layout.cutUnclear = !layout.cut && row == kGridSize && column > 0;
}
