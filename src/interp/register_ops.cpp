// The register unit: moving values between the stack and the register bank, moving the
// register index, saving and restoring register groups, and reading and writing grid cells.
//
// rp is in range whenever an instruction starts (the step masks it), but an instruction may
// leave it anywhere in 32 bits; each access masks it again so no index can leave the bank.
// Group entries hold 0 to 2^20, and the entry 2^20 names register 0 through the same mask.
#include <algorithm>

#include "interp/core_bodies.h"
#include "interp/core_units.h"
#include "interp/cycle.h"

namespace {

double& groupMember(int32_t i) {
    return machine.registers[static_cast<uint32_t>(machine.regGroup[i]) & kRingMask];
}

int32_t groupCount() {
    return std::clamp(machine.regGroupCount, 0, kRegGroupMax);
}

struct PredefinedGroup {
    int32_t count;
    int32_t members[13];
};

// The drawing registers that belong together, by selector.
constexpr PredefinedGroup kGroups[] = {
    {0, {}},
    {2, {0, 1}},
    {2, {6, 7}},
    {3, {2, 3, 4}},
    {3, {8, 9, 10}},
    {8, {0, 1, 2, 3, 4, 5, 6, 7}},
    {13, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
};

// Selector 0 only empties the group; its entries stay as they were.
void selectGroup() {
    uint32_t s = unsignedMagnitude(toInt32(pop()));
    if (s >= sizeof kGroups / sizeof kGroups[0]) return;
    const PredefinedGroup& g = kGroups[s];
    std::copy(g.members, g.members + g.count, machine.regGroup);
    machine.regGroupCount = g.count;
}

void defineGroup() {
    int32_t n = toInt32(pop());
    // A count that is not a number, or out of range, defines an empty group.
    int32_t k = n == INT32_MIN ? 0 : static_cast<int32_t>(std::min(16u, unsignedMagnitude(n)));
    for (int32_t i = 0; i < k; i++)
        machine.regGroup[i] = std::clamp(toInt32(pop()), 0, static_cast<int32_t>(kRingSize));
    machine.regGroupCount = k;
}

// The last member is pushed first, so the first member ends on top.
void saveGroup() {
    for (int32_t i = groupCount() - 1; i >= 0; i--) push(groupMember(i));
}

void restoreGroup() {
    int32_t count = groupCount();
    for (int32_t i = 0; i < count; i++) groupMember(i) = pop();
}

void getCell() {
    OnMachine s;
    body::getCell(s, machine.iw, machine.ih);
}

void putCell() {
    OnMachine s;
    body::putCell(s, machine.iw, machine.ih);
}

const InstructionRow kPlainRows[] = {
    {'(', onMachine<body::pushRegister>, "push register", "( -- r )",
     "pushes the current register"},
    {')', onMachine<body::popRegister>, "pop register", "( r -- )",
     "pops into the current register"},
    {'[', onMachine<body::pushIndex>, "register index", "( -- i )",
     "pushes the current register index"},
    {']', onMachine<body::popIndex>, "set register index", "( i -- )",
     "sets the current register index (modulo 1048576)"},
    {'u', body::nextRegister, "next register", "( -- )", "moves to the next register"},
    {'d', body::previousRegister, "previous register", "( -- )", "moves to the previous register"},
    {'a', selectGroup, "select group", "( s -- )",
     "selects register group |s|: 0 none, 1 position, 2 second point, 3 colour, 4 second "
     "colour, 5 registers 0 to 7, 6 registers 0 to 12"},
    {'A', defineGroup, "define group", "( rk .. r1 n -- )",
     "defines the register group r1 .. rk, k = |n| up to 16; r1 lay just below n"},
    {'{', saveGroup, "save group", "( -- vk .. v1 )",
     "pushes the registers of the group, the first on top"},
    {'}', restoreGroup, "restore group", "( vk .. v1 -- )",
     "pops into the registers of the group, the top first"},
    {'q', getCell, "get cell", "( y x -- c )", "pushes the grid cell at column x, row y"},
    {'Q', putCell, "put cell", "( c y x -- )",
     "writes the character c into the grid cell at column x, row y"},
};

} // namespace

const InstructionUnit registerUnit = makeUnit("Registers and grid", kPlainRows);
