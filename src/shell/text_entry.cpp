// The one-line text entry: a prompt, the typed text behind it, Backspace and Enter, drawn
// over a copy of the window taken when the entry starts.
//
// The entry shares the event layer's last event and last-typed memory with every other
// reader of keys, so the key press that chose a menu option is not typed into the entry that
// follows it, and the Enter that ends an entry does not choose the next option.
#include "shell/text_entry.h"

#include "media/events.h"
#include "shell/text_print.h"

#include <vector>

namespace {

constexpr int32_t kEnter = 13;
constexpr int32_t kBackspace = 8;

} // namespace

std::string enterText(const std::string& prompt, bool restore, int32_t x, int32_t y,
                      RgbColor foreground, bool opaque, RgbColor background) {
    std::vector<uint32_t> captured;
    captureScreen(captured);
    std::string typed;
    const WaitKind previous = beginWait(WaitKind::text);
    for (;;) {
        const bool quit = pollEvent(true);
        // There is no way back out of an entry: closing the window or holding Escape ends
        // the whole program.
        if (lastPollTookEvent() && (quit || keyHeld(kKeyEscape))) endProgram();

        const int32_t c = typedCharacter();
        if (c >= 32)
            typed.push_back(static_cast<char>(c));
        else if (c == kBackspace && !typed.empty())
            typed.pop_back();

        presentCanvas(captured.data());
        const int32_t after = printText(prompt, x, y, foreground, opaque, background);
        const int32_t height = screenHeight > 0 ? screenHeight : 1;
        printText(typed, after / height, after % height, foreground, opaque, background);
        updateDisplay();
        if (c == kEnter) break;
    }
    endWait(previous);
    if (restore) {
        presentCanvas(captured.data());
        updateDisplay();
    }
    return typed;
}

EnteredValue enterValue(ValueKind kind, const std::string& prompt, bool restore, int32_t x,
                        int32_t y, RgbColor foreground, bool opaque, RgbColor background) {
    return textToValue(kind, enterText(prompt, restore, x, y, foreground, opaque, background));
}
