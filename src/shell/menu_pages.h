// What the Escape menu's pages share: the screen conventions, one pass of a choice loop, and
// the pages other than the main menu, each in the file named after it.
#pragma once

#include "media/screen.h"

#include <cstdint>

// A page's lines, drawn at x = 0 one every 8 pixels from the top, opaque on black. Only the
// main menu's title is red; every other line is white.
struct MenuPage {
    const char* const* lines;
    int32_t count;
    bool redTitle;
};

// Draws the page and shows it, then returns the character newly typed (0 for none).
int32_t showPageAndRead(const MenuPage& page);

// Refreshes the key table and asks whether Escape is newly pressed.
bool escapeNewlyPressed();

// Waits 5 ms and takes one event; a window close ends the program.
void pollOrEnd();

// Shows "Press any key to continue" pages: the caller has drawn the page.
void showAndWaitForKey();

void runMemoryEditor();
void runExecuteCommand();
