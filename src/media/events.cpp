// Events, keyboard, mouse and time over SDL 1.2. Every wait polls and sleeps 5 ms between
// polls, and a poll takes at most one event, so the caller decides how often the queue is
// serviced and nothing ever blocks on it.
#include "media/events.h"
#include "media/event_state.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include "media/browser.h"
#endif

EventState eventState;

namespace {

constexpr uint32_t kPollDelay = 5;

// One event from SDL's queue; the browser's events that SDL 1.2 has no counterpart of are
// passed over.
bool pollSdl(SDL_Event& e) {
#ifdef __EMSCRIPTEN__
    while (SDL_PollEvent(&e) != 0)
        if (keepBrowserEvent(e)) return true;
    return false;
#else
    return SDL_PollEvent(&e) != 0;
#endif
}

// SDL's queue is empty: any key-down of a press the key table reported ahead of it has been
// taken, or was lost, so none is still to come.
void queueFoundEmpty() {
    eventState.escapeReportedAhead = false;
    eventState.queueEmptySinceLastEvent = true;
}

void followEvent(const SDL_Event& e) {
    eventState.queueEmptySinceLastEvent = false;
    // Any other event between two key-downs of the same character makes the second a new
    // press, also when no one asked for the typed character in between (the last poll of a
    // menu's choice loop takes the key-up of the key that chose).
    if (e.type != SDL_KEYDOWN) eventState.lastTyped = 0;
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) noteEscapeDown();
    if (eventState.keyOverride && (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)) {
        const int32_t key = e.key.keysym.sym;
        if (key >= 0 && key < kKeyCodeCount) eventState.heldKeys[key] = e.type == SDL_KEYDOWN;
    }
    if (eventState.mouseOverride &&
        (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP)) {
        eventState.mouseX = e.button.x;
        eventState.mouseY = e.button.y;
        const Uint8 bit = static_cast<Uint8>(SDL_BUTTON(e.button.button));
        if (e.type == SDL_MOUSEBUTTONDOWN)
            eventState.mouseMask |= bit;
        else
            eventState.mouseMask &= static_cast<Uint8>(~bit);
    }
}

uint8_t readMouse(int32_t& x, int32_t& y) {
    if (eventState.mouseOverride) {
        x = eventState.mouseX;
        y = eventState.mouseY;
        return eventState.mouseMask;
    }
    int mx = 0, my = 0;
    const Uint8 mask = SDL_GetMouseState(&mx, &my);
    x = mx;
    y = my;
    return mask;
}

} // namespace

void noteEscapeDown() {
    if (eventState.escapeReportedAhead)
        eventState.escapeReportedAhead = false;
    else
        eventState.escapeDownTaken = true;
}

bool takeEvent() {
    if (!pollSdl(eventState.lastEvent)) {
        queueFoundEmpty();
        return false;
    }
    followEvent(eventState.lastEvent);
    return true;
}

bool takeEvent(EmptyQueue who) {
    if (takeEvent()) return true;
    const EmptyQueueHook hook = eventState.emptyQueueHook;
    return hook != nullptr && hook(who) && takeEvent();
}

namespace {

// The host poll between instructions: SDL's queue every time, the window system's at most once
// a millisecond, since reading the connection costs system calls.
bool takeHostEvent(EmptyQueue who) {
#ifdef __EMSCRIPTEN__
    // The page's events arrive only while it has the thread: hand it back when that is due.
    handBackWhenDue(SDL_GetTicks());
    if (takeEvent()) return true;
#else
    static uint32_t lastPump = 0;
    const uint32_t now = SDL_GetTicks();
    if (now != lastPump) {
        lastPump = now;
        SDL_PumpEvents();
    }
    if (SDL_PeepEvents(&eventState.lastEvent, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0) {
        followEvent(eventState.lastEvent);
        return true;
    }
    queueFoundEmpty();
#endif
    const EmptyQueueHook hook = eventState.emptyQueueHook;
    return hook != nullptr && hook(who) && takeEvent();
}

bool tookQuit(bool took) {
    eventState.lastPollTookEvent = took;
    if (!took) return false;
    refreshKeyState();
    return eventState.lastEvent.type == SDL_QUIT;
}

bool pollEventFor(bool delayFirst, EmptyQueue who) {
    if (delayFirst) sleepMilliseconds(kPollDelay);
    return tookQuit(who == EmptyQueue::hostPoll && !delayFirst ? takeHostEvent(who)
                                                               : takeEvent(who));
}

} // namespace

bool pollEvent(bool delayFirst) {
    return pollEventFor(delayFirst, EmptyQueue::inputWait);
}

bool pollEventUnfed(bool delayFirst) {
    if (delayFirst) sleepMilliseconds(kPollDelay);
    return tookQuit(takeEvent());
}

bool closeRequested() {
    SDL_PumpEvents();
    SDL_Event e;
    return SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUITMASK) > 0;
}

