// The flow unit: directions, mirrors, skips, jumps, and call and return through the ring of
// saved pointers.
//
// Every instruction here runs before the run loop's own step, so a skip steps once more and a
// jump places the pointer one cell short of its target (setPosition). The extended turns set
// the prefix pending again, which lets the pointer turn between an X and its second cell.
#include "interp/core_bodies.h"
#include "interp/core_units.h"
#include "interp/cycle.h"
#include "interp/pass_kinds.h"

namespace {

// A turn or mirror as its row in the in-place list defines it.
template <Fast K> void turn() {
    machine.id = turnedBy(K, machine.id);
}

constexpr auto faceUp = turn<Fast::faceUp>;
constexpr auto faceRight = turn<Fast::faceRight>;
constexpr auto faceDown = turn<Fast::faceDown>;
constexpr auto faceLeft = turn<Fast::faceLeft>;
constexpr auto mirrorSlash = turn<Fast::mirrorSlash>;
constexpr auto mirrorBackslash = turn<Fast::mirrorBackslash>;

void skip() {
    stepIp();
}

void skipIfZero() {
    OnMachine s;
    if (body::skipsIfZero(s)) stepIp();
}

void jump() {
    int32_t x = toInt32(pop());
    int32_t y = toInt32(pop());
    setPosition(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

void pushPosition() {
    push(machine.iy);
    push(machine.ix);
}

// The extended form of a turn: the same turn, and the X prefix pending again.
template <void (*Turn)()> void turnKeepingPrefix() {
    Turn();
    machine.im = 1;
}

// An extended instruction takes two cells, so the double skip passes over one whole.
void doubleSkip() {
    stepIp();
    stepIp();
}

void doubleSkipIfZero() {
    if (pop() == 0.0) doubleSkip();
}

// The saved cell is the one of the G, with the direction the pointer had there; the return
// leaves the pointer on it and the run loop's step moves on to the cell after it.
void call() {
    ReturnEntry& saved = machine.returnStack[machine.rsp & (kReturnStackSize - 1)];
    saved.direction = static_cast<int32_t>(machine.id);
    saved.row = static_cast<int32_t>(machine.iy);
    saved.column = static_cast<int32_t>(machine.ix);
    machine.rsp = static_cast<int32_t>((machine.rsp + 1u) & (kReturnStackSize - 1));
    jump();
}

void giveBack() {
    // rsp is always 0 to 1023; below 1 the ring wraps to its last entry.
    machine.rsp = machine.rsp >= 1 && machine.rsp < 1024 ? machine.rsp - 1 : 1023;
    const ReturnEntry& saved = machine.returnStack[machine.rsp & (kReturnStackSize - 1)];
    machine.id = static_cast<uint32_t>(saved.direction);
    machine.iy = static_cast<uint32_t>(saved.row);
    machine.ix = static_cast<uint32_t>(saved.column);
}

const InstructionRow kPlainRows[] = {
    {'^', faceUp, "up", "( -- )", "turns the pointer up"},
    {'>', faceRight, "right", "( -- )", "turns the pointer right"},
    {'v', faceDown, "down", "( -- )", "turns the pointer down"},
    {'<', faceLeft, "left", "( -- )", "turns the pointer left"},
    {'/', mirrorSlash, "mirror /", "( -- )", "mirror: up and right swap, down and left swap"},
    {'\\', mirrorBackslash, "mirror \\", "( -- )", "mirror: up and left swap, right and down swap"},
    {';', skip, "skip", "( -- )", "skips the next cell"},
    {'?', skipIfZero, "skip if zero", "( a -- )", "skips the next cell if the top is 0"},
    {'G', jump, "jump", "( y x -- )", "jump: the next instruction is the one at column x, row y"},
    {'g', pushPosition, "position", "( -- y x )", "pushes the pointer's row and column"},
};

const InstructionRow kExtendedRows[] = {
    {'^', turnKeepingPrefix<faceUp>, "up, prefix kept", "( -- )",
     "turns the pointer up; the X prefix stays pending"},
    {'>', turnKeepingPrefix<faceRight>, "right, prefix kept", "( -- )",
     "turns the pointer right; the X prefix stays pending"},
    {'v', turnKeepingPrefix<faceDown>, "down, prefix kept", "( -- )",
     "turns the pointer down; the X prefix stays pending"},
    {'<', turnKeepingPrefix<faceLeft>, "left, prefix kept", "( -- )",
     "turns the pointer left; the X prefix stays pending"},
    {'/', turnKeepingPrefix<mirrorSlash>, "mirror /, prefix kept", "( -- )",
     "mirrors like /; the X prefix stays pending"},
    {'\\', turnKeepingPrefix<mirrorBackslash>, "mirror \\, prefix kept", "( -- )",
     "mirrors like \\; the X prefix stays pending"},
    {';', doubleSkip, "double skip", "( -- )", "skips the next two cells"},
    {'?', doubleSkipIfZero, "double skip if zero", "( a -- )",
     "skips the next two cells if the top is 0"},
    {'G', call, "call", "( y x -- )",
     "call: saves the pointer on the return ring and jumps to column x, row y"},
    {'g', giveBack, "return", "( -- )", "return: continues after the cell of the last call"},
};

} // namespace

const InstructionUnit flowUnit = makeUnit("Flow control", kPlainRows, kExtendedRows);
