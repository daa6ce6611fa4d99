// The event state record, visible only inside this layer and its tests: the last event taken
// from SDL's queue, the key table, the press memory, the last typed character, and the
// test-input overrides of the key table and the mouse (see media/test_input.h).
#pragma once

#include "media/test_input.h"

#include <SDL.h>

#include <cstdint>

// Key codes are SDL 1.2's, all below its SDLK_LAST; emscripten's SDLK_LAST is about 2^30, so
// the tables take this bound instead.
constexpr int32_t kKeyCodeCount = 323;
#ifndef __EMSCRIPTEN__
static_assert(SDLK_LAST == kKeyCodeCount, "SDL 1.2 key codes");
#endif

struct EventState {
    SDL_Event lastEvent;
    bool lastPollTookEvent;
    const Uint8* keyTable; // SDL's table as of the last refresh; null before the first
    int32_t keyCount;
    // Per key, whether its current press has been reported. A fixed table in place of a map:
    // no allocation, and a key never queried reads as false either way.
    bool reported[kKeyCodeCount];
    int32_t lastTyped;
    // Escape presses seen as key-down events, so that a press released before anyone asked
    // still counts: one taken and not yet reported, and whether the key table reported the
    // current press before its key-down was taken (that key-down then reports nothing).
    bool escapeDownTaken;
    bool escapeReportedAhead;
    bool queueEmptySinceLastEvent; // every event queued so far has been taken

    // Inert until a test turns them on.
    bool keyOverride;
    Uint8 heldKeys[kKeyCodeCount];
    bool mouseOverride;
    int32_t mouseX, mouseY;
    Uint8 mouseMask;

    EmptyQueueHook emptyQueueHook; // null unless a headless run feeds its own keys
};

extern EventState eventState;

// SDL_PollEvent into the last event; with an override on, a taken key or button event also
// presses or releases it in the override's table, as a driver would. The second form asks
// the empty-queue hook, if one is set, before it reports an empty queue.
bool takeEvent();
bool takeEvent(EmptyQueue who);

// An Escape key-down has been taken from the queue, or was seen before SDL lost it.
void noteEscapeDown();
