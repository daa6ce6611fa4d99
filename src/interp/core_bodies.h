// The one definition of each core instruction that the fast paths run in place, and the one
// list that names them.
//
// A body works on a small stack state S: the table's handlers pass OnMachine, which reaches
// the machine record itself, and runPasses passes its own copy of the hot items, kept in
// registers. S gives at(n) (the slot n below the top), push, pop and the literal weight dc.
// The literal's end is not a body's business: the step ends a literal before every character
// that does not keep one going (the list below says which keep it).
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>

#include "interp/grid_write.h"
#include "interp/machine.h"

// The in-place instructions, one row each: the kind, its characters, whether they keep a number
// literal going, its form, and its body as an expression over the stack state s, the direction
// id and the grid in use g (a GridShape). Everything the fast paths know of an instruction comes
// from its row: the kinds and their order, the character classes (interp/cycle.h), the pass
// loop's bodies (interp/passes.cpp) and the blocks' operations (interp/blocks.cpp). The form
// says how the row's body is run:
//   noOp        nothing to run
//   literal     a digit or the point, which the block decoder folds into constants
//   turn        the body is the new direction
//   skip        always skips the next cell
//   test        skips the next cell when its body says so; a test ends a block
//   stack       a body on the stack, the registers or the grid; it reads rp only masked
//   readsIndex  a stack body that reads rp itself, which a block brings into range first
//   movesIndex  a body that moves rp, which may leave it past the bank; blocks bring it in first
//   setsIndex   a body that sets rp, which may leave it past the bank
//   write       a body that writes a cell, which may drop the blocks
// The four turns stay together and in the order of the directions they set. Space is here for
// its class; it has no table entry.
#define KV_IN_PLACE_INSTRUCTIONS(X)                                                                \
    X(keepLiteral, " @", true, noOp, )                                                             \
    X(endLiteral, "#O`b", false, noOp, )                                                           \
    X(digit, "0123456789", true, literal, )                                                        \
    X(point, ".", true, literal, )                                                                 \
    X(faceUp, "^", true, turn, 0u)                                                                 \
    X(faceRight, ">", true, turn, 1u)                                                              \
    X(faceDown, "v", true, turn, 2u)                                                               \
    X(faceLeft, "<", true, turn, 3u)                                                               \
    X(mirrorSlash, "/", true, turn, body::mirroredBySlash(id))                                     \
    X(mirrorBackslash, "\\", true, turn, body::mirroredByBackslash(id))                            \
    X(skip, ";", true, skip, true)                                                                 \
    X(skipIfZero, "?", false, test, body::skipsIfZero(s))                                          \
    X(drop, "D", false, stack, body::drop(s))                                                      \
    X(duplicate, "w", false, stack, body::duplicate(s))                                            \
    X(swapTop, "s", false, stack, body::swapTop(s))                                                \
    X(rotateThree, "z", false, stack, body::rotateThree(s))                                        \
    X(add, "+", false, stack, body::add(s))                                                        \
    X(subtract, "-", false, stack, body::subtract(s))                                              \
    X(multiply, "*", false, stack, body::multiply(s))                                              \
    X(divide, ":", false, stack, body::divide(s))                                                  \
    X(increment, "\"", false, stack, body::increment(s))                                           \
    X(decrement, "'", false, stack, body::decrement(s))                                            \
    X(logicalNot, "!", false, stack, body::logicalNot(s))                                          \
    X(equal, "=", false, stack, body::equal(s))                                                    \
    X(greater, ",", false, stack, body::greater(s))                                                \
    X(pushRegister, "(", false, stack, body::pushRegister(s))                                      \
    X(popRegister, ")", false, stack, body::popRegister(s))                                        \
    X(nextRegister, "u", false, movesIndex, body::nextRegister())                                  \
    X(previousRegister, "d", false, movesIndex, body::previousRegister())                          \
    X(pushIndex, "[", false, readsIndex, body::pushIndex(s))                                       \
    X(popIndex, "]", false, setsIndex, body::popIndex(s))                                          \
    X(getCell, "q", false, stack, body::getCell(s, g.width, g.height))                             \
    X(putCell, "Q", false, write, body::putCell(s, g.width, g.height))                             \
    X(duplicateTwo, "W", false, stack, body::duplicateTwo(s))                                      \
    X(remainder, "%", false, stack, body::remainder(s))                                            \
    X(squareRoot, "V", false, stack, body::squareRoot(s))                                          \
    X(pushPi, "p", false, stack, body::pushPi(s))                                                  \
    X(push255, "n", false, stack, body::push255(s))

