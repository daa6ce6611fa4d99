// The single machine record, the grid's cells, and their reset.
#include "interp/machine.h"

#include "interp/zero_pages.h"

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

// The three big arrays go back to the kernel's zero pages rather than being cleared: the
// first reset then touches nothing, and a later one costs only the pages a program wrote.
void resetMachine() {
    zeroPages(machine.stack, sizeof machine.stack);
    machine.sp = 0;
    zeroPages(machine.registers, sizeof machine.registers);
    machine.registers[2] = 255.0;
    machine.registers[3] = 255.0;
    machine.registers[4] = 255.0;
    machine.rp = 0;
    zeroPages(machine.gridCells, sizeof machine.gridCells);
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
