// The script, run through the event layer's empty-queue hook (media/test_input.h).
#include "scripted_input.h"

#include "media/events.h"
#include "media/test_input.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

struct Script {
    std::vector<ScriptStep> steps;
    size_t next = 0;
    int32_t idleWaits = 0; // waits on an empty queue after the last step
};
Script script;

// About ten seconds of waiting (a poll each 5 ms) with nothing left to give means the test
// expected the program to finish earlier; stop rather than hang.
constexpr int32_t kIdleLimit = 2000;

bool queueEmpty() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) <= 0;
}

// Only waits take steps: the run loop's look at the host between instructions never sleeps,
// so a step there would answer a wait that has not come yet. Returns whether the step queued
// events, which the wait then takes before anything else runs.
bool onEmptyQueue(EmptyQueue who) {
    if (who != EmptyQueue::inputWait) return false;
    if (script.next < script.steps.size()) {
        script.steps[script.next++]();
        return !queueEmpty();
    }
    if (++script.idleWaits > kIdleLimit) {
        std::fprintf(stderr, "scripted input: the program still waits after the last step\n");
        std::abort();
    }
    return false;
}

} // namespace

void setScript(std::vector<ScriptStep> steps) {
    script.steps = std::move(steps);
    script.next = 0;
    script.idleWaits = 0;
    setEmptyQueueHook(script.steps.empty() ? nullptr : onEmptyQueue);
}

bool scriptFinished() {
    return script.next >= script.steps.size();
}

namespace {

// Letters are their lower-case key; the character says what the key typed.
int32_t keyOf(char ch) {
    const uint8_t c = static_cast<uint8_t>(ch);
    return std::isupper(c) ? std::tolower(c) : c;
}

} // namespace

ScriptStep typeKeys(const std::string& text) {
    return [text] {
        for (const char c : text) queueKeyPress(keyOf(c), static_cast<uint8_t>(c));
    };
}

ScriptStep keyDown(char c) {
    return [c] { queueKeyDown(keyOf(c), static_cast<uint8_t>(c)); };
}

ScriptStep keyUp(char c) {
    return [c] { queueKeyUp(keyOf(c)); };
}

ScriptStep pressEscape() {
    return [] { queueKeyDown(kKeyEscape, 27); };
}

ScriptStep releaseEscape() {
    return [] { queueKeyUp(kKeyEscape); };
}

ScriptStep closeWindow() {
    return [] { queueQuit(); };
}

ScriptStep copyScreenInto(ScreenCopy& copy) {
    return [&copy] { copy = copyScreen(); };
}

ScriptStep atWait(std::function<void()> step) {
    return step;
}
