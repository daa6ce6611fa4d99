// The single machine record, the grid's cells, and their reset.
#include "interp/machine.h"

#include <cstring>

MachineState machine;
uint32_t gridGeneration = 0;

namespace {
// Until a program is loaded the grid in use is one empty cell, so the pointer always wraps.
struct StartUpGrid {
    StartUpGrid() {
        machine.iw = 1;
        machine.ih = 1;
    }
} startUpGrid;
} // namespace

void resetMachine() {
    std::memset(machine.stack, 0, sizeof machine.stack);
    machine.sp = 0;
    std::memset(machine.registers, 0, sizeof machine.registers);
    machine.registers[2] = 255.0;
    machine.registers[3] = 255.0;
    machine.registers[4] = 255.0;
    machine.rp = 0;
    std::memset(machine.gridCells, 0, sizeof machine.gridCells);
    gridGeneration++;
    machine.ix = 0;
    machine.iy = 0;
    machine.id = 1;
    machine.im = 0;
    machine.dc = 1.0;
    machine.ticks = 0;
    std::memset(machine.returnStack, 0, sizeof machine.returnStack);
    machine.rsp = 0;
    std::memset(machine.regGroup, 0, sizeof machine.regGroup);
    machine.regGroupCount = 0;
    machine.debugMode = 0;
    machine.frameDelay = 5.0;
}
