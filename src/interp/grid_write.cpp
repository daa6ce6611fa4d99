// The grid's guard of the decoded blocks (grid_write.h).
#include "interp/grid_write.h"

#include "interp/zero_pages.h"

#include <cstring>

const uint8_t* const gridView = machine.gridCells;
uint8_t blockCover[kGridSize * kGridSize];
uint32_t coveredCellChanges = 0;

void forgetBlocks() {
    zeroPages(blockCover, sizeof blockCover);
    gridGeneration++;
}

void loadGridCells(const uint8_t* cells) {
    std::memcpy(machine.gridCells, cells, sizeof machine.gridCells);
    forgetBlocks();
}
