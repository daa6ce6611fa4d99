// The kinds of the in-place instructions and what the fast paths read of them, all generated
// from the one list of interp/core_bodies.h: the kind of each byte (the table's handler, or one
// of the list), the form of each kind, the direction a turn sets, and the rows themselves for
// the tests. A byte's kind is worked out again only when the plain table changes.
#pragma once

#include <cstdint>

#include "interp/core_bodies.h"
#include "interp/instruction_table.h"

enum class Fast : uint8_t {
    handler,
#define KV_KIND(kind, characters, keeps, form, ...) kind,
    KV_IN_PLACE_INSTRUCTIONS(KV_KIND)
#undef KV_KIND
};

enum class Form : uint8_t {
    handler,
    noOp,
    literal,
    turn,
    skip,
    test,
    stack,
    readsIndex,
    movesIndex,
    setsIndex,
    write
};

struct InPlaceRow {
    Fast kind;
    const char* characters;
    bool keepsLiteral;
    Form form;
};

constexpr InPlaceRow kInPlaceRows[] = {
#define KV_ROW(kind, characters, keeps, form, ...) {Fast::kind, characters, keeps, Form::form},
    KV_IN_PLACE_INSTRUCTIONS(KV_ROW)
#undef KV_ROW
};

constexpr uint32_t kInPlaceKinds = sizeof kInPlaceRows / sizeof kInPlaceRows[0];

constexpr const InPlaceRow& rowOf(Fast f) {
    return kInPlaceRows[static_cast<uint32_t>(f) - 1];
}

constexpr Form formOf(Fast f) {
    return f == Fast::handler ? Form::handler : rowOf(f).form;
}

// Whether the characters of a kind keep a number literal going.
constexpr bool keepsLiteral(Fast f) {
    return f != Fast::handler && rowOf(f).keepsLiteral;
}

// The rows of one form only: KV_FORM_form(row) for each form names what a generator expands.
#define KV_FOR_FORM(kind, characters, keeps, form, ...) KV_FORM_##form(kind, __VA_ARGS__)

// The direction a turn or mirror of kind f sets, facing id; id for any other kind.
constexpr uint32_t turnedBy(Fast f, [[maybe_unused]] uint32_t id) {
#define KV_FORM_turn(kind, expression)                                                             \
    case Fast::kind:                                                                               \
        return (expression);
#define KV_FORM_noOp(...)
#define KV_FORM_literal(...)
#define KV_FORM_skip(...)
#define KV_FORM_test(...)
#define KV_FORM_stack(...)
#define KV_FORM_readsIndex(...)
#define KV_FORM_movesIndex(...)
#define KV_FORM_setsIndex(...)
#define KV_FORM_write(...)
    switch (f) {
        KV_IN_PLACE_INSTRUCTIONS(KV_FOR_FORM)
    default: return id;
    }
#undef KV_FORM_turn
#undef KV_FORM_noOp
#undef KV_FORM_literal
#undef KV_FORM_skip
#undef KV_FORM_test
#undef KV_FORM_stack
#undef KV_FORM_readsIndex
#undef KV_FORM_movesIndex
#undef KV_FORM_setsIndex
#undef KV_FORM_write
}

static_assert(formOf(Fast::faceRight) == Form::turn && turnedBy(Fast::faceUp, 2) == 0 &&
                  turnedBy(Fast::faceRight, 0) == 1 && turnedBy(Fast::faceDown, 0) == 2 &&
                  turnedBy(Fast::faceLeft, 0) == 3,
              "the turns set the directions they are named after");

// Whether a kind's pass may leave rp past the bank for the next pass to bring back.
constexpr bool movesIndexOut(Fast f) {
    return formOf(f) == Form::movesIndex || formOf(f) == Form::setsIndex;
}

// The kinds of the 256 bytes for the plain table as refreshInPlaceKinds last worked them out.
extern const Fast* const passKinds;
// The handlers blocks call in place, by byte: the plain table's handler where the table still
// holds the handler of a row that runs in blocks (InstructionRow::runsInBlocks), else null.
extern const InstructionHandler* const blockCalls;
// Bumped whenever the kinds change, so that decoded blocks know to go.
extern uint32_t kindsVersion;

// Works out again which characters the fast paths run themselves, if the plain table has
// changed since installUnit last changed it: a character runs in place only while the table
// holds the core's own handler for it. Until the first call every pass goes to runStep.
void refreshInPlaceKinds();
