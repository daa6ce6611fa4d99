// Feeding input to the program without a keyboard or a pointer: for tests, for a headless run
// that types keys given on its command line, and for fuzzing.
//
// Events go on SDL's own queue, so the program takes them exactly as it takes real ones. The
// queue exists once setupScreen has run, and holds at most 127 events; the queue functions
// return false when SDL refuses an event (queue full, or SDL not set up).
//
// SDL's key table and mouse state follow only the real drivers, and the dummy driver has
// neither, so both can be overridden. An override is off until a function below turns it on,
// and a program that never calls them behaves exactly as without this file. While an override
// is on, every key or button event the program takes from the queue also presses or releases
// that key or button in the override, as a real driver would; the set functions change it at
// once. Key codes are SDL 1.2 key codes (kKeyEscape is 27, letters are their lower-case
// ASCII codes); buttons are SDL's numbers (1 left, 2 middle, 3 right).
#pragma once

#include <cstdint>

// A key-down whose key symbol carries `character` as its Unicode value (0 for keys that type
// nothing, such as Shift or the arrows). Keys outside 0..322 are refused.
bool queueKeyDown(int32_t key, uint16_t character);
bool queueKeyUp(int32_t key);
// A key-down followed by its key-up: one keystroke as typed.
bool queueKeyPress(int32_t key, uint16_t character);
// The window's close request.
bool queueQuit();
// A button press or release at window position (x, y), each clamped to 0..65535.
bool queueMouseButton(int32_t button, bool down, int32_t x, int32_t y);

// Switches the event functions to the override key table, with every key up.
void overrideKeyTable();
// Holds or releases one key in the override key table, turning the override on if needed.
void holdKey(int32_t key, bool held);
// Back to SDL's key table.
void restoreKeyTable();

// Makes mousePosition and mouseButtons report (x, y) and the button mask (1 left, 2 middle,
// 4 right) until restoreMouse.
void overrideMouse(int32_t x, int32_t y, uint8_t buttons);
void restoreMouse();

// Feeding events on demand. A headless run types its keys one at a time, when the program
// looks for them, and must notice a wait that no key will ever answer. While a hook is set,
// every poll that finds SDL's queue empty asks it first: the run loop's interrupt check as a
// host poll, and every other poll (the waits for a key, text entries, menus and the frame
// wait) as an input wait. The hook may queue events and returns whether it did; the poll
// then takes the first of them. A key wait that has already seen its key-down drains the
// rest of the queue without asking. Off (null) until set, and resetInput turns it off.
enum class EmptyQueue { hostPoll, inputWait };
using EmptyQueueHook = bool (*)(EmptyQueue who);
void setEmptyQueueHook(EmptyQueueHook hook);

// A clean slate between tests: empties SDL's queue without looking at the events, forgets
// the last event, the last typed character and which presses were reported, and turns both
// overrides and the empty-queue hook off.
void resetInput();
