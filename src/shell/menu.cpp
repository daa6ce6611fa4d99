// The Escape menu's main page and its short pages: loading a code file, the debug modes and
// the About text. The memory editor and Execute Command have files of their own.
//
// The menu keeps nothing between openings; everything it changes is machine state. Leaving it
// any way but Exit shows the program's canvas again.
#include "shell/menu.h"

#include "graphics/canvas.h"
#include "interp/history.h"
#include "interp/machine.h"
#include "media/events.h"
#include "shell/loader.h"
#include "shell/menu_pages.h"
#include "shell/text_entry.h"
#include "shell/text_print.h"

namespace {

const char* const kMainLines[] = {
    "Korvane Programming Language",
    "Choose Option:",
    " 1. Continue",
    " 2. Exit",
    " 3. Load Code File",
    " 4. Memory Editor",
    " 5. Debugging Options",
    " 6. Execute Command",
    " 9. About...",
};
const MenuPage kMainPage{kMainLines, 9, true};

const char* const kDebugLines[] = {
    "Choose Debug Mode",        " 0. No Debug Mode",    " 1. Show Info At Redraw",
    " 2. Show Info Every Tick", " 3. Sleep Every Tick", " 4. Continue",
};
const MenuPage kDebugPage{kDebugLines, 6, false};

// Each part starts on a text row of its own, whatever the window's width.
const char* const kAboutParts[] = {
    "Korvane Programming Language v0.33 Interpreter v20071031.",
    "Written by the Korvane developers, with SDL 1.2 for the window.",
    ("The manual that comes with the interpreter, docs/manual.md, describes the language and "
     "every instruction."),
};

void loadCodeFileFromMenu() {
    // The old program is gone from here on, whatever name is typed.
    resetInterpreter();
    const std::string name =
        enterText("Enter filemane: ", false, 0, 0, colours::white, false, colours::black);
    // A typed name is a file's: "-" means standard input only on the command line.
    loadCodeFile(name == kStandardInputName ? std::string("./") + name : name);
    clearScreen(colours::black);
}

void chooseDebugMode() {
    clearScreen(colours::black);
    for (;;) {
        const int32_t c = showPageAndRead(kDebugPage);
        const bool escape = escapeNewlyPressed();
        pollOrEnd();
        if (c >= '0' && c <= '3') {
            machine.debugMode = c - '0';
            return;
        }
        if (c == '4' || escape) return;
    }
}

void showAbout() {
    clearScreen(colours::black);
    int32_t y = 0;
    for (const char* part : kAboutParts) {
        const int32_t after = printText(part, 0, y, colours::white, true, colours::black);
        const int32_t height = screenHeight > 0 ? screenHeight : 1;
        // A part that ends inside a row leaves the rest of that row blank, and a blank row
        // separates one from the next.
        y = (after / height == 0 ? after % height : after % height + 8) + 8;
    }
    showAndWaitForKey();
}

} // namespace

void showEscapeMenu() {
    clearScreen(colours::black);
    int32_t c = 0;
    for (;;) {
        c = showPageAndRead(kMainPage);
        const bool escape = escapeNewlyPressed();
        pollOrEnd();
        if ((c >= '1' && c <= '9') || escape) break;
    }
    switch (c) {
    case '2': endProgram();
    case '3': loadCodeFileFromMenu(); break;
    case '4': runMemoryEditor(); break;
    case '5': chooseDebugMode(); break;
    case '6': runExecuteCommand(); break;
    case '9': showAbout(); break;
    default: break;
    }
    presentCanvas(Canvas);
    updateDisplay();
    // The menu may have changed anything, outside the instructions: a history starts again.
    restartHistory();
}
