// The grid's guard of the decoded blocks (grid_write.h).
#include "interp/grid_write.h"

#include "interp/zero_pages.h"

#include <cstring>

const uint8_t* const gridView = machine.gridCells;
uint8_t blockCover[kGridSize * kGridSize];
uint32_t coveredCellChanges = 0;
uint32_t rewrittenLog[kGridSize * kGridSize];
uint32_t rewrittenCount = 0;

void forgetRewrittenCells() {
    for (uint32_t i = 0; i < rewrittenCount; i++)
        blockCover[rewrittenLog[i]] &= static_cast<uint8_t>(~kCellRewritten);
    rewrittenCount = 0;
}

// Only the marks logged are cleared, rather than the whole map: a new program then touches
// none of the map's pages that its blocks do not.
void forgetBlocks() {
    forgetRewrittenCells();
    gridGeneration++;
}

void loadGridCells(const uint8_t* cells) {
    loadGridColumns(cells, kGridSize);
}

void loadGridColumns(const uint8_t* cells, uint32_t columns) {
    const size_t used = size_t{columns < kGridSize ? columns : kGridSize} * kGridSize;
    zeroPages(machine.gridCells + used, sizeof machine.gridCells - used);
    std::memcpy(machine.gridCells, cells, used);
    forgetBlocks();
}