bool lastPollTookEvent() {
    return eventState.lastPollTookEvent;
}

void refreshKeyState() {
    int count = 0;
#ifdef __EMSCRIPTEN__
    eventState.keyTable = SDL_GetKeyboardState(&count); // its headers are SDL 2's
#else
    eventState.keyTable = SDL_GetKeyState(&count);
#endif
    eventState.keyCount = count;
}

bool keyHeld(int32_t key) {
    if (eventState.keyOverride)
        return key >= 0 && key < kKeyCodeCount && eventState.heldKeys[key] != 0;
#ifdef __EMSCRIPTEN__
    key = browserKeyIndex(key);
#endif
    return eventState.keyTable != nullptr && key >= 0 && key < eventState.keyCount &&
           eventState.keyTable[key] != 0;
}

namespace {

// True once per press on the first query that finds the key down in the table.
bool heldNewly(int32_t key) {
    if (!keyHeld(key)) {
        eventState.reported[key] = false;
        return false;
    }
    if (eventState.reported[key]) return false;
    eventState.reported[key] = true;
    return true;
}

} // namespace

bool keyNewlyPressed(int32_t key) {
    // No code outside SDL's key range is ever held.
    if (key < 0 || key >= kKeyCodeCount) return false;
    const bool held = heldNewly(key);
    if (key != kKeyEscape) return held;
    // Escape also counts a press whose key-down was taken since the last query, held or not:
    // between two of the run loop's checks a short press may come and go. A press the table
    // shows before its key-down is taken is reported now, and its key-down adds nothing; once
    // the queue has been found empty, that key-down is no longer on its way.
    const bool taken = eventState.escapeDownTaken;
    eventState.escapeDownTaken = false;
    if (held && !taken && !eventState.queueEmptySinceLastEvent)
        eventState.escapeReportedAhead = true;
    return held || taken;
}

int32_t interruptCheck(bool delayFirst) {
    const bool quit = pollEventFor(delayFirst, EmptyQueue::hostPoll);
    refreshKeyState();
    if (keyNewlyPressed(kKeyEscape)) return 2;
    return quit ? 1 : 0;
}

namespace {

WaitKind waitInProgress = WaitKind::none;

} // namespace

WaitKind currentWait() {
    return waitInProgress;
}

WaitKind beginWait(WaitKind kind) {
    const WaitKind previous = waitInProgress;
    if (previous == WaitKind::none) waitInProgress = kind;
    return previous;
}

void endWait(WaitKind previous) {
    waitInProgress = previous;
}

void waitForKeyPress() {
    const WaitKind previous = beginWait(WaitKind::key);
    bool seen = false;
    for (;;) {
        // Once the key-down is in, the rest of the queue is drained, never fed.
        while (seen ? takeEvent() : takeEvent(EmptyQueue::inputWait)) {
            if (eventState.lastEvent.type == SDL_QUIT) endProgram();
            if (eventState.lastEvent.type == SDL_KEYDOWN) seen = true;
        }
        sleepMilliseconds(kPollDelay);
        if (seen) break;
    }
    endWait(previous);
}

int32_t typedCharacter() {
    const SDL_Event& e = eventState.lastEvent;
    int32_t c = 0;
    if (e.type == SDL_KEYDOWN && e.key.keysym.unicode < 128) c = e.key.keysym.unicode;
    if (c != 13 && c != 8 && c < 32) c = 0;
    // One key-down gives its character once; any other event in between clears the memory.
    if (c == eventState.lastTyped) return 0;
    eventState.lastTyped = c;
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

void endProgram() {
    SDL_Quit();
    std::exit(1);
}
