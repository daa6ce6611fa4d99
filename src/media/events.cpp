// Events, keyboard, mouse and time over SDL 1.2. Every wait polls and sleeps 5 ms between
// polls, and a poll takes at most one event, so the caller decides how often the queue is
// serviced and nothing ever blocks on it.
#include "media/events.h"
#include "media/event_state.h"

#include <cstdlib>

EventState events;

namespace {

constexpr uint32_t kPollDelay = 5;

void followEvent(const SDL_Event& e) {
    if (events.keyOverride && (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)) {
        const int32_t key = e.key.keysym.sym;
        if (key >= 0 && key < SDLK_LAST) events.heldKeys[key] = e.type == SDL_KEYDOWN;
    }
    if (events.mouseOverride && (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)) {
        events.mouseX = e.button.x;
        events.mouseY = e.button.y;
        const Uint8 bit = static_cast<Uint8>(SDL_BUTTON(e.button.button));
        if (e.type == SDL_MOUSEBUTTONDOWN)
            events.mouseMask |= bit;
        else
            events.mouseMask &= static_cast<Uint8>(~bit);
    }
}

uint8_t readMouse(int32_t& x, int32_t& y) {
    if (events.mouseOverride) {
        x = events.mouseX;
        y = events.mouseY;
        return events.mouseMask;
    }
    int mx = 0, my = 0;
    const Uint8 mask = SDL_GetMouseState(&mx, &my);
    x = mx;
    y = my;
    return mask;
}

} // namespace

bool takeEvent() {
    if (SDL_PollEvent(&events.lastEvent) == 0) return false;
    followEvent(events.lastEvent);
    return true;
}

bool pollEvent(bool delayFirst) {
    if (delayFirst) SDL_Delay(kPollDelay);
    events.lastPollTookEvent = takeEvent();
    if (!events.lastPollTookEvent) return false;
    refreshKeyState();
    return events.lastEvent.type == SDL_QUIT;
}

bool lastPollTookEvent() {
    return events.lastPollTookEvent;
}

void refreshKeyState() {
    int count = 0;
    events.keyTable = SDL_GetKeyState(&count);
    events.keyCount = count;
}

bool keyHeld(int32_t key) {
    if (events.keyOverride) return key >= 0 && key < SDLK_LAST && events.heldKeys[key] != 0;
    return events.keyTable != nullptr && key >= 0 && key < events.keyCount &&
           events.keyTable[key] != 0;
}

bool keyNewlyPressed(int32_t key) {
    // No code outside SDL's key range is ever held.
    if (key < 0 || key >= SDLK_LAST) return false;
    if (!keyHeld(key)) {
        events.reported[key] = false;
        return false;
    }
    if (events.reported[key]) return false;
    events.reported[key] = true;
    return true;
}

int32_t interruptCheck(bool delayFirst) {
    const bool quit = pollEvent(delayFirst);
    refreshKeyState();
    if (keyNewlyPressed(kKeyEscape)) return 2;
    return quit ? 1 : 0;
}

void waitForKeyPress() {
    bool seen = false;
    for (;;) {
        while (takeEvent()) {
            if (events.lastEvent.type == SDL_QUIT) endProgram();
            if (events.lastEvent.type == SDL_KEYDOWN) seen = true;
        }
        SDL_Delay(kPollDelay);
        if (seen) return;
    }
}

int32_t typedCharacter() {
    const SDL_Event& e = events.lastEvent;
    int32_t c = 0;
    if (e.type == SDL_KEYDOWN && e.key.keysym.unicode < 128) c = e.key.keysym.unicode;
    if (c != 13 && c != 8 && c < 32) c = 0;
    // One key-down gives its character once; any other event in between clears the memory.
    if (c == events.lastTyped) return 0;
    events.lastTyped = c;
    return c;
}

void mousePosition(int32_t& x, int32_t& y) {
    readMouse(x, y);
}

void mouseButtons(int32_t& x, int32_t& y, bool& left, bool& right) {
    const uint8_t mask = readMouse(x, y);
    left = (mask & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    right = (mask & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
}

uint32_t getTicks() {
    return SDL_GetTicks();
}

void sleepMilliseconds(uint32_t ms) {
    SDL_Delay(ms);
}

void endProgram() {
    SDL_Quit();
    std::exit(1);
}
