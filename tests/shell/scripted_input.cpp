// The wrapped SDL_Delay and the script it runs. The test binaries link with
// -Wl,--wrap=SDL_Delay, so the event layer's sleeps come here first.
#include "scripted_input.h"

#include "media/events.h"
#include "media/test_input.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

extern "C" void __real_SDL_Delay(Uint32 ms);

namespace {

struct Script {
    std::vector<ScriptStep> steps;
    size_t next = 0;
    int32_t idleWaits = 0; // waits on an empty queue after the last step
};
Script script;

// About ten seconds of waiting with nothing left to give means the test expected the program
// to finish earlier; stop rather than hang.
constexpr int32_t kIdleLimit = 2000;

bool queueEmpty() {
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_ALLEVENTS) <= 0;
}

void onDelay() {
    if (script.steps.empty() || !queueEmpty()) return;
    if (script.next < script.steps.size()) {
        // The step may queue more; it is taken before anything else runs.
        script.steps[script.next++]();
        return;
    }
    if (++script.idleWaits > kIdleLimit) {
        std::fprintf(stderr, "scripted input: the program still waits after the last step\n");
        std::abort();
    }
}

} // namespace

extern "C" void __wrap_SDL_Delay(Uint32 ms) {
    onDelay();
    __real_SDL_Delay(ms);
}

void setScript(std::vector<ScriptStep> steps) {
    script.steps = std::move(steps);
    script.next = 0;
    script.idleWaits = 0;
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
