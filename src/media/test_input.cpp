// Pushing synthetic events on SDL's queue and setting the key and mouse overrides.
#include "media/test_input.h"
#include "media/event_state.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace {

// Both key directions share this path; a key outside the table is refused before anything is
// queued.
bool queueKey(int32_t key, bool down, uint16_t character) {
    // SDLKey has no fixed underlying type: only its own range may be cast to it.
    if (key < 0 || key >= kKeyCodeCount) return false;
    SDL_Event e;
    // SDL_Event is a union, so fields not set below, such as the scancode, would otherwise hold
    // stack garbage.
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = static_cast<SDLKey>(key);
    e.key.keysym.mod = KMOD_NONE;
    e.key.keysym.unicode = character;
    // SDL 1.2 copies the event into its queue and returns 0 on success, so a local is enough.
    return SDL_PushEvent(&e) == 0;
}

Uint16 toCoordinate(int32_t v) {
    // Clamping comes before the narrowing cast: 70000 becomes 65535 instead of wrapping to 4464,
    // and -5 becomes 0.
    return static_cast<Uint16>(std::clamp(v, 0, 65535));
}

} // namespace

bool queueKeyDown(int32_t key, uint16_t character) {
    return queueKey(key, true, character);
}

bool queueKeyUp(int32_t key) {
    return queueKey(key, false, 0);
}

bool queueKeyPress(int32_t key, uint16_t character) {
    // A refused key-down skips the key-up. If the key-down takes the last free slot, it stays
    // queued although the result is false.
    return queueKeyDown(key, character) && queueKeyUp(key);
}

bool queueQuit() {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_QUIT;
    return SDL_PushEvent(&e) == 0;
}

bool queueMouseButton(int32_t button, bool down, int32_t x, int32_t y) {
    // Checked before the cast to Uint8, which would turn 257 into button 1.
    if (button < 1 || button > 8) return false;
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = toCoordinate(x);
    e.button.y = toCoordinate(y);
    return SDL_PushEvent(&e) == 0;
}

void overrideKeyTable() {
    // Calling this again while the override is on releases every held key.
    std::memset(eventState.heldKeys, 0, sizeof eventState.heldKeys);
    eventState.keyOverride = true;
}

void holdKey(int32_t key, bool held) {
    // Switching on clears the table, so it must precede the write below. An out-of-range key still
    // switches it on.
    if (!eventState.keyOverride) overrideKeyTable();
    if (key >= 0 && key < kKeyCodeCount) eventState.heldKeys[key] = held ? 1 : 0;
}

void restoreKeyTable() {
    // The table keeps its contents, but overrideKeyTable clears them before the next use.
    eventState.keyOverride = false;
}

void overrideMouse(int32_t x, int32_t y, uint8_t buttons) {
    eventState.mouseOverride = true;
    eventState.mouseX = x;
    eventState.mouseY = y;
    eventState.mouseMask = buttons;
}

void restoreMouse() {
    eventState.mouseOverride = false;
}

void setEmptyQueueHook(EmptyQueueHook hook) {
    eventState.emptyQueueHook = hook;
}

void resetInput() {
    SDL_Event discarded;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        // Polling SDL directly bypasses the empty-queue hook, which is still set here and could
        // otherwise refill the queue.
        while (SDL_PollEvent(&discarded) != 0) {
        }
    }
    std::memset(&eventState.lastEvent, 0, sizeof eventState.lastEvent);
    eventState.lastPollTookEvent = false;
    std::memset(eventState.reported, 0, sizeof eventState.reported);
    eventState.lastTyped = 0;
    eventState.escapeDownTaken = false;
    eventState.escapeReportedAhead = false;
    eventState.queueEmptySinceLastEvent = false;
    eventState.keyOverride = false;
    eventState.mouseOverride = false;
    eventState.emptyQueueHook = nullptr;
}
