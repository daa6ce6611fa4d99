// The cycle's own instructions: number literals built digit by digit, the X prefix, the
// no-ops, and the extended entries that keep the prefix pending, cancel it or open a string.
//
// A literal lives in dc across steps: 1.0 means no literal, 0.0 the integer part, and a
// fraction weight 0.1, 0.01, ... after a '.'. The cycle resets dc to 1.0 whenever the
// fetched character is not part of a literal, so the handlers here only extend it.
#include "interp/core_bodies.h"
#include "interp/core_units.h"
#include "interp/cycle.h"

namespace {

template <uint32_t D> void digit() {
    OnMachine s;
    body::digit(s, D);
}

void extendedPrefix() {
    machine.im = 1;
}

void doNothing() {}

void keepPrefixPending() {
    machine.im = 1;
}

void beginString() {
    machine.im = 2;
}

constexpr const char* kDigitEffect = "( -- d ) or ( n -- n' )";
constexpr const char* kDigitMeaning =
    "digit: starts a number literal, or appends the digit to the literal in progress";
constexpr const char* kNoOpMeaning = "does nothing; ends a number literal";

const InstructionRow kPlainRows[] = {
    {'0', digit<0>, "digit", kDigitEffect, kDigitMeaning},
    {'1', digit<1>, "digit", kDigitEffect, kDigitMeaning},
    {'2', digit<2>, "digit", kDigitEffect, kDigitMeaning},
    {'3', digit<3>, "digit", kDigitEffect, kDigitMeaning},
    {'4', digit<4>, "digit", kDigitEffect, kDigitMeaning},
    {'5', digit<5>, "digit", kDigitEffect, kDigitMeaning},
    {'6', digit<6>, "digit", kDigitEffect, kDigitMeaning},
    {'7', digit<7>, "digit", kDigitEffect, kDigitMeaning},
    {'8', digit<8>, "digit", kDigitEffect, kDigitMeaning},
    {'9', digit<9>, "digit", kDigitEffect, kDigitMeaning},
    {'.', onMachine<body::point>, "decimal point", "( -- 0 ) or ( n -- n )",
     "decimal point: the following digits of the literal are its fraction (pushes 0 to start "
     "one)"},
    {'X', extendedPrefix, "extended prefix", "( -- )",
     "prefix: the next character is an extended instruction"},
    {'#', doNothing, "no-op", "( -- )",
     "does nothing; ends a number literal, and pads a string escape"},
    {'@', doNothing, "start mark", "( -- )",
     "does nothing; marks the start cell, keeps a number literal going"},
    {'O', doNothing, "no-op", "( -- )", kNoOpMeaning},
    {'`', doNothing, "no-op", "( -- )", kNoOpMeaning},
    {'b', doNothing, "no-op", "( -- )", kNoOpMeaning},
};

const InstructionRow kExtendedRows[] = {
    {' ', keepPrefixPending, "prefix kept", "( -- )", "nothing; the X prefix stays pending"},
    {'@', keepPrefixPending, "prefix kept", "( -- )", "nothing; the X prefix stays pending"},
    {'#', doNothing, "prefix cancelled", "( -- )", "nothing; cancels the X prefix"},
    {'"', beginString, "string", "( -- )",
     "string: pushes each following character up to the next quote"},
};

} // namespace

const InstructionUnit cycleUnit =
    makeUnit("Number literals, prefix and no-ops", kPlainRows, kExtendedRows);
