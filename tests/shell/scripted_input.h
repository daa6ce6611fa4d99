// Input that arrives when the program waits for it.
//
// The script is the event layer's empty-queue hook (media/test_input.h): whenever a wait of
// the program polls and finds SDL's queue empty, the next step of the script runs: it queues
// keys, closes the window or copies the screen. A script therefore
// reads as a conversation with the program, each step answering the screen before it, and no
// key can be swallowed by a key wait that empties the queue before the program is ready.
#pragma once

#include "screen_reading.h"

#include <functional>
#include <string>
#include <vector>

using ScriptStep = std::function<void()>;

// Replaces the script; an empty one turns the hook off.
void setScript(std::vector<ScriptStep> steps);
bool scriptFinished();

// Each character as a key press (down, then up); '\r' is Enter and '\b' Backspace.
ScriptStep typeKeys(const std::string& text);
// One key held down, and released, for presses that last while the program moves on.
ScriptStep keyDown(char c);
ScriptStep keyUp(char c);
// Escape held down, and released.
ScriptStep pressEscape();
ScriptStep releaseEscape();
ScriptStep closeWindow();
// Copies the window as it is while the program waits.
ScriptStep copyScreenInto(ScreenCopy& copy);
// Runs any other test code at that moment.
ScriptStep atWait(std::function<void()> step);
