// The screen conventions every page of the Escape menu follows, and the steps of one pass of
// a choice loop. The steps stay separate because the pages run them in different orders: the
// memory editor acts on a typed character before it polls, the other pages after.
#include "shell/menu_pages.h"

#include "media/events.h"
#include "shell/text_print.h"

int32_t showPageAndRead(const MenuPage& page) {
    for (int32_t i = 0; i < page.count; ++i) {
        const RgbColor colour = i == 0 && page.redTitle ? colours::red : colours::white;
        printText(page.lines[i], 0, 8 * i, colour, true, colours::black);
    }
    updateDisplay();
    return typedCharacter();
}

bool escapeNewlyPressed() {
    refreshKeyState();
    return keyNewlyPressed(kKeyEscape);
}

void pollOrEnd() {
    if (pollEvent(true)) endProgram();
}

void showAndWaitForKey() {
    updateDisplay();
    waitForKeyPress();
    clearScreen(colours::black);
}
