// The grid's guard of the decoded blocks (grid_write.h).
#include "interp/grid_write.h"

#include <cstring>

uint8_t blockCover[kGridSize * kGridSize];
uint32_t coveredCellChanges = 0;

void forgetBlocks() {
    std::memset(blockCover, 0, sizeof blockCover);
    machine.gridGeneration++;
}

void loadGridCells(const uint8_t* cells) {
    std::memcpy(machine.grid, cells, sizeof machine.grid);
    forgetBlocks();
}
