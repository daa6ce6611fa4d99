// How the passes between polls treat each byte: the table's handler, or one of the in-place
// instructions of interp/core_bodies.h. The per-instruction loop (interp/cycle.cpp) and the
// block decoder (interp/blocks.cpp) both read the kinds from here.
#pragma once

#include <cstdint>

#include "interp/core_bodies.h"

enum class Fast : uint8_t {
    handler,
#define KV_KIND(kind, characters, keeps) kind,
    KV_IN_PLACE_INSTRUCTIONS(KV_KIND)
#undef KV_KIND
};

static_assert(static_cast<int>(Fast::faceRight) - static_cast<int>(Fast::faceUp) == 1 &&
                  static_cast<int>(Fast::faceDown) - static_cast<int>(Fast::faceUp) == 2 &&
                  static_cast<int>(Fast::faceLeft) - static_cast<int>(Fast::faceUp) == 3,
              "the turns in the order of their directions");

// Whether the characters of a kind keep a number literal going.
constexpr bool keepsLiteral(Fast f) {
    switch (f) {
#define KV_KEEPS(kind, characters, keeps)                                                          \
    case Fast::kind: return keeps;
        KV_IN_PLACE_INSTRUCTIONS(KV_KEEPS)
#undef KV_KEEPS
    default: return false;
    }
}

static_assert(keepsLiteral(Fast::faceUp) && keepsLiteral(Fast::faceRight) &&
                  keepsLiteral(Fast::faceDown) && keepsLiteral(Fast::faceLeft),
              "the turns share one body, which leaves the literal alone");

// The kinds of the 256 bytes for the plain table as refreshInPlaceKinds (interp/cycle.h) last
// worked them out, and how many times they have changed.
extern const Fast* const passKinds;
extern uint32_t kindsChanges;
