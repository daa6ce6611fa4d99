// Events, keyboard, mouse and time. Every wait here polls and sleeps 5 ms; nothing blocks on
// SDL's queue. Key codes are SDL 1.2 key codes (Escape is 27).
#pragma once

#include <cstdint>

constexpr int32_t kKeyEscape = 27;

// Optionally sleeps 5 ms, then takes at most one event into the last event. Returns whether
// that event is a quit request (false when the queue was empty).
bool pollEvent(bool delayFirst);
// The same for a poll that reads no key itself, only looks for a close before an entry reads
// the keys: input fed on demand (media/test_input.h) is not asked for, so a fed key reaches
// the entry that waits for it instead of this poll.
bool pollEventUnfed(bool delayFirst);
// For long work outside the run loop and the waits: whether the window has been asked to
// close. Takes only a close request from the queue and leaves every other event where it is.
bool closeRequested();
// Whether the most recent pollEvent took an event.
bool lastPollTookEvent();
void refreshKeyState();
bool keyHeld(int32_t key); // in the key table as last refreshed
// True exactly once per press, on the first query that finds the key down. For Escape also on
// the first query after its key-down event was taken, though the key is up again by then.
bool keyNewlyPressed(int32_t key);
// 2 Escape newly pressed, else 1 the polled event was a quit request, else 0.
int32_t interruptCheck(bool delayFirst);
void waitForKeyPress(); // ends the program on a quit request
int32_t typedCharacter();
void mousePosition(int32_t& x, int32_t& y);
void mouseButtons(int32_t& x, int32_t& y, bool& left, bool& right);
uint32_t getTicks();
void sleepMilliseconds(uint32_t ms);
[[noreturn]] void endProgram();

// What the program waits on while a wait of its own holds it, for a host that shows it (the
// browser page's status line). A wait begun inside another belongs to the outer one: the key
// wait of a loader message is the message.
enum class WaitKind : uint8_t { none, key, text, loaderMessage };
WaitKind currentWait();
// Starts a wait of that kind unless one is in progress; returns what endWait puts back.
WaitKind beginWait(WaitKind kind);
void endWait(WaitKind previous);