// The stack state of the table's handlers: the machine record.
struct OnMachine {
    double& dc = machine.dc;

    double& at(uint32_t n) { return stackAt(n); }
    void push(double v) { ::push(v); }
    double pop() { return ::pop(); }
};

// Always inlined: the fast paths' loops are large enough that the inliner's limit on a
// function's growth would otherwise leave some bodies out of line, and with them the stack state
// in memory at every operation.
#define KV_ALWAYS_INLINE [[gnu::always_inline]]
#define KV_BODY_INLINE KV_ALWAYS_INLINE inline

namespace body {

// ---- literals ----

// Digit d: starts a literal, or appends d to its integer part or its fraction.
template <typename S> KV_BODY_INLINE void digit(S& s, uint32_t d) {
    const double v = static_cast<double>(d);
    if (s.dc == 1.0) {
        s.push(v);
        s.dc = 0.0;
    } else if (s.dc == 0.0) {
        s.at(0) = s.at(0) * 10.0 + v;
    } else {
        s.at(0) = s.at(0) + v * s.dc;
        s.dc = s.dc / 10.0;
    }
}

template <typename S> KV_BODY_INLINE void point(S& s) {
    if (s.dc == 1.0) s.push(0.0);
    s.dc = 0.1;
}

// ---- directions ----

// '/' swaps up with right and down with left; '\' swaps up with left and right with down.
constexpr uint32_t mirroredBySlash(uint32_t id) {
    return (id & 3u) ^ 1u;
}

constexpr uint32_t mirroredByBackslash(uint32_t id) {
    return 3u - (id & 3u);
}

// Whether '?' skips the next cell.
template <typename S> KV_BODY_INLINE bool skipsIfZero(S& s) {
    return s.pop() == 0.0;
}

// The slot above the top, as at(kAboveTop): (sp - n) wraps to sp + 1.
constexpr uint32_t kAboveTop = 0xFFFFFFFFu;

// 'w' then '?': the copy that w pushes, ? pops at once, so what is left is the test of the top
// and the copy in the slot above it, where a pop leaves the value it took.
template <typename S> KV_BODY_INLINE bool skipsIfZeroAfterDuplicate(S& s) {
    s.at(kAboveTop) = s.at(0);
    return s.at(0) == 0.0;
}

// ---- the stack ----

template <typename S> KV_BODY_INLINE void drop(S& s) {
    s.pop();
}

template <typename S> KV_BODY_INLINE void duplicate(S& s) {
    s.push(s.at(0));
}

// ( b a -- b a b a )
template <typename S> KV_BODY_INLINE void duplicateTwo(S& s) {
    const double b = s.at(1);
    const double a = s.at(0);
    s.push(b);
    s.push(a);
}

template <typename S> KV_BODY_INLINE void swapTop(S& s) {
    std::swap(s.at(0), s.at(1));
}

// ( c b a -- b a c )
template <typename S> KV_BODY_INLINE void rotateThree(S& s) {
    const double a = s.at(0);
    s.at(0) = s.at(2);
    s.at(2) = s.at(1);
    s.at(1) = a;
}

// ( b a -- b+a ), and the rest of the arithmetic on the top two.
template <typename S> KV_BODY_INLINE void add(S& s) {
    const double a = s.pop();
    s.at(0) = s.at(0) + a;
}

template <typename S> KV_BODY_INLINE void subtract(S& s) {
    const double a = s.pop();
    s.at(0) = s.at(0) - a;
}

template <typename S> KV_BODY_INLINE void multiply(S& s) {
    const double a = s.pop();
    s.at(0) = s.at(0) * a;
}

template <typename S> KV_BODY_INLINE void divide(S& s) {
    const double a = s.pop();
    s.at(0) = s.at(0) / a;
}

// ( b a -- a mod b ), both truncated to 32 bits; a modulus below 2 counts as 1, so that the
// remainder never divides by 0 or overflows at -1.
template <typename S> KV_BODY_INLINE void remainder(S& s) {
    const int32_t dividend = toInt32(s.pop());
    int32_t modulus = toInt32(s.pop());
    if (modulus < 2) modulus = 1;
    s.push(dividend % modulus);
}

template <typename S> KV_BODY_INLINE void squareRoot(S& s) {
    s.at(0) = std::sqrt(s.at(0));
}

template <typename S> KV_BODY_INLINE void pushPi(S& s) {
    s.push(3.141592653589793);
}

template <typename S> KV_BODY_INLINE void push255(S& s) {
    s.push(255.0);
}

template <typename S> KV_BODY_INLINE void increment(S& s) {
    s.at(0) = s.at(0) + 1.0;
}

template <typename S> KV_BODY_INLINE void decrement(S& s) {
    s.at(0) = s.at(0) - 1.0;
}

// ( a -- a=0 ), ( b a -- b=a ) and ( b a -- b>a ): 1 or 0, and NaN compares false.
template <typename S> KV_BODY_INLINE void logicalNot(S& s) {
    s.at(0) = s.at(0) == 0.0 ? 1.0 : 0.0;
}

template <typename S> KV_BODY_INLINE void equal(S& s) {
    const double a = s.pop();
    s.at(0) = s.at(0) == a ? 1.0 : 0.0;
}

template <typename S> KV_BODY_INLINE void greater(S& s) {
    const double a = s.pop();
    s.at(0) = s.at(0) > a ? 1.0 : 0.0;
}

// ---- registers and the grid ----

template <typename S> KV_BODY_INLINE void pushRegister(S& s) {
    s.push(machine.registers[machine.rp & kRingMask]);
}

template <typename S> KV_BODY_INLINE void popRegister(S& s) {
    machine.registers[machine.rp & kRingMask] = s.pop();
}

KV_BODY_INLINE void nextRegister() {
    machine.rp = machine.rp + 1;
}

KV_BODY_INLINE void previousRegister() {
    machine.rp = machine.rp - 1;
}

template <typename S> KV_BODY_INLINE void pushIndex(S& s) {
    s.push(machine.rp);
}

// Any 32-bit index: the next access masks it.
template <typename S> KV_BODY_INLINE void popIndex(S& s) {
    machine.rp = toUint32(s.pop());
}

// (x, y) from the stack, x on top, each reduced into the w x h grid in use by unsigned
// remainder. The grid in use is at least 1 x 1; the guards only keep a broken size from
// dividing by 0.
template <typename S> KV_BODY_INLINE uint32_t poppedCell(S& s, uint32_t w, uint32_t h) {
    uint32_t x = toUint32(s.pop());
    uint32_t y = toUint32(s.pop());
    if (x >= w) x = w != 0 ? x % w : 0;
    if (y >= h) y = h != 0 ? y % h : 0;
    return gridIndex(x & (kGridSize - 1), y & (kGridSize - 1));
}

// ( y x -- c )
template <typename S> KV_BODY_INLINE void getCell(S& s, uint32_t w, uint32_t h) {
    const uint32_t cell = poppedCell(s, w, h);
    s.push(machine.gridCells[cell]);
}

// ( c y x -- )
template <typename S> KV_BODY_INLINE void putCell(S& s, uint32_t w, uint32_t h) {
    const uint32_t cell = poppedCell(s, w, h);
    writeGridCell(cell, static_cast<uint8_t>(toByte(s.pop())));
}

} // namespace body

// A table handler running a body on the machine.
template <void (*Body)(OnMachine&)> void onMachine() {
    OnMachine s;
    Body(s);
}
